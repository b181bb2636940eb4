// Change notices for the folders a thread holds open: what was created, removed or moved in each, and whether the
// mount table changed, without asking the file system about every folder again.
#pragma once

#include <cstdint>
#include <string_view>

namespace vq {

// A watch of one folder by the calling thread; `id` -1 when the folder is not watched.
struct FolderWatch {
  int id = -1;
  unsigned instance = 0;  // which of the thread's successive inotify instances holds it
  bool watched() const { return id >= 0; }
};

// One change in a watched folder (`name` set) or of the folder itself (`name` empty).
struct FolderChange {
  FolderWatch watch;
  uint32_t kind;  // the inotify event bits (IN_CREATE, IN_DELETE, IN_MOVED_FROM, ...)
  std::string_view name;
};

// Starts watching the open folder `fd` for the calling thread: names created, removed and moved in or out, and
// the folder's own removal or move. Not watched when that cannot be (no read permission, no /proc, the watch
// limit); the caller then looks at the folder itself each time.
FolderWatch WatchFolder(int fd);

// Stops telling of the folder `watch`. The kernel's watch goes with the folder, or with the next renewal of the
// thread's instance: removing each watch at once makes the kernel reclaim it on a worker thread every time, which
// costs more than the rest of a folder's work.
void UnwatchFolder(const FolderWatch& watch);

// Gives every change since the last call, in order, to `take`. False when some changes may have been lost (the
// queue overflowed, reading failed), the mount table changed, or the thread's instance was renewed (in a child
// process, or to let go of the watches stopped): then no watch's silence tells anything and the caller forgets
// every watch and what it kept.
bool TakeFolderChanges(void (*take)(const FolderChange& change));

}  // namespace vq
