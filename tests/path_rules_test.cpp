// Win32's path rules, the same cases in both builds: the Linux stand-in here, Windows (Wine) in the Windows build.
#include <string>

#include "portable_folder.h"
#include "win32.h"

namespace {

// Runs tables of path spellings through Win32 calls and compares the results with fixed answers.
// The first test checks the text GetFullPathNameA returns, which needs no file behind the path.
// The second builds a small tree, then tries a spelling by attributes, by existence and, for
// folders, by search. The checks carry the row's name and do not end the test, so the rows after a
// failing one still run.
class PathRulesTest : public PortableFolderTest {};

// GetFullPathNameA normalizes without looking at the disk.
TEST_F(PathRulesTest, FullPathNames) {
  // For "D:\Data\.\Gone\..\Work" the dot is dropped and the dot-dot takes Gone with it, leaving
  // "D:\Data\Work" whether or not Gone exists.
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
  };
  for (const Case& c : cases) {
    char full[MAX_PATH] = {};
    char* filePart = nullptr;
    // On success the return value leaves out the terminator: "D:/Data/Work" gives 12, the strlen
    // of the expected text.
    DWORD length = GetFullPathNameA(c.path, sizeof full, full, &filePart);
    EXPECT_STREQ(full, c.full) << c.name;
    EXPECT_EQ(length, strlen(c.full)) << c.name;
  }
  char small[4];
  // Four bytes cannot hold 12 characters and a terminator, so the return value changes meaning: it
  // is the buffer size to provide, 12 + 1 = 13.
  EXPECT_EQ(GetFullPathNameA("D:\\Data\\Work", sizeof small, small, nullptr), 13u) << "the size needed, terminator included";
}

// Every path call takes a path as Win32 normalizes it: the same answers from GetFileAttributesA, PathFileExistsA
// and a search of the folder.
TEST_F(PathRulesTest, CallsFollowTheNormalization) {
  makeFolderAt("Data\\Work");
  writeFileAt("Data\\Work\\File.dat", "x");
  // "Data " shows why a row has two errors: alone, its space ends the last component and is
  // dropped, but with "\*.*" added it ends an inner component, where spaces stay, and the search
  // finds no such folder. "Data\Gone" is a missing file as the last name, but a missing path once
  // a pattern follows it.
  struct Case {
    const char* name;
    const char* relative;  // under the test's folder
    DWORD attributes;      // INVALID_FILE_ATTRIBUTES when `error` is expected
    DWORD error;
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
      {"file with a trailing dot", "Data\\Work\\File.dat.", FILE_ATTRIBUTE_ARCHIVE, 0, 0},
      {"wildcard in a folder", "Data\\W?rk", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
      {"star", "Data\\W*rk", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
      {"angle bracket", "Data\\a<b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
      {"pipe", "Data\\a|b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
      {"quote", "Data\\a\"b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
      {"control character", "Data\\a\x01" "b", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
      {"missing", "Data\\Gone", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    const std::string path = folderAt("") + "\\" + c.relative;
    // Cleared so that an error left by an earlier call cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), c.attributes) << c.name;
    if (c.attributes == INVALID_FILE_ATTRIBUTES) {
      EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(PathFileExistsA(path.c_str()), c.attributes != INVALID_FILE_ATTRIBUTES) << c.name;
    // The skip also keeps this row's searchError of 0 from being compared.
    if (c.attributes == FILE_ATTRIBUTE_ARCHIVE) continue;  // a file is not searched
    WIN32_FIND_DATAA data;
    SetLastError(0);
    HANDLE search = FindFirstFileA((path + "\\*.*").c_str(), &data);
    EXPECT_EQ(search != INVALID_HANDLE_VALUE, c.searchError == 0) << c.name;
    if (search != INVALID_HANDLE_VALUE) {
      // A successful search holds a handle until FindClose; INVALID_HANDLE_VALUE is no handle to
      // close.
      FindClose(search);
    } else {
      EXPECT_EQ(GetLastError(), c.searchError) << c.name;
    }
  }
}

}  // namespace
