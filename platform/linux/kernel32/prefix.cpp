// Where the stand-in keeps its machine state: the prefix folder ($VQ_PREFIX).
#include "prefix.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vq {

std::string PrefixFolder() {
  if (const char* prefix = getenv("VQ_PREFIX"); prefix && *prefix) return prefix;
  if (const char* data = getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/vqclean";
  const char* home = getenv("HOME");
  return std::string(home && *home ? home : "/") + "/.local/share/vqclean";
}

namespace {

// The value of the environment's "VQ_PREFIX=..." entry, or null. Looked for again only when the entry where it
// was last found may have changed: setenv and putenv put a new entry in its place, unsetenv moves the entries
// after the one it removes, and a growing environment moves to a new array. (A string given to putenv may change
// in place: its value is read anew each time.)
const char* PrefixEntry() {
  static constexpr char Name[] = "VQ_PREFIX=";
  thread_local char** seenEnvironment = nullptr;
  thread_local size_t seenIndex = 0;
  thread_local const char* seenEntry = nullptr;
  if (!seenEntry || environ != seenEnvironment || environ[seenIndex] != seenEntry) {
    seenEntry = nullptr;
    seenEnvironment = environ;
    for (size_t i = 0; environ && environ[i]; i++) {
      if (strncmp(environ[i], Name, sizeof Name - 1) == 0) {
        seenIndex = i;
        seenEntry = environ[i];
        break;
      }
    }
  }
  return seenEntry && strncmp(seenEntry, Name, sizeof Name - 1) == 0 ? seenEntry + sizeof Name - 1 : nullptr;
}

}  // namespace

bool IsPrefixFolder(const std::string& folder) {
  if (const char* prefix = PrefixEntry(); prefix && *prefix) return folder == prefix;
  return folder == PrefixFolder();
}

std::string HiveFile() { return PrefixFolder() + "/hklm.hive"; }

std::string DriveFolder(const std::string& prefix) { return prefix + "/dosdevices"; }

}  // namespace vq
