// Where the stand-in keeps its machine state: the prefix folder ($VQ_PREFIX).
#pragma once

#include <string>

namespace vq {

// $VQ_PREFIX, or ${XDG_DATA_HOME:-$HOME/.local/share}/vqclean.
std::string PrefixFolder();
// True when `folder` is PrefixFolder(); without allocating when $VQ_PREFIX is set.
bool IsPrefixFolder(const std::string& folder);
// The HKEY_LOCAL_MACHINE hive file inside the prefix.
std::string HiveFile();
// The folder of drive links ("c:", "d:", ... -> Linux folders) of the prefix `prefix`.
std::string DriveFolder(const std::string& prefix);

}  // namespace vq
