// What a folder holds, as tests compare it.
#include "support/folder_tree.h"

#include <filesystem>

namespace fs = std::filesystem;

std::set<std::string> TreeOf(const std::string& folder, char separator) {
  std::set<std::string> tree;
  std::error_code ignored;
  // With the error_code overloads a missing folder throws nothing: the iterator starts out equal
  // to the end and the set stays empty.
  for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    std::string relative = it->path().lexically_relative(folder).string();
    for (char& c : relative)
      if (c == fs::path::preferred_separator) c = separator;
    // is_directory follows links, so without the second test a link to a folder would get the
    // closing separator too.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) relative += separator;
    tree.insert(relative);
  }
  return tree;
}
