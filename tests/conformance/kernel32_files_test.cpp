// kernel32's files and searches: "." and "..", the attributes of each kind of entry, the errors of searches,
// opens, reads and folder removal, and times set on a handle as a search shows them.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "conformance/conformance.h"
#include "portable_folder.h"
#include "win32.h"

namespace {

uint64_t Value(const FILETIME& time) { return ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime; }

class FilesTest : public PortableFolderTest {
 protected:
  // Every entry a search of `pattern` gives, in order; `name` names the case of every check.
  std::vector<WIN32_FIND_DATAA> search(const std::string& name, const std::string& pattern) {
    std::vector<WIN32_FIND_DATAA> entries;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    ExpectCase(name + ": the search starts", search != INVALID_HANDLE_VALUE, true);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do entries.push_back(data);
    while (FindNextFileA(search, &data));
    ExpectCase(name + ": the end of the search", GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    ExpectCase(name + ": a finished search stays finished", FindNextFileA(search, &data), FALSE);
    ExpectCase(name + ": still the end", GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    ExpectCase(name + ": FindClose", FindClose(search) != FALSE, true);
    return entries;
  }
  static std::vector<std::string> names(const std::vector<WIN32_FIND_DATAA>& entries) {
    std::vector<std::string> result;
    for (const WIN32_FIND_DATAA& entry : entries) result.push_back(entry.cFileName);
    return result;
  }
  // The file's handle for reading its header and keeping its times, as the system opens it.
  static HANDLE openHeader(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  }
};

TEST_F(FilesTest, AnEmptyFolderHoldsOnlyDotAndDotDot) {
  makeFolderAt("Empty");
  std::string otherSpelling = folderAt("EMPTY");
  std::replace(otherSpelling.begin(), otherSpelling.end(), '\\', '/');
  const struct {
    const char* name;
    std::string pattern;
  } cases[] = {{"star dot star", folderAt("Empty") + "\\*.*"},
               {"star", folderAt("Empty") + "\\*"},
               {"slashes and other case", otherSpelling + "/*.*"}};
  for (const auto& c : cases) {
    const std::string name = std::string("empty folder, ") + c.name;
    const std::vector<WIN32_FIND_DATAA> entries = search(name, c.pattern);
    ExpectCase(name + ": names", names(entries), (std::vector<std::string>{".", ".."}));
    for (const WIN32_FIND_DATAA& entry : entries)
      ExpectCase(name + ": attributes of " + entry.cFileName, entry.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  }
}

TEST_F(FilesTest, DotsComeFirstAndEveryEntryOnce) {
  for (int i = 0; i < 300; i++) writeFileAt("Many\\f" + std::to_string(i), "");
  const std::vector<std::string> found = names(search("300 files", folderAt("Many") + "\\*.*"));
  ExpectCase("300 files: count", found.size(), 302u);
  if (found.size() < 2) return;
  ExpectCase("300 files: first", found[0], std::string("."));
  ExpectCase("300 files: second", found[1], std::string(".."));
  std::map<std::string, int> seen;
  for (size_t i = 2; i < found.size(); i++) seen[found[i]]++;
  ExpectCase("300 files: distinct names", seen.size(), 300u);
}

// A search gives a folder's names in Windows' order, whatever order they were made in: compared by their
// upper-case spelling, so "_" and "[" come after the letters and a shorter name before a longer one it begins.
TEST_F(FilesTest, NamesComeInWindowsOrder) {
  for (const char* name : {"b", "Zz", "_x", "[y", "a.b", "ab", "A", "a b", "a-b", "9", "10", "~t"})
    writeFileAt(std::string("Order\\") + name, "");
  makeFolderAt("Order\\Mid");
  ExpectCase("order of names", names(search("order", folderAt("Order") + "\\*.*")),
             (std::vector<std::string>{".", "..", "10", "9", "A", "a b", "a-b", "a.b", "ab", "b", "Mid", "Zz", "[y",
                                       "_x", "~t"}));
}

// The attributes the system tells entries apart by, the same from a search and from GetFileAttributesA. A link
// is told by its reparse point bit: the walk neither follows nor deletes one.
TEST_F(FilesTest, AttributesOfEachKindOfEntry) {
  writeFileAt("Kinds\\file", "x");
  makeFolderAt("Kinds\\folder");
  writeFileAt("Kinds\\readonly", "x");
  makeReadOnlyAt("Kinds\\readonly");
  makeFolderAt("Kinds\\readonlyfolder");
  makeReadOnlyAt("Kinds\\readonlyfolder");
  makeLinkAt("Kinds\\linktofile", "Kinds\\file", false);
  makeLinkAt("Kinds\\linktofolder", "Kinds\\folder", true);
  const DWORD AllBits = 0xFFFFFFFF;
  struct Case {
    const char* name;
    DWORD mask;  // the bits compared
    DWORD attributes;
  } cases[] = {
      {"file", AllBits, FILE_ATTRIBUTE_ARCHIVE},
      {"folder", AllBits, FILE_ATTRIBUTE_DIRECTORY},
      {"readonly", AllBits, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
      {"readonlyfolder", AllBits, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY},
      {"linktofile", FILE_ATTRIBUTE_REPARSE_POINT, FILE_ATTRIBUTE_REPARSE_POINT},
      {"linktofolder", FILE_ATTRIBUTE_REPARSE_POINT, FILE_ATTRIBUTE_REPARSE_POINT},
  };
  std::map<std::string, DWORD> found;
  for (const WIN32_FIND_DATAA& entry : search("kinds", folderAt("Kinds") + "\\*.*"))
    found[entry.cFileName] = entry.dwFileAttributes;
  ExpectCase("kinds: count", found.size(), std::size(cases) + 2);
  for (const Case& c : cases) {
    const std::string name = std::string("kind ") + c.name;
    ExpectCase(name + ": listed", found.count(c.name), 1u);
    ExpectCase(name + ": attributes listed", found.count(c.name) ? found[c.name] & c.mask : INVALID_FILE_ATTRIBUTES,
               c.attributes);
    const DWORD attributes = GetFileAttributesA(folderAt("Kinds\\" + std::string(c.name)).c_str());
    ExpectCase(name + ": GetFileAttributesA",
               attributes == INVALID_FILE_ATTRIBUTES ? attributes : attributes & c.mask, c.attributes);
  }
}

TEST_F(FilesTest, ErrorsOfSearchesOpensReadsAndRemovals) {
  writeFileAt("Data\\file", "x");
  writeFileAt("Full\\keep.dat", "x");
  makeFolderAt("Empty");
  struct Case {
    const char* name;
    const char* relative;
    DWORD searchError;  // FindFirstFileA(path + "\*.*")
    DWORD openError;    // CreateFileA(path) for reading; 0 when it opens
    DWORD removeError;  // RemoveDirectoryA(path); 0 when it removes
  } cases[] = {
      {"missing", "Missing", ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
      {"missing folder on the way", "Missing\\Deeper", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND,
       ERROR_PATH_NOT_FOUND},
      {"a file", "Data\\file", ERROR_DIRECTORY, 0, ERROR_DIRECTORY},
      {"a folder with a file", "Full", 0, 0, ERROR_DIR_NOT_EMPTY},
      {"an empty folder", "Empty", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string name = c.name, path = folderAt(c.relative);
    WIN32_FIND_DATAA data;
    SetLastError(0);
    HANDLE search = FindFirstFileA((path + "\\*.*").c_str(), &data);
    ExpectCase(name + ": search error", search == INVALID_HANDLE_VALUE ? GetLastError() : 0, c.searchError);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    SetLastError(0);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    ExpectCase(name + ": open error", file == INVALID_HANDLE_VALUE ? GetLastError() : 0, c.openError);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    SetLastError(0);
    ExpectCase(name + ": remove error", RemoveDirectoryA(path.c_str()) ? 0 : GetLastError(), c.removeError);
  }
  ExpectCase("removed folder: gone", GetFileAttributesA(folderAt("Empty").c_str()), INVALID_FILE_ATTRIBUTES);
  ExpectCase("folder with a file: kept", GetFileAttributesA(folderAt("Full\\keep.dat").c_str()),
             (DWORD)FILE_ATTRIBUTE_ARCHIVE);

  WIN32_FIND_DATAA data;
  char buffer[4];
  DWORD read = 0;
  ExpectCase("FindNextFileA on no search", FindNextFileA(INVALID_HANDLE_VALUE, &data), FALSE);
  ExpectCase("FindNextFileA on no search: error", GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  ExpectCase("ReadFile on no file", ReadFile(INVALID_HANDLE_VALUE, buffer, 1, &read, nullptr), FALSE);
  ExpectCase("ReadFile on no file: error", GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// The header read: the first bytes of a long file, a short one to its end, then nothing; a handle closes once.
TEST_F(FilesTest, ReadsTheFirstBytesAndShortFilesToTheirEnd) {
  std::string pattern(4000, '\0');
  for (size_t i = 0; i < pattern.size(); i++) pattern[i] = (char)(i * 7 + 3);
  writeFileAt("long.dat", pattern);
  writeFileAt("SHORT.DAT", pattern.substr(0, 1523));
  struct Case {
    const char* name;
    const char* relative;
    std::vector<DWORD> reads;  // the byte counts of successive reads of 1524 bytes
  } cases[] = {{"long file", "long.dat", {1524, 1524, 952, 0}}, {"short file in other case", "short.dat", {1523, 0}}};
  for (const Case& c : cases) {
    const std::string name = c.name;
    HANDLE file = openHeader(folderAt(c.relative));
    ExpectCase(name + ": opens", file != INVALID_HANDLE_VALUE, true);
    if (file == INVALID_HANDLE_VALUE) continue;
    std::string bytes;
    for (size_t i = 0; i < c.reads.size(); i++) {
      char buffer[1524];
      DWORD read = 99;
      ExpectCase(name + ": read " + std::to_string(i), ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE,
                 true);
      ExpectCase(name + ": bytes of read " + std::to_string(i), read, c.reads[i]);
      bytes.append(buffer, std::min<DWORD>(read, sizeof buffer));
    }
    ExpectCase(name + ": the bytes", bytes == pattern.substr(0, bytes.size()), true);
    ExpectCase(name + ": closes", CloseHandle(file) != FALSE, true);
    ExpectCase(name + ": closed twice", CloseHandle(file), FALSE);
    ExpectCase(name + ": closed twice: error", GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  }
}

// Times set on a handle are the times a search shows, to the 100 ns; a time of zero or of all ones leaves the
// time alone, and all ones keeps it for the rest of the handle's life: a read through it keeps the access time.
TEST_F(FilesTest, SetFileTimeAndWhatASearchShows) {
  writeFileAt("timed.dat", std::string(2000, 'x'));
  const std::string path = folderAt("timed.dat");
  // 2001-01-01 00:00:00 UTC and 2002-02-02 02:02:02.5000001 UTC.
  const FILETIME access = {0xC89DC000, 0x01C07385}, write = {0x9B295441, 0x01C1AB8D};
  auto searched = [&](const char* which) {
    for (const WIN32_FIND_DATAA& entry : search(std::string("times ") + which, folderAt("") + "\\*.*"))
      if (std::string(entry.cFileName) == "timed.dat")
        return Value(std::string(which) == "access" ? entry.ftLastAccessTime : entry.ftLastWriteTime);
    return (uint64_t)0;
  };
  HANDLE file = openHeader(path);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "SetFileTime: the file opens";
  ExpectCase("SetFileTime: succeeds", SetFileTime(file, nullptr, &access, &write) != FALSE, true);
  CloseHandle(file);
  ExpectCase("SetFileTime: access time", searched("access"), Value(access));
  ExpectCase("SetFileTime: write time", searched("write"), Value(write));

  struct Case {
    const char* name;
    FILETIME given;
  } leaveAlone[] = {{"zero", {0, 0}}, {"all ones", {0xFFFFFFFF, 0xFFFFFFFF}}};
  for (const Case& c : leaveAlone) {
    const std::string name = std::string("SetFileTime ") + c.name;
    file = openHeader(path);
    ExpectCase(name + ": succeeds", SetFileTime(file, nullptr, &c.given, &c.given) != FALSE, true);
    char buffer[1524];
    DWORD read = 0;
    if (c.given.dwLowDateTime) ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    ExpectCase(name + ": access time kept", searched("access"), Value(access));
    ExpectCase(name + ": write time kept", searched("write"), Value(write));
  }

  file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ExpectCase("SetFileTime without FILE_WRITE_ATTRIBUTES", SetFileTime(file, nullptr, &write, &write), FALSE);
  ExpectCase("SetFileTime without FILE_WRITE_ATTRIBUTES: error", GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(file);
}

}  // namespace
