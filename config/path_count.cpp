// Counting the path values of the product key, finding the one that names a folder, and keeping "Path List
// Size" equal to the count while runs in other processes delete path values and write their own counts.
#include "config/path_count.h"

#include "config/key_reading.h"
#include "config/product_key.h"

// How many times the count is taken again while another process keeps changing the path values.
const int CountRounds = 16;

// The values a valid product key holds besides its path values (the unnamed default value is tolerated).
static const char* const OtherValueNames[] = {FileIdentificationName, FolderNamesName, PathListSizeName, ""};

// Reads the name of the next path value from *index on, and moves *index past it. ERROR_NO_MORE_ITEMS after the
// last value or at a name too long for its buffer, where validation's pass ends too.
static LONG ReadNextPathValueName(HKEY key, DWORD* index, char* name) {
  for (;; (*index)++) {
    LONG status = EnumerateValueName(key, *index, name);
    if (status == ERROR_MORE_DATA) return ERROR_NO_MORE_ITEMS;
    if (status != ERROR_SUCCESS) return status;
    if (IsPathValueName(name)) {
      (*index)++;
      return ERROR_SUCCESS;
    }
  }
}

bool CountPathValues(HKEY key, DWORD* count) {
  // A key that passed validation holds path values and the other known values only, so the count is the number
  // of values less those of the others present: a few calls, however many folders are registered. A name too
  // long for the enumeration's buffer ends validation's pass before the values after it, so such a key is
  // counted by enumerating, as validation counts it.
  DWORD values = 0;
  DWORD longest = 0;
  if (!CountKeyValues(key, &values, &longest)) return false;
  *count = 0;
  if (longest >= ValueNameSize) {
    char name[ValueNameSize];
    DWORD index = 0;
    LONG status;
    while ((status = ReadNextPathValueName(key, &index, name)) == ERROR_SUCCESS) (*count)++;
    return status == ERROR_NO_MORE_ITEMS;
  }
  DWORD others = 0;
  for (const char* name : OtherValueNames)
    others += RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  *count = values >= others ? values - others : 0;
  return true;
}

bool FindPathValue(HKEY key, const char* path, char* match) {
  match[0] = '\0';
  char name[ValueNameSize];
  DWORD index = 0;
  LONG status;
  while ((status = ReadNextPathValueName(key, &index, name)) == ERROR_SUCCESS) {
    char value[PathValueSize];
    if (!ReadTextValue(key, name, value, PathValueSize)) return false;
    if (_stricmp(value, path) == 0) {
      strcpy(match, name);
      return true;
    }
  }
  return status == ERROR_NO_MORE_ITEMS;
}

void SettlePathListSize(HKEY key) {
  for (int round = 0; round < CountRounds; round++) {
    DWORD held = 0;
    DWORD count = 0;
    if (!ReadNumberValue(key, PathListSizeName, &held) || !CountPathValues(key, &count) || held == count) return;
    if (!WritePathListSize(key, count)) return;
  }
}
