// Folder listings with the walk's attribute mask in both builds, against real folders (portable_folder.h): empty and
// missing folders, growth past the first block, what is listed and how, and local times. The Linux build's own
// cases (links, case twins, patterns the stand-in refuses) are in listing_linux_test.cpp.
#include "engine/listing.h"

#include <set>

#include "support/data_stamps.h"
#include "support/listing_fixture.h"

namespace {

// An empty or missing folder is an empty listing and a success. Any other search error fails the listing.
TEST_F(ListingTest, EmptyMissingAndFailedListings) {
  makeFolderAt("Empty");
  writeFileAt("Data\\a.dat", "x");
  ExpectListing("empty folder", folderAt("Empty") + "\\*.*", true);
  ExpectListing("missing folder", folderAt("Missing") + "\\*.*", true);
  ExpectListing("missing parent", folderAt("Missing\\Deeper") + "\\*.*", true);
  ExpectListing("a file where the folder should be", folderAt("Data\\a.dat") + "\\*.*", false);
}

TEST_F(ListingTest, GrowsPastTheFirst250Entries) {
  std::set<std::string> expected;
  for (int i = 0; i < 251; i++) {
    const std::string name = "file" + std::to_string(i) + ".dat";
    writeFileAt("Many\\" + name, std::string(i, 'x'));
    expected.insert(name);
  }
  ASSERT_TRUE(list(folderAt("Many") + "\\*.*"));
  ASSERT_EQ(count, 251);
  EXPECT_EQ(names(), expected);
  for (int i = 0; i < count; i++) {
    // The record is packed: its fields are copied (DWORD{...}) before gtest takes references to them.
    const std::string name = entries[i].name;
    EXPECT_EQ(DWORD{entries[i].sizeLow}, std::stoul(name.substr(4))) << name;
    EXPECT_EQ(DWORD{entries[i].flags}, EntryIsFile) << name;
  }
}

TEST_F(ListingTest, WhatIsListedAndHow) {
  writeFileAt("Mixed\\README.TXT", "capitals");
  writeFileAt("Mixed\\MixedCase.Txt", "mixed case");
  writeFileAt("Mixed\\.profile", "leading dot");
  makeFolderAt("Mixed\\.cache");
  makeFolderAt("Mixed\\Sub");
  ASSERT_TRUE(list(folderAt("Mixed") + "\\*.*"));
  // A name in capitals is listed as PathMakePrettyA spells it: in lower case (Wine keeps the first letter, a known
  // difference of the shell's conformance cases); any other name as it is.
  char pretty[] = "README.TXT";
  PathMakePrettyA(pretty);
  ASSERT_STRNE(pretty, "README.TXT");
  EXPECT_EQ(names(), (std::set<std::string>{pretty, "MixedCase.Txt", "Sub"})) << "dot names are not listed";
  for (int i = 0; i < count; i++) {
    const std::string name = entries[i].name;
    const bool folder = name == "Sub";
    EXPECT_EQ(DWORD{entries[i].flags}, folder ? 0u : EntryIsFile) << name;
    EXPECT_EQ(entries[i].attributes & FILE_ATTRIBUTE_DIRECTORY, folder ? FILE_ATTRIBUTE_DIRECTORY : 0u) << name;
  }
}

TEST_F(ListingTest, TimesAreLocal) {
  writeFileAt("Times\\a.dat", "x");
  setTimesAt("Times\\a.dat", LocalSystemTime(2025, 1, 1, 0, 30, 5), LocalSystemTime(2024, 2, 29, 23, 59, 58));
  ASSERT_TRUE(list(folderAt("Times") + "\\*.*"));
  ASSERT_EQ(count, 1);
  struct Case {
    const char* name;
    SYSTEMTIME listed;
    SYSTEMTIME expected;
  } cases[] = {
      {"modified", entries[0].modified, LocalSystemTime(2024, 2, 29, 23, 59, 58)},
      {"accessed", entries[0].accessed, LocalSystemTime(2025, 1, 1, 0, 30, 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.listed.wYear, c.expected.wYear) << c.name;
    EXPECT_EQ(c.listed.wMonth, c.expected.wMonth) << c.name;
    EXPECT_EQ(c.listed.wDay, c.expected.wDay) << c.name;
    EXPECT_EQ(c.listed.wHour, c.expected.wHour) << c.name;
    EXPECT_EQ(c.listed.wMinute, c.expected.wMinute) << c.name;
    EXPECT_EQ(c.listed.wSecond, c.expected.wSecond) << c.name;
  }
  // The creation time is filled as well: the birth time of a file made just now.
  EXPECT_GE(WORD{entries[0].created.wYear}, 2024);
}

}  // namespace
