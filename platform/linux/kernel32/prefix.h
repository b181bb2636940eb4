// Where the stand-in keeps its machine state: the prefix folder ($VQ_PREFIX).
#pragma once

#include <string>

namespace vq {

// $VQ_PREFIX, or ${XDG_DATA_HOME:-$HOME/.local/share}/vqclean.
std::string PrefixFolder();
// The HKEY_LOCAL_MACHINE hive file inside the prefix.
std::string HiveFile();
// The prefix's folder of drive links ("c:", "d:", ... -> Linux folders).
std::string DriveFolder();

}  // namespace vq
