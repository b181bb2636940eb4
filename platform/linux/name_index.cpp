// Which entry of a folder each Windows spelling of a name reaches, and how a search shows each entry.
#include "name_index.h"

#include <algorithm>
#include <cstring>

namespace vq {
namespace {

// Only the ASCII letters are lowered and other bytes pass unchanged, so two names differing in the
// case of an accented letter stay separate keys.
std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// The parameter is unsigned so that bytes of 0x80 and above are not taken for control characters.
bool IsRefusedCharacter(unsigned char c) { return c < 0x20 || strchr("<>:\"|?*\\/", c) != nullptr; }

}  // namespace

bool IsWin32Name(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  for (unsigned char c : name)
    if (IsRefusedCharacter(c)) return false;
  return true;
}

// Looser than IsWin32Name: an empty component, or one ending in a dot or space, passes.
bool IsComponentAllowed(std::string_view component) {
  if (component == "." || component == "..") return false;
  for (unsigned char c : component)
    if (IsRefusedCharacter(c)) return false;
  return true;
}

void NameIndex::Add(std::string_view name) {
  if (name == "." || name == ".." || !IsWin32Name(name)) return;
  auto [it, added] = byFoldedName_.try_emplace(Folded(name), name);
  // Among names that fold alike the smallest in byte order wins, whatever the order of the Add
  // calls.
  if (!added && name < std::string_view(it->second)) it->second = name;
}

const std::string* NameIndex::Find(std::string_view windowsName) const {
  auto it = byFoldedName_.find(Folded(windowsName));
  return it == byFoldedName_.end() ? nullptr : &it->second;
}

std::string NameIndex::Shown(const std::string& name) const {
  std::string shown = name;
  if (IsWin32Name(name)) {
    const std::string* reached = Find(name);
    if (!reached || *reached == name) return shown;
    // Both names fold alike, so their lengths match. With "README" also present, "Readme" is shown
    // as "R?adme".
    shown[std::mismatch(name.begin(), name.end(), reached->begin()).first - name.begin()] = '?';
    return shown;
  }
  for (char& c : shown)
    if (IsRefusedCharacter(static_cast<unsigned char>(c))) c = '?';
  for (size_t i = shown.size(); i > 0 && (shown[i - 1] == '.' || shown[i - 1] == ' '); i--) shown[i - 1] = '?';
  return shown;
}

}  // namespace vq
