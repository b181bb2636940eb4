// Change notices for the folders a thread holds open: what was created, removed or moved in each, and whether the
// mount table changed, without asking the file system about every folder again.
#pragma once

#include <cstdint>
#include <string_view>

namespace vq {

// One change in a watched folder (`name` set) or of the folder itself (`name` empty).
struct FolderChange {
  int watch;
  uint32_t kind;  // the inotify event bits (IN_CREATE, IN_DELETE, IN_MOVED_FROM, ...)
  std::string_view name;
};

// Starts watching the open folder `fd` for the calling thread: names created, removed and moved in or out, and
// the folder's own removal or move. -1 when it cannot be watched (no read permission, no /proc, the watch
// limit); the caller then looks at the folder itself each time.
int WatchFolder(int fd);

// Stops the watch `watch` (-1 is no watch).
void UnwatchFolder(int watch);

// Gives every change since the last call, in order, to `take`. False when some changes may have been lost (the
// queue overflowed, reading failed) or the mount table changed: then no watch's silence tells anything and the
// caller forgets what it kept, the watches staying in place.
bool TakeFolderChanges(void (*take)(const FolderChange& change));

}  // namespace vq
