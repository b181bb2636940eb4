// The product configuration against the machine's registry and real folders (under Wine: the prefix's).
#include <algorithm>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/request.h"
#include "scratch.h"
#include "support/hive_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class ConfigurationTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    CurrentRequest = {};
  }
  void TearDown() override {
    ReleaseConfiguration();
    ScratchTest::TearDown();
  }
  // Registers a folder of the test's folder as valueName; the folder itself exists only when asked for.
  std::string registerFolder(const std::string& valueName, const std::string& folder, bool present) {
    SetHiveText(TestProductKey, valueName, at(folder));
    if (present) makeFolder(at(folder));
    return at(folder);
  }
  DWORD pathListSize() {
    DWORD size = 0xDEADBEEF;
    EXPECT_TRUE(GetHiveNumber(TestProductKey, "Path List Size", &size));
    return size;
  }
};

// Value names in name order: the registry does not promise an order of values (Wine sorts them, Windows keeps
// them in creation order), and nothing here depends on one.
Strings SortedValueNames() {
  Strings names = HiveValueNames(TestProductKey);
  std::sort(names.begin(), names.end());
  return names;
}

Strings LoadedPaths() {
  Strings paths;
  for (LONG i = 0; i < CurrentRequest.entryCount; i++) paths.push_back(CurrentRequest.entries[i].path);
  return paths;
}

TEST_F(ConfigurationTest, InstallationCheckReadsTheFirstSubkeyInNameOrder) {
  struct Case {
    const char* name;
    Strings subkeys;
    int expected;
  } cases[] = {
      {"no product key", {}, InstallationCorrupted},
      {"a subkey that is no edition sorts first", {"UKOVAPro", "Addons"}, InstallationCorrupted},
      {"edition name in other case", {"ukovapro"}, InstallationCorrupted},
      {"an edition sorts first", {"Zeta", "UTESKBase"}, InstallationOk},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(DeleteProductKey());
    for (const std::string& subkey : c.subkeys) CreateHiveKey(std::string(TestProductKey) + "\\" + subkey);
    EXPECT_EQ(CheckInstallation(), c.expected) << c.name;
  }
}

TEST_F(ConfigurationTest, LoadingDropsVanishedFoldersAndRewritesTheCount) {
  std::string data = registerFolder("Path #1", "Data", true);
  // Two vanished neighbours: after a deletion the next value takes the deleted one's index.
  registerFolder("Path #2", "Gone", false);
  registerFolder("Path #3", "Lost", false);
  std::string archive = registerFolder("Path #4", "archive", true);
  SetHiveNumber(TestProductKey, "Path List Size", 9);
  SetHiveText(TestProductKey, "File Identification", "VELMORA-Q DATA");
  SetHiveText(TestProductKey, "DFPDirName", "Work;Temp");
  AddEdition("UKOVAEval", 0, "6.0.0");
  AddEdition("UKOVAPro", 1, "7.2.0");
  AddEdition("UTESKBase", 1, "7.1.4");

  EXPECT_EQ(CheckInstallation(), InstallationOk);
  ASSERT_TRUE(LoadConfiguration());

  EXPECT_EQ(SortedValueNames(), (Strings{"DFPDirName", "File Identification", "Path #1", "Path #4", "Path List Size"}));
  EXPECT_EQ(pathListSize(), 2u);
  EXPECT_EQ(LoadedPaths(), (Strings{data, archive}));
  ASSERT_NE(FileIdentification, nullptr);
  EXPECT_STREQ(FileIdentification, "VELMORA-Q DATA");
  ASSERT_EQ(CurrentRequest.folderNameCount, 2);
  EXPECT_STREQ(CurrentRequest.folderNames[0], "Work");
  EXPECT_STREQ(CurrentRequest.folderNames[1], "Temp");
  ASSERT_NE(InstalledVersions, nullptr);
  Strings versions;
  for (int i = 0; InstalledVersions[i]; i++) versions.push_back(InstalledVersions[i]);
  EXPECT_EQ(versions, (Strings{"7.2.0", "7.1.4"}));
}

