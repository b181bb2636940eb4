// Folder listing: a snapshot of a folder's entries as FolderEntry records in local time.
#include "engine/listing.h"

// Names are copied up to this many characters. A longer name would be cut, but no folder and a name of this
// length fit a MAX_PATH path together, so the walk never uses a cut name.
const size_t ListedNameLength = MAX_PATH - 2;

// The search passes over an entry when it shares no bit with the mask and either the mask is zero and the
// entry is read-only, or the mask asks for folders.
static bool IsPassedOver(DWORD attributes, DWORD mask) {
  if ((attributes & mask) != 0) return false;
  return (mask == 0 && (attributes & FILE_ATTRIBUTE_READONLY) != 0) || (mask & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An entry is listed when it shares a bit with the mask, or has no attribute at all in a listing that is not
// folders-only. A listing that asks for folders drops every name with a leading dot ("." and ".." among them),
// and the first entry of a search is dropped on a leading dot whatever the mask. A link or mount point is
// listed only when the mask asks for reparse points, so that the walk never follows or deletes one.
static bool IsListed(const WIN32_FIND_DATAA* data, DWORD mask, bool first) {
  DWORD attributes = data->dwFileAttributes;
  if (data->cFileName[0] == '.' && (first || (mask & FILE_ATTRIBUTE_DIRECTORY) != 0)) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (mask & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  bool foldersOnly = mask == FILE_ATTRIBUTE_DIRECTORY;
  return (attributes & mask) != 0 || (attributes == 0 && !foldersOnly);
}

// A UTC file time as a local SYSTEMTIME; zeroed, which no later conversion accepts, when it cannot be converted.
// Returned by value: the record's time fields are unaligned, so they are assigned, never written through.
static SYSTEMTIME LocalTimeOf(const FILETIME* utc) {
  SYSTEMTIME local = {};
  FILETIME localFileTime;
  if (!FileTimeToLocalFileTime(utc, &localFileTime) || !FileTimeToSystemTime(&localFileTime, &local))
    memset(&local, 0, sizeof local);
  return local;
}

static void FillEntry(FolderEntry* entry, const WIN32_FIND_DATAA* data) {
  memset(entry, 0, sizeof *entry);
  size_t length = strnlen(data->cFileName, ListedNameLength);
  memcpy(entry->name, data->cFileName, length);
  entry->name[length] = '\0';
  PathMakePrettyA(entry->name);
  entry->sizeLow = data->nFileSizeLow;
  entry->attributes = (BYTE)(data->dwFileAttributes & 0xFF);
  entry->modified = LocalTimeOf(&data->ftLastWriteTime);
  entry->accessed = LocalTimeOf(&data->ftLastAccessTime);
  entry->created = LocalTimeOf(&data->ftCreationTime);
  if ((data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) entry->flags |= EntryIsFile;
}

HANDLE FindFirstMatch(const char* pattern, WIN32_FIND_DATAA* findData, DWORD mask) {
  HANDLE search = FindFirstFileA(pattern, findData);
  if (search == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  while (IsPassedOver(findData->dwFileAttributes, mask)) {
    if (!FindNextFileA(search, findData)) {
      DWORD error = GetLastError();
      FindClose(search);
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
  }
  return search;
}

bool FindNextMatch(HANDLE handle, WIN32_FIND_DATAA* findData, DWORD mask) {
  // With a nonzero mask every entry passes here; the listing rule does the filtering.
  do {
    if (!FindNextFileA(handle, findData)) return false;
  } while (mask == 0 && IsPassedOver(findData->dwFileAttributes, mask));
  return true;
}

// A search that ends with one of these errors ended normally: the folder is missing or has no more entries.
static bool IsEndOfSearch(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES;
}

// Appends a copy of the search data to the listing, growing it by ListingGrowth entries when full.
static bool AppendEntry(FolderEntry** listing, int* count, int* room, const WIN32_FIND_DATAA* data) {
  if (*count == *room) {
    FolderEntry* grown = (FolderEntry*)realloc(*listing, (size_t)(*room + ListingGrowth) * sizeof(FolderEntry));
    if (grown == NULL) return false;
    *listing = grown;
    *room += ListingGrowth;
  }
  FillEntry(&(*listing)[*count], data);
  *count += 1;
  return true;
}

bool ListFolder(const char* pattern, DWORD mask, FolderEntry** entries, int* count) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstMatch(pattern, &data, mask);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
    *entries = NULL;
    *count = 0;
    return true;
  }
  FolderEntry* listing = NULL;
  int listed = 0;
  int room = 0;
  bool sound = !IsListed(&data, mask, true) || AppendEntry(&listing, &listed, &room, &data);
  while (sound && FindNextMatch(search, &data, mask))
    if (IsListed(&data, mask, false)) sound = AppendEntry(&listing, &listed, &room, &data);
  if (sound) sound = IsEndOfSearch(GetLastError());
  FindClose(search);
  if (!sound) {
    free(listing);
    return false;
  }
  *entries = listing;
  *count = listed;
  return true;
}
