// Folder listing: a snapshot of a folder's entries as FolderEntry records in local time.
#pragma once

#include "win32.h"

#pragma pack(push, 1)
struct FolderEntry {
  char name[MAX_PATH];
  DWORD sizeLow;
  BYTE attributes;
  SYSTEMTIME modified;
  SYSTEMTIME created;
  SYSTEMTIME accessed;
  DWORD flags;  // bit 0: isFile
};
#pragma pack(pop)

const DWORD EntryIsFile = 0x1;
const DWORD ListingGrowth = 250;
// READONLY | HIDDEN | SYSTEM | DIRECTORY | ARCHIVE | NORMAL
const DWORD WalkAttributeMask = 0xB7;

bool ListFolder(const char* pattern, DWORD mask, FolderEntry** entries, int* count);
HANDLE FindFirstMatch(const char* pattern, WIN32_FIND_DATAA* findData, DWORD mask);
bool FindNextMatch(HANDLE handle, WIN32_FIND_DATAA* findData, DWORD mask);
