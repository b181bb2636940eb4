// Registry key paths: names separated by backslashes, the names of the root keys, and the case folding
// by which key and value names are compared and sorted.
#include "registry_path.h"

#include <strings.h>

namespace vq {

namespace {

// Either spelling is accepted when a path is split, but only `full` is ever given back by
// RootKeyName.
struct RootName {
  const char* full;
  const char* brief;
  HKEY key;
};

const RootName RootNames[] = {
    {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE}, {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},   {"HKEY_USERS", "HKU", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
};

// The lengths must match first, or a bare "HK" would pass as a prefix of "HKLM".
bool SameIgnoringCase(std::string_view a, const char* b) {
  return a.size() == strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

}  // namespace

std::string FoldName(std::string_view name) {
  std::string folded(name);
  // Folding never changes the length, and HiveSession::keyInfo relies on that when it measures
  // names by their folds.
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

LONG SplitKeyPath(std::string_view path, std::vector<std::string>* names) {
  names->clear();
  // A lone "\" becomes empty here and succeeds with no names, while "A\\" still ends in a
  // backslash and fails below.
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return ERROR_SUCCESS;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Names already split stay in `names` on failure: "A\\B" leaves "A" there.
    if (name.empty()) return ERROR_BAD_PATHNAME;
    names->emplace_back(name);
    if (end == std::string_view::npos) return ERROR_SUCCESS;
    start = end + 1;
  }
}

std::string JoinKeyPath(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) {
    if (!path.empty()) path += '\\';
    path += name;
  }
  return path;
}

bool SplitRootedKeyPath(std::string_view full, HKEY* root, std::string* below) {
  size_t slash = full.find('\\');
  // Without a backslash `slash` is npos, so the whole text is taken as the root.
  std::string_view first = full.substr(0, slash);
  for (const RootName& name : RootNames) {
    if (SameIgnoringCase(first, name.full) || SameIgnoringCase(first, name.brief)) {
      *root = name.key;
      // "HKLM" and "HKLM\" both give an empty `below`; its names are not checked here.
      below->assign(slash == std::string_view::npos ? std::string_view() : full.substr(slash + 1));
      return true;
    }
  }
  return false;
}

std::string_view RootKeyName(HKEY root) {
  for (const RootName& name : RootNames)
    if (name.key == root) return name.full;
  return {};
}

}  // namespace vq
