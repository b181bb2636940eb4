// Recognising data files and previous-version files by the header read through the stand-in's file calls.

#include "engine/recognition.h"

#include <filesystem>
#include <fstream>

#include "config/request.h"
#include "support/data_file.h"
#include "support/sandbox.h"

namespace {

// Writes files with chosen headers to the sandbox's drive D and asks two questions of each path:
// whether it is a data file, and whether it is one of a version that is not installed. The second
// answer is true only where the first is. Both depend on the shared globals FileIdentification and
// InstalledVersions, which some tests replace before asking. The rules tested are a full 1524-byte
// header, an exact identification ending within its field, and an exact match against a
// null-terminated list of versions.
class RecognitionTest : public SandboxTest {
 protected:
  void SetUp() override {
    // GoogleTest calls only the most derived SetUp, so the base sandbox has to be set up
    // explicitly here.
    SandboxTest::SetUp();
    UseExampleStamps();
  }
};

TEST_F(RecognitionTest, HeaderTable) {
  const std::string id = TestIdentification;
  // Fills all 512 bytes of the identification field, leaving no NUL. The field still begins with
  // the right identification, so a comparison that stopped at the expected length would wrongly
  // accept it.
  const std::string unterminatedId = id + std::string(512 - id.size(), 'Q');
  struct Case {
    const char* name;
    std::string bytes;
    bool data;
    bool previous;
  } cases[] = {
      {"exactly 1524 bytes, installed version", DataFileBytes(id, TestInstalledVersion), true, false},
      {"1523 bytes is no header", DataFileBytes(id, TestInstalledVersion, 1523), false, false},
      {"1523 bytes of an old version", DataFileBytes(id, TestOldVersion, 1523), false, false},
      {"large file, second installed version", DataFileBytes(id, TestInstalledVersion2, 70000), true, false},
      {"old version", DataFileBytes(id, TestOldVersion), true, true},
      {"version a prefix of an installed one", DataFileBytes(id, "7.2"), true, true},
      {"version extending an installed one", DataFileBytes(id, "7.2.0.1"), true, true},
      {"empty version", DataFileBytes(id, ""), true, true},
      {"identification a prefix of the header's", DataFileBytes(id + "X", TestOldVersion), false, false},
      {"header's identification a prefix", DataFileBytes(id.substr(0, id.size() - 1), TestOldVersion), false, false},
      {"identification in other letter case", DataFileBytes("velmora-q data", TestOldVersion), false, false},
      {"no NUL within the identification field", DataFileBytes(unterminatedId, TestOldVersion), false, false},
      {"zeroed header", std::string(1524, '\0'), false, false},
      {"empty file", "", false, false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Case& c = cases[i];
    // Each case gets its own file, f0.dat, f1.dat and so on, so no answer can come from another
    // case's bytes.
    std::string name = "f" + std::to_string(i) + ".dat";
    writeFile(onDriveD(name), c.bytes);
    std::string path = "D:\\" + name;
    EXPECT_EQ(IsProductDataFile(path.c_str()), c.data) << c.name;
    EXPECT_EQ(IsPreviousVersionFile(path.c_str()), c.previous) << c.name;
  }
}

// The version field may run to the end of the header without a NUL; the comparison treats it as ending there
// and reads nothing beyond the 1524 bytes.
TEST_F(RecognitionTest, UnterminatedVersionEndsAtTheHeader) {
  // 756 characters fill the version field exactly: it starts at offset 768 and 768 + 756 = 1524.
  // `longer` is one character more than the field can hold.
  std::string full(756, 'V');
  std::string longer = full + "V";
  static char* versions[3];
  versions[0] = longer.data();
  // The null entry ends the list.
  versions[1] = nullptr;
  InstalledVersions = versions;
  // At 4096 bytes the file goes on after the header, so reading the version past byte 1524 would
  // be possible and has to be avoided.
  writeFile(onDriveD("v.dat"), DataFileBytes(TestIdentification, full, 4096));
  EXPECT_TRUE(IsPreviousVersionFile("D:\\v.dat")) << "a 757-character version does not match the 756 bytes";
  // InstalledVersions still points at this array, so replacing the entry changes the installed
  // version without setting the global again. Now all 756 characters match and the same file is no
  // longer previous.
  versions[0] = full.data();
  EXPECT_FALSE(IsPreviousVersionFile("D:\\v.dat")) << "the 756 bytes up to the header's end are the version";
}

TEST_F(RecognitionTest, WithoutInstalledVersionsNoFileIsOfAPreviousVersion) {
  writeFile(onDriveD("old.dat"), DataFileBytes(TestIdentification, TestOldVersion));
  static char* none[] = {nullptr};
  InstalledVersions = none;
  // Recognising a data file needs the identification alone, so an empty version list does not
  // affect it.
  EXPECT_TRUE(IsProductDataFile("D:\\old.dat"));
  EXPECT_FALSE(IsPreviousVersionFile("D:\\old.dat"));
  // A null list gives the same answer as an empty one: with nothing to compare against, no file is
  // called previous.
  InstalledVersions = nullptr;
  EXPECT_FALSE(IsPreviousVersionFile("D:\\old.dat")) << "versions not loaded";
}

TEST_F(RecognitionTest, WithoutIdentificationNoFileIsADataFile) {
  // A zeroed header reads as an empty identification. A plain string comparison would find it
  // equal to the empty one set below, so an unset identification has to be refused before
  // comparing.
  writeFile(onDriveD("zero.dat"), std::string(1524, '\0'));
  writeFile(onDriveD("old.dat"), DataFileBytes(TestIdentification, TestOldVersion));
  // The casts give both elements the type char*, without which the braced list has no single type
  // to deduce.
  for (char* identification : {(char*)nullptr, (char*)""}) {
    FileIdentification = identification;
    const char* which = identification ? "empty identification" : "no identification";
    EXPECT_FALSE(IsProductDataFile("D:\\zero.dat")) << which;
    EXPECT_FALSE(IsProductDataFile("D:\\old.dat")) << which;
    EXPECT_FALSE(IsPreviousVersionFile("D:\\old.dat")) << which;
  }
}

TEST_F(RecognitionTest, WhatCannotBeReadIsNoDataFile) {
  makeFolder(onDriveD("folder"));
  std::string outside = root() + "/outside.dat";
  // The link's target has a complete old-version header, so following the link would make both
  // answers true. The false answers therefore show that the link itself was refused.
  writeFile(outside, DataFileBytes(TestIdentification, TestOldVersion));
  std::filesystem::create_symlink(outside, onDriveD("link.dat"));
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"null path", nullptr},
      {"missing file", "D:\\missing.dat"},
      {"missing folder", "D:\\nowhere\\x.dat"},
      {"a folder", "D:\\folder"},
      {"a link to a data file is not followed", "D:\\link.dat"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(IsProductDataFile(c.path)) << c.name;
    EXPECT_FALSE(IsPreviousVersionFile(c.path)) << c.name;
  }
}

TEST_F(RecognitionTest, NameIsResolvedIgnoringCase) {
  // The folder and the file name both differ in case from the paths asked for, so each component
  // has to be matched without regard to case.
  writeFile(onDriveD("Data/README.TXT"), DataFileBytes(TestIdentification, TestOldVersion));
  EXPECT_TRUE(IsProductDataFile("D:\\data\\readme.txt"));
  EXPECT_TRUE(IsPreviousVersionFile("D:\\DATA\\readme.txt"));
}

// Reading the header leaves the last-access time as it was, even where the mount would update it (an access
// time older than a day under relatime).
TEST_F(RecognitionTest, ReadingKeepsTheAccessTime) {
  std::string file = onDriveD("a.dat");
  writeFile(file, DataFileBytes(TestIdentification, TestOldVersion, 8192));
  // Ten days back is well beyond relatime's one-day limit, so an ordinary read would be recorded.
  time_t accessed = time(nullptr) - 10 * 86400;
  SetFileTimes(file, accessed, accessed - 86400);
  // These are assertions because a header that was never read would also leave the access time
  // alone, and the check below would prove nothing.
  ASSERT_TRUE(IsProductDataFile("D:\\a.dat"));
  ASSERT_TRUE(IsPreviousVersionFile("D:\\a.dat"));
  EXPECT_EQ(AccessTimeOf(file).tv_sec, accessed);
  // A plain read does move it here, so the check above can fail.
  std::ifstream(file).get();
  EXPECT_NE(AccessTimeOf(file).tv_sec, accessed) << "the file system does not record access times";
}

}  // namespace
