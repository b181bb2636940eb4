// The folder a thread moves the files it deletes into, inside a folder that others may change, so that nobody else
// can exchange them there between their check and their removal (see MoveIntoPrivateFolder).
#include "staging_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "file_attributes.h"
#include "folder_access.h"
#include "system_calls.h"

namespace vq {
namespace {

struct StagingFolder {
  std::shared_ptr<Folder> folder;  // the folder it lies in; null when the thread has none
  int fd = -1;
  std::string name;
  uint64_t device = 0, inode = 0;  // what it was when made
  pid_t process = 0;               // the process that made it (a child after fork leaves it to its parent)
  ~StagingFolder() { LetGoOfStagingFolder(); }
};

thread_local StagingFolder Staging;

}  // namespace

int StagingFolderIn(const std::shared_ptr<Folder>& folder) {
  if (Staging.folder == folder && Staging.process == getpid()) return Staging.fd;
  LetGoOfStagingFolder();
  static std::atomic<unsigned> counter{0};
  std::string name;
  for (;;) {
    name = ".vqclean-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    if (Sys.mkdirat(folder->fd, name.c_str(), 0700) == 0) break;
    if (errno != EEXIST) return -1;
  }
  const int fd = OpenBeneath(*folder, name.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -1;
  struct statx info;
  const bool usable = Sys.statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO, &info) == 0;
  Staging.folder = folder;
  Staging.fd = fd;
  Staging.name = name;
  Staging.device = usable ? DeviceOf(info) : 0;
  Staging.inode = usable ? info.stx_ino : 0;
  Staging.process = getpid();
  if (usable && IsPrivateFolder(info)) return fd;
  LetGoOfStagingFolder();
  return -1;
}

void LetGoOfStagingFolder() {
  if (!Staging.folder) return;
  const int error = errno;
  struct statx named;
  if (Staging.process == getpid() &&
      Sys.statx(Staging.folder->fd, Staging.name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO, &named) == 0 &&
      named.stx_ino == Staging.inode && DeviceOf(named) == Staging.device)
    Sys.unlinkat(Staging.folder->fd, Staging.name.c_str(), AT_REMOVEDIR);
  Sys.close(Staging.fd);
  Staging.folder.reset();
  Staging.fd = -1;
  errno = error;
}

}  // namespace vq
