// A folder's names as one reading gave them: which entry each Windows spelling reaches, how a search shows each,
// and what the search saw of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

// The file an entry was when a search described it, and what it held then. An inode number may be given to a new
// file as soon as the old one is gone: its birth tells them apart where the file system records one, and for all
// but a folder (whose contents change as the walk works in it) its last write and size, which also tell of a file
// written since. The change time is not part of it: it moves too when the file gains or loses a name (another
// hard link made, deleted or moved to the Trash) or changes owner or permissions, and the file is still the one
// listed, holding what it held.
struct EntryIdentity {
  uint64_t device = 0, inode = 0;
  int64_t born = 0;      // birth time in nanoseconds since 1970; 0 where the file system records none
  int64_t written = 0;   // last write of the entry's data, in nanoseconds since 1970
  uint64_t size = 0;     // in bytes
  uint32_t type = 0;     // the S_IFMT bits; 0 while no search described the entry
};

// Win32 names are one name whatever their (ASCII) case, and cannot hold some characters nor end with a dot or a
// space; Linux names can. Of the names of one folder, these are reachable, each by every spelling of it: the names
// Win32 takes as they are, and of several that differ only in case, the smallest in byte order (the others are
// case twins). No Windows path reaches any other name.
class FolderListing {
 public:
  static constexpr size_t None = SIZE_MAX;

  // Takes in one entry's Linux name and directory type (DT_*), in directory order; "." and "..", and a name
  // longer than NAME_MAX, are left out.
  void Add(std::string_view name, unsigned char type);
  // Once every entry is in: puts them in the order a search gives them, and so makes them findable. That order is
  // Windows' own: names compared by their upper-case spelling (ASCII letters), then, for names that differ only
  // in case, byte by byte.
  void Index();
  // How many entries the reading gave.
  size_t Count() const { return order_.size(); }
  const char* NameAt(size_t position) const { return names_.data() + order_[position]; }
  unsigned char TypeAt(size_t position) const { return static_cast<unsigned char>(names_[order_[position] - 1]); }
  // The position of the reachable entry that the component `windowsName` reaches, or None; in time that grows with
  // the logarithm of the count, whatever the names.
  size_t Find(std::string_view windowsName) const;
  // The name a search shows for the entry at `position`: its own when it is reachable; otherwise, written into
  // `scratch`, the name with "?" (which no path may hold) in place of each character that keeps it from being
  // reached: those Win32 refuses in names, the trailing dots and spaces, and a case twin's first letter that
  // differs from the reachable name.
  const char* Shown(size_t position, std::string* scratch) const;
  // Records what a search saw of the entry at `position` (after Index), and gives it back whole.
  void Describe(size_t position, const EntryIdentity& identity);
  EntryIdentity SeenAt(size_t position) const;

 private:
  // What a search saw of an entry, in 24 bytes and its kind where an EntryIdentity takes 48: the device is that of
  // the first entry described, the inode lies within 2^31 of that entry's, the size fits 32 bits and the type is
  // S_IFMT bits alone, 1 to 14 shifted down. An entry that does not fit (one on another device, such as a mount
  // point; a file of 4 GiB or more) is kept whole in whole_, and its `size` is then its place there (described
  // again, it takes another).
  struct Seen {
    int64_t born, written;
    int32_t inode;  // less inodeBase_
    uint32_t size;
  };
  // What kinds_ holds of an entry besides its type (the S_IFMT bits shifted down, 1 to 14).
  static constexpr uint8_t NotSeen = 0, KeptWhole = 15;
  std::string_view NameOf(uint32_t offset) const { return names_.data() + offset; }

  // Each entry's directory type (one byte), then its name, NUL-terminated, in reading order.
  std::string names_;
  // Where each name lies in names_, in the order a search gives them, which is also the order Find searches by
  // halves: no hash, so that no choice of names can make a look-up walk more than a few of them.
  std::vector<uint32_t> order_;
  // From the first Describe on, one each in the same order: what the search saw, and its kind.
  std::vector<Seen> seen_;
  std::vector<uint8_t> kinds_;
  std::vector<EntryIdentity> whole_;
  uint64_t device_ = 0, inodeBase_ = 0;  // those of the first entry described
  bool everyNameReachable_ = true;  // no name taken in was left out (a case twin, or one Win32 does not take)
};

// The character as the lower-case spelling of a name has it: ASCII letters folded, other bytes as they are.
inline char FoldedCharacter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// True when Win32 takes `name` as it is: no character that Win32 refuses, no trailing dot or space.
bool IsWin32Name(std::string_view name);
// False for a component of a path that Win32 refuses (ERROR_INVALID_NAME): one holding a control character
// or one of < > : " | ? * \ /, or "." or ".." (left by a verbatim path or by dropping a dot).
bool IsComponentAllowed(std::string_view component);

}  // namespace vq
