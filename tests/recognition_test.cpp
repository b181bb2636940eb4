// Recognising data files and previous-version files by their header in both builds, against real files
// (portable_folder.h). That a link is never followed is checked in recognition_linux_test.cpp.
#include "engine/recognition.h"

#include <fstream>

#include "config/request.h"
#include "support/recognition_fixture.h"

namespace {

TEST_F(RecognitionTest, HeaderTable) {
  const std::string id = TestIdentification;
  // Fills the identification out to 512 characters, so a 14-character one gets 498 Qs. The header
  // then starts with the right text but has no NUL to end it, and must not count as a match on the
  // leading characters alone.
  const std::string unterminatedId = id + std::string(512 - id.size(), 'Q');
  struct Case {
    const char* name;
    std::string bytes;
    bool data;
    // What IsPreviousVersionFile must answer. It is true only in rows where data is true as well:
    // an old version under a wrong identification, or in a file one byte short, expects false from
    // both.
    bool previous;
  } cases[] = {
      {"exactly 1524 bytes, installed version", DataFileBytes(id, TestInstalledVersion), true, false},
      {"1523 bytes is no header", DataFileBytes(id, TestInstalledVersion, 1523), false, false},
      {"1523 bytes of an old version", DataFileBytes(id, TestOldVersion, 1523), false, false},
      {"large file, second installed version", DataFileBytes(id, TestInstalledVersion2, 70000), true, false},
      {"old version", DataFileBytes(id, TestOldVersion), true, true},
      {"version a prefix of an installed one", DataFileBytes(id, "7.2"), true, true},
      {"version extending an installed one", DataFileBytes(id, "7.2.0.1"), true, true},
      {"version differing from an installed one in its last character", DataFileBytes(id, "7.2.1"), true, true},
      {"empty version", DataFileBytes(id, ""), true, true},
      {"identification a prefix of the header's", DataFileBytes(id + "X", TestOldVersion), false, false},
      {"header's identification a prefix", DataFileBytes(id.substr(0, id.size() - 1), TestOldVersion), false, false},
      {"identification in other letter case", DataFileBytes("velmora-q data", TestOldVersion), false, false},
      {"identification differing in its last character", DataFileBytes("VELMORA-Q DATB", TestOldVersion), false, false},
      {"no NUL within the identification field", DataFileBytes(unterminatedId, TestOldVersion), false, false},
      {"zeroed header", std::string(1524, '\0'), false, false},
      {"empty file", "", false, false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Case& c = cases[i];
    // The row's index names the file, so each row has its own and the descriptive text never has
    // to be a valid file name.
    const std::string name = std::to_string(i) + ".dat";
    writeFileAt(name, c.bytes);
    const std::string path = folderAt(name);
    EXPECT_EQ(IsProductDataFile(path.c_str()), c.data) << c.name;
    EXPECT_EQ(IsPreviousVersionFile(path.c_str()), c.previous) << c.name;
  }
}

// The version field may run to the end of the header without a NUL; the comparison treats it as ending there
// and reads nothing beyond the 1524 bytes.
TEST_F(RecognitionTest, UnterminatedVersionEndsAtTheHeader) {
  // 756 is what remains of the 1524-byte header from the version field on, which puts the field at
  // offset 768.
  std::string full(756, 'V');
  std::string longer = full + "V";
  static char* versions[3];
  versions[0] = longer.data();
  versions[1] = nullptr;
  InstalledVersions = versions;
  // At 4096 bytes the file goes on well past the header, so there are bytes after the field that a
  // comparison running too far could take in.
  writeFileAt("v.dat", DataFileBytes(TestIdentification, full, 4096));
  EXPECT_TRUE(IsPreviousVersionFile(folderAt("v.dat").c_str())) << "a 757-character version does not match the 756 bytes";
  // InstalledVersions already points at this array, so changing the slot changes the installed
  // version while the file stays the same: 757 characters gave a mismatch, 756 now match.
  versions[0] = full.data();
  EXPECT_FALSE(IsPreviousVersionFile(folderAt("v.dat").c_str())) << "the 756 bytes up to the header's end are the version";
}

TEST_F(RecognitionTest, WithoutInstalledVersionsNoFileIsOfAPreviousVersion) {
  writeFileAt("old.dat", DataFileBytes(TestIdentification, TestOldVersion));
  const std::string old = folderAt("old.dat");
  // A list holding just its null end marker: versions are loaded, but there are none. The null
  // list pointer further down is the separate case.
  static char* none[] = {nullptr};
  InstalledVersions = none;
  // Recognising a data file depends on the identification, not on the version list, so this holds
  // even with the list empty.
  EXPECT_TRUE(IsProductDataFile(old.c_str()));
  EXPECT_FALSE(IsPreviousVersionFile(old.c_str()));
  InstalledVersions = nullptr;
  EXPECT_FALSE(IsPreviousVersionFile(old.c_str())) << "versions not loaded";
}

TEST_F(RecognitionTest, WithoutIdentificationNoFileIsADataFile) {
  // Compared as plain text, an empty identification would equal the empty one in a zeroed header.
  // This file shows that it is turned down before that can count as a match.
  writeFileAt("zero.dat", std::string(1524, '\0'));
  writeFileAt("old.dat", DataFileBytes(TestIdentification, TestOldVersion));
  const std::string zero = folderAt("zero.dat"), old = folderAt("old.dat");
  // The casts give both elements the type char*, without which the braced list has no single
  // element type to loop over.
  for (char* identification : {(char*)nullptr, (char*)""}) {
    FileIdentification = identification;
    const char* which = identification ? "empty identification" : "no identification";
    EXPECT_FALSE(IsProductDataFile(zero.c_str())) << which;
    EXPECT_FALSE(IsProductDataFile(old.c_str())) << which;
    EXPECT_FALSE(IsPreviousVersionFile(old.c_str())) << which;
  }
}

TEST_F(RecognitionTest, WhatCannotBeReadIsNoDataFile) {
  makeFolderAt("folder");
  struct Case {
    const char* name;
    const char* relative;  // null: a null path
  } cases[] = {
      {"null path", nullptr},
      {"missing file", "missing.dat"},
      {"missing folder", "nowhere\\x.dat"},
      {"a folder", "folder"},
  };
  for (const Case& c : cases) {
    // The empty string only fills in for the null row, whose calls below get nullptr itself. The
    // named string also keeps c_str() valid for both calls.
    const std::string path = c.relative ? folderAt(c.relative) : "";
    EXPECT_FALSE(IsProductDataFile(c.relative ? path.c_str() : nullptr)) << c.name;
    EXPECT_FALSE(IsPreviousVersionFile(c.relative ? path.c_str() : nullptr)) << c.name;
  }
}

TEST_F(RecognitionTest, NameIsResolvedIgnoringCase) {
  writeFileAt("Data\\README.TXT", DataFileBytes(TestIdentification, TestOldVersion));
  // Folder and file name both differ in case from what was written, so each component of the path
  // has to be matched without regard to case.
  EXPECT_TRUE(IsProductDataFile((folderAt("data") + "\\readme.txt").c_str()));
  EXPECT_TRUE(IsPreviousVersionFile((folderAt("DATA") + "\\readme.txt").c_str()));
}

// Reading the header leaves the last-access time as it was, where a plain read moves it (on Linux: an access time
// older than a day under relatime).
TEST_F(RecognitionTest, ReadingKeepsTheAccessTime) {
  if (!AccessTimesCanBeKept()) GTEST_SKIP() << "a handle cannot ask to keep the access time here";
  // Both times are well over a day old, so relatime would let a plain read move the access time.
  const SYSTEMTIME tenDaysAgo = LocalTimeFromNow(-10 * 86400), elevenDaysAgo = LocalTimeFromNow(-11 * 86400);
  for (const char* name : {"plain.dat", "a.dat"}) {
    writeFileAt(name, DataFileBytes(TestIdentification, TestOldVersion, 8192));
    setTimesAt(name, tenDaysAgo, elevenDaysAgo);
  }
  const uint64_t plainlyRead = accessTimeAt("plain.dat");
  // The control: get() makes the stream really read, and the temporary closes the file at the end
  // of the statement. If this leaves the time alone, an unchanged time on a.dat would prove
  // nothing, hence the skip.
  std::ifstream(nativeAt("plain.dat")).get();
  if (accessTimeAt("plain.dat") == plainlyRead) GTEST_SKIP() << "the file system does not record access times";

  const uint64_t accessed = accessTimeAt("a.dat");
  // Asserted, not just expected: a true answer shows that the header was read, without which the
  // comparison of times would be empty. One comparison after both calls covers the two functions.
  ASSERT_TRUE(IsProductDataFile(folderAt("a.dat").c_str()));
  ASSERT_TRUE(IsPreviousVersionFile(folderAt("a.dat").c_str()));
  EXPECT_EQ(accessTimeAt("a.dat"), accessed);
}

}  // namespace
