// Removing a folder that the walk or the run emptied.
#include "config/request.h"
#include "engine/removal_record.h"
#include "engine/walk.h"

void RemoveEmptyFolder(const char* folder, const char* changed) {
  bool removed = DryRun ? RecordRemoval(folder) : RemoveDirectoryA(folder) != FALSE;
  if (!DryRun) SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, changed, NULL);
  ReportRunEvent(removed ? FolderRemoved : FolderNotRemoved, folder, 0);
}
