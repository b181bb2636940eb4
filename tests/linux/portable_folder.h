// The test folder of the tests that both builds run (Linux build: D:\T on drive D: of a sandbox with a hive of its
// own), named by Windows paths. The Windows build has a header of the same name in tests/windows/; each build's
// include path picks its own, and both give the same members.
#pragma once

#include <cstdint>
#include <string>

#include "support/sandbox.h"
#include "win32.h"

// A drive's root as Windows names it (E:\ say) and the same place as the test's own file calls name it.
struct SpareDrive {
  std::string root;
  std::string nativeRoot;
};

class PortableFolderTest : public SandboxTest {
 protected:
  // The sandbox with the test's folder, in a zone three hours east of UTC without summer time, so that a UTC time
  // taken for a local one shows.
  void SetUp() override;

  // The Windows path of `relative` (backslashes) in the test's folder; the folder itself for "".
  std::string folderAt(const std::string& relative) const { return relative.empty() ? "D:\\T" : "D:\\T\\" + relative; }
  // The same place as the test's own file calls name it (std::filesystem): here the Linux path behind it.
  std::string nativeAt(const std::string& relative) const { return onDriveD("T\\" + relative); }
  void makeFolderAt(const std::string& relative) const { makeFolder(nativeAt(relative)); }
  void writeFileAt(const std::string& relative, const std::string& bytes) const { writeFile(nativeAt(relative), bytes); }
  // Marks a file or folder read-only: its owner may no longer write to it.
  void makeReadOnlyAt(const std::string& relative) const;
  // A symbolic link at `relative` to the file or folder at `target` of the test's folder.
  void makeLinkAt(const std::string& relative, const std::string& target, bool folder) const;
  // Sets a file's last-access and last-write times, given in local time (whole seconds).
  void setTimesAt(const std::string& relative, const SYSTEMTIME& accessed, const SYSTEMTIME& modified) const;
  // A file's last-access time in 100 ns units since 1601 (UTC), to compare one reading with another.
  uint64_t accessTimeAt(const std::string& relative) const;
  // Whether a handle may ask to keep a file's access time while it reads (SetFileTime with all ones): here always.
  static bool AccessTimesCanBeKept() { return true; }

  // A drive whose root the test may fill, empty at first: E:, linked to a folder of the sandbox. (An empty root
  // would mean none, and the test skipped, as the Windows build may answer.)
  SpareDrive spareDrive() const;
  // A drive letter that no drive has: the sandbox has D: alone (and Z:, which stands for "/"), and E: once spared.
  std::string absentDrive() const { return "F:"; }
};
