// A folder's names as one reading gave them: which entry each Windows spelling reaches, how a search shows each,
// and what the search saw of each.
#include "folder_listing.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <climits>

namespace vq {
namespace {

// Folder listings are the large blocks of this program, the stand-in's and the caller's (a listing array grown by
// realloc, a step at a time). The C library maps a large block of its own only until the first such block is freed;
// from then on it raises that bound, so that the next ones come from the heap, where growing a block may copy it
// whole and the room it leaves is not given back: a folder of 300,000 entries then took half as much again. A fixed
// bound keeps each large block mapped, grown in place and given back when freed.
[[maybe_unused]] const int LargeBlocksMapped = mallopt(M_MMAP_THRESHOLD, 128 * 1024);

// The characters Win32 refuses in a name: control characters and < > : " | ? * \ /.
constexpr std::array<bool, 256> RefusedCharacters = [] {
  std::array<bool, 256> refused{};
  for (int c = 0; c < 0x20; c++) refused[c] = true;
  for (unsigned char c : std::string_view("<>:\"|?*\\/")) refused[c] = true;
  return refused;
}();

bool IsRefusedCharacter(unsigned char c) { return RefusedCharacters[c]; }

char UpperCharacter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares the NUL-terminated name `a` with `b` by their upper-case spelling (ASCII letters), then by length:
// negative, zero or positive. Zero means one name whatever the case. Reads no further than the end of `a`.
int CompareSpellings(const char* a, std::string_view b) {
  for (size_t i = 0; i < b.size(); i++) {
    if (a[i] == '\0') return -1;
    const auto upperA = static_cast<unsigned char>(UpperCharacter(a[i]));
    const auto upperB = static_cast<unsigned char>(UpperCharacter(b[i]));
    if (upperA != upperB) return upperA < upperB ? -1 : 1;
  }
  return a[b.size()] == '\0' ? 0 : 1;
}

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

void FolderListing::Add(std::string_view name, unsigned char type) {
  // A name longer than NAME_MAX (which a FUSE file system may list) cannot be looked up, nor shown in a search.
  if (name == "." || name == ".." || name.size() > NAME_MAX) return;
  names_.push_back(static_cast<char>(type));
  order_.push_back(static_cast<uint32_t>(names_.size()));
  names_.append(name);
  names_.push_back('\0');
}

void FolderListing::Index() {
  std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
    const char* const x = names_.data() + a;
    const std::string_view y = NameOf(b);
    const int order = CompareSpellings(x, y);
    return order != 0 ? order < 0 : x < y;
  });
  // Case twins lie side by side, the smallest in byte order (the reachable one) first.
  everyNameReachable_ = true;
  for (size_t position = 0; position < order_.size() && everyNameReachable_; position++) {
    const std::string_view name = NameOf(order_[position]);
    everyNameReachable_ =
        IsWin32Name(name) && (position == 0 || CompareSpellings(NameAt(position - 1), name) != 0);
  }
}

size_t FolderListing::Find(std::string_view windowsName) const {
  const auto before = [this](uint32_t offset, std::string_view name) {
    return CompareSpellings(names_.data() + offset, name) < 0;
  };
  const auto at = std::lower_bound(order_.begin(), order_.end(), windowsName, before);
  if (at == order_.end() || CompareSpellings(names_.data() + *at, windowsName) != 0 || !IsWin32Name(windowsName))
    return None;
  return static_cast<size_t>(at - order_.begin());
}

void FolderListing::Describe(size_t position, const EntryIdentity& identity) {
  if (kinds_.empty()) {
    seen_.resize(order_.size());
    kinds_.resize(order_.size(), NotSeen);
    device_ = identity.device;
    inodeBase_ = identity.inode;
  }
  const auto inode = static_cast<int64_t>(identity.inode - inodeBase_);
  const uint32_t kind = identity.type >> 12;
  Seen& seen = seen_[position];
  if (identity.device == device_ && inode >= INT32_MIN && inode <= INT32_MAX && identity.size <= UINT32_MAX &&
      kind << 12 == identity.type && kind != NotSeen && kind < KeptWhole) {
    seen = Seen{identity.born, identity.written, static_cast<int32_t>(inode), static_cast<uint32_t>(identity.size)};
    kinds_[position] = static_cast<uint8_t>(kind);
    return;
  }
  seen.size = static_cast<uint32_t>(whole_.size());
  whole_.push_back(identity);
  kinds_[position] = KeptWhole;
}

EntryIdentity FolderListing::SeenAt(size_t position) const {
  const uint8_t kind = kinds_.empty() ? NotSeen : kinds_[position];
  if (kind == NotSeen) return EntryIdentity{};
  const Seen& seen = seen_[position];
  if (kind == KeptWhole) return whole_[seen.size];
  return EntryIdentity{device_, inodeBase_ + static_cast<uint64_t>(static_cast<int64_t>(seen.inode)), seen.born,
                       seen.written, seen.size, static_cast<uint32_t>(kind) << 12};
}

const char* FolderListing::Shown(size_t position, std::string* scratch) const {
  const std::string_view name = NameOf(order_[position]);
  if (everyNameReachable_) return name.data();  // the usual folder: every name reaches itself
  std::string& shown = *scratch;
  if (IsWin32Name(name)) {
    const size_t reached = Find(name);
    if (reached == position) return name.data();
    const std::string_view reachedName = NameOf(order_[reached]);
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
