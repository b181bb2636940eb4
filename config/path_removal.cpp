// Removing the path value of a registered folder from the product key, keeping "Path List Size" equal to the
// number of path values that remain.
#include "config/configuration.h"
#include "config/key_reading.h"
#include "config/product_key.h"

// How many times the count is taken again while another process keeps changing the path values.
const int CountRounds = 16;

// Counts the path values, up to where validation's pass would end (no value left, or a name that does not fit
// its buffer). With a path, also finds the first path value that names it (ignoring case) and copies its name
// into match, which stays empty when none does. False when the key, or a path value read for the search, could
// not be read.
static bool CountPathValues(HKEY key, DWORD* count, const char* path = nullptr, char* match = nullptr) {
  *count = 0;
  if (match) match[0] = '\0';
  char name[ValueNameSize];
  for (DWORD index = 0;; index++) {
    DWORD length = ValueNameSize;
    LONG status = RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS || status == ERROR_MORE_DATA) return true;
    if (status != ERROR_SUCCESS) return false;
    if (!IsPathValueName(name)) continue;
    (*count)++;
    if (!path || match[0] != '\0') continue;
    char value[PathValueSize];
    if (!ReadTextValue(key, name, value, PathValueSize)) return false;
    if (_stricmp(value, path) == 0) strcpy(match, name);
  }
}

// Takes the count again and writes it while "Path List Size" holds another number. A run in another process
// may delete a value, or write its own count, between a count and its write; so whichever process writes last
// counts again after every deletion, and leaves the true number.
static void SettlePathListSize(HKEY key) {
  for (int round = 0; round < CountRounds; round++) {
    DWORD held = 0;
    DWORD count = 0;
    if (!ReadNumberValue(key, PathListSizeName, &held) || !CountPathValues(key, &count) || held == count) return;
    if (!WritePathListSize(key, count)) return;
  }
}

bool RemovePathValue(const char* path) {
  HKEY key;
  if (!OpenProductKey(ProductKeyWriteAccess, &key)) return false;
  // Without a count the key has not been through validation: nothing is deleted.
  DWORD held = 0;
  DWORD count = 0;
  char match[ValueNameSize];
  bool counted = ReadNumberValue(key, PathListSizeName, &held) && CountPathValues(key, &count, path, match);
  bool removed = counted && match[0] != '\0' && RegDeleteValueA(key, match) == ERROR_SUCCESS;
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
