// Which entry of a folder each Windows spelling of a name reaches, and how a search shows each entry.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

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
  // The name a search shows for the entry `name`: the name itself when it is reachable; otherwise the name
  // with "?" (which no path may hold) in place of each character that keeps it from being reached: those
  // Win32 refuses in names, the trailing dots and spaces, and a case twin's first letter that differs from
  // the reachable name.
  std::string Shown(const std::string& name) const;
  // How many reachable names the folder holds.
  size_t Count() const { return byFoldedName_.size(); }

 private:
  std::unordered_map<std::string, std::string> byFoldedName_;  // lower-case spelling -> reachable name
};

// True when Win32 takes `name` as it is: no character that Win32 refuses, no trailing dot or space.
bool IsWin32Name(std::string_view name);
// False for a component of a path that Win32 refuses (ERROR_INVALID_NAME): one holding a control character
// or one of < > : " | ? * \ /, or "." or ".." (left by a verbatim path or by dropping a dot).
bool IsComponentAllowed(std::string_view component);

}  // namespace vq
