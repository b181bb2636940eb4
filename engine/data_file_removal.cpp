// Deleting one data file through the shell, into the Recycle Bin when the user asked for it.
#include "config/request.h"
#include "config/window_handles.h"
#include "engine/removal_record.h"
#include "engine/walk.h"

bool RemoveDataFile(const char* path) {
  // A dry run deletes nothing: the rest of the run sees the file gone.
  if (DryRun != 0) return RecordRemoval(path);
  // The shell takes a list of names ended by a second NUL.
  char list[MAX_PATH + 1];
  size_t length = strlen(path);
  if (length >= MAX_PATH) return false;
  memcpy(list, path, length + 1);
  list[length + 1] = '\0';
  SHFILEOPSTRUCTA operation;
  memset(&operation, 0, sizeof operation);
  operation.hwnd = PanelWindow;
  operation.wFunc = FO_DELETE;
  operation.pFrom = list;
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
  if (UseRecycleBin != 0) operation.fFlags |= FOF_ALLOWUNDO;
  return SHFileOperationA(&operation) == 0;
}
