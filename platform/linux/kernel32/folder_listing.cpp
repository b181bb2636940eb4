// A folder's names as one reading gave them: which entry each Windows spelling reaches, how a search shows each,
// and what the search saw of each.
#include "folder_listing.h"

#include <malloc.h>

#include <algorithm>
#include <array>

namespace vq {
namespace {

// Folder listings are the large blocks of this program, the stand-in's and the caller's (a listing array grown by
// realloc, a step at a time). The C library maps a large block of its own only until the first such block is freed;
// from then on it raises that bound, so that the next ones come from the heap, where growing a block may copy it
// whole and the room it leaves is not given back: a folder of 300,000 entries then took half as much again. A fixed
// bound keeps each large block mapped, grown in place and given back when freed.
[[maybe_unused]] const int LargeBlocksMapped = mallopt(M_MMAP_THRESHOLD, 128 * 1024);

// FNV-1a of the lower-case spelling of `name`.
uint32_t FoldedHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(FoldedCharacter(c))) * 16777619u;
  return hash;
}

// The characters Win32 refuses in a name: control characters and < > : " | ? * \ /.
constexpr std::array<bool, 256> RefusedCharacters = [] {
  std::array<bool, 256> refused{};
  for (int c = 0; c < 0x20; c++) refused[c] = true;
  for (unsigned char c : std::string_view("<>:\"|?*\\/")) refused[c] = true;
  return refused;
}();

bool IsRefusedCharacter(unsigned char c) { return RefusedCharacters[c]; }

char UpperCharacter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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

bool SameFoldedName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // the usual case, quickly
  for (size_t i = 0; i < a.size(); i++)
    if (FoldedCharacter(a[i]) != FoldedCharacter(b[i])) return false;
  return true;
}

const uint32_t* FolderListing::SlotOf(std::string_view name, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t slot = slots_[i];
    if (slot == 0) return &slots_[i];
    if (SameFoldedName(NameOf(entries_[slot - 1]), name)) return &slots_[i];
  }
}

uint32_t* FolderListing::SlotOf(std::string_view name, uint32_t hash) {
  return const_cast<uint32_t*>(static_cast<const FolderListing*>(this)->SlotOf(name, hash));
}

void FolderListing::Add(std::string_view name, unsigned char type) {
  if (name == "." || name == "..") return;
  entries_.push_back(Entry{{}, static_cast<uint32_t>(names_.size()), static_cast<uint16_t>(name.size()), type});
  names_.append(name);
  names_.push_back('\0');
}

void FolderListing::Index() {
  std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
    const std::string_view x = NameOf(a), y = NameOf(b);
    for (size_t i = 0; i < x.size() && i < y.size(); i++) {
      const auto upperX = static_cast<unsigned char>(UpperCharacter(x[i]));
      const auto upperY = static_cast<unsigned char>(UpperCharacter(y[i]));
      if (upperX != upperY) return upperX < upperY;
    }
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  everyNameReachable_ = true;
  if (entries_.empty()) return;
  size_t size = 64;
  while (size < entries_.size() * 2) size *= 2;
  slots_.assign(size, 0);
  for (size_t position = 0; position < entries_.size(); position++) {
    const std::string_view name = NameOf(entries_[position]);
    if (!IsWin32Name(name)) {
      everyNameReachable_ = false;
      continue;
    }
    uint32_t* slot = SlotOf(name, FoldedHash(name));
    if (*slot == 0) {
      *slot = static_cast<uint32_t>(position + 1);
      continue;
    }
    everyNameReachable_ = false;  // a case twin: the smallest in byte order, first in this order, stays reachable
  }
}

size_t FolderListing::Find(std::string_view windowsName) const {
  if (slots_.empty()) return None;
  const uint32_t slot = *SlotOf(windowsName, FoldedHash(windowsName));
  return slot == 0 ? None : slot - 1;
}

const char* FolderListing::Shown(size_t position, std::string* scratch) const {
  const std::string_view name = NameOf(entries_[position]);
  if (everyNameReachable_) return name.data();  // the usual folder: every name reaches itself
  std::string& shown = *scratch;
  if (IsWin32Name(name)) {
    const size_t reached = Find(name);
    if (reached == position) return name.data();
    const std::string_view reachedName = NameOf(entries_[reached]);
    shown = name;
    shown[std::mismatch(name.begin(), name.end(), reachedName.begin()).first - name.begin()] = '?';
    return shown.c_str();
  }
  shown = name;
  for (char& c : shown)
    if (IsRefusedCharacter(static_cast<unsigned char>(c))) c = '?';
  for (size_t i = shown.size(); i > 0 && (shown[i - 1] == '.' || shown[i - 1] == ' '); i--) shown[i - 1] = '?';
  return shown.c_str();
}

}  // namespace vq
