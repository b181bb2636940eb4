// A path as Win32 resolves it, so that two spellings of one folder compare equal ignoring case.
#include "engine/resolved_path.h"

#include "config/folder_paths.h"

// Win32 leaves a path with the "\\?\" prefix unparsed, yet it names the folder of the path after the prefix, which
// is resolved instead.
const char* ResolvedPath(const char* path, char* full) {
  char plain[MAX_PATH];
  PlainSpelling(path, plain);
  DWORD length = GetFullPathNameA(plain, MAX_PATH, full, NULL);
  if (length == 0 || length >= MAX_PATH) {
    strcpy(full, plain);
    return full;
  }
  if (length > 3 && full[length - 1] == '\\') full[length - 1] = '\0';
  return full;
}
