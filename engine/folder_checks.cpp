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
  // The first entry of an ordinary folder is "."; it is not examined.
  while (FindNextFileA(search, &data)) {
    if (strcmp(data.cFileName, ".") != 0 && strcmp(data.cFileName, "..") != 0) {
      FindClose(search);
      return false;
    }
  }
  FindClose(search);
  return true;
}
