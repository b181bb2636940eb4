// Windows paths on the prefix's drive map: drives, case twins, and the shell's PathFileExistsA over them.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "win32.h"
#include "support/sandbox.h"

namespace {

// Checks which Linux entry a Windows path reaches through the prefix's drive map, with
// GetFileAttributesA and PathFileExistsA as the probes. Entries are made under their Linux paths
// and then looked up by drive letter. One test runs a table of spellings over a small tree; the
// other two add symbolic links, first as drive z: itself and then as entries on D:.
class PathsTest : public SandboxTest {};

// Every case looks at the path with GetFileAttributesA: the attributes it finds, or the error. Beyond the
// conformance tests: case twins, drive roots, paths without a drive, and z:.
TEST_F(PathsTest, WindowsPathsReachTheRightLinuxEntry) {
  writeFile(onDriveD("Data\\Work\\File.dat"), "x");
  // One twin is a folder and the other a file, so the attributes tell which was reached. In byte
  // order 'W' comes before 'w', so TWIN is the smallest and wins even when the path spells "Twin"
  // exactly.
  makeFolder(onDriveD("Data\\Work\\TWIN"));
  writeFile(onDriveD("Data\\Work\\Twin"), "x");
  // The file's full Linux path follows the drive letter, which resolves while z: stands for the
  // Linux root.
  const std::string viaZ = "Z:" + std::string(onDriveD("Data\\Work\\File.dat"));

  struct Case {
    const char* name;
    std::string path;
    DWORD attributes;  // INVALID_FILE_ATTRIBUTES when `error` is expected
    DWORD error;
  } cases[] = {
      {"exact spelling", "D:\\Data\\Work\\File.dat", FILE_ATTRIBUTE_ARCHIVE, 0},
      {"other case in the last component only", "D:\\Data\\Work\\file.dat", FILE_ATTRIBUTE_ARCHIVE, 0},
      {"dot-dot stops at the drive root", "D:\\..\\..\\Data\\Work\\File.dat", FILE_ATTRIBUTE_ARCHIVE, 0},
      {"drive root", "D:\\", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"drive without separator", "D:", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"names differing only in case: the smallest wins", "D:\\Data\\Work\\twin", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"every spelling reaches the same twin", "D:\\Data\\Work\\Twin", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"no drive", "\\Data\\Work\\File.dat", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {"relative", "Data\\Work\\File.dat", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {"drive-relative: from the root (no current folder)", "D:Data\\Work\\File.dat", FILE_ATTRIBUTE_ARCHIVE, 0},
      {"network path", "\\\\server\\share\\File.dat", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {"z: is / without a link", viaZ, FILE_ATTRIBUTE_ARCHIVE, 0},
      {"empty", "", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA(c.path.c_str()), c.attributes) << c.name;
    // The error is compared just for failed lookups; a successful call need not set it.
    if (c.attributes == INVALID_FILE_ATTRIBUTES) {
      EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(PathFileExistsA(c.path.c_str()), c.attributes != INVALID_FILE_ATTRIBUTES) << c.name;
  }
}

TEST_F(PathsTest, AZLinkInThePrefixReplacesTheDefault) {
  makeFolder(root() + "/zroot/inside");
  std::filesystem::create_directory_symlink(root() + "/zroot", prefix() + "/dosdevices/z:");
  EXPECT_EQ(GetFileAttributesA("Z:\\Inside"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  // The full Linux path is now looked up below zroot, where its leading folders do not exist,
  // hence a missing path and not a missing file.
  EXPECT_EQ(GetFileAttributesA(("Z:" + root() + "/zroot/inside").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(PathsTest, PathFileExistsCountsLinksThemselves) {
  std::filesystem::create_symlink(root() + "/nowhere", onDriveD("Dangling"));
  std::filesystem::create_symlink(root() + "/d", onDriveD("ToDrive"));
  EXPECT_TRUE(PathFileExistsA("D:\\Dangling"));
  // The link leads to a folder, yet the directory bit is absent: the attributes describe the link
  // and not its target.
  EXPECT_EQ(GetFileAttributesA("D:\\ToDrive"), (DWORD)FILE_ATTRIBUTE_REPARSE_POINT);
  // A null path answers FALSE.
  EXPECT_FALSE(PathFileExistsA(nullptr));
}

}  // namespace
