// Shell path helpers, RemoveDirectoryA and permanent deletion through SHFileOperationA.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "win32.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

class ShellTest : public SandboxTest {
 protected:
  // SHFileOperationA FO_DELETE of one path, silently, as the cleaning walk asks for it.
  int Delete(const std::string& path, FILEOP_FLAGS extra = 0) {
    std::string list = path + '\0';  // the string's own terminator ends the list
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | extra;
    operation.fAnyOperationsAborted = TRUE;
    int result = SHFileOperationA(&operation);
    EXPECT_FALSE(operation.fAnyOperationsAborted) << path;
    return result;
  }
};

TEST(ShellPathTest, PathAddBackslash) {
  struct Case {
    std::string path;
    std::string result;  // "NULL" when the call returns NULL and leaves the path
  } cases[] = {
      {"D:\\Data", "D:\\Data\\"},
      {"D:\\Data\\", "D:\\Data\\"},
      {"D:", "D:\\"},
      {"", ""},
      {"D:/Data/", "D:/Data/\\"},
      {std::string(258, 'a'), std::string(258, 'a') + "\\"},
      {std::string(259, 'a'), "NULL"},
      {std::string(258, 'a') + "\\", std::string(258, 'a') + "\\"},
  };
  for (const Case& c : cases) {
    char buffer[MAX_PATH];
    strcpy(buffer, c.path.c_str());
    char* end = PathAddBackslashA(buffer);
    if (c.result == "NULL") {
      EXPECT_EQ(end, nullptr) << c.path.size() << " characters";
      EXPECT_EQ(std::string(buffer), c.path);
    } else {
      EXPECT_EQ(std::string(buffer), c.result) << c.path;
      EXPECT_EQ(end, buffer + c.result.size()) << c.path;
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
      {"\xC3\x84RGER.TXT", "\xC3\x84rger.txt", TRUE},  // UTF-8 bytes stay as they are
      {"", "", FALSE},
  };
  for (const Case& c : cases) {
    char buffer[MAX_PATH];
    strcpy(buffer, c.name);
    EXPECT_EQ(PathMakePrettyA(buffer), c.lowered) << c.name;
    EXPECT_STREQ(buffer, c.result) << c.name;
  }
}

// Beyond the conformance tests: a link to a folder is not a folder; it stays, with its target.
TEST_F(ShellTest, RemoveDirectoryLeavesALinkToAFolder) {
  makeFolder(root() + "/outside");
  makeFolder(onDriveD("Data"));
  fs::create_directory_symlink(root() + "/outside", onDriveD("Data\\Link"));
  EXPECT_FALSE(RemoveDirectoryA("D:\\Data\\Link"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(exists(onDriveD("Data\\Link")));
  EXPECT_TRUE(exists(root() + "/outside"));
}

TEST_F(ShellTest, DeletingWithoutUndoRemovesTheEntryItself) {
  writeFile(onDriveD("Data\\Work\\README.TXT"), "x");
  writeFile(onDriveD("Data\\Work\\plain.dat"), "x");
  writeFile(root() + "/outside/target.dat", "keep");
  fs::create_symlink(root() + "/outside/target.dat", onDriveD("Data\\Work\\link.dat"));
  makeFolder(onDriveD("Data\\Work\\Folder\\Inner"));

  EXPECT_EQ(Delete("D:\\Data\\Work\\plain.dat"), 0);
  EXPECT_FALSE(exists(onDriveD("Data\\Work\\plain.dat")));
  EXPECT_EQ(Delete("D:\\Data\\Work\\readme.txt"), 0) << "the listing's pretty name reaches the file";
  EXPECT_FALSE(exists(onDriveD("Data\\Work\\README.TXT")));
  EXPECT_EQ(Delete("D:\\Data\\Work\\link.dat"), 0);
  EXPECT_FALSE(exists(onDriveD("Data\\Work\\link.dat")));
  EXPECT_TRUE(exists(root() + "/outside/target.dat")) << "a link's target is never deleted";

  EXPECT_NE(Delete("D:\\Data\\Work\\Folder"), 0) << "folders are not deleted";
  EXPECT_TRUE(exists(onDriveD("Data\\Work\\Folder\\Inner")));
  EXPECT_NE(Delete("D:\\Data\\Work\\missing.dat"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(ShellTest, DeletingAListAndRefusals) {
  writeFile(onDriveD("Data\\a.dat"), "x");
  writeFile(onDriveD("Data\\b.dat"), "x");
  const char list[] = "D:\\Data\\a.dat\0D:\\Data\\b.dat\0";
  SHFILEOPSTRUCTA operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list;
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
  EXPECT_EQ(SHFileOperationA(&operation), 0);
  EXPECT_FALSE(exists(onDriveD("Data\\a.dat")));
  EXPECT_FALSE(exists(onDriveD("Data\\b.dat")));

  // A name of MAX_PATH characters is refused without touching the Linux file it would name.
  const std::string name = std::string(MAX_PATH - 8, 'n');
  writeFile(onDriveD("Data\\" + name), "x");
  EXPECT_NE(Delete("D:\\Data\\" + name), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
  EXPECT_TRUE(exists(onDriveD("Data\\" + name)));

  writeFile(onDriveD("Data\\c.dat"), "x");
  const char one[] = "D:\\Data\\c.dat\0";
  for (UINT function : {(UINT)FO_MOVE, (UINT)FO_COPY, (UINT)FO_RENAME}) {
    operation.wFunc = function;
    operation.pFrom = one;
    EXPECT_NE(SHFileOperationA(&operation), 0) << function;
  }
  EXPECT_TRUE(exists(onDriveD("Data\\c.dat")));
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, "D:\\Data", nullptr);
}

}  // namespace
