// Removing the path value of a registered folder from the product key.
#include "config/configuration.h"
#include "config/key_reading.h"
#include "config/product_key.h"

// Deletes the first path value that names path (ignoring case) and lowers "Path List Size" by one.
static bool DeleteMatchingPathValue(HKEY key, const char* path, DWORD held) {
  char name[ValueNameSize];
  for (DWORD index = 0; ReadValueName(key, index, name); index++) {
    if (!IsPathValueName(name)) continue;
    char value[PathValueSize];
    if (!ReadTextValue(key, name, value, PathValueSize)) return false;
    if (_stricmp(value, path) == 0 && RegDeleteValueA(key, name) == ERROR_SUCCESS) {
      DWORD size = held > 0 ? held - 1 : 0;
      RegSetValueExA(key, PathListSizeName, 0, REG_DWORD, (const BYTE*)&size, sizeof(DWORD));
      return true;
    }
  }
  return false;
}

bool RemovePathValue(const char* path) {
  HKEY key;
  if (!OpenProductKey(ProductKeyWriteAccess, &key)) return false;
  // The count is read before the search, so that it is known whichever value comes first.
  DWORD held = 0;
  bool removed = ReadNumberValue(key, PathListSizeName, &held) && DeleteMatchingPathValue(key, path, held);
  RegCloseKey(key);
  return removed;
}
