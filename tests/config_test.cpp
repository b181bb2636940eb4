// The product configuration against the sandbox's real hive and real folders on drive D:.
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/product_key.h"
#include "config/request.h"
#include "engine/walk.h"
#include "prefix.h"
#include "registry_seam.h"
#include "registry_store.h"
#include "support/hive_fixture.h"
#include "support/hive_freeze.h"
#include "support/hive_lock.h"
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
  // A fresh product key holding D:\A, D:\B and D:\C as "Path #1" to "Path #3" (the folders present), the count,
  // the identification and the folder names.
  void RegisterThreeFolders();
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

// Removes the hive and its log, so that the next case starts from no key.
void ForgetHive() {
  for (const char* suffix : {"", "-wal", "-shm"}) unlink((vq::HiveFile() + suffix).c_str());
}

void ConfigTest::RegisterThreeFolders() {
  ForgetHive();
  RegisterFolder("Path #1", "A", true);
  RegisterFolder("Path #2", "B", true);
  RegisterFolder("Path #3", "C", true);
  SetHiveNumber(TestProductKey, "Path List Size", 3);
  WriteIdentificationAndFolderNames();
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

// A registered folder on a drive that is not there (its link points nowhere: a volume not mounted; no link at
// all; a network share, which this machine never reaches) may still exist: its value stays and counts, but it is
// not loaded, so it is neither shown nor cleaned. Once the drive is back, the next start loads it again. A folder
// gone from a drive that is there, or from no drive at all, is dropped as before.
TEST_F(ConfigTest, AFolderOnADriveThatIsNotThereStaysRegistered) {
  RegisterFolder("Path #1", "Data", true);
  SetHiveText(TestProductKey, "Path #2", "E:\\Data");
  RegisterFolder("Path #3", "Gone", false);
  SetHiveText(TestProductKey, "Path #4", "\\\\?\\e:\\Archive");
  SetHiveText(TestProductKey, "Path #5", "F:\\Data");
  SetHiveText(TestProductKey, "Path #6", "\\\\server\\share\\Data");
  SetHiveText(TestProductKey, "Path #7", "\\\\?\\UNC\\server\\share\\Data");
  SetHiveText(TestProductKey, "Path #8", "Relative\\Data");
  SetHiveNumber(TestProductKey, "Path List Size", 8);
  WriteIdentificationAndFolderNames();
  const std::string volume = root() + "/volume";
  makeFolder(volume + "/Data");
  makeFolder(volume + "/Archive");
  mapDrive('e', volume);
  ASSERT_EQ(rename(volume.c_str(), (volume + ".unmounted").c_str()), 0);

  ASSERT_TRUE(LoadConfiguration());
  const Strings kept{"Path #1", "Path #2", "Path #4", "Path #5", "Path #6", "Path #7"};
  Strings paths;
  for (const std::string& name : HiveValueNames(TestProductKey))
    if (name.rfind("Path #", 0) == 0) paths.push_back(name);
  EXPECT_EQ(paths, kept);
  EXPECT_EQ(PathListSize(), 6u);
  EXPECT_EQ(LoadedPaths(), (Strings{"D:\\Data"})) << "only the folder of a drive that is there";
  EXPECT_EQ(CurrentRequest.entries[1].path[0], '\0');
  ReleaseConfiguration();

  ASSERT_EQ(rename((volume + ".unmounted").c_str(), volume.c_str()), 0);
  CurrentRequest = {};
  ASSERT_TRUE(LoadConfiguration()) << "with the volume back";
  EXPECT_EQ(LoadedPaths(), (Strings{"D:\\Data", "E:\\Data", "\\\\?\\e:\\Archive"}));
  EXPECT_EQ(PathListSize(), 6u);
}

// Without "Path List Size" the start writes it, equal to the number of path values left, none left included.
TEST_F(ConfigTest, AnAbsentPathListSizeIsWritten) {
  const struct {
    const char* name;
    std::vector<bool> present;  // the registered folders, present or gone
    DWORD count;
  } cases[] = {{"no path values", {}, 0}, {"every folder gone", {false, false}, 0}, {"one folder left", {false, true}, 1}};
  for (const auto& c : cases) {
    ForgetHive();
    WriteIdentificationAndFolderNames();
    for (size_t i = 0; i < c.present.size(); i++)
      RegisterFolder("Path #" + std::to_string(i + 1), "F" + std::to_string(i), c.present[i]);
    CurrentRequest = {};
    ASSERT_TRUE(LoadConfiguration()) << c.name;
    EXPECT_EQ(PathListSize(), c.count) << c.name;
    EXPECT_EQ(CurrentRequest.entryCount, (LONG)c.count) << c.name;
    ReleaseConfiguration();
  }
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

// The read seam's use: each read of "Path #2" is counted and answered by `ReadOfPath2`, at most ReadsAllowed times;
// after that the read goes on as usual, so that a start that keeps reading it comes to an end and is seen.
const int ReadsAllowed = 100;
int ReadsOfPath2 = 0;
LONG (*ReadOfPath2)() = nullptr;
LONG AnswerReadOfPath2(const char* name) {
  if (strcmp(name, "Path #2") != 0 || ++ReadsOfPath2 > ReadsAllowed) return ERROR_SUCCESS;
  return ReadOfPath2();
}

// A path value whose read fails after its name was enumerated. Only a value really gone (another start or run
// deleted it meanwhile: the read says not found, and the index now holds the next value) is passed over; one still
// there under the name it was listed by, though its read says not found (on Windows: a name with a character
// outside the ANSI code page, which the enumeration gives with "?"), or whose read fails otherwise, makes the key
// unsound. Either way the start ends, after a few reads.
TEST_F(ConfigTest, APathValueThatCannotBeReadBackByItsName) {
  const struct {
    const char* name;
    LONG (*read)();
    bool loads;
    Strings left;  // the path values after the start
  } cases[] = {
      {"gone between its name and its read",
       [] {
         HKEY key = nullptr;
         RegOpenKeyExA(HKEY_LOCAL_MACHINE, TestProductKey, 0, KEY_SET_VALUE, &key);
         RegDeleteValueA(key, "Path #2");
         RegCloseKey(key);
         return (LONG)ERROR_SUCCESS;
       },
       true, {"Path #1", "Path #3"}},
      {"there, but not found by its name", [] { return (LONG)ERROR_FILE_NOT_FOUND; }, false,
       {"Path #1", "Path #2", "Path #3"}},
      {"there, but its read fails otherwise", [] { return (LONG)ERROR_ACCESS_DENIED; }, false,
       {"Path #1", "Path #2", "Path #3"}},
  };
  for (const auto& c : cases) {
    RegisterThreeFolders();
    ReadsOfPath2 = 0;
    ReadOfPath2 = c.read;
    vq::SetRegistryReadHook(AnswerReadOfPath2);
    CurrentRequest = {};
    EXPECT_EQ(LoadConfiguration(), c.loads) << c.name;
    vq::SetRegistryReadHook(nullptr);
    EXPECT_LT(ReadsOfPath2, 10) << c.name << ": the start read the value again and again";
    Strings paths;
    for (const std::string& name : HiveValueNames(TestProductKey))
      if (name.rfind("Path #", 0) == 0) paths.push_back(name);
    EXPECT_EQ(paths, c.left) << c.name;
    if (c.loads) {
      EXPECT_EQ(LoadedPaths(), (Strings{"D:\\A", "D:\\C"})) << c.name;
      EXPECT_EQ(PathListSize(), 2u) << c.name;
    }
    ReleaseConfiguration();
  }
}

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

// The count written is the number of path values that remain as validation counts them, not the old count
// lowered by one: the key's other values are not counted, nor the values after a name too long for validation's
// buffer, where its pass ends.
TEST_F(ConfigTest, RemovePathValueCountsTheValuesThatRemain) {
  const struct {
    const char* name;
    Strings before;  // values written before the path values (with a text)
    Strings after;   // and after them
    DWORD count;
  } cases[] = {{"path values only", {}, {}, 2},
               {"with the other values", {"File Identification", "DFPDirName", ""}, {}, 2},
               {"a name too long after them", {}, {std::string(ValueNameSize, 'x'), "Path #9"}, 2}};
  for (const auto& c : cases) {
    ForgetHive();
    for (const std::string& name : c.before) SetHiveText(TestProductKey, name, "text");
    for (const char* name : {"Path #1", "Path #2", "Path #3"}) SetHiveText(TestProductKey, name, std::string("D:\\") + name);
    for (const std::string& name : c.after) SetHiveText(TestProductKey, name, "D:\\After");
    SetHiveNumber(TestProductKey, "Path List Size", 7);
    ASSERT_TRUE(RemovePathValue("D:\\Path #2")) << c.name;
    EXPECT_EQ(PathListSize(), c.count) << c.name;
  }
}

TEST_F(ConfigTest, RemovePathValueFailsWithoutKeyOrCount) {
  EXPECT_FALSE(RemovePathValue("D:\\Data")) << "no product key";
  // Without "Path List Size" the count to lower is unknown: nothing is deleted.
  SetHiveText(TestProductKey, "Path #1", "D:\\Data");
  EXPECT_FALSE(RemovePathValue("D:\\Data")) << "no count";
  EXPECT_EQ(HiveValueNames(TestProductKey), (Strings{"Path #1"})) << "no count";
}

// --- Several processes, kills and a busy hive ---------------------------------------------------------------------

// The number of path values in the product key.
DWORD PathValueCount() {
  DWORD count = 0;
  for (const std::string& name : HiveValueNames(TestProductKey)) count += name.rfind("Path #", 0) == 0;
  return count;
}

// Waits for a child and answers how it ended: its exit code, or 1000 + the signal that ended it.
int EndOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// A start and a run in a child process, as far as the product key goes: validation and loading, then the
// removal of the path value of every loaded folder that is empty, as a run does. The child starts when the
// pipe `start` is closed by the test, and exits with 0 when the configuration loaded.
pid_t StartAndRunInChild(const int start[2]) {
  pid_t child = fork();
  if (child == 0) {
    close(start[1]);
    char byte;
    while (read(start[0], &byte, 1) > 0) {
    }
    bool loaded = LoadConfiguration();
    for (LONG i = 0; loaded && i < CurrentRequest.entryCount; i++)
      if (IsFolderEmpty(CurrentRequest.entries[i].path)) RemovePathValue(CurrentRequest.entries[i].path);
    _exit(loaded ? 0 : 1);
  }
  return child;
}

// Two runs at once over the same registered folders, every other one empty: whatever the interleaving of
// their reads and writes, the count ends equal to the number of path values.
TEST_F(ConfigTest, TwoRunsAtOnceLeaveTheRightCount) {
  const int folders = 16;
  WriteIdentificationAndFolderNames();
  for (int i = 1; i <= folders; i += 2) writeFile(onDriveD("F" + std::to_string(i) + "/kept.txt"), "kept");
  for (int round = 1; round <= 10; round++) {
    for (int i = 1; i <= folders; i++) RegisterFolder("Path #" + std::to_string(i), "F" + std::to_string(i), true);
    SetHiveNumber(TestProductKey, "Path List Size", folders);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t first = StartAndRunInChild(start);
    pid_t second = StartAndRunInChild(start);
    close(start[0]);
    close(start[1]);
    EXPECT_EQ(EndOf(first), 0) << "round " << round << ": the first run loaded";
    EXPECT_EQ(EndOf(second), 0) << "round " << round << ": the second run loaded";
    EXPECT_EQ(PathListSize(), PathValueCount()) << "round " << round;
  }
}

// The seam's use: `Act` runs just before this process's registry write number `ActAtWrite` opens the hive.
int WritesMade = 0;
int ActAtWrite = 0;
void (*Act)() = nullptr;
void CountWriteAndAct() {
  if (++WritesMade == ActAtWrite) Act();
}
void ActBeforeWrite(int number, void (*act)()) {
  WritesMade = 0;
  ActAtWrite = number;
  Act = act;
  vq::SetRegistryWriteHook(CountWriteAndAct);
}

// A removal killed before each of its writes (deleting the value, writing the count), and one not killed: the
// key stays valid, and after the next start the count is right.
TEST_F(ConfigTest, AKillBetweenTheWritesOfARemovalLeavesAValidKey) {
  const struct {
    const char* name;
    int killBefore;
    int ending;
    Strings left;  // the folders still registered after the next start
  } cases[] = {{"killed before deleting the value", 1, 1000 + SIGKILL, {"D:\\A", "D:\\B", "D:\\C"}},
               {"killed between the deletion and the count", 2, 1000 + SIGKILL, {"D:\\A", "D:\\C"}},
               {"not killed: two writes in all", 3, 0, {"D:\\A", "D:\\C"}}};
  for (const auto& c : cases) {
    RegisterThreeFolders();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ActBeforeWrite(c.killBefore, [] { raise(SIGKILL); });
      _exit(RemovePathValue("D:\\B") ? 0 : 1);
    }
    EXPECT_EQ(EndOf(child), c.ending) << c.name;
    EXPECT_EQ(PathValueCount(), c.left.size()) << c.name << ": the value goes first";

    CurrentRequest = {};
    ASSERT_TRUE(LoadConfiguration()) << c.name << ": the next start finds a valid key";
    EXPECT_EQ(LoadedPaths(), c.left) << c.name;
    EXPECT_EQ(PathListSize(), c.left.size()) << c.name;
    ReleaseConfiguration();
  }
}

// Another run removes C between the count of a removal, or of a start's validation, and its write, and writes its
// own count: the first count, one too high by then, is taken again after its write and put right.
TEST_F(ConfigTest, ARemovalInAnotherProcessBetweenACountAndItsWriteLeavesTheRightCount) {
  const struct {
    const char* name;
    bool present;  // whether B's folder exists
    std::function<void()> count;
  } cases[] = {{"a removal of B", true, [] { EXPECT_TRUE(RemovePathValue("D:\\B")); }},
               {"a start's validation, which drops B's missing folder", false, [] {
                  HKEY key = nullptr;
                  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, TestProductKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
                  ValidatePathValues(key);
                  RegCloseKey(key);
                }}};
  for (const auto& c : cases) {
    ForgetHive();
    RegisterFolder("Path #1", "A", true);
    RegisterFolder("Path #2", c.present ? "B" : "Missing", c.present);
    RegisterFolder("Path #3", "C", true);
    SetHiveNumber(TestProductKey, "Path List Size", 3);
    ActBeforeWrite(2, [] {
      pid_t other = fork();
      if (other == 0) {
        vq::SetRegistryWriteHook(nullptr);
        _exit(RemovePathValue("D:\\C") ? 0 : 1);
      }
      EXPECT_EQ(EndOf(other), 0) << "the other run removed C";
    });
    c.count();
    vq::SetRegistryWriteHook(nullptr);
    EXPECT_EQ(WritesMade, 3) << c.name << ": the deletion, the count, and the count taken again";
    EXPECT_EQ(HiveValueNames(TestProductKey), (Strings{"Path #1", "Path List Size"})) << c.name;
    EXPECT_EQ(PathListSize(), 1u) << c.name;
  }
}

// Another process takes the hive between the two writes of a removal: the count cannot be written then, and
// the next run's removal of the same folder (still listed until the next start) puts it right.
HiveWriteLock* LockBetweenWrites = nullptr;

TEST_F(ConfigTest, ACountLeftByALockIsPutRightByTheNextRun) {
  RegisterFolder("Path #1", "A", true);
  RegisterFolder("Path #2", "B", true);
  SetHiveNumber(TestProductKey, "Path List Size", 2);
  WriteIdentificationAndFolderNames();
  HiveWriteLock lock(vq::HiveFile(), "SELECT 1");
  LockBetweenWrites = &lock;
  ActBeforeWrite(2, [] { EXPECT_TRUE(LockBetweenWrites->take()); });
  EXPECT_TRUE(RemovePathValue("D:\\B")) << "the value was deleted";
  vq::SetRegistryWriteHook(nullptr);
  EXPECT_EQ(HiveValueNames(TestProductKey), (Strings{"Path #1", "Path List Size", "File Identification", "DFPDirName"}));
  EXPECT_EQ(PathListSize(), 2u) << "the count could not follow while the hive was held";
  lock.release();

  EXPECT_FALSE(RemovePathValue("D:\\B")) << "the next run: nothing left to delete";
  EXPECT_EQ(PathListSize(), 1u) << "the next run";
}

// Another process holds a write transaction that adds a value the product key must not have. Start-up reads the
// key as committed, without waiting; the writes it and a run would make fail, leaving the values as they are.
TEST_F(ConfigTest, StartUpAndARunUnderAnotherProcesssWriteSeeTheKeyAsItStands) {
  RegisterFolder("Path #1", "A", true);
  RegisterFolder("Path #2", "B", true);
  RegisterFolder("Path #3", "Gone", false);
  SetHiveNumber(TestProductKey, "Path List Size", 3);
  WriteIdentificationAndFolderNames();
  AddEdition("UKOVAPro", 1, "7.2.0");
  HiveWriteLock lock(vq::HiveFile(),
                     "INSERT INTO hvalue(hkey, name, fold, type, data) SELECT hkey, CAST('Stray' AS BLOB),"
                     " CAST('STRAY' AS BLOB), 1, x'00' FROM hvalue WHERE fold = CAST('DFPDIRNAME' AS BLOB)");
  ASSERT_TRUE(lock.take());

  EXPECT_EQ(CheckInstallation(), InstallationOk);
  ASSERT_TRUE(LoadConfiguration()) << "the uncommitted stray value is not seen";
  EXPECT_EQ(LoadedPaths(), (Strings{"D:\\A", "D:\\B", "D:\\Gone"})) << "the vanished folder's value could not go";
  EXPECT_EQ(LoadedFolderNames(), (Strings{"Work", "Temp"}));
  EXPECT_EQ(CollectedVersions(), (Strings{"7.2.0"}));
  EXPECT_FALSE(RemovePathValue("D:\\A")) << "a run's removal";
  EXPECT_FALSE(RemovePathValue("D:\\B")) << "a run's removal";
  const Strings unchanged{"Path #1", "Path #2", "Path #3", "Path List Size", "File Identification", "DFPDirName"};
  EXPECT_EQ(HiveValueNames(TestProductKey), unchanged);
  EXPECT_EQ(PathListSize(), 3u);
  lock.release();
  ReleaseConfiguration();

  CurrentRequest = {};
  ASSERT_TRUE(LoadConfiguration()) << "the next start, with the hive free";
  EXPECT_EQ(LoadedPaths(), (Strings{"D:\\A", "D:\\B"}));
  EXPECT_TRUE(RemovePathValue("D:\\A")) << "the next run";
  EXPECT_EQ(PathListSize(), 1u);
}

// Reads "File Identification" from the product key; empty when it cannot be read.
std::string ReadIdentification() {
  HKEY key = nullptr;
  char text[64] = "";
  DWORD size = sizeof text;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, TestProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  if (RegQueryValueExA(key, "File Identification", nullptr, nullptr, (LPBYTE)text, &size) != ERROR_SUCCESS) text[0] = 0;
  RegCloseKey(key);
  return text;
}

// Another process stopped (by Ctrl+Z, a debugger, the cgroup freezer) at each moment of its use of the hive, the
// only process using it: the product key still reads at once as the last committed write left it, and vqclean
// starts. A reader that had to wait for the stopped process would give up after its bounded wait and fail.
TEST_F(ConfigTest, AProcessStoppedWhileUsingTheHiveKeepsNoOneFromReadingIt) {
  RegisterFolder("Path #1", "A", true);
  SetHiveNumber(TestProductKey, "Path List Size", 1);
  WriteIdentificationAndFolderNames();
  AddEdition("UKOVAPro", 1, "7.2.0");
  static const char* const identification = "VELMORA-Q DATA";
  const struct {
    const char* name;
    std::function<void()> use;
    const char* before = identification;  // written before the process starts
  } moments[] = {
      {"opening the hive's first connection, which rebuilds the log's index",
       [] {
         StopAtHiveMoment(HiveMoment::RebuildingLogIndex);
         ReadIdentification();
       }},
      {"inside a read",
       [] {
         vq::HiveSession session;
         int64_t key;
         if (session.open(vq::HiveAccess::Read) == ERROR_SUCCESS) session.findPath(vq::HiveRootKey, {"Software"}, &key);
         raise(SIGSTOP);
       }},
      {"inside a write transaction",
       [] {
         vq::HiveSession session;
         int64_t key;
         if (session.open(vq::HiveAccess::Write) == ERROR_SUCCESS &&
             session.findPath(vq::HiveRootKey, {"Software", "Quorvane", "Velmora", "Q"}, &key) == ERROR_SUCCESS)
           session.setValue(key, "File Identification", REG_SZ, std::string("CHANGED", 8));
         raise(SIGSTOP);
       }},
      {"closing the hive's last connection, after reading",
       [] {
         // The last connection to close copies the log into the hive file with every other connection shut
         // out; after a read the log holds nothing.
         StopAtHiveMoment(HiveMoment::ClosingLastConnection);
         ReadIdentification();
         vq::CloseHive();
       }},
      {"closing the hive's last connection, after writing",
       [] {
         // The last write is in the log only, the hive file still holds the one before it.
         StopAtHiveMoment(HiveMoment::ClosingLastConnection);
         HKEY key = nullptr;
         RegOpenKeyExA(HKEY_LOCAL_MACHINE, TestProductKey, 0, KEY_SET_VALUE, &key);
         RegSetValueExA(key, "File Identification", 0, REG_SZ, (const BYTE*)identification,
                        (DWORD)strlen(identification) + 1);
         RegCloseKey(key);
         vq::CloseHive();
       },
       "VELMORA-Q OLD"},
  };
  for (const auto& moment : moments) {
    SetHiveText(TestProductKey, "File Identification", moment.before);
    pid_t child = fork();
    if (child == 0) {
      moment.use();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status)) << moment.name << ": the process reached the moment";
    EXPECT_EQ(ReadIdentification(), identification) << moment.name;
    EXPECT_EQ(CheckInstallation(), InstallationOk) << moment.name;
    EXPECT_TRUE(LoadConfiguration()) << moment.name;
    ReleaseConfiguration();
    CurrentRequest = {};
    if (WIFSTOPPED(status)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
  }
}

// --- Release ---------------------------------------------------------------------------------------------------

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
