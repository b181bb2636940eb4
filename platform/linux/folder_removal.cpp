// RemoveDirectoryA: removes an empty folder, never a folder with content nor what a link points to.
#include <unistd.h>

#include "path_map.h"
#include "win_files.h"

// A folder with content fails with ERROR_DIR_NOT_EMPTY; a link (to a folder or not) is not a folder and
// fails, leaving the link and its target alone; a mount point fails with ERROR_BUSY.
BOOL RemoveDirectoryA(LPCSTR path) {
  return vq::OnLinuxPath(path, [](const std::string& linuxPath) { return rmdir(linuxPath.c_str()) == 0; });
}
