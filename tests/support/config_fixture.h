// The product configuration's fixture in both builds: the test folder (portable_folder.h) for the registered
// folders, the product key absent at first, and the configuration released after each test.
#pragma once

#include <string>
#include <vector>

#include "portable_folder.h"

using Strings = std::vector<std::string>;

class ConfigTest : public PortableFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the folder `folder` of the test's folder as the path value `valueName`; the folder itself exists
  // only when asked for. Returns its path.
  std::string registerFolder(const std::string& valueName, const std::string& folder, bool present) const;
  void writeIdentificationAndFolderNames() const;
  // A fresh product key holding the folders A, B and C (present) as "Path #1" to "Path #3", the count, the
  // identification and the folder names.
  void registerThreeFolders() const;
  // "Path List Size" (0xDEADBEEF, and a failure, when it cannot be read).
  DWORD pathListSize() const;
};

// The paths of CurrentRequest's entries, its folder names, and the installed versions, as loading left them.
Strings LoadedPaths();
Strings LoadedFolderNames();
Strings CollectedVersions();
// The names of the product key's values in name order: the registry promises no order of values (Wine sorts
// them, Windows keeps them in creation order), and nothing here depends on one.
Strings SortedValueNames();
// The names of the product key's "Path #" values, in name order.
Strings PathValueNames();
