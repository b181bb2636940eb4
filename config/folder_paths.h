// A registered folder's path as Win32 reads it: spelled without the "\\?\" prefix, and on a drive that is there.
#pragma once

#include "win32.h"

// The path without the prefix with which Win32 takes a path as it is written, in `plain` (MAX_PATH bytes): the
// prefix leaves the folder named the same, so "\\?\D:\Data" is "D:\Data" and "\\?\UNC\server\share\Data" is
// "\\server\share\Data". Any other path is copied as it is.
void PlainSpelling(const char* path, char* plain);

// False when the path lies on a drive ("D:\Data") or a network share ("\\server\share\Data") whose root cannot be
// reached: a volume not mounted, a removable drive or a share not there. A folder there may well still exist. True
// for a path that names no drive or share: only the path itself tells whether it exists.
bool IsDrivePresent(const char* path);
