// The cleaning walk's fixture for the Linux build's own cases: drive D: itself, times in seconds.
#include "support/walk_fixture.h"

#include "support/data_file.h"
#include "support/folder_tree.h"

void SandboxWalkTest::SetUp() {
  EngineTest::SetUp();
  registerFolders({"D:\\Data"});
  longAgo = LocalSeconds(LongAgo);
  recent = LocalSeconds(Recent);
  earlyMay = LocalSeconds(EarlyMay);
}

void SandboxWalkTest::dataFile(const std::string& relative, const char* version, time_t accessed, time_t modified,
                               size_t size) const {
  writeFile(onDriveD(relative), DataFileBytes(TestIdentification, version, size));
  SetFileTimes(onDriveD(relative), accessed, modified);
}

std::set<std::string> SandboxWalkTest::treeOf(const std::string& linuxFolder) { return TreeOf(linuxFolder, '/'); }
