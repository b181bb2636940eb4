// The test folder of the tests that both builds run, Linux build: D:\T of the sandbox.
#include "portable_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/data_file.h"

void PortableFolderTest::SetUp() {
  SandboxTest::SetUp();
  // POSIX counts the hours of TZ as positive to the west, so -3 is three hours east of UTC; tzset
  // makes the C library take it up.
  setenv("TZ", "VQT-3", 1);
  tzset();
  makeFolder(nativeAt(""));
}

void PortableFolderTest::makeReadOnlyAt(const std::string& relative) const {
  struct stat st;
  const std::string path = nativeAt(relative);
  ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
  // The mask clears the write bits and keeps read and execute: 0644 becomes 0444.
  ASSERT_EQ(chmod(path.c_str(), st.st_mode & 0555), 0) << path;
}

// A POSIX symbolic link is made the same way for a file and a folder, so the flag is not needed
// here.
void PortableFolderTest::makeLinkAt(const std::string& relative, const std::string& target, bool /*folder*/) const {
  ASSERT_EQ(symlink(nativeAt(target).c_str(), nativeAt(relative).c_str()), 0) << relative;
}

void PortableFolderTest::setTimesAt(const std::string& relative, const SYSTEMTIME& accessed,
                                    const SYSTEMTIME& modified) const {
  SetFileTimes(nativeAt(relative), LocalSeconds(accessed), LocalSeconds(modified));
}

uint64_t PortableFolderTest::accessTimeAt(const std::string& relative) const {
  const struct timespec accessed = AccessTimeOf(nativeAt(relative));
  const uint64_t SecondsFrom1601To1970 = 11644473600ull;
  // A time 1.5 s after the start of 1970 gives 11644473601 * 10000000 + 5000000 =
  // 116444736015000000.
  return ((uint64_t)accessed.tv_sec + SecondsFrom1601To1970) * 10000000ull + (uint64_t)accessed.tv_nsec / 100;
}

SpareDrive PortableFolderTest::spareDrive() const {
  makeFolder(root() + "/e");
  mapDrive('e', root() + "/e");
  return {"E:\\", root() + "/e/"};
}
