// CreateFileA / ReadFile / SetFileTime beyond the conformance tests: the header read keeps access times (by
// O_NOATIME, checked against a plain read), never follows a link, and opens only for reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "win32.h"
#include "support/other_user.h"
#include "support/sandbox.h"

namespace {

class FileReadTest : public SandboxTest {
 protected:
  static constexpr DWORD HeaderAccess = GENERIC_READ | FILE_WRITE_ATTRIBUTES;
  HANDLE OpenHeader(const char* path, DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT) {
    return CreateFileA(path, HeaderAccess, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
  }
  std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++) bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
  }
  timespec AccessTime(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_atim;
  }
};

TEST_F(FileReadTest, TheReadKeepsTheAccessTime) {
  const std::string path = onDriveD("Data\\old.dat");
  writeFile(path, Pattern(2000));
  // An access time older than the last write: a plain read would update it even under relatime.
  const timespec old[2] = {{978307200, 0}, {UTIME_OMIT, UTIME_OMIT}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);

  HANDLE file = OpenHeader("D:\\Data\\old.dat");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const FILETIME keep = {0xFFFFFFFF, 0xFFFFFFFF};
  EXPECT_TRUE(SetFileTime(file, nullptr, &keep, nullptr)) << "the Win32 way to keep the access time";
  char buffer[1524];
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 1524u);
  CloseHandle(file);
  EXPECT_EQ(AccessTime(path).tv_sec, 978307200);

  // Control: the same read through the C library does move it, so the check above can fail.
  FILE* plain = fopen(path.c_str(), "rb");
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(fread(buffer, sizeof buffer, 1, plain), 1u);
  fclose(plain);
  EXPECT_NE(AccessTime(path).tv_sec, 978307200);
}

TEST_F(FileReadTest, ALinkIsNeverFollowedAndOpenFailuresAreReported) {
  writeFile(onDriveD("Data\\target.dat"), Pattern(1524));
  std::filesystem::create_symlink(onDriveD("Data\\target.dat"), onDriveD("Data\\link.dat"));
  ASSERT_EQ(mkfifo(onDriveD("Data\\fifo").c_str(), 0644), 0);

  for (DWORD flags : {DWORD{FILE_FLAG_OPEN_REPARSE_POINT}, DWORD{0}}) {
    SetLastError(0);
    EXPECT_EQ(OpenHeader("D:\\Data\\link.dat", flags), INVALID_HANDLE_VALUE) << "flags " << flags;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_STOPPED_ON_SYMLINK) << "flags " << flags;
  }

  // A FIFO opens at once (no writer is waited for) and reads nothing.
  HANDLE fifo = OpenHeader("D:\\Data\\fifo");
  ASSERT_NE(fifo, INVALID_HANDLE_VALUE);
  char buffer[16];
  DWORD read = 99;
  ReadFile(fifo, buffer, sizeof buffer, &read, nullptr);
  EXPECT_EQ(read, 0u);
  CloseHandle(fifo);

  struct Case {
    const char* name;
    const char* path;
    DWORD access, creation, error;
  } cases[] = {
      {"creating", "D:\\Data\\new.dat", GENERIC_READ, CREATE_NEW, ERROR_INVALID_PARAMETER},
      {"writing", "D:\\Data\\target.dat", GENERIC_WRITE, OPEN_EXISTING, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateFileA(c.path, c.access, 0, nullptr, c.creation, 0, nullptr), INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  EXPECT_FALSE(exists(onDriveD("Data\\new.dat")));
}

// O_NOATIME is refused for files the user does not own; the read then goes ahead without it.
TEST_F(FileReadTest, AFileOfAnotherOwnerIsStillRead) {
  for (const std::string& folder : {root(), prefix(), prefix() + "/dosdevices", root() + "/d"})
    chmod(folder.c_str(), 0755);
  writeFile(onDriveD("Shared\\theirs.dat"), Pattern(1524));
  chmod(onDriveD("Shared").c_str(), 0755);
  chmod(onDriveD("Shared\\theirs.dat").c_str(), 0644);
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  EXPECT_EQ(RunAsOtherUser([] {
              HANDLE file = CreateFileA("D:\\Shared\\theirs.dat", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
              if (file == INVALID_HANDLE_VALUE) return 100 + (int)GetLastError();
              char buffer[1524];
              DWORD read = 0;
              BOOL ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr);
              CloseHandle(file);
              return ok && read == 1524 ? 0 : 1;
            }),
            0);
}

}  // namespace
