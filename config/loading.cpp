// Loading the configuration from the product key: registered folders, identification and folder names.
#include <stdio.h>

#include "config/configuration.h"
#include "config/folder_paths.h"
#include "config/folder_names.h"
#include "config/key_reading.h"
#include "config/product_key.h"
#include "config/request.h"
#include "config/text_copy.h"

// Fills the entries from "Path #1".."Path #80", skipping missing numbers, until "Path List Size" values are read.
// A folder on a drive that is not there is read but not loaded: it is neither shown nor cleaned, and not counted
// among the entries. One entry more than the count is allocated; entries left unfilled stay empty.
static bool LoadPathEntries(HKEY key) {
  DWORD held = 0;
  if (!ReadNumberValue(key, PathListSizeName, &held)) return true;
  CurrentRequest.entries = (PathEntry*)calloc((size_t)held + 1, sizeof(PathEntry));
  if (!CurrentRequest.entries) return false;
  DWORD loaded = 0;
  DWORD elsewhere = 0;  // read, on a drive that is not there
  for (int number = 1; number <= LastPathValueNumber && loaded + elsewhere < held; number++) {
    char name[ValueNameSize];
    snprintf(name, sizeof name, "%s%d", PathValuePrefix, number);
    char path[PathValueSize];
    if (!ReadTextValue(key, name, path, PathValueSize)) continue;
    if (!IsDrivePresent(path)) {
      elsewhere++;
      continue;
    }
    PathEntry* entry = &CurrentRequest.entries[loaded++];
    strcpy(entry->path, path);
    entry->flags |= PathSelected;
  }
  CurrentRequest.entryCount = (LONG)(held - elsewhere);
  return true;
}

static bool LoadIdentification(HKEY key) {
  char identification[IdentificationSize];
  if (!ReadTextValue(key, FileIdentificationName, identification, IdentificationSize)) return true;
  FileIdentification = CopyText(identification, strlen(identification));
  return FileIdentification != nullptr;
}

static bool LoadFolderNames(HKEY key) {
  char list[FolderNamesSize];
  if (!ReadTextValue(key, FolderNamesName, list, FolderNamesSize)) return true;
  return SetFolderNames(list);
}

bool LoadConfiguration() {
  HKEY key;
  if (!OpenProductKey(ProductKeyWriteAccess, &key)) return false;
  bool loaded = ValidatePathValues(key) && CollectInstalledVersions(key) && LoadPathEntries(key) &&
                LoadIdentification(key) && LoadFolderNames(key);
  RegCloseKey(key);
  return loaded;
}
