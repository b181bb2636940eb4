// SHFileOperationA FO_DELETE of one path, as the cleaning walk asks for it.
#pragma once

#include <string>

#include "win32.h"

// Deletes `path` silently, with `flags` added (FOF_ALLOWUNDO: to the Trash); SHFileOperationA's result.
int ShellDelete(const std::string& path, FILEOP_FLAGS flags = 0);
