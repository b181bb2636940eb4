// Whether a folder is registered, and whether it is empty: the checks that decide if the walk may remove it.
#include "config/request.h"
#include "engine/join_path.h"
#include "engine/walk.h"

bool IsConfiguredPath(const char* path) {
  for (LONG i = 0; i < CurrentRequest.entryCount; i++)
    if (_stricmp(path, CurrentRequest.entries[i].path) == 0) return true;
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
