// Folder listings with the walk's attribute mask: the cases that only the Linux build has, on the sandbox's drive D:
// (links, names that differ only in case, and the patterns the stand-in's search refuses).
#include "engine/listing.h"

#include <filesystem>
#include <set>

#include "support/data_stamps.h"
#include "support/listing_fixture.h"

namespace {

// The stand-in's search takes the patterns the walk makes alone; a folder that is a link is never followed.
TEST_F(ListingTest, RefusedPatternsAndLinkedFolders) {
  writeFileAt("Data\\a.dat", "x");
  std::filesystem::create_directory_symlink(nativeAt("loop"), nativeAt("loop"));
  ExpectListing("a pattern the search does not take", folderAt("Data") + "\\*.dat", false);
  ExpectListing("a folder that is a link (never followed: not found)", folderAt("loop") + "\\*.*", true);
}

TEST_F(ListingTest, LinksAreNotListedAndACaseTwinIsMarked) {
  writeFileAt("Mixed\\README.TXT", "capitals");
  writeFileAt("Mixed\\ReadMe.Txt", "mixed case");
  writeFileAt("outside\\target.dat", DataFileBytes(TestIdentification, TestOldVersion));
  makeLinkAt("Mixed\\file-link", "outside\\target.dat", false);
  makeLinkAt("Mixed\\folder-link", "outside", true);
  std::filesystem::create_symlink(nativeAt("nothing"), nativeAt("Mixed\\dangling-link"));
  ASSERT_TRUE(list(folderAt("Mixed") + "\\*.*"));
  EXPECT_EQ(names(), (std::set<std::string>{"readme.txt", "R?adMe.Txt"}))
      << "links are not listed; of two names that differ only in case, the one no path reaches is marked";
}

}  // namespace
