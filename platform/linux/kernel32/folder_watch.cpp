// Change notices for the folders a thread holds open: an inotify instance per thread, and a poll of the mount table.
#include "folder_watch.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vq {
namespace {

// Counts the forks that made this process: a child shares its parent's inotify instances, and must neither read
// their notices (the parent would miss them) nor trust its own watches.
std::atomic<unsigned> Forks{0};
[[maybe_unused]] const int ForkCounting = pthread_atfork(nullptr, nullptr, [] { Forks++; });

// The calling thread's inotify instance and its open mount table; either -1 when it could not be had, and then
// nothing is watched. `lost` tells that the watches made so far are gone.
struct Notices {
  Notices() { open(); }
  ~Notices() { close(); }
  void open() {
    inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    mounts = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    forks = Forks;
  }
  void close() {
    if (inotify >= 0) ::close(inotify);
    if (mounts >= 0) ::close(mounts);
  }
  bool usable() const { return inotify >= 0 && mounts >= 0; }
  int inotify, mounts;
  unsigned forks;
  bool lost = false;
};

// The calling thread's notices; in a child process, new ones.
Notices& ThreadNotices() {
  static thread_local Notices notices;
  if (notices.forks != Forks) {
    notices.close();
    notices.open();
    notices.lost = true;
  }
  return notices;
}

// Reads every queued event, giving each to `take`; false when the queue overflowed or could not be read.
bool DrainEvents(int inotify, void (*take)(const FolderChange& change)) {
  bool whole = true;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t count = read(inotify, buffer, sizeof buffer);
    if (count < 0) return whole && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (count == 0) return false;
    for (ssize_t offset = 0; offset < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      if (event->mask & IN_Q_OVERFLOW) whole = false;
      else if (take) take(FolderChange{event->wd, event->mask, std::string_view(event->name, strnlen(event->name, event->len))});
      offset += sizeof(inotify_event) + event->len;
    }
    // A reading stops only when the queue is empty or the next event does not fit: with room left for the
    // largest event, the queue was empty.
    if (sizeof buffer - count >= sizeof(inotify_event) + NAME_MAX + 1) return whole;
  }
}

}  // namespace

int WatchFolder(int fd) {
  const Notices& notices = ThreadNotices();
  if (!notices.usable()) return -1;
  char path[32];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  // IN_MASK_CREATE: a folder met twice on one path (through a bind mount) is not watched twice under one number.
  constexpr uint32_t kinds = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                             IN_ONLYDIR | IN_MASK_CREATE;
  return inotify_add_watch(notices.inotify, path, kinds);
}

void UnwatchFolder(int watch) {
  if (watch >= 0) inotify_rm_watch(ThreadNotices().inotify, watch);
}

bool TakeFolderChanges(void (*take)(const FolderChange& change)) {
  Notices& notices = ThreadNotices();
  if (notices.lost) {
    notices.lost = false;
    return false;
  }
  if (!notices.usable()) return true;
  pollfd waiting[2] = {{notices.inotify, POLLIN, 0}, {notices.mounts, POLLPRI, 0}};
  // When the answer is false every queued change is read and dropped, so that none is applied to what the caller
  // looks at afresh.
  if (poll(waiting, 2, 0) < 0) {
    DrainEvents(notices.inotify, nullptr);
    return false;
  }
  const bool mountsChanged = (waiting[1].revents & (POLLERR | POLLPRI)) != 0;
  const bool queued = (waiting[0].revents & POLLIN) != 0;
  if (mountsChanged) {
    if (queued) DrainEvents(notices.inotify, nullptr);
    return false;
  }
  return !queued || DrainEvents(notices.inotify, take);
}

}  // namespace vq
