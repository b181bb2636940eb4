// The stand-in where the kernel or the file system lacks what it uses first: entries of its table of system calls
// answer as an older kernel or another file system would, and each fallback does the job the usual call does.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "read_ahead.h"
#include "support/sandbox.h"
#include "support/test_mounts.h"
#include "system_calls.h"
#include "win32.h"

namespace fs = std::filesystem;

namespace {

class OlderKernelTest : public SandboxTest {
 protected:
  // No helper thread makes calls while an entry of the table is replaced.
  void SetUp() override {
    SandboxTest::SetUp();
    vq::SetReadAheadMode(vq::ReadAheadMode::Off);
  }
  static int Delete(const std::string& path, FILEOP_FLAGS flags) {
    std::string list = path + '\0';
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | flags;
    return SHFileOperationA(&operation);
  }
  static int Trash(const std::string& path) { return Delete(path, FOF_ALLOWUNDO); }
  std::string homeTrash() const { return root() + "/data/Trash"; }
  std::set<std::string> namesIn(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
  }
};

// A file system without unnamed files (O_TMPFILE): records are written under a temporary name.
int OpenWithoutUnnamedFiles(int folder, const char* name, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return vq::KernelCalls.openat(folder, name, flags, mode);
}

// A file system without RENAME_NOREPLACE answers it with EINVAL (as some network file systems do): a rename that
// replaces nothing looks first, then renames. Whatever a trashing names or moves then replaces nothing already there:
// a record of the same name (named from a temporary name), a file of the same name in files/ without a record, and a
// file deleted through the staging folder of a folder that others may change still goes.
TEST_F(OlderKernelTest, WithoutRenameNoReplaceNothingIsReplaced) {
  writeFile(onDriveD("One\\same.dat"), "one");
  ASSERT_EQ(Trash("D:\\One\\same.dat"), 0);
  writeFile(homeTrash() + "/files/orphan.dat", "left in files/ without a record");
  writeFile(onDriveD("Two\\same.dat"), "two");
  writeFile(onDriveD("Two\\orphan.dat"), "trashed");
  writeFile(onDriveD("Shared\\gone.dat"), "deleted");
  chmod(onDriveD("Shared").c_str(), 0777);

  vq::ReplacedCall<&vq::SystemCalls::openat> withoutUnnamedFiles(OpenWithoutUnnamedFiles);
  vq::ReplacedCall<&vq::SystemCalls::renameat2> withoutNoReplace(
      [](int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
        if (flags & RENAME_NOREPLACE) {
          errno = EINVAL;
          return -1;
        }
        return vq::KernelCalls.renameat2(fromFolder, from, toFolder, to, flags);
      });
  EXPECT_EQ(Trash("D:\\Two\\same.dat"), 0);
  EXPECT_EQ(Trash("D:\\Two\\orphan.dat"), 0);
  EXPECT_EQ(Delete("D:\\Shared\\gone.dat", 0), 0);

  EXPECT_EQ(readFile(homeTrash() + "/files/same.dat"), "one");
  EXPECT_EQ(readFile(homeTrash() + "/files/same.dat.2"), "two");
  EXPECT_EQ(readFile(homeTrash() + "/files/orphan.dat"), "left in files/ without a record");
  EXPECT_EQ(readFile(homeTrash() + "/files/orphan.dat.2"), "trashed");
  EXPECT_NE(readFile(homeTrash() + "/info/same.dat.trashinfo").find("/One/same.dat\n"), std::string::npos);
  EXPECT_NE(readFile(homeTrash() + "/info/same.dat.2.trashinfo").find("/Two/same.dat\n"), std::string::npos);
  EXPECT_EQ(namesIn(homeTrash() + "/info"),
            (std::set<std::string>{"same.dat.trashinfo", "same.dat.2.trashinfo", "orphan.dat.2.trashinfo"}))
      << "no temporary record is left";
  EXPECT_EQ(namesIn(onDriveD("Two")), std::set<std::string>{});
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA("D:\\Shared\\*", &data);  // a search first removes the thread's staging folder
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  EXPECT_EQ(namesIn(onDriveD("Shared")), std::set<std::string>{});
}

// A record is an unnamed file linked into info/ by its descriptor, which needs a capability most users lack: without
// it the kernel answers ENOENT (or EPERM), and the record is linked through /proc/self/fd instead, whole. Each case
// runs in a process of its own, which remembers the refusal.
TEST_F(OlderKernelTest, WithoutLinkingByDescriptorARecordIsLinkedThroughProc) {
  for (int refusal : {ENOENT, EPERM}) {
    const std::string name = "file" + std::to_string(refusal) + ".dat";
    writeFile(onDriveD("Data\\" + name), "x");
    static int Refusal;
    Refusal = refusal;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      vq::Sys.linkat = [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
        if (flags & AT_EMPTY_PATH) {
          errno = Refusal;
          return -1;
        }
        return vq::KernelCalls.linkat(fromFolder, from, toFolder, to, flags);
      };
      _exit(Trash("D:\\Data\\" + name));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << refusal;
    EXPECT_FALSE(exists(onDriveD("Data\\" + name))) << refusal;
    EXPECT_EQ(readFile(homeTrash() + "/files/" + name), "x") << refusal;
    const std::string record = readFile(homeTrash() + "/info/" + name + ".trashinfo");
    EXPECT_EQ(record.rfind("[Trash Info]\nPath=", 0), 0u) << refusal << ": " << record;
    EXPECT_NE(record.find("/Data/" + name + "\nDeletionDate="), std::string::npos) << refusal << ": " << record;
  }
  EXPECT_EQ(TrashedPathsUnder(onDriveD("Data")).size(), 2u);
}

// Where opening an unnamed file fails (EOPNOTSUPP on a file system without them, EISDIR or EINVAL from kernels before
// O_TMPFILE), the record is written under a temporary name and renamed whole: the Trash tools list it, and no
// temporary record stays. Any other failure fails the trashing, and the file stays.
TEST_F(OlderKernelTest, WithoutUnnamedFilesARecordGetsItsNameWhole) {
  static int Refusal;
  struct Case {
    int refusal;
    bool trashed;
  } cases[] = {{EOPNOTSUPP, true}, {EISDIR, true}, {EINVAL, true}, {EACCES, false}};
  vq::ReplacedCall<&vq::SystemCalls::openat> withoutUnnamedFiles([](int folder, const char* name, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = Refusal;
      return -1;
    }
    return vq::KernelCalls.openat(folder, name, flags, mode);
  });
  for (const Case& c : cases) {
    Refusal = c.refusal;
    const std::string name = "file" + std::to_string(c.refusal) + ".dat";
    writeFile(onDriveD("Data\\" + name), "x");
    EXPECT_EQ(Trash("D:\\Data\\" + name) == 0, c.trashed) << c.refusal;
    EXPECT_EQ(exists(homeTrash() + "/info/" + name + ".trashinfo"), c.trashed) << c.refusal;
    EXPECT_EQ(exists(onDriveD("Data\\" + name)), !c.trashed) << c.refusal;
  }
  for (const std::string& record : namesIn(homeTrash() + "/info"))
    EXPECT_EQ(record.find(".vqclean-record-"), std::string::npos) << record;
  EXPECT_EQ(TrashedPathsUnder(onDriveD("Data")).size(), 3u);
}

