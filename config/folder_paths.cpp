// A registered folder's path as Win32 reads it: spelled without the "\\?\" prefix, and on a drive that is there.
#include <stdio.h>

#include "config/folder_paths.h"

void PlainSpelling(const char* path, char* plain) {
  const char* written = path;
  const char* lead = "";
  if (strncmp(path, "\\\\?\\", 4) == 0) {
    written = path + 4;
    if (_strnicmp(written, "UNC\\", 4) == 0) {
      written += 4;
      lead = "\\\\";
    }
  }
  // Dropping the prefix only shortens the path, so the result fits wherever the path did.
  snprintf(plain, MAX_PATH, "%s%s", lead, written);
}

static bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The length of the path component that starts at `from`: up to the next separator or the end.
static size_t ComponentLength(const char* from) {
  size_t length = 0;
  while (from[length] != '\0' && !IsSeparator(from[length])) length++;
  return length;
}

bool IsDrivePresent(const char* path) {
  char plain[MAX_PATH];
  PlainSpelling(path, plain);
  char root[MAX_PATH];
  if (((plain[0] >= 'A' && plain[0] <= 'Z') || (plain[0] >= 'a' && plain[0] <= 'z')) && plain[1] == ':') {
    snprintf(root, sizeof root, "%c:\\", plain[0]);
  } else if (IsSeparator(plain[0]) && IsSeparator(plain[1])) {
    const char* server = plain + 2;
    size_t serverLength = ComponentLength(server);
    const char* share = server + serverLength + (server[serverLength] != '\0');
    size_t shareLength = ComponentLength(share);
    if (serverLength == 0 || shareLength == 0) return true;
    snprintf(root, sizeof root, "\\\\%.*s\\%.*s\\", (int)serverLength, server, (int)shareLength, share);
  } else {
    return true;
  }
  return PathFileExistsA(root) != FALSE;
}
