// Shell path helpers: PathAddBackslashA, PathMakePrettyA, PathFileExistsA.
#include <cstring>

#include "win_files.h"
#include "win_shell.h"

// Appends "\" unless the path is empty or already ends with one. Returns the new terminator, or NULL (the
// path unchanged) when the result would not fit a MAX_PATH buffer.
LPSTR PathAddBackslashA(LPSTR path) {
  if (!path) return nullptr;
  size_t length = strnlen(path, MAX_PATH);
  if (length >= MAX_PATH) return nullptr;
  if (length == 0 || path[length - 1] == '\\') return path + length;
  if (length + 2 > MAX_PATH) return nullptr;
  path[length] = '\\';
  path[length + 1] = '\0';
  return path + length + 1;
}

// A path without lower-case letters is lowered ("README.TXT" -> "readme.txt", "FILE1.DAT" -> "file1.dat");
// any path with a lower-case letter is left as it is. Only ASCII letters count and change, so UTF-8 names
// stay intact. Returns TRUE when the path was lowered (a path without letters counts, unchanged).
BOOL PathMakePrettyA(LPSTR path) {
  if (!path || !*path) return FALSE;
  for (const char* p = path; *p; ++p)
    if (*p >= 'a' && *p <= 'z') return FALSE;
  for (char* p = path; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  return TRUE;
}

// True when a file, folder or link of that name exists; a link counts even when what it points to does
// not (as for GetFileAttributesA, which looks at the link itself).
BOOL PathFileExistsA(LPCSTR path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
