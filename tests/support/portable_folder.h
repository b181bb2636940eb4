// The test folder of the tests that both builds run (Linux build: drive D: of a sandbox), named by Windows paths.
// The Windows build has a header of the same name in tests/windows/; each build's include path picks its own.
#pragma once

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
};
