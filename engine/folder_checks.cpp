// Whether a folder is registered, and whether it is empty: the checks that decide if the walk may remove it.
#include "config/request.h"
#include "engine/join_path.h"
#include "engine/removal_record.h"
#include "engine/resolved_path.h"
#include "engine/walk.h"

// Registered folders are compared as the folders they name, whatever their spelling: letter case, "/" or
// "\\", a trailing separator, "." and ".." and the dots and spaces that Win32 drops.
LONG FindConfiguredPath(const char* path, LONG from) {
  char wanted[MAX_PATH];
  const char* folder = ResolvedPath(path, wanted);
  for (LONG i = from; i < CurrentRequest.entryCount; i++) {
    char registered[MAX_PATH];
    if (_stricmp(folder, ResolvedPath(CurrentRequest.entries[i].path, registered)) == 0) return i;
  }
  return -1;
}

bool IsConfiguredPath(const char* path) { return FindConfiguredPath(path, 0) >= 0; }

// In a dry run an entry counts as gone when the run recorded its removal.
static bool IsGoneInDryRun(const char* folder, const char* name) {
  char path[MAX_PATH];
  return DryRun && JoinPath(path, folder, name) && IsRemovalRecorded(path);
}

bool IsFolderEmpty(const char* folder) {
  // A folder whose search pattern does not fit a path cannot be searched, so it is not empty; nor can a folder
  // that a dry run removed.
  char pattern[MAX_PATH];
  if (!JoinPath(pattern, folder, "*.*") || (DryRun && IsRemovalRecorded(folder))) return false;
  SetLastError(0);
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  // Every entry is examined, the first too: the root of a drive lists no "." and "..", so its first entry
  // can be a real one.
  do {
    if (strcmp(data.cFileName, ".") != 0 && strcmp(data.cFileName, "..") != 0 &&
        !IsGoneInDryRun(folder, data.cFileName)) {
      FindClose(search);
      return false;
    }
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return true;
}
