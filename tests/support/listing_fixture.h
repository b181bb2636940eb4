// The folder listing's fixture in both builds: the test folder (portable_folder.h), a listing with the walk's
// attribute mask, and the check of a listing's outcome.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "engine/listing.h"
#include "portable_folder.h"

class ListingTest : public PortableFolderTest {
 protected:
  void TearDown() override {
    free(entries);
    PortableFolderTest::TearDown();
  }

  bool list(const std::string& pattern) {
    free(entries);
    entries = nullptr;
    count = 0;
    return ListFolder(pattern.c_str(), WalkAttributeMask, &entries, &count);
  }
  std::set<std::string> names() const {
    std::set<std::string> result;
    for (int i = 0; i < count; i++) result.insert(entries[i].name);
    return result;
  }
  // An empty or missing folder is an empty listing and a success; a listing that fails leaves the caller's array
  // pointer and count as they were.
  static void ExpectListing(const char* name, const std::string& pattern, bool succeeds) {
    FolderEntry sentinel = {};
    FolderEntry* listed = &sentinel;
    int listedCount = 7;
    EXPECT_EQ(ListFolder(pattern.c_str(), WalkAttributeMask, &listed, &listedCount), succeeds) << name;
    EXPECT_EQ(listed, succeeds ? nullptr : &sentinel) << name;
    EXPECT_EQ(listedCount, succeeds ? 0 : 7) << name;
  }

  FolderEntry* entries = nullptr;
  int count = 0;
};
