// Which entry of a folder each Windows spelling of a name reaches, and how a search shows each entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

// Win32 names are one name whatever their (ASCII) case, and cannot hold some characters nor end with a dot
// or a space; Linux names can. Of the names of one folder, these are reachable, each by every spelling of
// it: the names Win32 takes as they are, and of several that differ only in case, the smallest in byte
// order (the others are case twins). No Windows path reaches any other name.
class NameIndex {
 public:
  // Takes in one entry's Linux name; "." and ".." are ignored.
  void Add(std::string_view name);
  // The reachable Linux name that the component `windowsName` reaches, or null.
  const std::string* Find(std::string_view windowsName) const;
  // The name a search shows for the entry `name`: the name itself when it is reachable; otherwise, written into
  // `scratch`, the name with "?" (which no path may hold) in place of each character that keeps it from being
  // reached: those Win32 refuses in names, the trailing dots and spaces, and a case twin's first letter that
  // differs from the reachable name.
  const std::string& Shown(const std::string& name, std::string* scratch) const;
  // How many reachable names the folder holds.
  size_t Count() const { return names_.size(); }
  // Makes room for `count` names.
  void Reserve(size_t count);

 private:
  // The reachable names, and an open-addressed table of them by the hash of their lower-case spelling: each
  // slot 0 (free) or a name's position + 1. Flat, so that indexing a folder allocates little.
  std::vector<std::string> names_;
  std::vector<uint32_t> hashes_;  // of names_, by position
  std::vector<uint32_t> slots_;   // a power of two in size, at most half full
  bool everyNameReachable_ = true;  // no name taken in was left out (a case twin, or one Win32 does not take)
  // The slot that holds the name `name` folds like, or the free slot where it would go.
  uint32_t* SlotOf(std::string_view name, uint32_t hash);
  const uint32_t* SlotOf(std::string_view name, uint32_t hash) const;
};

// The character as the lower-case spelling of a name has it: ASCII letters folded, other bytes as they are.
inline char FoldedCharacter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// True when `a` and `b` are one name whatever their (ASCII) case.
bool SameFoldedName(std::string_view a, std::string_view b);
// True when the component `windowsName` reaches the Linux name `name` unless the folder also holds a case twin
// of it that is smaller in byte order: the same name whatever its (ASCII) case, and one Win32 takes as it is.
bool MayReach(std::string_view windowsName, std::string_view name);
// True when Win32 takes `name` as it is: no character that Win32 refuses, no trailing dot or space.
bool IsWin32Name(std::string_view name);
// False for a component of a path that Win32 refuses (ERROR_INVALID_NAME): one holding a control character
// or one of < > : " | ? * \ /, or "." or ".." (left by a verbatim path or by dropping a dot).
bool IsComponentAllowed(std::string_view component);

}  // namespace vq