// A registered folder on a drive letter that no drive has (a removable drive or a network drive not there) may
// still exist: its value stays and counts, and it is not loaded. A folder gone from a drive that is there goes.
TEST_F(ConfigurationTest, AFolderOnADriveThatIsNotThereStaysRegistered) {
  const DWORD drives = GetLogicalDrives();
  char letter = 0;
  for (char c = 'Z'; c >= 'G' && !letter; c--)
    if (!(drives & (1u << (c - 'A')))) letter = c;
  if (!letter) GTEST_SKIP() << "every drive letter is taken";
  const std::string absent = std::string(1, letter) + ":\\Data";
  std::string data = registerFolder("Path #1", "Data", true);
  registerFolder("Path #2", "Gone", false);
  SetHiveText(TestProductKey, "Path #3", absent);
  SetHiveText(TestProductKey, "Path #4", "\\\\?\\" + absent + "\\Sub");
  SetHiveNumber(TestProductKey, "Path List Size", 4);
  SetHiveText(TestProductKey, "File Identification", "VELMORA-Q DATA");
  SetHiveText(TestProductKey, "DFPDirName", "Work");

  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(SortedValueNames(),
            (Strings{"DFPDirName", "File Identification", "Path #1", "Path #3", "Path #4", "Path List Size"}));
  EXPECT_EQ(pathListSize(), 3u);
  EXPECT_EQ(LoadedPaths(), (Strings{data}));
}

// Values are read into fixed buffers whose sizes count the terminator: a value that needs one byte more than
// its buffer does not fit (ERROR_MORE_DATA) and is treated as the system says for each value.
TEST_F(ConfigurationTest, ValuesThatDoNotFitTheirBuffers) {
  SetHiveText(TestProductKey, "DFPDirName", "Work");

  std::string fits(260, 'i');  // 261 bytes with the terminator: exactly the identification buffer
  SetHiveText(TestProductKey, "File Identification", fits);
  ASSERT_TRUE(LoadConfiguration());
  ASSERT_NE(FileIdentification, nullptr);
  EXPECT_EQ(std::string(FileIdentification), fits);
  ReleaseConfiguration();

  SetHiveText(TestProductKey, "File Identification", fits + "i");
  ASSERT_TRUE(LoadConfiguration()) << "an identification that does not fit is treated as absent";
  EXPECT_EQ(FileIdentification, nullptr);
  ReleaseConfiguration();

  SetHiveText(TestProductKey, "File Identification", "VELMORA-Q DATA");
  SetHiveText(TestProductKey, "Path #1", "C:\\" + std::string(300, 'x'));
  EXPECT_FALSE(LoadConfiguration()) << "a path value longer than a path fails loading";
}

DWORD WINAPI LoadOnThread(LPVOID) { return LoadConfiguration() ? 1 : 0; }

// A path value whose name has a character outside the ANSI code page: the ANSI enumeration gives it with "?" in
// that place, and no value of that name can be read. The key is not sound, and the start says so and ends.
TEST_F(ConfigurationTest, APathValueWhoseNameTheAnsiCallsCannotSpellMakesTheKeyUnsound) {
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8, which spells every name";
  registerFolder("Path #1", "Data", true);
  SetHiveText(TestProductKey, "File Identification", "VELMORA-Q DATA");
  SetHiveText(TestProductKey, "DFPDirName", "Work");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, TestProductKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  const wchar_t folder[] = L"C:\\Data";
  ASSERT_EQ(RegSetValueExW(key, L"Path #\u4e00", 0, REG_SZ, (const BYTE*)folder, sizeof folder), ERROR_SUCCESS);
  RegCloseKey(key);
  SetHiveNumber(TestProductKey, "Path List Size", 2);

  HANDLE thread = CreateThread(nullptr, 0, LoadOnThread, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  const DWORD waited = WaitForSingleObject(thread, 20000);
  if (waited != WAIT_OBJECT_0) TerminateThread(thread, 2);
  DWORD loaded = 2;
  GetExitCodeThread(thread, &loaded);
  CloseHandle(thread);
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the start did not end";
  EXPECT_EQ(loaded, 0u) << "the key is not sound";
  EXPECT_EQ(SortedValueNames(), (Strings{"DFPDirName", "File Identification", "Path #1", "Path #?", "Path List Size"}));
}

TEST_F(ConfigurationTest, RemovePathValueDeletesTheMatchIgnoringCaseAndLowersTheCount) {
  SetHiveText(TestProductKey, "Path #1", "D:\\Data");
  SetHiveText(TestProductKey, "Path #2", "D:\\Other");
  SetHiveNumber(TestProductKey, "Path List Size", 2);

  ASSERT_TRUE(RemovePathValue("d:\\DATA"));
  EXPECT_EQ(SortedValueNames(), (Strings{"Path #2", "Path List Size"}));
  EXPECT_EQ(pathListSize(), 1u);

  EXPECT_FALSE(RemovePathValue("D:\\Data")) << "nothing left to match";
  EXPECT_EQ(pathListSize(), 1u);

  // A count left too high (a run killed between its writes) is replaced by the number of values that remain.
  SetHiveText(TestProductKey, "Path #3", "D:\\Third");
  SetHiveNumber(TestProductKey, "Path List Size", 7);
  ASSERT_TRUE(RemovePathValue("D:\\Third"));
  EXPECT_EQ(pathListSize(), 1u) << "counted, not lowered";
}

}  // namespace
