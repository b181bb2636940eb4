// Change notices for the folders a thread holds open: an inotify instance per thread, and a poll of the mount table.
#include "folder_watch.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace vq {
namespace {

// Counts the forks that made this process: a child shares its parent's inotify instances, and must neither read
// their notices (the parent would miss them) nor trust its own watches.
std::atomic<unsigned> Forks{0};
[[maybe_unused]] const int ForkCounting = pthread_atfork(nullptr, nullptr, [] { Forks++; });

// How many stopped watches of folders still there an instance may hold before it is renewed: each keeps its
// folder's inode in memory.
constexpr size_t StoppedWatchesLimit = 256;

// The calling thread's inotify instance and its open mount table; either -1 when it could not be had, and then
// nothing is watched. `renewed` tells that the watches made so far are gone.
struct Notices {
  Notices() { open(); }
  ~Notices() { close(); }
  void open() {
    inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    mounts = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    forks = Forks;
    instance++;
    live.clear();
    stopped.clear();
  }
  void close() {
    if (inotify >= 0) ::close(inotify);
    if (mounts >= 0) ::close(mounts);
  }
  void renew() {
    close();
    open();
    renewed = true;
  }
  bool usable() const { return inotify >= 0 && mounts >= 0; }
  int inotify, mounts;
  unsigned forks, instance = 0;
  std::unordered_map<int, unsigned> live;  // watches in use, and how many times each (one folder met twice)
  std::unordered_set<int> stopped;         // watches no longer in use whose folders are still there
  bool renewed = false;
};

// The calling thread's notices; in a child process, new ones.
Notices& ThreadNotices() {
  static thread_local Notices notices;
  if (notices.forks != Forks) notices.renew();
  return notices;
}

// Reads every queued event, giving each of a watch in use to `take`, and forgetting the watches that the kernel
// removed with their folders; false when the queue overflowed or could not be read.
bool DrainEvents(Notices* notices, void (*take)(const FolderChange& change)) {
  bool whole = true;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t count = read(notices->inotify, buffer, sizeof buffer);
    if (count < 0) return whole && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (count == 0) return false;
    for (ssize_t offset = 0; offset < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      offset += sizeof(inotify_event) + event->len;
      if (event->mask & IN_Q_OVERFLOW) {
        whole = false;
        continue;
      }
      const bool stopped = notices->stopped.count(event->wd) != 0;
      if (event->mask & IN_IGNORED) {  // gone with its folder
        notices->stopped.erase(event->wd);
        notices->live.erase(event->wd);
      }
      if (!stopped && take) {
        const std::string_view name(event->name, strnlen(event->name, event->len));
        take(FolderChange{FolderWatch{event->wd, notices->instance}, event->mask, name});
      }
    }
    // A reading stops only when the queue is empty or the next event does not fit: with room left for the
    // largest event, the queue was empty.
    if (sizeof buffer - count >= sizeof(inotify_event) + NAME_MAX + 1) return whole;
  }
}

}  // namespace

FolderWatch WatchFolder(int fd) {
  Notices& notices = ThreadNotices();
  if (!notices.usable()) return FolderWatch{};
  char path[32];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  constexpr uint32_t kinds =
      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  // A folder watched before gets its earlier watch back, with every change since still queued.
  const int id = inotify_add_watch(notices.inotify, path, kinds);
  if (id >= 0) {
    notices.stopped.erase(id);
    notices.live[id]++;
  }
  return FolderWatch{id, notices.instance};
}

void UnwatchFolder(const FolderWatch& watch) {
  Notices& notices = ThreadNotices();
  if (!watch.watched() || watch.instance != notices.instance) return;
  const auto use = notices.live.find(watch.id);
  if (use == notices.live.end() || --use->second > 0) return;
  notices.live.erase(use);
  notices.stopped.insert(watch.id);
}

bool TakeFolderChanges(void (*take)(const FolderChange& change)) {
  Notices& notices = ThreadNotices();
  if (notices.usable() && notices.stopped.size() > StoppedWatchesLimit) notices.renew();
  if (notices.renewed) {
    notices.renewed = false;
    return false;
  }
  if (!notices.usable()) return true;
  pollfd waiting[2] = {{notices.inotify, POLLIN, 0}, {notices.mounts, POLLPRI, 0}};
  // When the answer is false every queued change is read and dropped, so that none is applied to what the caller
  // looks at afresh.
  if (poll(waiting, 2, 0) < 0) {
    DrainEvents(&notices, nullptr);
    return false;
  }
  const bool mountsChanged = (waiting[1].revents & (POLLERR | POLLPRI)) != 0;
  const bool queued = (waiting[0].revents & POLLIN) != 0;
  if (mountsChanged) {
    if (queued) DrainEvents(&notices, nullptr);
    return false;
  }
  return !queued || DrainEvents(&notices, take);
}

}  // namespace vq
