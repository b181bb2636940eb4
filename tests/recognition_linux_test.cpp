// Recognising data files by their header: the case that only the Linux build has, a link to a data file, which is
// never followed.
#include "engine/recognition.h"

#include <filesystem>

#include "support/recognition_fixture.h"

namespace {

TEST_F(RecognitionTest, ALinkToADataFileIsNotFollowed) {
  writeFile(root() + "/outside.dat", DataFileBytes(TestIdentification, TestOldVersion));
  std::filesystem::create_symlink(root() + "/outside.dat", nativeAt("link.dat"));
  EXPECT_FALSE(IsProductDataFile(folderAt("link.dat").c_str()));
  EXPECT_FALSE(IsPreviousVersionFile(folderAt("link.dat").c_str()));
}

}  // namespace
