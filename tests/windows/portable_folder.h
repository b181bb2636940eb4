// The test folder of the tests that both builds run (Windows build: a scratch folder), named by Windows paths.
// The Linux build has a header of the same name in tests/support/; each build's include path picks its own.
#pragma once

#include <string>

#include "scratch.h"

class PortableFolderTest : public ScratchTest {
 protected:
  // The Windows path of `relative` (backslashes) in the test's folder; the folder itself for "".
  std::string folderAt(const std::string& relative) const { return at(relative); }
  void makeFolderAt(const std::string& relative) const { makeFolder(at(relative)); }
  void writeFileAt(const std::string& relative, const std::string& bytes) const { writeFile(at(relative), bytes); }
};
