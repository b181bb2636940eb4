// Removing the path value of a registered folder from the product key, keeping "Path List Size" equal to the
// number of path values that remain.
#include "config/configuration.h"
#include "config/key_reading.h"
#include "config/path_count.h"
#include "config/product_key.h"

bool RemovePathValue(const char* path) {
  HKEY key;
  if (!OpenProductKey(ProductKeyWriteAccess, &key)) return false;
  // Without a count the key has not been through validation: nothing is deleted.
  DWORD held = 0;
  DWORD count = 0;
  char match[ValueNameSize];
  bool counted = ReadNumberValue(key, PathListSizeName, &held) && CountPathValues(key, &count) &&
                 FindPathValue(key, path, match);
  bool removed = counted && match[0] != '\0' && DeleteKeyValue(key, match);
  if (counted) {
    // The value goes first and the count, known beforehand, right after it: a kill between the two leaves a
    // count one too high, which the next start's validation puts right. The count is brought in line even when
    // nothing was deleted, so a count write that failed on a busy hive is made by the next run.
    if (removed) count--;
    if (count == held || WritePathListSize(key, count)) SettlePathListSize(key);
  }
  RegCloseKey(key);
  return removed;
}
