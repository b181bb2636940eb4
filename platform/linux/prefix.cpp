// Where the stand-in keeps its machine state: the prefix folder ($VQ_PREFIX).
#include "prefix.h"

#include <cstdlib>

namespace vq {

std::string PrefixFolder() {
  // A variable that is set but empty counts as unset, here and for the two below.
  if (const char* prefix = getenv("VQ_PREFIX"); prefix && *prefix) return prefix;
  if (const char* data = getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/vqclean";
  const char* home = getenv("HOME");
  return std::string(home && *home ? home : "/") + "/.local/share/vqclean";
}

bool IsPrefixFolder(const std::string& folder) {
  // The comparison is of plain text: "/p" and "/p/" count as different folders. This branch must
  // give the same answer as PrefixFolder() would.
  if (const char* prefix = getenv("VQ_PREFIX"); prefix && *prefix) return folder == prefix;
  return folder == PrefixFolder();
}

std::string HiveFile() { return PrefixFolder() + "/hklm.hive"; }

std::string DriveFolder(const std::string& prefix) { return prefix + "/dosdevices"; }

}  // namespace vq
