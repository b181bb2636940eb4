// The Linux file a Windows path names, for programs that tell people where a file was.
#include "linux_path.h"

#include <filesystem>

#include "folder_access.h"
#include "win_files.h"

namespace vq {

std::string LinuxPathOf(const char* windowsPath) {
  const DWORD error = GetLastError();
  NamedEntry entry;
  std::string path;
  if (FindNamedEntry(windowsPath, &entry)) {
    // The kernel's name of the folder's descriptor: where the folder is now, without links.
    std::error_code failed;
    path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(entry.folder->fd), failed).string();
    if (failed || path.empty() || path[0] != '/') {
      path.clear();
    } else if (!entry.name.empty()) {
      path = (path == "/" ? "" : path) + "/" + entry.name;
    }
  }
  SetLastError(error);
  return path;
}

}  // namespace vq