// Whether the file system records birth times, and whether the entry a listed name reaches when a call acts is the
// listed file or a new one given its inode number (another birth time), with the listed write time and size.
bool WithoutBirthTimes = false;
bool BornAgain = false;
int StatWithBirthTimesAsSet(int folder, const char* name, int flags, unsigned mask, struct statx* info) {
  const int result = vq::KernelCalls.statx(folder, name, flags, mask, info);
  if (result != 0) return result;
  if (WithoutBirthTimes) {
    info->stx_mask &= ~STATX_BTIME;
    info->stx_btime = {};
  }
  if (BornAgain) info->stx_btime.tv_sec += 1;
  return result;
}

// A search's creation time is the birth time, or the change time where the file system records none. A call on a
// listed name acts when the entry is the listed file; a new file given its inode number is told apart by its birth
// time where there is one, and where there is none, it is taken for the listed file (it has the listed write time
// and size). Looked at (GetFileAttributesA) and opened (CreateFileA) alike.
TEST_F(OlderKernelTest, WithoutBirthTimesAnEntryIsKnownByItsWriteTimeAndSize) {
  writeFile(onDriveD("Data\\file.dat"), "x");
  usleep(10000);
  chmod(onDriveD("Data\\file.dat").c_str(), 0640);  // its change time now differs from its birth time
  struct statx info;
  ASSERT_EQ(statx(AT_FDCWD, onDriveD("Data\\file.dat").c_str(), 0, STATX_BTIME | STATX_CTIME, &info), 0);
  if (!(info.stx_mask & STATX_BTIME)) GTEST_SKIP() << "this file system records no birth times";
  const auto fileTime = [](const statx_timestamp& t) {
    return (t.tv_sec + 11644473600ULL) * 10000000ULL + t.tv_nsec / 100;
  };
  vq::ReplacedCall<&vq::SystemCalls::statx> stat(StatWithBirthTimesAsSet);
  struct Case {
    bool withoutBirthTimes;
    bool bornAgain;
    bool acted;
  } cases[] = {{false, false, true}, {false, true, false}, {true, false, true}, {true, true, true}};
  for (const Case& c : cases) {
    const std::string name = std::string(c.withoutBirthTimes ? "without" : "with") + " birth times, " +
                             (c.bornAgain ? "a new file in the listed inode" : "the listed file");
    WithoutBirthTimes = c.withoutBirthTimes;
    BornAgain = false;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA("D:\\Data\\*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << name;
    while (strcmp(data.cFileName, "file.dat") != 0) ASSERT_TRUE(FindNextFileA(search, &data)) << name;
    FindClose(search);
    const uint64_t created = (uint64_t)data.ftCreationTime.dwHighDateTime << 32 | data.ftCreationTime.dwLowDateTime;
    EXPECT_EQ(created, fileTime(c.withoutBirthTimes ? info.stx_ctime : info.stx_btime)) << name;
    BornAgain = c.bornAgain;
    EXPECT_EQ(GetFileAttributesA("D:\\Data\\file.dat") != INVALID_FILE_ATTRIBUTES, c.acted) << name;
    HANDLE file = CreateFileA("D:\\Data\\file.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.acted) << name;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!c.acted) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND) << name;
    }
  }
}

// On a kernel before Linux 5.8, statx gives no mount id and no mark on the top folder of a mount: the top of a volume
// is the last folder on the way up from a folder on the same device, and a file there goes to that volume's Trash.
// Needs the right to mount.
TEST_F(OlderKernelTest, WithoutMountIdsAVolumesTrashIsFoundAtItsTop) {
  TestMounts mounts;
  const std::string volume = root() + "/volume";
  const std::string why = mounts.mount(FileSystem::Tmpfs, volume, root() + "/unused.img");
  if (!why.empty()) GTEST_SKIP() << why;
  mapDrive('e', volume);
  writeFile(volume + "/Work/Deep/file.dat", "on the volume");
  vq::ReplacedCall<&vq::SystemCalls::statx> withoutMountIds(
      [](int folder, const char* name, int flags, unsigned mask, struct statx* info) {
        const int result = vq::KernelCalls.statx(folder, name, flags, mask, info);
        info->stx_mask &= ~STATX_MNT_ID;
        info->stx_attributes_mask &= ~static_cast<uint64_t>(STATX_ATTR_MOUNT_ROOT);
        info->stx_attributes &= ~static_cast<uint64_t>(STATX_ATTR_MOUNT_ROOT);
        return result;
      });
  EXPECT_EQ(Trash("E:\\Work\\Deep\\file.dat"), 0);
  const std::string trash = volume + "/.Trash-" + std::to_string(geteuid());
  EXPECT_EQ(readFile(trash + "/files/file.dat"), "on the volume");
  EXPECT_NE(readFile(trash + "/info/file.dat.trashinfo").find("\nPath=Work/Deep/file.dat\n"), std::string::npos);
  EXPECT_FALSE(exists(homeTrash() + "/files/file.dat"));
}

}  // namespace
