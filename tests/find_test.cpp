// FindFirstFileA / FindNextFileA / FindClose over real folders, beyond the conformance tests: hidden entries,
// links, devices and mount points, times and sizes to the 100 ns, patterns, and permissions as another user.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "win32.h"
#include "support/colliding_names.h"
#include "support/other_user.h"
#include "folder_access.h"
#include "shell_delete.h"
#include "support/sandbox.h"
#include "support/test_mounts.h"
#include "system_calls.h"

namespace fs = std::filesystem;

namespace {

class FindTest : public SandboxTest {
 protected:
  // Every entry of `pattern` by name, in the order given; fails the test when the search does not end with
  // ERROR_NO_MORE_FILES.
  std::vector<WIN32_FIND_DATAA> Search(const char* pattern) {
    std::vector<WIN32_FIND_DATAA> entries;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << pattern << ": error " << GetLastError();
      return entries;
    }
    do entries.push_back(data);
    while (FindNextFileA(search, &data));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES) << pattern;
    EXPECT_FALSE(FindNextFileA(search, &data)) << "a finished search stays finished";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return entries;
  }

  std::map<std::string, DWORD> AttributesByName(const char* pattern) {
    std::map<std::string, DWORD> found;
    for (const auto& entry : Search(pattern)) found[entry.cFileName] = entry.dwFileAttributes;
    return found;
  }
};

