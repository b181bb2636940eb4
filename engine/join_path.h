// Joining a folder and a name into a MAX_PATH path buffer, refusing what does not fit.
#pragma once

#include "win32.h"

// path (MAX_PATH bytes) = folder, PathAddBackslashA, then name. False when the result would not fit in
// MAX_PATH bytes: the caller then leaves the entry alone rather than use a cut path that may name another file.
bool JoinPath(char* path, const char* folder, const char* name);
