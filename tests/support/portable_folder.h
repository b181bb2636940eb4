// The test folder of the tests that both builds run (Linux build: drive D: of a sandbox), named by Windows paths.
// The Windows build has a header of the same name in tests/windows/; each build's include path picks its own.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/sandbox.h"

class PortableFolderTest : public SandboxTest {
 protected:
  // The Windows path of `relative` (backslashes) in the test's folder; the folder itself for "".
  std::string folderAt(const std::string& relative) const { return relative.empty() ? "D:\\T" : "D:\\T\\" + relative; }
  void makeFolderAt(const std::string& relative) const { makeFolder(onDriveD("T\\" + relative)); }
  void writeFileAt(const std::string& relative, const std::string& bytes) const {
    writeFile(onDriveD("T\\" + relative), bytes);
  }
  // Marks a file or folder read-only: its owner may no longer write to it.
  void makeReadOnlyAt(const std::string& relative) const {
    struct stat st;
    const std::string path = onDriveD("T\\" + relative);
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), st.st_mode & 0555), 0) << path;
  }
  // A symbolic link at `relative` to the file or folder at `target` of the test's folder.
  void makeLinkAt(const std::string& relative, const std::string& target, bool /*folder*/) const {
    ASSERT_EQ(symlink(onDriveD("T\\" + target).c_str(), onDriveD("T\\" + relative).c_str()), 0) << relative;
  }
};