// Beyond the conformance tests (files, folders, read-only entries, the reparse point bit of links): a leading
// dot hides, a link is a reparse point and nothing else, whatever it points to, and a FIFO is a device.
TEST_F(FindTest, AttributeBitsOfEachKindOfEntry) {
  writeFile(onDriveD("file"), "x");
  writeFile(onDriveD("Kinds\\.hidden"), "x");
  makeFolder(onDriveD("Kinds\\.hiddenfolder"));
  fs::create_symlink(onDriveD("file"), onDriveD("Kinds\\linktofile"));
  fs::create_directory_symlink(root() + "/data", onDriveD("Kinds\\linktofolder"));
  fs::create_symlink(root() + "/nothing", onDriveD("Kinds\\dangling"));
  fs::create_symlink(onDriveD("Kinds\\.hidden"), onDriveD("Kinds\\.hiddenlink"));
  ASSERT_EQ(mkfifo(onDriveD("Kinds\\fifo").c_str(), 0644), 0);

  struct Case {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {".hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
      {".hiddenfolder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
      {"linktofile", FILE_ATTRIBUTE_REPARSE_POINT},
      {"linktofolder", FILE_ATTRIBUTE_REPARSE_POINT},
      {"dangling", FILE_ATTRIBUTE_REPARSE_POINT},
      {".hiddenlink", FILE_ATTRIBUTE_REPARSE_POINT},
      {"fifo", FILE_ATTRIBUTE_DEVICE},
  };
  auto found = AttributesByName("D:\\Kinds\\*.*");
  EXPECT_EQ(found.size(), std::size(cases) + 2);
  for (const Case& c : cases) {
    ASSERT_TRUE(found.count(c.name)) << c.name;
    EXPECT_EQ(found[c.name], c.attributes) << c.name;
    EXPECT_EQ(GetFileAttributesA(("D:\\Kinds\\" + std::string(c.name)).c_str()), c.attributes) << c.name;
  }
}

// Another file system mounted inside a folder is a reparse point, like a link. Needs the right to mount
// (root in the test machine); skipped otherwise.
// The calls below a drive's root that would cross into a mount, each a bit of the result when it does.
int CrossingsIntoMounts() {
  int crossed = 0;
  WIN32_FIND_DATAA data;
  HANDLE through = FindFirstFileA("D:\\Mounts\\tmpfs\\*.*", &data);
  if (through != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PATH_NOT_FOUND) crossed |= 1;
  if (through != INVALID_HANDLE_VALUE) FindClose(through);
  if (GetFileAttributesA("D:\\Mounts\\bound\\x") != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_PATH_NOT_FOUND)
    crossed |= 2;
  HANDLE file = CreateFileA("D:\\Mounts\\boundFile", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    crossed |= 4;
    CloseHandle(file);
  }
  vq::ForgetHeldFolders();  // a search that crossed holds the mount's folder
  return crossed;
}

// CrossingsIntoMounts on a kernel without openat2 (before Linux 5.6), which answers it with ENOSYS.
int CrossingsIntoMountsWithoutOpenat2() {
  vq::ReplacedCall<&vq::SystemCalls::openat2> withoutOpenat2([](int, const char*, open_how*, size_t) -> long {
    errno = ENOSYS;
    return -1;
  });
  return CrossingsIntoMounts();
}

// A mount point below a drive's root lists as a reparse point and is never entered, whether the kernel refuses the
// crossing (openat2) or the stand-in finds it by the mount ids; the mount's own root lists normally as a drive.
TEST_F(FindTest, AMountPointIsOnlyAReparsePoint) {
  makeFolder(onDriveD("Mounts\\tmpfs"));
  makeFolder(onDriveD("Mounts\\bound"));
  writeFile(onDriveD("Mounts\\boundFile"), "");
  writeFile(root() + "/elsewhere/x", "reached only through the bind mount");
  TestMounts mounts;  // whatever happens, every mount goes
  if (mount("vqtest", onDriveD("Mounts\\tmpfs").c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount here: " << strerror(errno);
  mounts.adopt(onDriveD("Mounts\\tmpfs"));
  ASSERT_EQ(mount((root() + "/elsewhere").c_str(), onDriveD("Mounts\\bound").c_str(), nullptr, MS_BIND, nullptr), 0);
  mounts.adopt(onDriveD("Mounts\\bound"));
  ASSERT_EQ(mount((root() + "/elsewhere/x").c_str(), onDriveD("Mounts\\boundFile").c_str(), nullptr, MS_BIND, nullptr), 0);
  mounts.adopt(onDriveD("Mounts\\boundFile"));
  mapDrive('e', onDriveD("Mounts\\tmpfs"));
  // The mount's own root, attached as a drive, lists normally; searched last, D:\Mounts lets it go.
  auto mountedView = AttributesByName("E:\\*.*");
  auto found = AttributesByName("D:\\Mounts\\*.*");
  const int crossed = CrossingsIntoMounts();
  const int crossedWithoutOpenat2 = CrossingsIntoMountsWithoutOpenat2();
  for (const char* mountPoint : {"Mounts\\tmpfs", "Mounts\\bound", "Mounts\\boundFile"})
    EXPECT_EQ(Unmount(onDriveD(mountPoint)), 0) << mountPoint << ": " << strerror(errno);
  EXPECT_EQ(found["tmpfs"], (DWORD)FILE_ATTRIBUTE_REPARSE_POINT) << "another file system";
  EXPECT_EQ(found["bound"], (DWORD)FILE_ATTRIBUTE_REPARSE_POINT) << "a bind mount of the same file system";
  EXPECT_EQ(found["boundFile"], (DWORD)FILE_ATTRIBUTE_REPARSE_POINT) << "a file bound over a file";
  EXPECT_EQ(mountedView.size(), 2u) << "the mount's own root lists normally";
  EXPECT_EQ(mountedView["."], (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(mountedView[".."], (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(crossed, 0) << "bits: 1 a search through a mount, 2 a file through a bind mount, 4 a file bound over one";
  EXPECT_EQ(crossedWithoutOpenat2, 0) << "the same without openat2";
}

// A name that the folder's search did not read (made since) is whatever the held folder holds under it now, in any
// case: looked at, opened and deleted; a listed name that no longer reaches its entry is not looked up again.
TEST_F(FindTest, ANameMadeSinceTheSearchIsWhateverItReachesNow) {
  writeFile(onDriveD("Data\\listed.dat"), "listed");
  EXPECT_EQ(Search("D:\\Data\\*").size(), 3u);
  writeFile(onDriveD("Data\\Made Since.dat"), "new");
  fs::rename(onDriveD("Data\\listed.dat"), onDriveD("Data\\moved.dat"));
  writeFile(onDriveD("Data\\listed.dat"), "another file under the listed name");
  EXPECT_EQ(GetFileAttributesA("D:\\Data\\MADE SINCE.DAT"), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  HANDLE file = CreateFileA("D:\\Data\\made since.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  EXPECT_EQ(GetFileAttributesA("D:\\Data\\listed.dat"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ShellDelete("D:\\Data\\Made Since.dat"), 0);
  EXPECT_FALSE(exists(onDriveD("Data\\Made Since.dat")));
  EXPECT_EQ(readFile(onDriveD("Data\\listed.dat")), "another file under the listed name");
}

TEST_F(FindTest, TimesAndSizeComeFromTheFile) {
  const std::string path = onDriveD("Timed\\big.dat");
  writeFile(path, "");
  ASSERT_EQ(truncate(path.c_str(), (5LL << 32) + 7), 0);  // sparse: no disk space used
  // 2021-03-04 05:06:07.890123400 UTC (a Thursday) and 1999-12-31 23:59:59.000000100 UTC (a Friday).
  const timespec times[2] = {{1614834367, 890123400}, {946684799, 100}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  auto entries = Search("D:\\Timed\\*.*");
  ASSERT_EQ(entries.size(), 3u);
  const WIN32_FIND_DATAA& entry = entries[2];
  EXPECT_EQ(entry.nFileSizeHigh, 5u);
  EXPECT_EQ(entry.nFileSizeLow, 7u);

  SYSTEMTIME accessed, written;
  ASSERT_TRUE(FileTimeToSystemTime(&entry.ftLastAccessTime, &accessed));
  ASSERT_TRUE(FileTimeToSystemTime(&entry.ftLastWriteTime, &written));
  const SYSTEMTIME expectAccessed = {2021, 3, 4, 4, 5, 6, 7, 890}, expectWritten = {1999, 12, 5, 31, 23, 59, 59, 0};
  EXPECT_EQ(memcmp(&accessed, &expectAccessed, sizeof accessed), 0) << "access time";
  EXPECT_EQ(memcmp(&written, &expectWritten, sizeof written), 0) << "write time";
  // The 100 ns units survive: 1614834367.8901234 s after 1970 is 132593079678901234 units after 1601.
  EXPECT_EQ(((uint64_t)entry.ftLastAccessTime.dwHighDateTime << 32) | entry.ftLastAccessTime.dwLowDateTime,
            132593079678901234ULL);
  EXPECT_EQ(((uint64_t)entry.ftLastWriteTime.dwHighDateTime << 32) | entry.ftLastWriteTime.dwLowDateTime,
            125911583990000001ULL);
  // Creation is the birth time (or the change time): set by the file system, not by utimensat.
  EXPECT_GT(CompareFileTime(&entry.ftCreationTime, &entry.ftLastAccessTime), 0);
}

// Beyond the conformance tests: the patterns the stand-in takes, and a drive the prefix does not map.
TEST_F(FindTest, ErrorsOfTheFirstCall) {
  writeFile(onDriveD("Data\\file"), "x");
  struct Case {
    const char* pattern;
    DWORD error;
  } cases[] = {
      {"Q:\\Data\\*.*", ERROR_PATH_NOT_FOUND},
      {"D:\\Data\\*.dat", ERROR_INVALID_PARAMETER},
      {"D:\\Data\\file", ERROR_INVALID_PARAMETER},
      {nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    WIN32_FIND_DATAA data;
    SetLastError(0);
    EXPECT_EQ(FindFirstFileA(c.pattern, &data), INVALID_HANDLE_VALUE) << (c.pattern ? c.pattern : "null");
    EXPECT_EQ(GetLastError(), c.error) << (c.pattern ? c.pattern : "null");
  }
  EXPECT_FALSE(FindClose(nullptr));
}

// Permissions are checked as an unprivileged user (root reads every folder): a folder the user may not
// read fails with ERROR_ACCESS_DENIED, and the read-only mark follows the user's class of permission bits.
TEST_F(FindTest, PermissionsAsAnotherUser) {
  for (const std::string& folder : {root(), prefix(), prefix() + "/dosdevices", root() + "/d"})
    chmod(folder.c_str(), 0755);
  makeFolder(onDriveD("Locked"));
  chmod(onDriveD("Locked").c_str(), 0700);
  writeFile(onDriveD("Open\\others-may-write"), "x");
  chmod(onDriveD("Open\\others-may-write").c_str(), 0646);
  writeFile(onDriveD("Open\\owner-only"), "x");
  chmod(onDriveD("Open\\owner-only").c_str(), 0644);
  chmod(onDriveD("Open").c_str(), 0755);
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";

  EXPECT_EQ(RunAsOtherUser([] {
              WIN32_FIND_DATAA data;
              return FindFirstFileA("D:\\Locked\\*.*", &data) == INVALID_HANDLE_VALUE ? (int)GetLastError() : 0;
            }),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RunAsOtherUser([] { return (int)GetFileAttributesA("D:\\Open\\others-may-write"); }),
            FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(RunAsOtherUser([] { return (int)GetFileAttributesA("D:\\Open\\owner-only"); }),
            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
}

// 100,000 names whose plain FNV-1a hashes all fall in 256 neighbouring slots of a table sized for them (2^18 slots,
// at most half full) are listed, and each examined, opened and deleted by its name as a purge does, in time that
// grows with the folder's size, not with its square: a table keyed by that hash took minutes for this (66.9 s only to
// list such a folder, against 0.72 s). The work runs in a child process under a deadline many times what it takes
// (a few seconds here; the speed itself is measured in bench/).
TEST_F(FindTest, NamesThatCollideInAPlainHashAreListedInBoundedTime) {
  constexpr unsigned DeadlineSeconds = 30;
  const std::vector<std::string> names = NamesCollidingInFnv1a(100000, 18, 256);
  makeFolder(onDriveD("Colliding"));
  const int folder = open(onDriveD("Colliding").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  for (const std::string& name : names) {
    const int made = openat(folder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0) << name;
    close(made);
  }
  close(folder);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(DeadlineSeconds);
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA("D:\\Colliding\\*", &data);
    if (search == INVALID_HANDLE_VALUE) _exit(2);
    size_t listed = 0, purged = 0;  // "..", then every name
    while (FindNextFileA(search, &data)) listed++;
    for (const std::string& name : names) {
      const std::string path = "D:\\Colliding\\" + name;
      HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (GetFileAttributesA(path.c_str()) != FILE_ATTRIBUTE_ARCHIVE || file == INVALID_HANDLE_VALUE) continue;
      CloseHandle(file);
      purged += ShellDelete(path) == 0;
    }
    _exit(listed == names.size() + 1 && purged == names.size() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "not done within " << DeadlineSeconds << " s (signal " << WTERMSIG(status)
                                    << ")";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every name listed and purged: status " << status;
  EXPECT_TRUE(fs::is_empty(onDriveD("Colliding")));
}

}  // namespace
