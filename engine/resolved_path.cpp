// A path as Win32 resolves it, so that two spellings of one folder compare equal ignoring case.
#include "engine/resolved_path.h"

#include <stdio.h>

// Win32 leaves a path with the "\\?\" prefix unparsed, yet it names the folder of the path after the prefix.
const char* ResolvedPath(const char* path, char* full) {
  char plain[MAX_PATH];
  const char* written = path;
  if (strncmp(path, "\\\\?\\", 4) == 0) {
    written = path + 4;
    if (_strnicmp(written, "UNC\\", 4) == 0 && snprintf(plain, sizeof plain, "\\\\%s", written + 4) < MAX_PATH)
      written = plain;
  }
  DWORD length = GetFullPathNameA(written, MAX_PATH, full, NULL);
  if (length == 0 || length >= MAX_PATH) return path;
  if (length > 3 && full[length - 1] == '\\') full[length - 1] = '\0';
  return full;
}
