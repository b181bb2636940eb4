// The folder names of the current request, split from the ";"-separated "DFPDirName" list.
#pragma once

#include "win32.h"

// Replaces the request's folder names by the pieces of list. Empty pieces yield nothing, and a piece that is not
// one plain folder name is ignored. False when memory runs out.
bool SetFolderNames(const char* list);
