// Which entry of a folder each Windows spelling of a name reaches, and how a search shows each entry.
#include "name_index.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vq {
namespace {

// FNV-1a of the lower-case spelling of `name`.
uint32_t FoldedHash(std::string_view name) {
  // Folding before hashing gives "Data" and "DATA" one hash, which SlotOf relies on: it compares
  // names only where the hashes agree.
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

}  // namespace

bool IsWin32Name(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  for (unsigned char c : name)
    if (IsRefusedCharacter(c)) return false;
  return true;
}

bool IsComponentAllowed(std::string_view component) {
  // Unlike IsWin32Name, this lets a trailing dot or space pass, as a verbatim path keeps them;
  // Find then reaches nothing, since Add leaves such names out.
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

bool MayReach(std::string_view windowsName, std::string_view name) {
  return SameFoldedName(windowsName, name) && IsWin32Name(name);
}

const uint32_t* NameIndex::SlotOf(std::string_view name, uint32_t hash) const {
  // The table must not be empty here, or the mask would wrap round to all ones; Find and Add see
  // to that first. The probing ends because at least half the slots are free.
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t slot = slots_[i];
    if (slot == 0 || (hashes_[slot - 1] == hash && SameFoldedName(names_[slot - 1], name))) return &slots_[i];
  }
}

uint32_t* NameIndex::SlotOf(std::string_view name, uint32_t hash) {
  return const_cast<uint32_t*>(static_cast<const NameIndex*>(this)->SlotOf(name, hash));
}

// Room for `count` names in the table, at most half full: every name placed again.
void NameIndex::Reserve(size_t count) {
  // Doubling from 64 keeps the size a power of two, as the mask needs: 32 names fit in 64 slots,
  // 33 take 128.
  size_t size = slots_.empty() ? 64 : slots_.size();
  while (count * 2 > size) size *= 2;
  names_.reserve(count);
  hashes_.reserve(count);
  if (size == slots_.size()) return;
  slots_.assign(size, 0);
  for (size_t i = 0; i < names_.size(); i++) *SlotOf(names_[i], hashes_[i]) = static_cast<uint32_t>(i + 1);
}

void NameIndex::Add(std::string_view name) {
  // Every folder lists these two; let through, they would clear everyNameReachable_ and lose Shown
  // its short way out.
  if (name == "." || name == "..") return;
  if (!IsWin32Name(name)) {
    everyNameReachable_ = false;
    return;
  }
  // Growing comes before SlotOf, because it moves the slots and would leave the pointer dangling.
  if ((names_.size() + 1) * 2 > slots_.size()) Reserve(names_.size() + 1);
  const uint32_t hash = FoldedHash(name);
  uint32_t* slot = SlotOf(name, hash);
  if (*slot == 0) {
    names_.emplace_back(name);
    hashes_.push_back(hash);
    *slot = static_cast<uint32_t>(names_.size());
    return;
  }
  everyNameReachable_ = false;
  // The smaller twin takes over the same position, and its hash stays right as both fold alike:
  // "DATA" replaces "Data" whichever came first.
  if (name < std::string_view(names_[*slot - 1])) names_[*slot - 1] = name;
}

const std::string* NameIndex::Find(std::string_view windowsName) const {
  if (slots_.empty()) return nullptr;
  const uint32_t slot = *SlotOf(windowsName, FoldedHash(windowsName));
  // The pointer leads into names_, so a later Add or Reserve may invalidate it.
  return slot == 0 ? nullptr : &names_[slot - 1];
}

const std::string& NameIndex::Shown(const std::string& name, std::string* scratch) const {
  if (everyNameReachable_) return name;  // the usual folder: every name reaches itself
  std::string& shown = *scratch;
  if (IsWin32Name(name)) {
    const std::string* reached = Find(name);
    if (!reached || *reached == name) return name;
    shown = name;
    // Both names have one length and differ somewhere, so the position is in range: with "DATA"
    // reachable, "Data" first differs at 1 and shows as "D?ta".
    shown[std::mismatch(name.begin(), name.end(), reached->begin()).first - name.begin()] = '?';
    return shown;
  }
  shown = name;
  for (char& c : shown)
    if (IsRefusedCharacter(static_cast<unsigned char>(c))) c = '?';
  for (size_t i = shown.size(); i > 0 && (shown[i - 1] == '.' || shown[i - 1] == ' '); i--) shown[i - 1] = '?';
  return shown;
}

}  // namespace vq
