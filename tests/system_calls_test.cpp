// The file work where system calls answer otherwise than usual, each answer given by replacing an entry of the
// stand-in's table of system calls: as an older kernel or another file system would, and each fallback then does the
// job the usual call does; and failing, and the call reports the Win32 error its callers expect and leaves the files,
// the Trash and the hive as they were.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "folder_access.h"
#include "read_ahead.h"
#include "registry_store.h"
#include "shell_delete.h"
#include "support/hive_freeze.h"
#include "support/file_system_answers.h"
#include "support/sandbox.h"
#include "support/test_mounts.h"
#include "system_calls.h"
#include "win32.h"

namespace fs = std::filesystem;

namespace {

// The error the replaced calls below answer with, and the name (the last component, or a path's end) they fail for.
int Error = 0;
std::string FailedName;

bool Fails(const char* name) { return name && std::string_view(name).ends_with(FailedName); }
// The path the open descriptor `fd` names now.
std::string PathOfDescriptor(int fd) {
  char target[4096];
  const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}
template <typename Result>
Result Fail() {
  errno = Error;
  return -1;
}

int FailingStat(int folder, const char* name, int flags, unsigned mask, struct statx* info) {
  return Fails(name) ? Fail<int>() : vq::KernelCalls.statx(folder, name, flags, mask, info);
}
// Fails the opening of the folder FailedName for reading; it may still be passed through (O_PATH).
long FolderNotReadable(int folder, const char* name, open_how* how, size_t size) {
  return Fails(name) && (how->flags & O_DIRECTORY) && !(how->flags & O_PATH)
             ? Fail<long>()
             : vq::KernelCalls.openat2(folder, name, how, size);
}
// Fails each reading of the names of a folder whose path ends with FailedName.
ssize_t FailingNames(int fd, void* buffer, size_t size) {
  return Fails(PathOfDescriptor(fd).c_str()) ? Fail<ssize_t>() : vq::KernelCalls.getdents64(fd, buffer, size);
}
// Fails the removal of an entry of a folder whose path holds FailedName.
int FailingUnlink(int folder, const char* name, int flags) {
  return PathOfDescriptor(folder).find(FailedName) != std::string::npos && !(flags & AT_REMOVEDIR)
             ? Fail<int>()
             : vq::KernelCalls.unlinkat(folder, name, flags);
}
ssize_t FailingRead(int, void*, size_t) { return Fail<ssize_t>(); }

class SystemCallTest : public SandboxTest {
 protected:
  // No helper thread makes calls while an entry of the table is replaced.
  void SetUp() override {
    SandboxTest::SetUp();
    vq::SetReadAheadMode(vq::ReadAheadMode::Off);
  }
  void TearDown() override {
    vq::ForgetHeldFolders();
    SandboxTest::TearDown();
  }
  static int Delete(const std::string& path, FILEOP_FLAGS flags = 0) { return ShellDelete(path, flags); }
  static int Trash(const std::string& path) { return ShellDelete(path, FOF_ALLOWUNDO); }
  // The names a search of `pattern` gives, or none with its error in `error`.
  static std::set<std::string> Searched(const std::string& pattern, DWORD* error = nullptr) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (error) *error = search == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.insert(data.cFileName);
    while (FindNextFileA(search, &data));
    FindClose(search);
    return names;
  }
  std::set<std::string> namesIn(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
  }
  std::string homeTrash() const { return root() + "/data/Trash"; }
};

// Where the kernel or the file system lacks what the stand-in uses first.
class OlderKernelTest : public SystemCallTest {};
// Where a call fails.
class FailingCallTest : public SystemCallTest {};

