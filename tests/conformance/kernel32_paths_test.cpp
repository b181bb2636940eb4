// kernel32's path rules: normalization, letter case, MAX_PATH, and the same answers from every call that takes
// a path.
#include <string>

#include "conformance/conformance.h"
#include "portable_folder.h"
#include "win32.h"

namespace {

// Feeds differently spelled paths to the path calls and compares the answers with tables of
// expected results. One test works on strings alone, through GetFullPathNameA; the other first
// makes real folders and files, then asks for the attributes, the existence and a listing of the
// same path. Each result goes to ExpectCase under the row's name plus what is checked. The list of
// known differences holds some of those full names and matches them letter for letter, so renaming
// a row here means renaming it there.
class PathRulesTest : public PortableFolderTest {};

// GetFullPathNameA normalizes without looking at the disk.
TEST_F(PathRulesTest, FullPathNames) {
  struct Case {
    const char* name;
    const char* path;
    const char* full;
  } cases[] = {
      {"plain", "D:\\Data\\Work", "D:\\Data\\Work"},
      {"forward slashes", "D:/Data/Work", "D:\\Data\\Work"},
      {"doubled separators", "D:\\\\Data\\\\Work", "D:\\Data\\Work"},
      {"trailing separator kept", "D:\\Data\\Work\\", "D:\\Data\\Work\\"},
      {"dot and dot-dot", "D:\\Data\\.\\Gone\\..\\Work", "D:\\Data\\Work"},
      {"dot-dot stops at the root", "D:\\..\\..\\Data", "D:\\Data"},
      {"last component: trailing dots and spaces go", "D:\\Data. .", "D:\\Data"},
      {"inner component: one trailing dot goes", "D:\\Data.\\Work", "D:\\Data\\Work"},
      {"inner component: only one dot goes", "D:\\Data..\\Work", "D:\\Data.\\Work"},
      {"inner component: spaces stay", "D:\\Data \\Work", "D:\\Data \\Work"},
      {"a last component of dots names its folder", "D:\\Data\\...", "D:\\Data\\"},
      {"letter case kept", "d:\\DATA\\work", "d:\\DATA\\work"},
      {"drive root", "D:\\", "D:\\"},
      {"a verbatim path is kept as given", "\\\\?\\D:\\Data.\\Work..", "\\\\?\\D:\\Data.\\Work.."},
  };
  for (const Case& c : cases) {
    // Zero-filled, so a call that writes nothing leaves an empty string to compare instead of
    // whatever was on the stack.
    char full[MAX_PATH] = {};
    char* filePart = nullptr;
    // The size is counted in characters, and sizeof gives that because a char is one byte. On
    // success the return value leaves out the terminator, which is why it is compared with strlen
    // below.
    DWORD length = GetFullPathNameA(c.path, sizeof full, full, &filePart);
    ExpectCase(std::string(c.name) + ": full path", std::string(full), std::string(c.full));
    ExpectCase(std::string(c.name) + ": length", length, (DWORD)strlen(c.full));
  }
  // Four bytes cannot hold the 12 characters of D:\Data\Work. The call then answers 12 + 1 = 13,
  // one more than the length it would return on success.
  char small[4];
  ExpectCase("buffer too small: the size needed, terminator included",
             GetFullPathNameA("D:\\Data\\Work", sizeof small, small, nullptr), 13u);
}

// Every path call takes a path as Win32 normalizes it: the same answers from GetFileAttributesA, PathFileExistsA
// and a search of the folder. A path of MAX_PATH characters or more is refused, though the file exists.
TEST_F(PathRulesTest, CallsFollowTheNormalization) {
  makeFolderAt("Data\\Work");
  writeFileAt("Data\\Work\\File.dat", "x");
  // MAX_PATH is 260 and counts the terminator, which leaves 259 characters; the test's folder and
  // one separator come off that. A folder of 40 characters gives 259 - 41 = 218.
  const size_t room = MAX_PATH - 1 - (folderAt("").size() + 1);  // the longest relative path
  // The parts add up to `room`: 5 for "Long\", then the f's, 1 separator and 120 n's. With a room
  // of 218 there are 92 f's. The sizes are unsigned, so the test's folder may have at most 131
  // characters, or the count of f's no longer comes out right.
  const std::string longest = "Long\\" + std::string(room - 5 - 120 - 1, 'f') + "\\" + std::string(120, 'n');
  // One more character makes the whole path 260 long, the first length that leaves no place for
  // the terminator in a MAX_PATH buffer.
  const std::string tooLong = longest + "n";
  writeFileAt(longest, "x");
  writeFileAt(tooLong, "x");
  // Two rows point into `longest` and `tooLong`, so both strings must stay alive and unchanged
  // until the loop is done.
  struct Case {
    const char* name;
    const char* relative;  // under the test's folder
    DWORD attributes;      // INVALID_FILE_ATTRIBUTES when `error` is expected
    DWORD error;
    // Appending "\*.*" turns the last component into an inner one, where other rules apply. "Data
    // " loses its space when it comes last, but in "Data \*.*" the space stays and no such folder
    // exists. "Data." is found both ways, since one trailing dot goes in either place.
    DWORD searchError;  // of FindFirstFileA(path + "\*.*"): 0 when the folder is listed
  } cases[] = {
      {"plain", "Data", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
      {"trailing dot", "Data.", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
      {"trailing space (inner in the search)", "Data ", FILE_ATTRIBUTE_DIRECTORY, 0, ERROR_PATH_NOT_FOUND},
      {"trailing dot and space", "Data. ", FILE_ATTRIBUTE_DIRECTORY, 0, ERROR_PATH_NOT_FOUND},
      {"forward slash", "Data/Work", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
      {"doubled separator", "Data\\\\Work", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
      {"inner trailing dot", "Data.\\Work", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
      {"inner trailing space", "Data \\Work", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
      {"inner two dots", "Data..\\Work", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
      {"other case", "DATA\\work", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
      {"other case of a file", "dATA\\WORK\\file.DAT", FILE_ATTRIBUTE_ARCHIVE, 0, 0},
      {"dot and dot-dot", "Data\\.\\Nowhere\\..\\Work", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
      {"trailing separator", "Data\\Work\\", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
      {"a file used as a folder", "Data\\Work\\File.dat\\x", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND,
       ERROR_PATH_NOT_FOUND},
      {"MAX_PATH - 1 characters", longest.c_str(), FILE_ATTRIBUTE_ARCHIVE, 0, 0},
      {"MAX_PATH characters", tooLong.c_str(), INVALID_FILE_ATTRIBUTES, ERROR_FILENAME_EXCED_RANGE,
       ERROR_FILENAME_EXCED_RANGE},
      {"file with a trailing dot", "Data\\Work\\File.dat.", FILE_ATTRIBUTE_ARCHIVE, 0, 0},
      {"wildcard in a folder", "Data\\W?rk", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
      {"star", "Data\\W*rk", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
      {"angle bracket", "Data\\a<b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
      {"pipe", "Data\\a|b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
      {"quote", "Data\\a\"b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
      {"control character", "Data\\a\x01" "b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
      {"missing", "Data\\Gone", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND},
      {"missing folder on the way", "Gone\\Work", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    const std::string name = c.name, path = folderAt("") + "\\" + c.relative;
    // Cleared so that an error left by the row before cannot pass for this row's.
    SetLastError(0);
    ExpectCase(name + ": attributes", GetFileAttributesA(path.c_str()), c.attributes);
    // The last error means something only after a failure. It is read before PathFileExistsA,
    // which may set it anew.
    if (c.attributes == INVALID_FILE_ATTRIBUTES) ExpectCase(name + ": error", GetLastError(), c.error);
    // The expected existence follows from the attributes column: a path exists exactly where
    // attributes are expected.
    ExpectCase(name + ": PathFileExistsA", PathFileExistsA(path.c_str()) != FALSE,
               c.attributes != INVALID_FILE_ATTRIBUTES);
    // Rows that expect a failure do go on to the search. "Data\Gone" is a missing last component
    // for the attributes (ERROR_FILE_NOT_FOUND) but a missing folder on the way for the search
    // (ERROR_PATH_NOT_FOUND).
    if (c.attributes == FILE_ATTRIBUTE_ARCHIVE) continue;  // a file is not searched
    WIN32_FIND_DATAA data;
    SetLastError(0);
    HANDLE search = FindFirstFileA((path + "\\*.*").c_str(), &data);
    // Read before FindClose can change it, and taken as 0 on success, when the last error carries
    // no meaning.
    const DWORD searchError = search == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    // A search left open can keep its folder from being removed after the test.
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    ExpectCase(name + ": search error", searchError, c.searchError);
  }
  SetLastError(0);
  // Relies on no drive being mapped to Q on the machine that runs the test.
  ExpectCase("unmapped drive: attributes", GetFileAttributesA("Q:\\Data"), INVALID_FILE_ATTRIBUTES);
  ExpectCase("unmapped drive: error", GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

}  // namespace
