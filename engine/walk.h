// The recursive cleaning walk of one folder tree, and the small operations the walk and the run share.
#pragma once

#include "win32.h"

bool CleanFolder(const char* folder);
bool RemoveDataFile(const char* path);
bool IsConfiguredPath(const char* path);
// The first entry of CurrentRequest from `from` on whose path names the folder `path` names; -1 when none does.
LONG FindConfiguredPath(const char* path, LONG from);
bool IsFolderEmpty(const char* folder);
// Removes an emptied folder and tells the shell that the folder `changed` changed; reports either outcome. A dry
// run records the removal instead and tells nobody.
void RemoveEmptyFolder(const char* folder, const char* changed);
