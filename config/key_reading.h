// Reading the names and values of the product key and its subkeys into fixed-size buffers, and writing the count.
#pragma once

#include "win32.h"

// Reads the name of the value at the index into a buffer of ValueNameSize characters.
bool ReadValueName(HKEY key, DWORD index, char* name);
bool IsPathValueName(const char* name);
// Reads a 32-bit value (4 bytes).
bool ReadNumberValue(HKEY key, const char* name, DWORD* number);
// Reads a string value into a buffer of size bytes, terminator included; the result is always terminated.
bool ReadTextValue(HKEY key, const char* name, char* buffer, DWORD size);
// Writes "Path List Size" as a REG_DWORD.
bool WritePathListSize(HKEY key, DWORD count);

// A zeroed buffer for subkey names: room for the longest subkey name and its terminator (in *room), plus one.
// Null when the key cannot be asked or the buffer cannot be allocated.
char* AllocateSubkeyName(HKEY key, DWORD* room);
// Reads the name of the subkey at the index into a buffer of room characters.
bool ReadSubkeyName(HKEY key, DWORD index, char* name, DWORD room);
