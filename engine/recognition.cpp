// Recognising product data files and previous-version files by their header.
#include "engine/recognition.h"

#include "config/request.h"

const DWORD IdentificationLength = VersionOffset - IdentificationOffset;  // 512
const DWORD VersionLength = HeaderSize - VersionOffset;                   // 756

// Reads the first HeaderSize bytes of the file into header. False when the file cannot be opened or is
// shorter than a header. The file is opened as itself, never through a link, and its last-access time is
// kept: the "not accessed" rule depends on it, so the scan must not reset it.
static bool ReadHeader(const char* path, char* header) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN;
  HANDLE file = CreateFileA(path, GENERIC_READ | FILE_WRITE_ATTRIBUTES, share, NULL, OPEN_EXISTING, flags, NULL);
  if (file != INVALID_HANDLE_VALUE) {
    // An access time of all ones tells the system to leave the last-access time alone for this handle.
    FILETIME keep = {0xFFFFFFFF, 0xFFFFFFFF};
    SetFileTime(file, NULL, &keep, NULL);
  } else {
    // Without the right to write attributes the file can still be read; its access time may then change.
    file = CreateFileA(path, GENERIC_READ, share, NULL, OPEN_EXISTING, flags, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
  }
  DWORD read = 0;
  bool complete = ReadFile(file, header, HeaderSize, &read, NULL) && read == HeaderSize;
  CloseHandle(file);
  return complete;
}

// True when the NUL-terminated field of at most bound bytes equals text byte for byte. A field with no NUL
// within its bound ends at the bound, so the comparison never reads past the header.
static bool FieldEquals(const char* field, DWORD bound, const char* text) {
  size_t length = strnlen(field, bound);
  return strlen(text) == length && memcmp(field, text, length) == 0;
}

// True when the header carries the product line's identification. Without a loaded identification, or with
// an empty one, no file is a data file: an empty stamp would match any file with a NUL at that offset.
static bool HasIdentification(const char* header) {
  if (FileIdentification == NULL || FileIdentification[0] == '\0') return false;
  return FieldEquals(header + IdentificationOffset, IdentificationLength, FileIdentification);
}

// True when an installed edition writes the header's version stamp.
static bool HasInstalledVersion(const char* header) {
  for (char** version = InstalledVersions; *version != NULL; version++)
    if (FieldEquals(header + VersionOffset, VersionLength, *version)) return true;
  return false;
}

bool IsProductDataFile(const char* path) {
  char header[HeaderSize];
  return path != NULL && ReadHeader(path, header) && HasIdentification(header);
}

bool IsPreviousVersionFile(const char* path) {
  char header[HeaderSize];
  if (path == NULL || !ReadHeader(path, header) || !HasIdentification(header)) return false;
  // With no installed version known (none, or not loaded), no file is of a previous version.
  if (InstalledVersions == NULL || InstalledVersions[0] == NULL) return false;
  return !HasInstalledVersion(header);
}
