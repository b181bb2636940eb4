// RemoveDirectoryA and SHFileOperationA beyond the conformance tests (conformance/shell32_test.cpp): links and
// their targets, folders, names of MAX_PATH characters, the last error, and the operations the stand-in refuses.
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

// Names are bytes: PathMakePrettyA lowers ASCII capitals only, and UTF-8 bytes stay as they are.
TEST(ShellPathTest, PathMakePrettyLeavesUtf8Bytes) {
  char name[] = "\xC3\x84RGER.TXT";
  EXPECT_TRUE(PathMakePrettyA(name));
  EXPECT_STREQ(name, "\xC3\x84rger.txt");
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

TEST_F(ShellTest, DeletingWithoutUndoTakesLinksNotFolders) {
  writeFile(root() + "/outside/target.dat", "keep");
  makeFolder(onDriveD("Data\\Work"));
  fs::create_symlink(root() + "/outside/target.dat", onDriveD("Data\\Work\\link.dat"));
  makeFolder(onDriveD("Data\\Work\\Folder\\Inner"));

  EXPECT_EQ(Delete("D:\\Data\\Work\\link.dat"), 0);
  EXPECT_FALSE(exists(onDriveD("Data\\Work\\link.dat")));
  EXPECT_TRUE(exists(root() + "/outside/target.dat")) << "a link's target is never deleted";

  EXPECT_NE(Delete("D:\\Data\\Work\\Folder"), 0) << "folders are not deleted";
  EXPECT_TRUE(exists(onDriveD("Data\\Work\\Folder\\Inner")));
  EXPECT_NE(Delete("D:\\Data\\Work\\missing.dat"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND) << "the last error tells why";
}

TEST_F(ShellTest, Refusals) {
  SHFILEOPSTRUCTA operation = {};
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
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
