// The product configuration's fixture in both builds.
#include "support/config_fixture.h"

#include <algorithm>

#include "config/configuration.h"
#include "config/request.h"
#include "support/hive_fixture.h"

// Gives each test an empty request and helpers that write settings under the product key, then
// read back what loading left in CurrentRequest and InstalledVersions. The readers copy into
// Strings, so a test compares plain values and holds no pointer into the configuration. TearDown
// releases the configuration before the base fixture's own teardown.
void ConfigTest::SetUp() {
  PortableFolderTest::SetUp();
  CurrentRequest = {};
}

void ConfigTest::TearDown() {
  ReleaseConfiguration();
  PortableFolderTest::TearDown();
}

std::string ConfigTest::registerFolder(const std::string& valueName, const std::string& folder, bool present) const {
  SetHiveText(TestProductKey, valueName, folderAt(folder));
  if (present) makeFolderAt(folder);
  return folderAt(folder);
}

void ConfigTest::writeIdentificationAndFolderNames() const {
  SetHiveText(TestProductKey, "File Identification", "VELMORA-Q DATA");
  SetHiveText(TestProductKey, "DFPDirName", "Work;Temp");
}

void ConfigTest::registerThreeFolders() const {
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_TRUE(DeleteProductKey());
  registerFolder("Path #1", "A", true);
  registerFolder("Path #2", "B", true);
  registerFolder("Path #3", "C", true);
  SetHiveNumber(TestProductKey, "Path List Size", 3);
  writeIdentificationAndFolderNames();
}

DWORD ConfigTest::pathListSize() const {
  // EXPECT_TRUE goes on after a failed read, so size starts at a value unlike a real count such as
  // 3.
  DWORD size = 0xDEADBEEF;
  EXPECT_TRUE(GetHiveNumber(TestProductKey, "Path List Size", &size));
  return size;
}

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
  // A null InstalledVersions gives an empty list; otherwise the array ends at its first null
  // pointer.
  for (int i = 0; InstalledVersions && InstalledVersions[i]; i++) versions.push_back(InstalledVersions[i]);
  return versions;
}

Strings SortedValueNames() {
  Strings names = HiveValueNames(TestProductKey);
  std::sort(names.begin(), names.end());
  return names;
}

Strings PathValueNames() {
  Strings paths;
  // rfind from position 0 matches only at the start: "Path #1" is kept, "Path List Size" is not.
  for (const std::string& name : SortedValueNames())
    if (name.rfind("Path #", 0) == 0) paths.push_back(name);
  return paths;
}
