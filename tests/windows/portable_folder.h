// The test folder of the tests that both builds run (Windows build: a scratch folder), named by Windows paths.
// The Linux build has a header of the same name in tests/support/; each build's include path picks its own.
#pragma once

#include <string>
#include <vector>

#include "scratch.h"

class PortableFolderTest : public ScratchTest {
 protected:
  // The read-only marks go before the folder is removed.
  void TearDown() override {
    for (const std::string& path : readOnly_) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ScratchTest::TearDown();
  }
  // The Windows path of `relative` (backslashes) in the test's folder; the folder itself for "".
  std::string folderAt(const std::string& relative) const { return at(relative); }
  void makeFolderAt(const std::string& relative) const { makeFolder(at(relative)); }
  void writeFileAt(const std::string& relative, const std::string& bytes) const { writeFile(at(relative), bytes); }
  // Marks a file or folder read-only.
  void makeReadOnlyAt(const std::string& relative) {
    const DWORD attributes = GetFileAttributesA(at(relative).c_str());
    ASSERT_TRUE(SetFileAttributesA(at(relative).c_str(), attributes | FILE_ATTRIBUTE_READONLY)) << relative;
    readOnly_.push_back(at(relative));
  }
  // A symbolic link at `relative` to the file or folder at `target` of the test's folder.
  void makeLinkAt(const std::string& relative, const std::string& target, bool folder) const {
    ASSERT_TRUE(CreateSymbolicLinkA(at(relative).c_str(), at(target).c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0))
        << relative << ": error " << GetLastError();
  }

 private:
  std::vector<std::string> readOnly_;
};
