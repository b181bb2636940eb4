// Windows paths taken apart and normalized as Win32 does, before any look at the disk; GetFullPathNameA.
#pragma once

#include <string>
#include <vector>

#include "win_types.h"

namespace vq {

// A path such as "D:\Data\Work" after normalization.
struct WindowsPath {
  char drive = 0;                  // the drive letter, lower case
  std::vector<std::string> parts;  // the components below the drive's root, in order
  bool verbatim = false;           // "\\?\D:\..." (components taken exactly as written)
  bool endsWithSeparator = false;  // names a folder with a trailing "\" (as written, or left by dropping dots)
};

// Normalizes as Win32 does: "/" and "\" separate, doubled separators collapse, "." goes and ".." takes
// the previous component away (never above the drive's root); an inner component loses one trailing dot
// ("Data.\Work" is "Data\Work") and keeps its spaces, the last loses every trailing dot and space ("Data. "
// is "Data"; one of nothing but dots and spaces names the folder before it). "D:name" counts from the
// drive's root, which is where a drive without a current folder starts. After "\\?\" nothing is normalized:
// "\" alone separates and the components stay as written. Fails, setting the last error, for a null path
// (ERROR_INVALID_PARAMETER), one of MAX_PATH characters or more (ERROR_FILENAME_EXCED_RANGE), and one
// without a drive letter (relative, "\x", UNC: there is no current folder nor network; ERROR_PATH_NOT_FOUND).
// Characters are not checked here: see IsComponentAllowed.
bool ParseWindowsPath(const char* path, WindowsPath* parsed);

}  // namespace vq
