// Reading the names and values of the product key and its subkeys into fixed-size buffers, and the product key's
// two writes: deleting a value and writing the count. In a dry run the writes are kept here instead of made, and
// every read here sees them: the key reads as the run would have left it.
#pragma once

#include "win32.h"

// Reads the name of the value at the index into a buffer of ValueNameSize characters; the registry's answer.
LONG EnumerateValueName(HKEY key, DWORD index, char* name);
// The same, true when the name was read.
bool ReadValueName(HKEY key, DWORD index, char* name);
// How many values the key holds and the length of the longest value name, as RegQueryInfoKeyA answers them.
bool CountKeyValues(HKEY key, DWORD* values, DWORD* longest);
bool IsPathValueName(const char* name);
// Reads a 32-bit value (4 bytes).
bool ReadNumberValue(HKEY key, const char* name, DWORD* number);
// Reads a string value into a buffer of size bytes, terminator included; the result is always terminated.
bool ReadTextValue(HKEY key, const char* name, char* buffer, DWORD size);
// Writes "Path List Size" as a REG_DWORD.
bool WritePathListSize(HKEY key, DWORD count);
// Deletes the value; the later values move down by one index.
bool DeleteKeyValue(HKEY key, const char* name);
// Forgets what a dry run kept of its writes.
void ForgetDryRunWrites();

// A zeroed buffer for subkey names: room for the longest subkey name and its terminator (in *room), plus one.
// Null when the key cannot be asked or the buffer cannot be allocated.
char* AllocateSubkeyName(HKEY key, DWORD* room);
// Reads the name of the subkey at the index into a buffer of room characters.
bool ReadSubkeyName(HKEY key, DWORD index, char* name, DWORD room);
