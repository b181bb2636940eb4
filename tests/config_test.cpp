// The product configuration against the sandbox's real hive and real folders on drive D:.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/product_key.h"
#include "config/request.h"
#include "prefix.h"
#include "support/hive_fixture.h"
#include "support/sandbox.h"

namespace {

using Strings = std::vector<std::string>;

class ConfigTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    CurrentRequest = {};
  }
  void TearDown() override {
    ReleaseConfiguration();
    SandboxTest::TearDown();
  }

  // Registers D:\<folder> as the path value; the folder itself exists only when asked for.
  void RegisterFolder(const std::string& valueName, const std::string& folder, bool present) {
    SetHiveText(TestProductKey, valueName, "D:\\" + folder);
    if (present) makeFolder(onDriveD(folder));
  }
  void WriteIdentificationAndFolderNames() {
    SetHiveText(TestProductKey, "File Identification", "VELMORA-Q DATA");
    SetHiveText(TestProductKey, "DFPDirName", "Work;Temp");
  }
  DWORD PathListSize() {
    DWORD size = 0xDEADBEEF;
    EXPECT_TRUE(GetHiveNumber(TestProductKey, "Path List Size", &size));
    return size;
  }
};

Strings LoadedPaths() {
  Strings paths;
  for (LONG i = 0; i < CurrentRequest.entryCount; i++) paths.push_back(CurrentRequest.entries[i].path);
  return paths;
}

Strings LoadedFolderNames() {
  Strings names;
  for (LONG i = 0; i < CurrentRequest.folderNameCount; i++) names.push_back(CurrentRequest.folderNames[i]);
  return names;
}

Strings CollectedVersions() {
  Strings versions;
  for (int i = 0; InstalledVersions && InstalledVersions[i]; i++) versions.push_back(InstalledVersions[i]);
  return versions;
}

// --- The installation check -----------------------------------------------------------------------------------

struct InstallationCase {
  const char* name;
  Strings subkeys;  // subkeys of the product key
  bool keyOnly;     // the product key exists, holding one value, even without subkeys
  int expected;
};

void PrintTo(const InstallationCase& c, std::ostream* out) { *out << c.name; }

class InstallationTest : public ConfigTest, public ::testing::WithParamInterface<InstallationCase> {};

