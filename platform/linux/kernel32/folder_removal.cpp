// RemoveDirectoryA: removes an empty folder, never a folder with content nor what a link points to.
#include <fcntl.h>

#include "folder_access.h"
#include "system_calls.h"
#include "win_files.h"

// A folder with content fails with ERROR_DIR_NOT_EMPTY; a link (to a folder or not) is not a folder and
// fails with ERROR_PATH_NOT_FOUND, leaving the link and its target alone; a file fails with ERROR_DIRECTORY; a mount
// point with ERROR_BUSY; a drive's root with ERROR_ACCESS_DENIED; a folder the thread's search listed that its name
// no longer reaches with ERROR_PATH_NOT_FOUND.
BOOL RemoveDirectoryA(LPCSTR path) {
  const std::optional<vq::CheckedEntry> entry = vq::LookUpEntry(path, vq::EntryAction::RemoveFolder);
  const bool removed =
      entry && (vq::Sys.unlinkat(entry->folder()->fd, entry->name().c_str(), AT_REMOVEDIR) == 0 || entry->Failed());
  if (!removed) vq::ReportFileAsFolder(path);
  return removed;
}
