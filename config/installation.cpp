// The installation check: the product key exists and its first subkey names a known edition.
#include "config/configuration.h"
#include "config/key_reading.h"
#include "config/product_key.h"

int CheckInstallation() {
  HKEY key;
  if (!OpenProductKey(KEY_READ, &key)) return InstallationCorrupted;
  int result = InstallationCorrupted;
  DWORD room = 0;
  char* name = AllocateSubkeyName(key, &room);
  // Only the subkey at index 0 is examined.
  if (name && ReadSubkeyName(key, 0, name, room) && IsEditionName(name)) result = InstallationOk;
  free(name);
  RegCloseKey(key);
  return result;
}