TEST_P(InstallationTest, FirstSubkeyMustNameAnEdition) {
  const InstallationCase& c = GetParam();
  if (c.keyOnly) SetHiveText(TestProductKey, "File Identification", "VELMORA-Q DATA");
  for (const std::string& subkey : c.subkeys) CreateHiveKey(std::string(TestProductKey) + "\\" + subkey);
  EXPECT_EQ(CheckInstallation(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallationTest,
    ::testing::Values(InstallationCase{"NoProductKey", {}, false, InstallationCorrupted},
                      InstallationCase{"KeyWithoutSubkeys", {}, true, InstallationCorrupted},
                      // Subkeys enumerate in name order: "Addons" comes first and alone decides.
                      InstallationCase{"FirstSubkeyNotAnEdition", {"UKOVAPro", "Addons"}, false,
                                       InstallationCorrupted},
                      InstallationCase{"EditionNameInOtherCase", {"ukovapro"}, false, InstallationCorrupted},
                      InstallationCase{"EditionPrefixOnly", {"UKOVA"}, false, InstallationCorrupted},
                      InstallationCase{"KnownEdition", {"UTESKBase", "Zeta"}, false, InstallationOk},
                      InstallationCase{"LastTableEntry", {"TESK"}, false, InstallationOk}),
    [](const ::testing::TestParamInfo<InstallationCase>& info) { return std::string(info.param.name); });

// --- Validation and loading ------------------------------------------------------------------------------------

TEST_F(ConfigTest, LoadingDropsVanishedFoldersAndRewritesTheCount) {
  RegisterFolder("Path #1", "Data", true);
  RegisterFolder("Path #2", "Gone", false);
  // Two vanished neighbours: after a deletion the next value moves into the same index.
  RegisterFolder("Path #3", "Lost", false);
  RegisterFolder("Path #4", "Archive", true);
  SetHiveNumber(TestProductKey, "Path List Size", 9);
  WriteIdentificationAndFolderNames();

  ASSERT_TRUE(LoadConfiguration());

  EXPECT_EQ(HiveValueNames(TestProductKey),
            (Strings{"Path #1", "Path #4", "Path List Size", "File Identification", "DFPDirName"}));
  EXPECT_EQ(PathListSize(), 2u);
  // Missing numbers are skipped: "Path #1" and "Path #4" fill the first two entries.
  EXPECT_EQ(LoadedPaths(), (Strings{"D:\\Data", "D:\\Archive"}));
  EXPECT_EQ(CurrentRequest.entries[0].flags, PathSelected);
  EXPECT_EQ(CurrentRequest.entries[1].flags, PathSelected);
  // One entry more than the count is allocated, and it stays empty.
  EXPECT_STREQ(CurrentRequest.entries[2].path, "");
  EXPECT_EQ(CurrentRequest.entries[2].flags, 0u);
  ASSERT_NE(FileIdentification, nullptr);
  EXPECT_STREQ(FileIdentification, "VELMORA-Q DATA");
}

TEST_F(ConfigTest, AllFoldersGoneIsValidEvenWithoutIdentificationOrFolderNames) {
  RegisterFolder("Path #1", "Gone", false);
  RegisterFolder("Path #2", "Lost", false);
  SetHiveNumber(TestProductKey, "Path List Size", 2);

  ASSERT_TRUE(LoadConfiguration());

  EXPECT_EQ(HiveValueNames(TestProductKey), (Strings{"Path List Size"}));
  EXPECT_EQ(PathListSize(), 0u);
  EXPECT_EQ(CurrentRequest.entryCount, 0);
  EXPECT_EQ(FileIdentification, nullptr);
  EXPECT_EQ(CurrentRequest.folderNameCount, 0);
}

TEST_F(ConfigTest, PathValuesOutsideTheLoadedNumbersCountButAreNotLoaded) {
  RegisterFolder("Path #1", "One", true);
  RegisterFolder("Path #2", "Two", true);
  RegisterFolder("Path #0", "Zero", true);
  RegisterFolder("Path #81", "Eighty-one", true);
  RegisterFolder("path #07", "Seven", true);
  WriteIdentificationAndFolderNames();

  ASSERT_TRUE(LoadConfiguration());

  EXPECT_EQ(PathListSize(), 5u) << "every value beginning with \"Path #\" is counted, ignoring case";
  ASSERT_EQ(CurrentRequest.entryCount, 5);
  EXPECT_EQ(LoadedPaths(), (Strings{"D:\\One", "D:\\Two", "", "", ""}));
  for (int i = 2; i <= 5; i++) EXPECT_EQ(CurrentRequest.entries[i].flags, 0u) << "entry " << i;
}

struct InvalidKeyCase {
  const char* name;
  const char* extraName;  // a further value written after a valid registered folder, or null
  const char* extraText;
  bool withIdentification;
  bool withFolderNames;
};

void PrintTo(const InvalidKeyCase& c, std::ostream* out) { *out << c.name; }

class InvalidKeyTest : public ConfigTest, public ::testing::WithParamInterface<InvalidKeyCase> {};

TEST_P(InvalidKeyTest, LoadingFails) {
  const InvalidKeyCase& c = GetParam();
  RegisterFolder("Path #1", "Data", true);
  SetHiveNumber(TestProductKey, "Path List Size", 1);
  if (c.withIdentification) SetHiveText(TestProductKey, "File Identification", "VELMORA-Q DATA");
  if (c.withFolderNames) SetHiveText(TestProductKey, "DFPDirName", "Work");
  if (c.extraName) SetHiveText(TestProductKey, c.extraName, c.extraText);
  EXPECT_FALSE(LoadConfiguration()) << c.name;
}

const std::string TooLongPath = "D:\\" + std::string(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidKeyTest,
    ::testing::Values(InvalidKeyCase{"StrayValue", "Comment", "installed by hand", true, true},
                      InvalidKeyCase{"MissingIdentification", nullptr, nullptr, false, true},
                      InvalidKeyCase{"MissingFolderNames", nullptr, nullptr, true, false},
                      InvalidKeyCase{"PathValueTooLong", "Path #2", TooLongPath.c_str(), true, true}),
    [](const ::testing::TestParamInfo<InvalidKeyCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, DefaultValueIsTolerated) {
  RegisterFolder("Path #1", "Data", true);
  SetHiveText(TestProductKey, "", "default");
  WriteIdentificationAndFolderNames();
  EXPECT_TRUE(LoadConfiguration());
  EXPECT_EQ(LoadedPaths(), (Strings{"D:\\Data"}));
}

struct FolderNamesCase {
  const char* name;
  const char* list;
  Strings expected;
};

void PrintTo(const FolderNamesCase& c, std::ostream* out) { *out << c.name; }

class FolderNamesTest : public ConfigTest, public ::testing::WithParamInterface<FolderNamesCase> {};

TEST_P(FolderNamesTest, SplitAtSemicolons) {
  const FolderNamesCase& c = GetParam();
  SetHiveText(TestProductKey, "DFPDirName", c.list);
  ASSERT_TRUE(LoadConfiguration()) << c.name;
  EXPECT_EQ(LoadedFolderNames(), c.expected) << c.name;
  EXPECT_EQ(CurrentRequest.entryCount, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderNamesTest,
    ::testing::Values(FolderNamesCase{"Plain", "Work;Temp", {"Work", "Temp"}},
                      FolderNamesCase{"EmptyPieces", ";;Work;;Temp;", {"Work", "Temp"}},
                      FolderNamesCase{"OnlySeparators", ";;;", {}},
                      FolderNamesCase{"Single", "Data Files", {"Data Files"}},
                      // Pieces that would lead the walk outside the registered folder are ignored.
                      FolderNamesCase{"UnsafePieces",
                                      "..;Work;.;C:\\Windows;a/b;..\\up;D:;Temp;.hidden;x..y",
                                      {"Work", "Temp", ".hidden", "x..y"}}),
    [](const ::testing::TestParamInfo<FolderNamesCase>& info) { return std::string(info.param.name); });

// --- Installed versions ----------------------------------------------------------------------------------------

TEST_F(ConfigTest, InstalledVersionsComeFromExecutedEditions) {
  AddEdition("UKOVAEval", 0, "6.0.0");         // never run
  AddEdition("UKOVAPro", 1, nullptr);          // run, but no "Version"
  AddEdition("UKOVARule", 2, "5.5.5");         // "Executed" is not 1
  AddEdition("UTESKBase", 1, "7.1.4");         // counted
  AddEdition("UTESKPro", 1, "10.0.12-beta3");  // counted, a longer stamp
  AddEdition("utesKDocs", 1, "8.8.8");         // not an edition: the table is exact
  AddEdition("Plugins", 1, "9.9.9");           // not an edition

  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(CollectedVersions(), (Strings{"7.1.4", "10.0.12-beta3"}));
}

TEST_F(ConfigTest, InstalledVersionsNeverExceedTheirRoom) {
  for (int i = 0; i < EditionNameCount; i++) AddEdition(EditionNames[i], 1, ("1." + std::to_string(i)).c_str());
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, TestProductKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  ASSERT_TRUE(CollectInstalledVersions(key));
  EXPECT_EQ(CollectedVersions().size(), (size_t)InstalledVersionsRoom) << "every edition once";
  // A second pass over the same key finds fifteen more: they are ignored and the terminator stays.
  ASSERT_TRUE(CollectInstalledVersions(key));
  EXPECT_EQ(CollectedVersions().size(), (size_t)InstalledVersionsRoom) << "second pass";
  EXPECT_EQ(InstalledVersions[InstalledVersionsRoom], nullptr);
  RegCloseKey(key);
}

// --- Removing a path value -------------------------------------------------------------------------------------

TEST_F(ConfigTest, RemovePathValueDeletesTheFirstMatchAndLowersTheCount) {
  // Path values are created before "Path List Size", so the enumeration meets a match before the count.
  SetHiveText(TestProductKey, "Path #1", "D:\\Data");
  SetHiveText(TestProductKey, "Path #2", "D:\\Other");
  SetHiveText(TestProductKey, "Path #3", "d:\\DATA");
  SetHiveNumber(TestProductKey, "Path List Size", 3);

  ASSERT_TRUE(RemovePathValue("D:\\data"));
  EXPECT_EQ(HiveValueNames(TestProductKey), (Strings{"Path #2", "Path #3", "Path List Size"})) << "first removal";
  EXPECT_EQ(PathListSize(), 2u) << "first removal";

  ASSERT_TRUE(RemovePathValue("D:\\data"));
  EXPECT_EQ(HiveValueNames(TestProductKey), (Strings{"Path #2", "Path List Size"})) << "second removal";
  EXPECT_EQ(PathListSize(), 1u) << "second removal";

  EXPECT_FALSE(RemovePathValue("D:\\data")) << "nothing left to match";
  EXPECT_EQ(HiveValueNames(TestProductKey), (Strings{"Path #2", "Path List Size"})) << "after a miss";
  EXPECT_EQ(PathListSize(), 1u) << "after a miss";
}

TEST_F(ConfigTest, RemovePathValueFailsWithoutKeyOrCount) {
  EXPECT_FALSE(RemovePathValue("D:\\Data")) << "no product key";
  // Without "Path List Size" the count to lower is unknown: nothing is deleted.
  SetHiveText(TestProductKey, "Path #1", "D:\\Data");
  EXPECT_FALSE(RemovePathValue("D:\\Data")) << "no count";
  EXPECT_EQ(HiveValueNames(TestProductKey), (Strings{"Path #1"})) << "no count";
}

// --- Release ---------------------------------------------------------------------------------------------------

TEST_F(ConfigTest, ReleaseFreesAndMarksAbsent) {
  RegisterFolder("Path #1", "Data", true);
  WriteIdentificationAndFolderNames();
  AddEdition("UKOVAPro", 1, "7.2.0");
  ASSERT_TRUE(LoadConfiguration());
  ASSERT_NE(CurrentRequest.entries, nullptr);
  ASSERT_NE(InstalledVersions, nullptr);

  ReleaseConfiguration();
  EXPECT_EQ(CurrentRequest.entries, nullptr);
  EXPECT_EQ(CurrentRequest.entryCount, 0);
  EXPECT_EQ(CurrentRequest.folderNames, nullptr);
  EXPECT_EQ(CurrentRequest.folderNameCount, 0);
  EXPECT_EQ(FileIdentification, nullptr);
  EXPECT_EQ(InstalledVersions, nullptr);
  // Close and the main window's destruction both release: a second call must be harmless.
  ReleaseConfiguration();
}

// --- Write access --------------------------------------------------------------------------------------------

// The product key operations run in a child process as a user who may read the hive but not write it: as root,
// the child drops to "nobody"; otherwise the hive file is made read-only. The child reports its findings as bits.
TEST_F(ConfigTest, WithoutWriteAccessLoadingAndRemovalFail) {
  RegisterFolder("Path #1", "Data", true);
  WriteIdentificationAndFolderNames();
  AddEdition("UKOVAPro", 1, "7.2.0");

  const passwd* nobody = getpwnam("nobody");
  if (geteuid() == 0 && !nobody) GTEST_SKIP() << "running as root and no unprivileged user to switch to";
  // Let the other user reach the hive and the folders, and read them, but not write them.
  for (const std::string& path : {root(), prefix(), onDriveD(""), onDriveD("Data")}) chmod(path.c_str(), 0755);
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(vq::HiveFile().c_str(), 0444), 0);
  }

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) _exit(100);
    int findings = 0;
    if (CheckInstallation() == InstallationOk) findings |= 1;
    if (!LoadConfiguration()) findings |= 2;
    if (!RemovePathValue("D:\\Data")) findings |= 4;
    _exit(findings);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  int findings = WEXITSTATUS(status);
  ASSERT_NE(findings, 100) << "could not switch to the unprivileged user";
  EXPECT_TRUE(findings & 1) << "reading is still allowed: the installation check passes";
  EXPECT_TRUE(findings & 2) << "loading opens the key for writing and must fail";
  EXPECT_TRUE(findings & 4) << "path removal opens the key for writing and must fail";
  EXPECT_EQ(HiveValueNames(TestProductKey), (Strings{"Path #1", "File Identification", "DFPDirName"}));
}

// --- The example product key -----------------------------------------------------------------------------------

TEST_F(ConfigTest, ExampleProductKeyLoads) {
  CommandResult imported =
      RunCommand(std::string(VQ_BINARY_DIR "/tools/vqreg/vqreg import ") + VQ_SOURCE_DIR "/examples/product.reg");
  ASSERT_EQ(imported.status, 0) << imported.output;
  makeFolder(onDriveD("Data"));
  makeFolder(onDriveD("archive"));

  EXPECT_EQ(CheckInstallation(), InstallationOk);
  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(LoadedPaths(), (Strings{"D:\\Data", "D:\\archive"}));
  EXPECT_EQ(CurrentRequest.entries[0].flags, PathSelected);
  EXPECT_EQ(CurrentRequest.entries[1].flags, PathSelected);
  ASSERT_NE(FileIdentification, nullptr);
  EXPECT_STREQ(FileIdentification, "VELMORA-Q DATA");
  EXPECT_EQ(LoadedFolderNames(), (Strings{"Work", "Temp"}));
  EXPECT_EQ(CollectedVersions(), (Strings{"7.2.0", "7.1.4"}));
  EXPECT_EQ(PathListSize(), 2u);
}

}  // namespace