// --- Older kernels and other file systems ----------------------------------------------------------------------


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
  vq::ReplacedCall<&vq::SystemCalls::openat> withoutUnnamedFiles(
      [](int folder, const char* name, int flags, mode_t mode) {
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

// --- Searches and lookups ------------------------------------------------------------------------------------------

// An entry that is gone when the search looks at it is left out; one that may not be looked at is given with the type
// its folder records, size 0 and times that never count as old (no age rule takes it).
TEST_F(FailingCallTest, AnEntryThatCannotBeLookedAtInASearch) {
  writeFile(onDriveD("Data\\gone.dat"), "x");
  writeFile(onDriveD("Data\\hidden from me.dat"), "x");
  makeFolder(onDriveD("Data\\Sub"));
  vq::ReplacedCall<&vq::SystemCalls::statx> stat(FailingStat);
  Error = ENOENT;
  FailedName = "gone.dat";
  EXPECT_EQ(Searched("D:\\Data\\*"), (std::set<std::string>{".", "..", "Sub", "hidden from me.dat"}));
  Error = EACCES;
  for (const char* name : {"hidden from me.dat", "Sub"}) {
    FailedName = name;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA("D:\\Data\\*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    while (strcmp(data.cFileName, name) != 0) ASSERT_TRUE(FindNextFileA(search, &data)) << name;
    FindClose(search);
    EXPECT_EQ(data.dwFileAttributes, (DWORD)(name[0] == 'S' ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE))
        << name;
    EXPECT_EQ(data.nFileSizeLow, 0u) << name;
    SYSTEMTIME written;
    ASSERT_TRUE(FileTimeToSystemTime(&data.ftLastWriteTime, &written)) << name;
    EXPECT_EQ(written.wYear, 9999) << name;
  }
}

// A folder that may be passed through but not read: a search of it is refused, and a name in it is taken as it is
// spelled, since the folder's names cannot be read to match another case.
TEST_F(FailingCallTest, AFolderThatCannotBeRead) {
  writeFile(onDriveD("Locked\\file.dat"), "x");
  vq::ReplacedCall<&vq::SystemCalls::openat2> open(FolderNotReadable);
  Error = EACCES;
  FailedName = "Locked";
  DWORD error;
  EXPECT_EQ(Searched("D:\\Locked\\*", &error), std::set<std::string>{});
  EXPECT_EQ(error, (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetFileAttributesA("D:\\Locked\\file.dat"), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA("D:\\Locked\\FILE.DAT"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Delete("D:\\Locked\\file.dat"), 0);
  EXPECT_FALSE(exists(onDriveD("Locked\\file.dat")));
}

// A folder whose names cannot be read (an I/O error): its search fails, and so does every lookup that needs its names:
// of a name in it before any search, and of a name made since its search.
TEST_F(FailingCallTest, AFolderWhoseNamesCannotBeRead) {
  writeFile(onDriveD("Data\\file.dat"), "x");
  vq::ReplacedCall<&vq::SystemCalls::getdents64> names(FailingNames);
  Error = EIO;
  FailedName = "/d/Data";
  DWORD error;
  EXPECT_EQ(Searched("D:\\Data\\*", &error), std::set<std::string>{});
  EXPECT_EQ(error, (DWORD)ERROR_CANTREAD) << "the search";
  EXPECT_EQ(GetFileAttributesA("D:\\Data\\file.dat"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANTREAD) << "a name before any search";
  FailedName = "no folder";
  EXPECT_EQ(Searched("D:\\Data\\*").size(), 3u);
  writeFile(onDriveD("Data\\new.dat"), "made since");
  FailedName = "/d/Data";
  EXPECT_EQ(GetFileAttributesA("D:\\Data\\new.dat"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANTREAD) << "a name made since the search";
  EXPECT_EQ(GetFileAttributesA("D:\\Data\\file.dat"), (DWORD)FILE_ATTRIBUTE_ARCHIVE)
      << "a listed name needs no reading";
}

// A read of an open file that fails reports the error; one the handle was not opened for, or asked otherwise than
// synchronously, is refused; so is the setting of a file's times that the file system refuses.
TEST_F(FailingCallTest, ReadsAndTimeSettingsThatFail) {
  writeFile(onDriveD("Data\\file.dat"), "contents");
  char buffer[16];
  DWORD read = 99;
  HANDLE times = CreateFileA("D:\\Data\\file.dat", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(times, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ReadFile(times, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << "opened for its times only";
  EXPECT_EQ(read, 0u);
  CloseHandle(times);
  HANDLE file = CreateFileA("D:\\Data\\file.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  alignas(8) char overlapped[32] = {};  // the stand-in declares OVERLAPPED only to refuse it
  EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &read, reinterpret_cast<LPOVERLAPPED>(overlapped)));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << "overlapped";
  {
    vq::ReplacedCall<&vq::SystemCalls::read> failing(FailingRead);
    Error = EIO;
    EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANTREAD) << "an I/O error";
  }
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "contents");
  CloseHandle(file);
  times = CreateFileA("D:\\Data\\file.dat", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(times, INVALID_HANDLE_VALUE);
  const FILETIME written = {0x5f5e1000, 0x01d00000};
  {
    vq::ReplacedCall<&vq::SystemCalls::futimens> failing([](int, const timespec*) { return Fail<int>(); });
    Error = EPERM;
    EXPECT_FALSE(SetFileTime(times, nullptr, nullptr, &written));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << "refused by the file system";
  }
  EXPECT_TRUE(SetFileTime(times, nullptr, nullptr, &written));
  CloseHandle(times);
}

// --- Deletions -----------------------------------------------------------------------------------------------------

// A deletion whose unlink fails reports the error and leaves the file under its name: in place in a folder only the
// user may change, and, in a folder that others may change, back from the staging folder it moved into, which then
// goes before the next search.
TEST_F(FailingCallTest, AnUnlinkThatFailsLeavesTheFile) {
  writeFile(onDriveD("Own\\file.dat"), "mine");
  writeFile(onDriveD("Shared\\file.dat"), "shared");
  chmod(onDriveD("Shared").c_str(), 0777);
  vq::ReplacedCall<&vq::SystemCalls::unlinkat> unlink(FailingUnlink);
  Error = EBUSY;
  FailedName = "/d/Own";
  EXPECT_EQ(Delete("D:\\Own\\file.dat"), ERROR_BUSY);
  EXPECT_EQ(readFile(onDriveD("Own\\file.dat")), "mine");
  FailedName = "/.vqclean-";
  EXPECT_EQ(Delete("D:\\Shared\\file.dat"), ERROR_BUSY);
  EXPECT_EQ(readFile(onDriveD("Shared\\file.dat")), "shared");
  EXPECT_EQ(Searched("D:\\Shared\\*"), (std::set<std::string>{".", "..", "file.dat"}));
  EXPECT_EQ(namesIn(onDriveD("Shared")), std::set<std::string>{"file.dat"});
}

// Where the staging folder is not the user's alone once made (a file system that keeps no owners or modes), the file
// is deleted in place, and the staging folder goes at once.
TEST_F(FailingCallTest, AStagingFolderOthersMayChangeIsNotUsed) {
  writeFile(onDriveD("Shared\\file.dat"), "shared");
  chmod(onDriveD("Shared").c_str(), 0777);
  vq::ReplacedCall<&vq::SystemCalls::statx> stat([](int folder, const char* name, int flags, unsigned mask,
                                                     struct statx* info) {
    const int result = vq::KernelCalls.statx(folder, name, flags, mask, info);
    if (result == 0 && PathOfDescriptor(folder).find("/.vqclean-") != std::string::npos) info->stx_mode |= 0777;
    return result;
  });
  EXPECT_EQ(Delete("D:\\Shared\\file.dat"), 0);
  EXPECT_EQ(namesIn(onDriveD("Shared")), std::set<std::string>{});
}

// --- The Trash -----------------------------------------------------------------------------------------------------

// A trashing whose record cannot be written or named (a full disk, a trash removed for good) fails with the error,
// leaves the file where it is and no record the Trash tools read, and leaves nothing of the record behind. Records
// are written as unnamed files, and as on file systems without them, under a temporary name.
TEST_F(FailingCallTest, ATrashingWhoseRecordFailsLeavesTheFile) {
  static int Refusal;
  struct Case {
    const char* name;
    int refusal;
    bool named;  // else written
    int result;
  } cases[] = {{"writing it fails, the disk full", ENOSPC, false, ERROR_DISK_FULL},
               {"naming it fails, the disk full", ENOSPC, true, ERROR_DISK_FULL},
               {"naming it fails again and again, as in a trash gone", ENOENT, true, ERROR_FILE_NOT_FOUND}};
  for (bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      const std::string name = std::string(c.name) + (unnamed ? ", unnamed records" : ", temporary names");
      Refusal = c.refusal;
      writeFile(onDriveD("Data\\file.dat"), "x");
      vq::ReplacedCall<&vq::SystemCalls::openat> open(unnamed ? vq::KernelCalls.openat : OpenWithoutUnnamedFiles);
      vq::ReplacedCall<&vq::SystemCalls::write> write(
          c.named ? vq::KernelCalls.write : [](int fd, const void* buffer, size_t size) -> ssize_t {
            if (std::string_view(static_cast<const char*>(buffer), size).starts_with("[Trash Info]")) {
              errno = Refusal;
              return -1;
            }
            return vq::KernelCalls.write(fd, buffer, size);
          });
      vq::ReplacedCall<&vq::SystemCalls::linkat> link(
          !c.named ? vq::KernelCalls.linkat : [](int, const char*, int, const char*, int) {
            errno = Refusal;
            return -1;
          });
      vq::ReplacedCall<&vq::SystemCalls::renameat2> rename(
          !c.named ? vq::KernelCalls.renameat2
                   : [](int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
                       if (std::string_view(to).ends_with(".trashinfo")) {
                         errno = Refusal;
                         return -1;
                       }
                       return vq::KernelCalls.renameat2(fromFolder, from, toFolder, to, flags);
                     });
      EXPECT_EQ(Trash("D:\\Data\\file.dat"), c.result) << name;
      EXPECT_EQ(readFile(onDriveD("Data\\file.dat")), "x") << name;
      EXPECT_EQ(namesIn(homeTrash() + "/info"), std::set<std::string>{}) << name;
      EXPECT_EQ(namesIn(homeTrash() + "/files"), std::set<std::string>{}) << name;
    }
  }
}

// Without $XDG_DATA_HOME the home Trash is ~/.local/share/Trash; without a home either, there is none, and nothing is
// trashed.
TEST_F(FailingCallTest, WithoutADataHomeTheTrashIsInTheHomeFolder) {
  writeFile(onDriveD("Data\\file.dat"), "x");
  unsetenv("XDG_DATA_HOME");
  const char* before = getenv("HOME");
  const std::string usualHome = before ? before : "";
  const std::string home = root() + "/home";
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(Trash("D:\\Data\\file.dat"), 0);
  EXPECT_EQ(readFile(home + "/.local/share/Trash/files/file.dat"), "x");
  EXPECT_TRUE(exists(home + "/.local/share/Trash/info/file.dat.trashinfo"));
  writeFile(onDriveD("Data\\other.dat"), "y");
  unsetenv("HOME");
  EXPECT_NE(Trash("D:\\Data\\other.dat"), 0);
  EXPECT_EQ(readFile(onDriveD("Data\\other.dat")), "y");
  if (before) setenv("HOME", usualHome.c_str(), 1);
}

// --- The hive ------------------------------------------------------------------------------------------------------

LONG SetIdentification(const char* text) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr);
  if (result == ERROR_SUCCESS) result = RegSetValueExA(key, "Value", 0, REG_SZ, (const BYTE*)text, strlen(text) + 1);
  if (key) RegCloseKey(key);
  return result;
}
std::string Identification() {
  HKEY key = nullptr;
  char text[64] = "";
  DWORD size = sizeof text;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Test", 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  if (RegQueryValueExA(key, "Value", nullptr, nullptr, (LPBYTE)text, &size) != ERROR_SUCCESS) text[0] = 0;
  RegCloseKey(key);
  return text;
}

// A write to the hive that the file system refuses fails with the Win32 error for it, and the value stays as it was.
TEST_F(FailingCallTest, AHiveWriteThatFailsKeepsTheValue) {
  ASSERT_EQ(SetIdentification("before"), ERROR_SUCCESS);
  struct Case {
    int error;
    LONG result;
  } cases[] = {{ENOSPC, ERROR_DISK_FULL}, {EIO, ERROR_CANTWRITE}};
  for (const Case& c : cases) {
    Error = c.error;
    {
      vq::ReplacedCall<&vq::SystemCalls::pwrite> pwrite(
          [](int, const void*, size_t, off_t) { return Fail<ssize_t>(); });
      vq::ReplacedCall<&vq::SystemCalls::write> write([](int, const void*, size_t) { return Fail<ssize_t>(); });
      EXPECT_EQ(SetIdentification("after"), c.result) << strerror(c.error);
    }
    EXPECT_EQ(Identification(), "before") << strerror(c.error);
  }
  EXPECT_EQ(SetIdentification("after"), ERROR_SUCCESS);
  EXPECT_EQ(Identification(), "after");
}

// A hive that cannot be opened: refused to the user, or too many files open.
TEST_F(FailingCallTest, AHiveThatCannotBeOpened) {
  ASSERT_EQ(SetIdentification("kept"), ERROR_SUCCESS);
  struct Case {
    int error;
    LONG result;
  } cases[] = {{EACCES, ERROR_ACCESS_DENIED}, {EMFILE, ERROR_CANTOPEN}};
  for (const Case& c : cases) {
    vq::CloseHive();
    Error = c.error;
    FailedName = "hklm.hive";
    vq::ReplacedCall<&vq::SystemCalls::open> open([](const char* path, int flags, mode_t mode) {
      return Fails(path) ? Fail<int>() : vq::KernelCalls.open(path, flags, mode);
    });
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Test", 0, KEY_READ, &key), c.result) << strerror(c.error);
  }
  vq::CloseHive();
  EXPECT_EQ(Identification(), "kept");
}

// A hive that cannot be linked into place when it is first made: the key is not created, and neither the hive nor
// its temporary file is left in the prefix.
TEST_F(FailingCallTest, AHiveThatCannotBeMade) {
  vq::ReplacedCall<&vq::SystemCalls::linkat> link([](int, const char*, int, const char*, int) {
    errno = ENOSPC;
    return -1;
  });
  EXPECT_EQ(SetIdentification("new"), ERROR_DISK_FULL);
  EXPECT_EQ(namesIn(prefix()), std::set<std::string>{"dosdevices"});
}

// While another process is stopped holding the hive shut, a reader that cannot copy the hive to read the copy waits
// its bounded while, as a writer does, and fails busy; once it can copy, it reads at once.
TEST_F(FailingCallTest, AReaderThatCannotCopyAHiveHeldShut) {
  ASSERT_EQ(SetIdentification("committed"), ERROR_SUCCESS);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    StopAtHiveMoment(HiveMoment::ClosingLastConnection);
    Identification();
    vq::CloseHive();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the process stopped with the hive shut";
  {
    vq::ReplacedCall<&vq::SystemCalls::mkdtemp> copy([](char*) -> char* {
      errno = ENOSPC;
      return nullptr;
    });
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Test", 0, KEY_READ, &key), ERROR_BUSY);
  }
  EXPECT_EQ(Identification(), "committed");
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
}

}  // namespace
