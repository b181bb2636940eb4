// Counting the path values of the product key, and keeping "Path List Size" equal to that count while runs in
// other processes delete path values and write their own counts.
#include "config/path_count.h"

#include "config/key_reading.h"
#include "config/product_key.h"

// How many times the count is taken again while another process keeps changing the path values.
const int CountRounds = 16;

bool CountPathValues(HKEY key, DWORD* count, const char* path, char* match) {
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

void SettlePathListSize(HKEY key) {
  for (int round = 0; round < CountRounds; round++) {
    DWORD held = 0;
    DWORD count = 0;
    if (!ReadNumberValue(key, PathListSizeName, &held) || !CountPathValues(key, &count) || held == count) return;
    if (!WritePathListSize(key, count)) return;
  }
}
