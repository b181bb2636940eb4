// The test folder of the tests that both builds run (Windows build: a scratch folder, and the machine's registry
// with the product key absent at first), named by Windows paths. The Linux build has a header of the same name in
// tests/linux/; each build's include path picks its own, and both give the same members.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scratch.h"

// A drive's root as Windows names it (E:\ say) and the same place as the test's own file calls name it.
struct SpareDrive {
  std::string root;
  std::string nativeRoot;
};

class PortableFolderTest : public ScratchTest {
 protected:
  // The read-only marks go before the folder is removed, and the spare drive's root is emptied.
  void TearDown() override;

  // The Windows path of `relative` (backslashes) in the test's folder; the folder itself for "".
  std::string folderAt(const std::string& relative) const { return at(relative); }
  // The same place as the test's own file calls name it (std::filesystem): here the same Windows path.
  std::string nativeAt(const std::string& relative) const { return at(relative); }
  void makeFolderAt(const std::string& relative) const { makeFolder(at(relative)); }
  void writeFileAt(const std::string& relative, const std::string& bytes) const { writeFile(at(relative), bytes); }
  // Marks a file or folder read-only.
  void makeReadOnlyAt(const std::string& relative);
  // A symbolic link at `relative` to the file or folder at `target` of the test's folder.
  void makeLinkAt(const std::string& relative, const std::string& target, bool folder) const;
  // Sets a file's last-access and last-write times, given in local time (whole seconds).
  void setTimesAt(const std::string& relative, const SYSTEMTIME& accessed, const SYSTEMTIME& modified) const;
  // A file's last-access time in 100 ns units since 1601 (UTC), to compare one reading with another.
  uint64_t accessTimeAt(const std::string& relative) const;
  // Whether a handle may ask to keep a file's access time while it reads (SetFileTime with all ones): Windows
  // keeps it; Wine takes no such request, and the read moves it.
  static bool AccessTimesCanBeKept() { return !RunningUnderWine(); }

  // A drive whose root the test may fill, empty at first: the one VQ_TEST_DRIVE names ("E:", which wine-ci maps);
  // an empty root without one, and the test is skipped.
  SpareDrive spareDrive();
  // A drive letter that no drive has; "" when every letter is taken, and the test is skipped.
  std::string absentDrive() const;

 private:
  std::vector<std::string> readOnly_;
  std::string spareRoot_;
};
