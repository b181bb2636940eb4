// Whether a folder is registered, and whether it is empty: the checks that decide if the walk may remove it.
#include "config/folder_paths.h"
#include "config/request.h"
#include "engine/join_path.h"
#include "engine/walk.h"

// The folder as Win32 resolves it ("D:/Data/./Work\\" is "D:\Data\Work"), in `full`, without the backslash
// that ends a folder other than a drive's root. Win32 leaves a path with the "\\?\" prefix unparsed, yet it names
// the folder of the path after the prefix, which is resolved instead. A path that does not resolve is taken as it
// is written, without that prefix.
static const char* ResolvedFolder(const char* path, char* full) {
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

// Registered folders are compared as the folders they name, whatever their spelling: letter case, "/" or
// "\\", a trailing separator, "." and ".." and the dots and spaces that Win32 drops.
bool IsConfiguredPath(const char* path) {
  char wanted[MAX_PATH];
  const char* folder = ResolvedFolder(path, wanted);
  for (LONG i = 0; i < CurrentRequest.entryCount; i++) {
    char registered[MAX_PATH];
    if (_stricmp(folder, ResolvedFolder(CurrentRequest.entries[i].path, registered)) == 0) return true;
  }
  return false;
}

bool IsFolderEmpty(const char* folder) {
  // A folder whose search pattern does not fit a path cannot be searched, so it is not empty.
  char pattern[MAX_PATH];
  if (!JoinPath(pattern, folder, "*.*")) return false;
  SetLastError(0);
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  // Every entry is examined, the first too: the root of a drive lists no "." and "..", so its first entry
  // can be a real one.
  do {
    if (strcmp(data.cFileName, ".") != 0 && strcmp(data.cFileName, "..") != 0) {
      FindClose(search);
      return false;
    }
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return true;
}
