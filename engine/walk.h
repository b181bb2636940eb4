// The recursive cleaning walk of one folder tree, and the small operations the walk and the run share.
#pragma once

#include "win32.h"

bool CleanFolder(const char* folder);
bool RemoveDataFile(const char* path);
bool IsConfiguredPath(const char* path);
bool IsFolderEmpty(const char* folder);
