// Collecting the version stamps of the editions that have been run.
#include "config/configuration.h"
#include "config/key_reading.h"
#include "config/product_key.h"
#include "config/request.h"
#include "config/text_copy.h"

// Appends a copy of version to InstalledVersions while it has room; further versions are ignored.
static bool AppendInstalledVersion(const char* version) {
  int count = 0;
  while (InstalledVersions[count]) count++;
  if (count >= InstalledVersionsRoom) return true;
  InstalledVersions[count] = CopyText(version, strlen(version));
  return InstalledVersions[count] != nullptr;
}

// Reads one edition subkey and appends its "Version" when its "Executed" is 1.
static bool CollectEditionVersion(HKEY key, const char* edition) {
  HKEY subkey;
  if (RegOpenKeyExA(key, edition, 0, KEY_READ, &subkey) != ERROR_SUCCESS) return false;
  bool collected = true;
  DWORD executed = 0;
  char version[VersionSize];
  if (ReadNumberValue(subkey, ExecutedName, &executed) && executed == 1 &&
      ReadTextValue(subkey, VersionName, version, VersionSize)) {
    collected = AppendInstalledVersion(version);
  }
  RegCloseKey(subkey);
  return collected;
}

bool CollectInstalledVersions(HKEY key) {
  DWORD room = 0;
  char* name = AllocateSubkeyName(key, &room);
  if (!name) return false;
  if (!InstalledVersions) {
    InstalledVersions = (char**)calloc(InstalledVersionsRoom + 1, sizeof(char*));
    if (!InstalledVersions) {
      free(name);
      return false;
    }
  }
  bool collected = true;
  for (DWORD index = 0; collected && ReadSubkeyName(key, index, name, room); index++) {
    if (IsEditionName(name)) collected = CollectEditionVersion(key, name);
    memset(name, 0, (size_t)room + 1);
  }
  free(name);
  return collected;
}
