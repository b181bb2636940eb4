// A dry run's record of the files and folders it would have removed, so that the rest of the run meets the tree
// as the real run would leave it. The worker alone uses it.
#pragma once

#include "win32.h"

// Records that the file or folder at the path would be gone; false when memory runs out.
bool RecordRemoval(const char* path);
// True when the path, in any spelling of it, was recorded.
bool IsRemovalRecorded(const char* path);
// Empties the record, at the end of a run.
void ForgetRemovals();
