// Which entry of a folder each Windows spelling of a name reaches, and how a search shows each entry.
#include "name_index.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vq {
namespace {

void Fold(std::string_view name, std::string* folded) {
  folded->assign(name);
  for (char& c : *folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// The characters Win32 refuses in a name: control characters and < > : " | ? * \ /.
constexpr std::array<bool, 256> RefusedCharacters = [] {
  std::array<bool, 256> refused{};
  for (int c = 0; c < 0x20; c++) refused[c] = true;
  for (unsigned char c : std::string_view("<>:\"|?*\\/")) refused[c] = true;
  return refused;
}();

bool IsRefusedCharacter(unsigned char c) { return RefusedCharacters[c]; }

}  // namespace

bool IsWin32Name(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  for (unsigned char c : name)
    if (IsRefusedCharacter(c)) return false;
  return true;
}

bool IsComponentAllowed(std::string_view component) {
  if (component == "." || component == "..") return false;
  for (unsigned char c : component)
    if (IsRefusedCharacter(c)) return false;
  return true;
}

void NameIndex::Add(std::string_view name) {
  if (name == "." || name == ".." || !IsWin32Name(name)) return;
  std::string folded;
  Fold(name, &folded);
  auto [it, added] = byFoldedName_.try_emplace(std::move(folded), name);
  if (!added && name < std::string_view(it->second)) it->second = name;
}

const std::string* NameIndex::Find(std::string_view windowsName) const {
  thread_local std::string folded;  // kept: a lookup then needs no allocation
  Fold(windowsName, &folded);
  auto it = byFoldedName_.find(folded);
  return it == byFoldedName_.end() ? nullptr : &it->second;
}

std::string NameIndex::Shown(const std::string& name) const {
  std::string shown = name;
  if (IsWin32Name(name)) {
    const std::string* reached = Find(name);
    if (!reached || *reached == name) return shown;
    shown[std::mismatch(name.begin(), name.end(), reached->begin()).first - name.begin()] = '?';
    return shown;
  }
  for (char& c : shown)
    if (IsRefusedCharacter(static_cast<unsigned char>(c))) c = '?';
  for (size_t i = shown.size(); i > 0 && (shown[i - 1] == '.' || shown[i - 1] == ' '); i--) shown[i - 1] = '?';
  return shown;
}

}  // namespace vq
