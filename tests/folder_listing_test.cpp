// A folder's listing on its own: a Windows spelling finds only the name it spells, and what a search saw of each
// entry is given back exactly as it was recorded, whatever the value of each part (the listing keeps most entries in
// fewer bytes, and those that do not fit whole).
#include "folder_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

auto Parts(const vq::EntryIdentity& identity) {
  return std::tie(identity.device, identity.inode, identity.born, identity.written, identity.size, identity.type);
}

std::string Show(const vq::EntryIdentity& identity) {
  return "device " + std::to_string(identity.device) + ", inode " + std::to_string(identity.inode) + ", born " +
         std::to_string(identity.born) + ", written " + std::to_string(identity.written) + ", size " +
         std::to_string(identity.size) + ", type " + std::to_string(identity.type);
}

struct Case {
  const char* what;
  vq::EntryIdentity identity;
};

constexpr uint64_t Device = 0x803, Inode = 5000000000;
constexpr int64_t Time = 1767225600123456789;
constexpr uint32_t File = 0100000, Folder = 0040000;

// Described from the last to the first: the first described (the last here) is the one the others are kept against.
const Case Cases[] = {
    {"an ordinary file", {Device, Inode + 1, Time, Time + 1, 1524, File}},
    {"a folder", {Device, Inode - 7, 0, Time, 4096, Folder}},
    {"an entry on another device (a mount point)", {Device + 1, Inode + 2, Time, Time, 0, Folder}},
    {"a device that differs only in its top bit", {Device | (1ULL << 63), Inode + 3, Time, Time, 0, Folder}},
    {"the highest inode kept narrow", {Device, Inode + INT32_MAX, Time, Time, 0, File}},
    {"one above it", {Device, Inode + INT32_MAX + 1ULL, Time, Time, 0, File}},
    {"the lowest inode kept narrow", {Device, Inode + INT32_MIN, Time, Time, 0, File}},
    {"one below it", {Device, Inode + INT32_MIN - 1LL, Time, Time, 0, File}},
    {"the largest inode number", {Device, UINT64_MAX, Time, Time, 0, File}},
    {"the largest size kept narrow", {Device, Inode + 4, Time, Time, UINT32_MAX, File}},
    {"a file of 4 GiB", {Device, Inode + 5, Time, Time, 1ULL << 32, File}},
    {"times before 1970 and at the ends of their range", {Device, Inode + 6, INT64_MIN, INT64_MAX, 1, File}},
    {"no type (described, though nothing is then checked)", {Device, Inode + 8, Time, Time, 12, 0}},
    {"the type bits all set", {Device, Inode + 9, Time, Time, 12, 0170000}},
    {"bits beside the type", {Device, Inode + 10, Time, Time, 12, File | 1}},
    {"type bits above the usual ones", {Device, Inode + 11, Time, Time, 12, 1U << 20}},
    {"the first described", {Device, Inode, Time, Time, 0, File}},
};

vq::FolderListing ListingOf(size_t count) {
  vq::FolderListing listing;
  for (size_t i = 0; i < count; i++) listing.Add("e" + std::to_string(100 + i), 8 /* DT_REG */);
  listing.Index();
  return listing;
}

// Names compared where they lie, without their lengths: one that begins another, or that another begins, is not it.
TEST(FolderListingTest, ASpellingFindsOnlyTheNameItSpells) {
  vq::FolderListing listing;
  // A name longer than a Linux name may be (as some FUSE file systems list one) no path can reach: it is left out.
  const std::string longest(255, 'n'), tooLong(256, 'n');
  for (std::string_view name : {"abc", "x.", "ReadMe.Txt", "b", "ab", "README.TXT", "Abd", longest.c_str(), tooLong.c_str()})
    listing.Add(name, 8);
  listing.Index();
  std::vector<std::string> order;
  for (size_t position = 0; position < listing.Count(); position++) order.push_back(listing.NameAt(position));
  EXPECT_EQ(order, (std::vector<std::string>{"ab", "abc", "Abd", "b", longest, "README.TXT", "ReadMe.Txt", "x."}));
  // Each spelling, and the name it finds (null: none).
  const std::pair<const char*, const char*> finds[] = {
      {"ab", "ab"},     {"AB", "ab"},      {"abc", "abc"},      {"ABD", "Abd"},
      {"readme.txt", "README.TXT"},        {"a", nullptr},      {"abcd", nullptr},
      {"abd.", nullptr},                   {"x.", nullptr},     {"", nullptr}};
  for (const auto& [spelling, name] : finds) {
    const size_t found = listing.Find(spelling);
    EXPECT_EQ(found == vq::FolderListing::None ? "(none)" : listing.NameAt(found), std::string(name ? name : "(none)"))
        << spelling;
  }
}

TEST(FolderListingTest, WhatASearchSawComesBackExactly) {
  const size_t count = std::size(Cases);
  vq::FolderListing listing = ListingOf(count + 1);
  for (size_t position = count; position-- > 0;) listing.Describe(position, Cases[position].identity);
  for (size_t position = 0; position < count; position++)
    EXPECT_EQ(Parts(listing.SeenAt(position)), Parts(Cases[position].identity))
        << Cases[position].what << ": " << Show(listing.SeenAt(position));
  EXPECT_EQ(Parts(listing.SeenAt(count)), Parts(vq::EntryIdentity{})) << "an entry no search described";
}

TEST(FolderListingTest, AnEntryDescribedAgainGivesTheLatest) {
  vq::FolderListing listing = ListingOf(2);
  EXPECT_EQ(Parts(listing.SeenAt(1)), Parts(vq::EntryIdentity{})) << "before any entry was described";
  listing.Describe(0, {Device, Inode, Time, Time, 0, File});
  const vq::EntryIdentity seen[] = {{Device + 1, Inode, Time, Time, 0, Folder},         // kept whole
                                    {Device, Inode + 1, Time, Time + 1, 9, File},       // narrow
                                    {Device, Inode + 2, Time, Time + 2, 1ULL << 40, File},  // whole again
                                    {Device, Inode + 3, Time, Time + 3, 1ULL << 41, File}};
  for (const vq::EntryIdentity& identity : seen) {
    listing.Describe(1, identity);
    EXPECT_EQ(Parts(listing.SeenAt(1)), Parts(identity)) << Show(identity);
    EXPECT_EQ(Parts(listing.SeenAt(0)), Parts(vq::EntryIdentity{Device, Inode, Time, Time, 0, File}))
        << "the other entry, after " << Show(identity);
  }
}

}  // namespace
