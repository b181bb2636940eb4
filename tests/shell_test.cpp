// RemoveDirectoryA and SHFileOperationA beyond the conformance tests (conformance/shell32_test.cpp): links and
// their targets, folders, names of MAX_PATH characters, the last error, and the operations the stand-in refuses.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "folder_access.h"
#include "support/sandbox.h"
#include "support/test_mounts.h"
#include "win32.h"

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

  // A drive's root is never removed, deleted nor trashed, however it is spelled.
  for (const char* drive : {"D:\\", "D:", "d:\\.", "\\\\?\\D:\\"}) {
    EXPECT_EQ(Delete(drive), ERROR_ACCESS_DENIED) << drive;
    EXPECT_EQ(Delete(drive, FOF_ALLOWUNDO), ERROR_ACCESS_DENIED) << drive << ", to the Trash";
    EXPECT_FALSE(RemoveDirectoryA(drive)) << drive;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << drive;
    EXPECT_NE(GetFileAttributesA(drive), INVALID_FILE_ATTRIBUTES) << drive << ": still there, and looked at";
  }
  EXPECT_TRUE(exists(onDriveD("Data\\c.dat")));
}

// A file of a folder that others may change is deleted through a folder of the user's own made beside it for the
// thread's deletions there, which goes before the next search; where no such folder can be made (a volume without a
// free inode), the file is deleted in place. A folder is never deleted, nor moved, whatever its folder.
TEST_F(ShellTest, DeletingInAFolderOthersMayChange) {
  struct Case {
    const char* name;
    bool full;  // on a volume without a free inode
  } cases[] = {{"a folder writable by all", false}, {"the same on a full volume", true}};
  for (const Case& c : cases) {
    const std::string volume = root() + "/volume";
    if (c.full) {
      if (geteuid() != 0) GTEST_SKIP() << "needs root to mount";
      makeFolder(volume);
      ASSERT_EQ(mount("vqfull", volume.c_str(), "tmpfs", 0, "size=1m,nr_inodes=16"), 0) << strerror(errno);
    }
    const std::string folder = (c.full ? volume : onDriveD("Shared")) + "/Work";
    const std::string drive = c.full ? "E:\\Work" : "D:\\Shared\\Work";
    if (c.full && !exists(prefix() + "/dosdevices/e:")) mapDrive('e', volume);
    makeFolder(folder + "/Folder");
    writeFile(folder + "/file.dat", "x");
    chmod(folder.c_str(), 0777);
    for (int i = 0; c.full; i++) {  // every inode taken
      const int made = open((volume + "/filler" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
      if (made < 0) break;
      close(made);
    }
    if (c.full) {
      EXPECT_NE(mkdir((folder + "/room").c_str(), 0700), 0) << c.name << ": no inode is left";
    }
    struct statx before, after;
    statx(AT_FDCWD, (folder + "/Folder").c_str(), 0, STATX_CTIME, &before);
    EXPECT_EQ(Delete(drive + "\\file.dat"), 0) << c.name;
    EXPECT_NE(Delete(drive + "\\Folder"), 0) << c.name;
    statx(AT_FDCWD, (folder + "/Folder").c_str(), 0, STATX_CTIME, &after);
    EXPECT_TRUE(before.stx_ctime.tv_sec == after.stx_ctime.tv_sec &&
                before.stx_ctime.tv_nsec == after.stx_ctime.tv_nsec)
        << c.name << ": the folder did not even move";
    // A search shows what is left, and nothing of the deletion's folder, which the search removes first.
    std::set<std::string> listed, left;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((drive + "\\*").c_str(), &data);
    EXPECT_NE(search, INVALID_HANDLE_VALUE) << c.name;
    if (search != INVALID_HANDLE_VALUE) {
      do listed.insert(data.cFileName);
      while (FindNextFileA(search, &data));
      FindClose(search);
    }
    for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename());
    EXPECT_EQ(listed, (std::set<std::string>{".", "..", "Folder"})) << c.name;
    EXPECT_EQ(left, std::set<std::string>{"Folder"}) << c.name;
    if (c.full) {
      vq::ForgetHeldFolders();  // as a thread's end does: the search held the volume's folder
      EXPECT_EQ(Unmount(volume), 0) << strerror(errno);
    }
  }
}

}  // namespace
