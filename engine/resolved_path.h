// A path as Win32 resolves it, so that two spellings of one folder compare equal ignoring case.
#pragma once

#include "win32.h"

// The path as Win32 resolves it ("D:/Data/./Work\\" is "D:\Data\Work"), in `full` (MAX_PATH bytes), without the
// backslash that ends a folder other than a drive's root. A path with the "\\?\" prefix names the folder of the
// path after the prefix ("\\?\UNC\server\share" is "\\server\share"). A path that does not resolve is taken as it
// is written, without that prefix.
const char* ResolvedPath(const char* path, char* full);
