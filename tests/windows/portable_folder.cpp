// The test folder of the tests that both builds run, Windows build: a scratch folder.
#include "portable_folder.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

// The marks are cleared before the base class removes the folder, because that removal ignores its
// errors and would not report a file it had to leave behind.
void PortableFolderTest::TearDown() {
  for (const std::string& path : readOnly_) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::error_code ignored;
  // Only what lies in the root is removed, never the root itself. `spareRoot_` is set only once
  // spareDrive() has found the drive empty, so these entries came later.
  if (!spareRoot_.empty())
    for (const fs::directory_entry& entry : fs::directory_iterator(spareRoot_, ignored)) fs::remove_all(entry.path(), ignored);
  ScratchTest::TearDown();
}

void PortableFolderTest::makeReadOnlyAt(const std::string& relative) {
  const DWORD attributes = GetFileAttributesA(at(relative).c_str());
  ASSERT_TRUE(SetFileAttributesA(at(relative).c_str(), attributes | FILE_ATTRIBUTE_READONLY)) << relative;
  readOnly_.push_back(at(relative));
}

void PortableFolderTest::makeLinkAt(const std::string& relative, const std::string& target, bool folder) const {
  // Windows fixes at creation whether a link is a file or a folder link, so the caller has to say
  // which.
  ASSERT_TRUE(CreateSymbolicLinkA(at(relative).c_str(), at(target).c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0))
      << relative << ": error " << GetLastError();
}

static FILETIME UtcFileTime(const SYSTEMTIME& local) {
  FILETIME localTime = {}, utc = {};
  EXPECT_TRUE(SystemTimeToFileTime(&local, &localTime));
  EXPECT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
  return utc;
}

// A handle on the file or folder at `path`, through the verbatim form, so that its path may be longer than
// MAX_PATH, as ScratchTest::writeFile makes them.
static HANDLE OpenVerbatim(const std::string& path, DWORD access) {
  // Windows takes a path after this prefix literally, so it must be absolute and use backslashes.
  const std::wstring verbatim = L"\\\\?\\" + fs::path(path).wstring();
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  return CreateFileW(verbatim.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

void PortableFolderTest::setTimesAt(const std::string& relative, const SYSTEMTIME& accessed,
                                    const SYSTEMTIME& modified) const {
  HANDLE file = OpenVerbatim(at(relative), FILE_WRITE_ATTRIBUTES);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << relative;
  FILETIME access = UtcFileTime(accessed), write = UtcFileTime(modified);
  // The null leaves the creation time as it was.
  EXPECT_TRUE(SetFileTime(file, nullptr, &access, &write)) << relative;
  CloseHandle(file);
}

uint64_t PortableFolderTest::accessTimeAt(const std::string& relative) const {
  // Asking for attributes alone reads no data, so the check does not itself move the time it
  // reports.
  HANDLE file = OpenVerbatim(at(relative), FILE_READ_ATTRIBUTES);
  FILETIME accessed = {};
  EXPECT_TRUE(file != INVALID_HANDLE_VALUE && GetFileTime(file, nullptr, &accessed, nullptr)) << relative;
  CloseHandle(file);
  // The cast comes before the shift because the high half has only 32 bits: high 1 and low 5 give
  // 4294967301.
  return ((uint64_t)accessed.dwHighDateTime << 32) | accessed.dwLowDateTime;
}

SpareDrive PortableFolderTest::spareDrive() {
  const char* drive = getenv("VQ_TEST_DRIVE");
  if (!drive) return {};
  // With "E:" this gives "E:\"; "E:*" without the backslash would search the drive's current
  // folder.
  const std::string root = std::string(drive) + "\\";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((root + "*").c_str(), &found);
  // A drive's root lists no "." or "..", so any hit is a real entry. The test then fails, and
  // `spareRoot_` stays empty so that TearDown() deletes nothing there.
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    ADD_FAILURE() << root << " must be empty";
    return {};
  }
  spareRoot_ = root;
  return {root, root};
}

std::string PortableFolderTest::absentDrive() const {
  const DWORD drives = GetLogicalDrives();
  // Bit 0 stands for A and bit 25 for Z. With Z taken and Y free the result is "Y:"; A to F are
  // never tried.
  for (char letter = 'Z'; letter >= 'G'; letter--)
    if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":";
  return "";
}
