// The product configuration in both builds, against the real registry and real folders (portable_folder.h): the
// installation check, validation and loading, the folder names and installed versions, the removal of a path value
// and the release. The Linux build's own cases are in config_linux_test.cpp.
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/product_key.h"
#include "config/request.h"
#include "support/config_fixture.h"
#include "support/hive_fixture.h"

namespace {

// --- The installation check -----------------------------------------------------------------------------------

struct InstallationCase {
  const char* name;
  Strings subkeys;  // subkeys of the product key, made in this order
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

// Subkeys enumerate in name order, whatever order they were made in: the first by name alone decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallationTest,
    ::testing::Values(InstallationCase{"NoProductKey", {}, false, InstallationCorrupted},
                      InstallationCase{"KeyWithoutSubkeys", {}, true, InstallationCorrupted},
                      InstallationCase{"FirstSubkeyNotAnEdition", {"UKOVAPro", "Addons"}, false,
                                       InstallationCorrupted},
                      InstallationCase{"EditionNameInOtherCase", {"ukovapro"}, false, InstallationCorrupted},
                      InstallationCase{"EditionPrefixOnly", {"UKOVA"}, false, InstallationCorrupted},
                      InstallationCase{"KnownEditionFirstByName", {"Zeta", "UTESKBase"}, false, InstallationOk},
                      InstallationCase{"LastTableEntry", {"TESK"}, false, InstallationOk}),
    [](const ::testing::TestParamInfo<InstallationCase>& info) { return std::string(info.param.name); });

// --- Validation and loading ------------------------------------------------------------------------------------

TEST_F(ConfigTest, LoadingDropsVanishedFoldersAndRewritesTheCount) {
  const std::string data = registerFolder("Path #1", "Data", true);
  registerFolder("Path #2", "Gone", false);
  // Two vanished neighbours: after a deletion the next value moves into the same index.
  registerFolder("Path #3", "Lost", false);
  const std::string archive = registerFolder("Path #4", "Archive", true);
  SetHiveNumber(TestProductKey, "Path List Size", 9);
  writeIdentificationAndFolderNames();
  AddEdition("UKOVAEval", 0, "6.0.0");
  AddEdition("UKOVAPro", 1, "7.2.0");
  AddEdition("UTESKBase", 1, "7.1.4");

  EXPECT_EQ(CheckInstallation(), InstallationOk);
  ASSERT_TRUE(LoadConfiguration());

  EXPECT_EQ(SortedValueNames(), (Strings{"DFPDirName", "File Identification", "Path #1", "Path #4", "Path List Size"}));
  EXPECT_EQ(pathListSize(), 2u);
  // Missing numbers are skipped: "Path #1" and "Path #4" fill the first two entries.
  EXPECT_EQ(LoadedPaths(), (Strings{data, archive}));
  EXPECT_EQ(CurrentRequest.entries[0].flags, PathSelected);
  EXPECT_EQ(CurrentRequest.entries[1].flags, PathSelected);
  // One entry more than the count is allocated, and it stays empty.
  EXPECT_STREQ(CurrentRequest.entries[2].path, "");
  EXPECT_EQ(CurrentRequest.entries[2].flags, 0u);
  ASSERT_NE(FileIdentification, nullptr);
  EXPECT_STREQ(FileIdentification, "VELMORA-Q DATA");
  EXPECT_EQ(LoadedFolderNames(), (Strings{"Work", "Temp"}));
  EXPECT_EQ(CollectedVersions(), (Strings{"7.2.0", "7.1.4"}));
}

TEST_F(ConfigTest, AllFoldersGoneIsValidEvenWithoutIdentificationOrFolderNames) {
  registerFolder("Path #1", "Gone", false);
  registerFolder("Path #2", "Lost", false);
  SetHiveNumber(TestProductKey, "Path List Size", 2);

  ASSERT_TRUE(LoadConfiguration());

  EXPECT_EQ(SortedValueNames(), (Strings{"Path List Size"}));
  EXPECT_EQ(pathListSize(), 0u);
  EXPECT_EQ(CurrentRequest.entryCount, 0);
  EXPECT_EQ(FileIdentification, nullptr);
  EXPECT_EQ(CurrentRequest.folderNameCount, 0);
}

// A registered folder on a drive letter that no drive has (a removable drive or a network drive not there) may
// still exist: its value stays and counts, but it is not loaded, so it is neither shown nor cleaned. A folder gone
// from a drive that is there goes.
TEST_F(ConfigTest, AFolderOnADriveThatIsNotThereStaysRegistered) {
  const std::string absent = absentDrive();
  if (absent.empty()) GTEST_SKIP() << "every drive letter is taken";
  const std::string data = registerFolder("Path #1", "Data", true);
  registerFolder("Path #2", "Gone", false);
  SetHiveText(TestProductKey, "Path #3", absent + "\\Data");
  std::string lowerCase = absent;
  lowerCase[0] = (char)tolower(lowerCase[0]);
  SetHiveText(TestProductKey, "Path #4", "\\\\?\\" + lowerCase + "\\Archive\\Sub");
  SetHiveNumber(TestProductKey, "Path List Size", 4);
  writeIdentificationAndFolderNames();

  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(PathValueNames(), (Strings{"Path #1", "Path #3", "Path #4"}));
  EXPECT_EQ(pathListSize(), 3u);
  EXPECT_EQ(LoadedPaths(), (Strings{data})) << "only the folder of a drive that is there";
  EXPECT_EQ(CurrentRequest.entries[1].path[0], '\0');
}

// Without "Path List Size" the start writes it, equal to the number of path values left, none left included.
TEST_F(ConfigTest, AnAbsentPathListSizeIsWritten) {
  const struct {
    const char* name;
    std::vector<bool> present;  // the registered folders, present or gone
    DWORD count;
  } cases[] = {{"no path values", {}, 0}, {"every folder gone", {false, false}, 0}, {"one folder left", {false, true}, 1}};
  for (const auto& c : cases) {
    ASSERT_TRUE(DeleteProductKey());
    writeIdentificationAndFolderNames();
    for (size_t i = 0; i < c.present.size(); i++)
      registerFolder("Path #" + std::to_string(i + 1), std::to_string(i), c.present[i]);
    CurrentRequest = {};
    ASSERT_TRUE(LoadConfiguration()) << c.name;
    EXPECT_EQ(pathListSize(), c.count) << c.name;
    EXPECT_EQ(CurrentRequest.entryCount, (LONG)c.count) << c.name;
    ReleaseConfiguration();
  }
}

TEST_F(ConfigTest, PathValuesOutsideTheLoadedNumbersCountButAreNotLoaded) {
  const std::string one = registerFolder("Path #1", "One", true);
  const std::string two = registerFolder("Path #2", "Two", true);
  registerFolder("Path #0", "Zero", true);
  registerFolder("Path #81", "Eighty-one", true);
  registerFolder("path #07", "Seven", true);
  writeIdentificationAndFolderNames();

  ASSERT_TRUE(LoadConfiguration());

  EXPECT_EQ(pathListSize(), 5u) << "every value beginning with \"Path #\" is counted, ignoring case";
  ASSERT_EQ(CurrentRequest.entryCount, 5);
  EXPECT_EQ(LoadedPaths(), (Strings{one, two, "", "", ""}));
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
  registerFolder("Path #1", "Data", true);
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

// The identification is read into a buffer of 261 bytes, the terminator counted: one that needs a byte more does
// not fit (ERROR_MORE_DATA) and is treated as absent.
TEST_F(ConfigTest, AnIdentificationThatDoesNotFitItsBufferIsAbsent) {
  const struct {
    const char* name;
    std::string identification;
    bool loaded;
  } cases[] = {{"260 characters: fits exactly", std::string(260, 'i'), true},
               {"261 characters: one byte too many", std::string(261, 'i'), false}};
  for (const auto& c : cases) {
    SetHiveText(TestProductKey, "DFPDirName", "Work");
    SetHiveText(TestProductKey, "File Identification", c.identification);
    CurrentRequest = {};
    ASSERT_TRUE(LoadConfiguration()) << c.name;
    if (c.loaded) {
      ASSERT_NE(FileIdentification, nullptr) << c.name;
      EXPECT_EQ(std::string(FileIdentification), c.identification) << c.name;
    } else {
      EXPECT_EQ(FileIdentification, nullptr) << c.name;
    }
    ReleaseConfiguration();
  }
}

TEST_F(ConfigTest, DefaultValueIsTolerated) {
  const std::string data = registerFolder("Path #1", "Data", true);
  SetHiveText(TestProductKey, "", "default");
  writeIdentificationAndFolderNames();
  EXPECT_TRUE(LoadConfiguration());
  EXPECT_EQ(LoadedPaths(), (Strings{data}));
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
  // Path values are created before "Path List Size", and sort before it, so the enumeration meets a match first.
  SetHiveText(TestProductKey, "Path #1", "D:\\Data");
  SetHiveText(TestProductKey, "Path #2", "D:\\Other");
  SetHiveText(TestProductKey, "Path #3", "d:\\DATA");
  SetHiveNumber(TestProductKey, "Path List Size", 3);

  ASSERT_TRUE(RemovePathValue("D:\\data"));
  EXPECT_EQ(SortedValueNames(), (Strings{"Path #2", "Path #3", "Path List Size"})) << "first removal";
  EXPECT_EQ(pathListSize(), 2u) << "first removal";

  ASSERT_TRUE(RemovePathValue("D:\\data"));
  EXPECT_EQ(SortedValueNames(), (Strings{"Path #2", "Path List Size"})) << "second removal";
  EXPECT_EQ(pathListSize(), 1u) << "second removal";

  EXPECT_FALSE(RemovePathValue("D:\\data")) << "nothing left to match";
  EXPECT_EQ(SortedValueNames(), (Strings{"Path #2", "Path List Size"})) << "after a miss";
  EXPECT_EQ(pathListSize(), 1u) << "after a miss";
}

// The count written is the number of path values that remain as validation counts them, not the old count
// lowered by one: a count left too high (a run killed between its writes) is put right, the key's other values are
// not counted, nor the values after a name too long for validation's buffer, where its pass ends. That name is a
// "Path #8…" one, so that it comes after the others in creation order and in name order alike.
TEST_F(ConfigTest, RemovePathValueCountsTheValuesThatRemain) {
  const std::string tooLong = "Path #8" + std::string(ValueNameSize - 7, 'x');
  const struct {
    const char* name;
    Strings before;  // values written before the path values (with a text)
    Strings after;   // and after them
    DWORD count;
  } cases[] = {{"path values only", {}, {}, 2},
               {"with the other values", {"File Identification", "DFPDirName", ""}, {}, 2},
               {"a name too long after them", {}, {tooLong, "Path #9"}, 2}};
  for (const auto& c : cases) {
    ASSERT_TRUE(DeleteProductKey());
    for (const std::string& name : c.before) SetHiveText(TestProductKey, name, "text");
    for (const char* name : {"Path #1", "Path #2", "Path #3"}) SetHiveText(TestProductKey, name, std::string("D:\\") + name);
    for (const std::string& name : c.after) SetHiveText(TestProductKey, name, "D:\\After");
    SetHiveNumber(TestProductKey, "Path List Size", 7);
    ASSERT_TRUE(RemovePathValue("D:\\Path #2")) << c.name;
    EXPECT_EQ(pathListSize(), c.count) << c.name;
  }
}

TEST_F(ConfigTest, RemovePathValueFailsWithoutKeyOrCount) {
  EXPECT_FALSE(RemovePathValue("D:\\Data")) << "no product key";
  // Without "Path List Size" the count to lower is unknown: nothing is deleted.
  SetHiveText(TestProductKey, "Path #1", "D:\\Data");
  EXPECT_FALSE(RemovePathValue("D:\\Data")) << "no count";
  EXPECT_EQ(SortedValueNames(), (Strings{"Path #1"})) << "no count";
}

// --- The request's options and the release ----------------------------------------------------------------------

// Every rule with every unit, set in either order, reads back as set and leaves the other bits zero.
TEST(RequestOptionsTest, EveryRuleAndUnitSurviveBeingStored) {
  for (CleanMode mode : CleanModes)
    for (AgeUnit unit : AgeUnits)
      for (bool modeFirst : {true, false}) {
        CleanRequest request = {};
        request.options = OptionModeMask | OptionUnitMask;
        if (modeFirst) SetRequestMode(request, mode);
        SetRequestUnit(request, unit);
        if (!modeFirst) SetRequestMode(request, mode);
        EXPECT_EQ(RequestMode(request), mode) << "rule " << mode << ", unit " << unit;
        EXPECT_EQ(RequestUnit(request), unit) << "rule " << mode << ", unit " << unit;
        EXPECT_EQ(request.options & ~(OptionModeMask | OptionUnitMask), 0u);
      }
}

TEST_F(ConfigTest, ReleaseFreesAndMarksAbsent) {
  registerFolder("Path #1", "Data", true);
  writeIdentificationAndFolderNames();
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

}  // namespace
