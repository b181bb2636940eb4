// Reading the names and values of the product key and its subkeys into fixed-size buffers, and writing the count.
#include "config/key_reading.h"

#include "config/product_key.h"

bool ReadValueName(HKEY key, DWORD index, char* name) {
  DWORD length = ValueNameSize;
  return RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool IsPathValueName(const char* name) { return _strnicmp(name, PathValuePrefix, PathValuePrefixLength) == 0; }

bool ReadNumberValue(HKEY key, const char* name, DWORD* number) {
  DWORD size = sizeof(DWORD);
  return RegQueryValueExA(key, name, nullptr, nullptr, (LPBYTE)number, &size) == ERROR_SUCCESS;
}

bool ReadTextValue(HKEY key, const char* name, char* buffer, DWORD size) {
  memset(buffer, 0, size);
  DWORD read = size;
  if (RegQueryValueExA(key, name, nullptr, nullptr, (LPBYTE)buffer, &read) != ERROR_SUCCESS) return false;
  // A stored string need not carry its terminator; the last byte of the buffer always ends it.
  buffer[size - 1] = '\0';
  return true;
}

bool WritePathListSize(HKEY key, DWORD count) {
  return RegSetValueExA(key, PathListSizeName, 0, REG_DWORD, (const BYTE*)&count, sizeof(DWORD)) == ERROR_SUCCESS;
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
