// Folder listings with the walk's attribute mask, against real folders on the sandbox's drive D:.
#include "engine/listing.h"

#include <cstdlib>
#include <filesystem>
#include <set>

#include "support/data_file.h"
#include "support/sandbox.h"

namespace {

class ListingTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // A zone three hours east of UTC without summer time, so that a listing in UTC shows.
    setenv("TZ", "VQT-3", 1);
    tzset();
  }
  void TearDown() override {
    free(entries);
    SandboxTest::TearDown();
  }

  bool list(const char* pattern) {
    entries = nullptr;
    count = 0;
    return ListFolder(pattern, WalkAttributeMask, &entries, &count);
  }
  std::set<std::string> names() const {
    std::set<std::string> result;
    for (int i = 0; i < count; i++) result.insert(entries[i].name);
    return result;
  }

  FolderEntry* entries = nullptr;
  int count = 0;
};

// An empty or missing folder is an empty listing and a success. Any other search error fails the listing and
// leaves the caller's array pointer and count as they were.
TEST_F(ListingTest, EmptyMissingAndFailedListings) {
  makeFolder(onDriveD("Empty"));
  writeFile(onDriveD("Data/a.dat"), "x");
  std::filesystem::create_directory_symlink(onDriveD("loop"), onDriveD("loop"));
  struct Case {
    const char* name;
    const char* pattern;
    bool succeeds;
  } cases[] = {
      {"empty folder", "D:\\Empty\\*.*", true},
      {"missing folder", "D:\\Missing\\*.*", true},
      {"missing parent", "D:\\Missing\\Deeper\\*.*", true},
      {"a pattern the search does not take", "D:\\Data\\*.dat", false},
      {"a folder that is a link (never followed: not found)", "D:\\loop\\*.*", true},
  };
  for (const Case& c : cases) {
    FolderEntry sentinel = {};
    FolderEntry* listed = &sentinel;
    int listedCount = 7;
    EXPECT_EQ(ListFolder(c.pattern, WalkAttributeMask, &listed, &listedCount), c.succeeds) << c.name;
    EXPECT_EQ(listed, c.succeeds ? nullptr : &sentinel) << c.name;
    EXPECT_EQ(listedCount, c.succeeds ? 0 : 7) << c.name;
  }
}

TEST_F(ListingTest, GrowsPastTheFirst250Entries) {
  std::set<std::string> expected;
  for (int i = 0; i < 251; i++) {
    std::string name = "file" + std::to_string(i) + ".dat";
    writeFile(onDriveD("Many/" + name), std::string(i, 'x'));
    expected.insert(name);
  }
  ASSERT_TRUE(list("D:\\Many\\*.*"));
  ASSERT_EQ(count, 251);
  EXPECT_EQ(names(), expected);
  for (int i = 0; i < count; i++) {
    // The record is packed: its fields are copied (DWORD{...}) before gtest takes references to them.
    std::string name = entries[i].name;
    EXPECT_EQ(DWORD{entries[i].sizeLow}, std::stoul(name.substr(4))) << name;
    EXPECT_EQ(DWORD{entries[i].flags}, EntryIsFile) << name;
  }
}

TEST_F(ListingTest, WhatIsListedAndHow) {
  writeFile(onDriveD("Mixed/README.TXT"), "capitals");
  writeFile(onDriveD("Mixed/ReadMe.Txt"), "mixed case");
  writeFile(onDriveD("Mixed/.profile"), "leading dot");
  makeFolder(onDriveD("Mixed/.cache"));
  makeFolder(onDriveD("Mixed/Sub"));
  writeFile(root() + "/outside/target.dat", DataFileBytes(TestIdentification, TestOldVersion));
  std::filesystem::create_symlink(root() + "/outside/target.dat", onDriveD("Mixed/file-link"));
  std::filesystem::create_directory_symlink(root() + "/outside", onDriveD("Mixed/folder-link"));
  std::filesystem::create_symlink(root() + "/nothing", onDriveD("Mixed/dangling-link"));
  ASSERT_TRUE(list("D:\\Mixed\\*.*"));
  EXPECT_EQ(names(), (std::set<std::string>{"readme.txt", "R?adMe.Txt", "Sub"}))
      << "dot names and links are not listed; a name in capitals is listed in lower case; of two names that "
         "differ only in case, the one no path reaches is marked";
  for (int i = 0; i < count; i++) {
    std::string name = entries[i].name;
    bool folder = name == "Sub";
    EXPECT_EQ(DWORD{entries[i].flags}, folder ? 0u : EntryIsFile) << name;
    EXPECT_EQ(entries[i].attributes & FILE_ATTRIBUTE_DIRECTORY, folder ? FILE_ATTRIBUTE_DIRECTORY : 0u) << name;
  }
}

TEST_F(ListingTest, TimesAreLocal) {
  std::string file = onDriveD("Times/a.dat");
  writeFile(file, "x");
  SetFileTimes(file, LocalSeconds(2025, 1, 1, 0, 30, 5), LocalSeconds(2024, 2, 29, 23, 59, 58));
  ASSERT_TRUE(list("D:\\Times\\*.*"));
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
