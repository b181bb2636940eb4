// Reading the names and values of the product key and its subkeys into fixed-size buffers, and the product key's
// two writes, kept in memory in a dry run.
#include "config/key_reading.h"

#include "config/product_key.h"
#include "config/request.h"

// A value a dry run deleted: its name and its index among the values the key holds, which nothing deletes.
struct DeletedValue {
  DWORD index;
  char name[ValueNameSize];
};

// The values a dry run deleted, in ascending order of index, and the "Path List Size" it wrote.
static DeletedValue* DeletedValues = nullptr;
static DWORD DeletedCount = 0;
static bool CountWritten = false;
static DWORD WrittenCount = 0;

static bool IsDeletedValue(const char* name) {
  for (DWORD i = 0; i < DeletedCount; i++)
    if (_stricmp(DeletedValues[i].name, name) == 0) return true;
  return false;
}

// The index in the key of the value that a dry run's deletions have moved to the index given.
static DWORD StoredIndex(DWORD index) {
  for (DWORD i = 0; i < DeletedCount && DeletedValues[i].index <= index; i++) index++;
  return index;
}

// Keeps the deletion of the value with that name, in its place among the deletions.
static bool KeepDeletion(HKEY key, const char* name) {
  if (IsDeletedValue(name)) return false;
  DWORD index = 0;
  for (;; index++) {
    char stored[ValueNameSize];
    DWORD length = ValueNameSize;
    if (RegEnumValueA(key, index, stored, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
    if (_stricmp(stored, name) == 0) break;
  }
  DeletedValue* grown = (DeletedValue*)realloc(DeletedValues, ((size_t)DeletedCount + 1) * sizeof(DeletedValue));
  if (!grown) return false;
  DeletedValues = grown;
  DWORD place = DeletedCount;
  while (place > 0 && DeletedValues[place - 1].index > index) {
    DeletedValues[place] = DeletedValues[place - 1];
    place--;
  }
  DeletedValues[place].index = index;
  strcpy(DeletedValues[place].name, name);
  DeletedCount++;
  return true;
}

LONG EnumerateValueName(HKEY key, DWORD index, char* name) {
  DWORD length = ValueNameSize;
  return RegEnumValueA(key, StoredIndex(index), name, &length, nullptr, nullptr, nullptr, nullptr);
}

bool ReadValueName(HKEY key, DWORD index, char* name) { return EnumerateValueName(key, index, name) == ERROR_SUCCESS; }

bool CountKeyValues(HKEY key, DWORD* values, DWORD* longest) {
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, values, longest, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS)
    return false;
  *values -= DeletedCount < *values ? DeletedCount : *values;
  return true;
}

bool IsPathValueName(const char* name) { return _strnicmp(name, PathValuePrefix, PathValuePrefixLength) == 0; }

bool ReadNumberValue(HKEY key, const char* name, DWORD* number) {
  if (IsDeletedValue(name)) return false;
  if (CountWritten && _stricmp(name, PathListSizeName) == 0) {
    *number = WrittenCount;
    return true;
  }
  DWORD size = sizeof(DWORD);
  return RegQueryValueExA(key, name, nullptr, nullptr, (LPBYTE)number, &size) == ERROR_SUCCESS;
}

bool ReadTextValue(HKEY key, const char* name, char* buffer, DWORD size) {
  memset(buffer, 0, size);
  if (IsDeletedValue(name)) return false;
  DWORD read = size;
  if (RegQueryValueExA(key, name, nullptr, nullptr, (LPBYTE)buffer, &read) != ERROR_SUCCESS) return false;
  // A stored string need not carry its terminator; the last byte of the buffer always ends it.
  buffer[size - 1] = '\0';
  return true;
}

bool WritePathListSize(HKEY key, DWORD count) {
  if (DryRun) {
    CountWritten = true;
    WrittenCount = count;
    return true;
  }
  return RegSetValueExA(key, PathListSizeName, 0, REG_DWORD, (const BYTE*)&count, sizeof(DWORD)) == ERROR_SUCCESS;
}

bool DeleteKeyValue(HKEY key, const char* name) {
  if (DryRun) return KeepDeletion(key, name);
  return RegDeleteValueA(key, name) == ERROR_SUCCESS;
}

void ForgetDryRunWrites() {
  free(DeletedValues);
  DeletedValues = nullptr;
  DeletedCount = 0;
  CountWritten = false;
  WrittenCount = 0;
}

char* AllocateSubkeyName(HKEY key, DWORD* room) {
  DWORD longest = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  *room = longest + 1;
  return (char*)calloc((size_t)longest + 2, 1);
}

bool ReadSubkeyName(HKEY key, DWORD index, char* name, DWORD room) {
  DWORD length = room;
  return RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}
