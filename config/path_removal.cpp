// Removing the path value of a registered folder from the product key, keeping "Path List Size" equal to the
// number of path values that remain.
#include "config/configuration.h"
#include "config/key_reading.h"
#include "config/product_key.h"

// How many times the count is taken and written while another process keeps changing the path values.
const int CountRounds = 16;

// Deletes the first path value that names path (ignoring case) and that can be deleted.
static bool DeleteMatchingPathValue(HKEY key, const char* path) {
  char name[ValueNameSize];
  for (DWORD index = 0; ReadValueName(key, index, name); index++) {
    if (!IsPathValueName(name)) continue;
    char value[PathValueSize];
    if (!ReadTextValue(key, name, value, PathValueSize)) return false;
    if (_stricmp(value, path) == 0 && RegDeleteValueA(key, name) == ERROR_SUCCESS) return true;
  }
  return false;
}

// Counts the path values, up to where validation's pass would end (no value left, or a name that does not fit
// its buffer). False when the key could not be read to there.
static bool CountPathValues(HKEY key, DWORD* count) {
  *count = 0;
  char name[ValueNameSize];
  for (DWORD index = 0;; index++) {
    DWORD length = ValueNameSize;
    LONG status = RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS || status == ERROR_MORE_DATA) return true;
    if (status != ERROR_SUCCESS) return false;
    if (IsPathValueName(name)) (*count)++;
  }
}

// Writes the number of path values to "Path List Size" when it holds another. A run in another process may
// delete a value, or write its own count, between this count and this write; so after each write the count is
// taken again. Whichever process writes last counts after every deletion, and so leaves the true number.
static void UpdatePathListSize(HKEY key) {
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
  bool removed = ReadNumberValue(key, PathListSizeName, &held) && DeleteMatchingPathValue(key, path);
  // The value goes first and the count follows it, so a kill between the two leaves a count one too high,
  // which the next start's validation puts right. The count is brought in line even when nothing was deleted:
  // a count write that failed on a busy hive is then made by the next run.
  UpdatePathListSize(key);
  RegCloseKey(key);
  return removed;
}
