// shell32 and shlwapi: deletion by SHFileOperationA with and without FOF_ALLOWUNDO, and the path helpers
// PathAddBackslashA, PathMakePrettyA and PathFileExistsA.
#include <string>
#include <vector>

#include "conformance/conformance.h"
#include "portable_folder.h"
#include "win32.h"

namespace {

class ShellTest : public PortableFolderTest {
 protected:
  // SHFileOperationA FO_DELETE of a list of paths, silently, as the cleaning walk asks for it.
  int remove(const std::string& name, const std::string& list, FILEOP_FLAGS extra) {
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();  // the string's own terminator ends the list
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | extra;
    operation.fAnyOperationsAborted = TRUE;
    int result = SHFileOperationA(&operation);
    ExpectCase(name + ": nothing aborted", operation.fAnyOperationsAborted, FALSE);
    return result;
  }
  bool exists(const std::string& relative) const {
    return GetFileAttributesA(folderAt(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
};

// Each file goes, to the Recycle Bin or for good, named as listed or in other case; a missing one fails; a folder
// goes to the Recycle Bin with what it holds.
TEST_F(ShellTest, DeletingFilesWithAndWithoutUndo) {
  for (FILEOP_FLAGS undo : {FILEOP_FLAGS(0), FILEOP_FLAGS(FOF_ALLOWUNDO)}) {
    const std::string how = undo ? "to the Recycle Bin" : "for good";
    writeFileAt("Work\\plain.dat", "x");
    writeFileAt("Work\\README.TXT", "x");
    writeFileAt("Work\\a.dat", "x");
    writeFileAt("Work\\b.dat", "x");
    writeFileAt("Work\\kept.dat", "x");
    writeFileAt("Work\\Sub\\inner.dat", "x");
    struct Case {
      const char* name;
      std::string list;               // names ended by a NUL each
      std::vector<std::string> gone;  // under the folder
      bool succeeds;
    };
    std::vector<Case> cases = {
        {"a file", folderAt("Work\\plain.dat") + '\0', {"Work\\plain.dat"}, true},
        {"a name in other case", folderAt("Work\\readme.txt") + '\0', {"Work\\README.TXT"}, true},
        {"a list of two", folderAt("Work\\a.dat") + '\0' + folderAt("Work\\b.dat") + '\0', {"Work\\a.dat", "Work\\b.dat"},
         true},
        {"a missing file", folderAt("Work\\missing.dat") + '\0', {}, false},
    };
    // A folder goes to the Recycle Bin whole (the stand-in deletes no folder for good: the walk never asks it to).
    if (undo) cases.push_back({"a folder with a file", folderAt("Work\\Sub") + '\0', {"Work\\Sub"}, true});
    for (const Case& c : cases) {
      const std::string name = how + ", " + c.name;
      ExpectCase(name + ": succeeds", remove(name, c.list, undo) == 0, c.succeeds);
      for (const std::string& gone : c.gone) ExpectCase(name + ": " + gone + " gone", exists(gone), false);
    }
    ExpectCase(how + ": the other file stays", exists("Work\\kept.dat"), true);
  }
}

TEST(ShellPathTest, AddingABackslash) {
  struct Case {
    const char* name;
    std::string path;
    std::string result;  // "NULL" when the call returns NULL and leaves the path
  } cases[] = {
      {"a folder", "D:\\Data", "D:\\Data\\"},
      {"a folder ending with a backslash", "D:\\Data\\", "D:\\Data\\"},
      {"a drive", "D:", "D:\\"},
      {"empty", "", ""},
      {"a slash is no backslash", "D:/Data/", "D:/Data/\\"},
      {"258 characters", std::string(258, 'a'), std::string(258, 'a') + "\\"},
      {"259 characters: no room", std::string(259, 'a'), "NULL"},
      {"259 characters ending with a backslash", std::string(258, 'a') + "\\", std::string(258, 'a') + "\\"},
  };
  for (const Case& c : cases) {
    const std::string name = c.name;
    char buffer[MAX_PATH + 2];  // room for a backslash past MAX_PATH, should it be added
    strcpy(buffer, c.path.c_str());
    char* end = PathAddBackslashA(buffer);
    if (c.result == "NULL") {
      ExpectCase(name + ": NULL", end, (char*)nullptr);
      ExpectCase(name + ": left alone", std::string(buffer), c.path);
    } else {
      ExpectCase(name + ": the path", std::string(buffer), c.result);
      ExpectCase(name + ": the end", end - buffer, (ptrdiff_t)c.result.size());
    }
  }
}

TEST(ShellPathTest, PathMakePrettyLowersOnlyNamesWithoutLowerCase) {
  struct Case {
    const char* name;
    const char* result;
    BOOL lowered;
  } cases[] = {
      {"README.TXT", "readme.txt", TRUE},
      {"FILE1.DAT", "file1.dat", TRUE},
      {"D:\\DATA\\WORK", "d:\\data\\work", TRUE},
      {"Readme.TXT", "Readme.TXT", FALSE},
      {"readme.txt", "readme.txt", FALSE},
      {"2024_01", "2024_01", TRUE},
      {"", "", FALSE},
  };
  for (const Case& c : cases) {
    const std::string name = std::string("PathMakePrettyA \"") + c.name + "\"";
    char buffer[MAX_PATH];
    strcpy(buffer, c.name);
    ExpectCase(name + ": result", PathMakePrettyA(buffer), c.lowered);
    ExpectCase(name + ": path", std::string(buffer), std::string(c.result));
  }
}

TEST_F(ShellTest, WhatExists) {
  writeFileAt("file", "x");
  makeFolderAt("folder");
  struct Case {
    const char* name;
    std::string path;
    BOOL exists;
  } cases[] = {
      {"a file", folderAt("file"), TRUE},
      {"a folder", folderAt("folder"), TRUE},
      {"a folder with a backslash", folderAt("folder") + "\\", TRUE},
      {"missing", folderAt("missing"), FALSE},
  };
  for (const Case& c : cases) ExpectCase(std::string("PathFileExistsA, ") + c.name, PathFileExistsA(c.path.c_str()), c.exists);
  ExpectCase("PathFileExistsA, NULL", PathFileExistsA(nullptr), FALSE);
}

}  // namespace
