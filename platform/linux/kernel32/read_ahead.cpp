// Read-ahead for a cold disk: a few helper threads warm the kernel's caches with what the thread that searched a
// folder will ask for next. See read_ahead.h.
#include "read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "file_attributes.h"
#include "folder_access.h"
#include "helper_thread.h"
#include "system_calls.h"

namespace vq {

namespace {

// How many helper threads read ahead. They spend their time waiting for the disk, not computing: on a cold tree
// the floor's job done by 8 threads ran about 2.3 times as fast as by one, and 16 or 32 threads no faster
// (bench/README.md, the parallel floor). On a warm tree they do next to nothing (see ProbeReach), so they do not
// compete with the worker for the processor.
constexpr int HelperThreads = 8;
// How many of a folder's first entries the searching thread looks through for a regular file whose header it probes
// before handing the folder to the helpers. One probe: each is a look, an open, a read and a close on the searching
// thread, and on a warm tree four probes a folder cost the run 7 %, one nothing measurable (bench/README.md,
// "Read-ahead on a cold disk").
constexpr size_t ProbeReach = 8;
// What a header read ahead covers: one page, more than the header the system reads (1,524 bytes).
constexpr off_t HeaderBytes = 4096;
// The room a helper reads a folder's names into; any size warms the folder's blocks alike.
constexpr size_t NameRoom = 16 * 1024;

// What reading ahead an entry found.
enum class Found { Nothing, InMemory, OnDisk };

}  // namespace

// A folder being read ahead: the searched folder and its listing (never copied: positions in it), and where the
// helpers are. Every field but `cancelled` is guarded by the pool's lock.
struct ReadAheadJob {
  const Folder* folder = nullptr;
  const FolderListing* listing = nullptr;
  size_t count = 0;
  size_t next = 0;        // the next position to read ahead
  int active = 0;         // helpers with a call in flight for it
  std::atomic<bool> cancelled{false};
};

namespace {

struct Pool {
  std::mutex lock;
  std::condition_variable work;     // helpers wait here for something to read ahead
  std::condition_variable settled;  // Cancel and WaitForReadAheadIdle wait here
  std::vector<ReadAheadJob*> jobs;  // started and not cancelled, the latest last
  bool helpersStarted = false;
};

Pool* ThePool = nullptr;
std::vector<Pool*> PoolsBeforeFork;  // in a child process, its parents' pools: their lock taken, their helpers gone

std::atomic<int> Mode{-1};

struct Counters {
  std::atomic<uint64_t> looked{0}, headers{0}, advised{0}, folders{0}, warmFolders{0}, descriptors{0};
} Counts;

// A descriptor a helper opened, counted while held and closed when the helper is done with it.
struct HeldDescriptor {
  explicit HeldDescriptor(int fd) : fd(fd) { Counts.descriptors++; }
  ~HeldDescriptor() {
    Sys.close(fd);
    Counts.descriptors--;
  }
  HeldDescriptor(const HeldDescriptor&) = delete;
  HeldDescriptor& operator=(const HeldDescriptor&) = delete;
  const int fd;
};

bool SameFile(const struct stat& opened, const struct statx& seen) {
  return opened.st_ino == seen.stx_ino && opened.st_dev == makedev(seen.stx_dev_major, seen.stx_dev_minor) &&
         (opened.st_mode & S_IFMT) == (seen.stx_mode & S_IFMT);
}

bool InMemoryFileSystem(int fd) {
  struct statfs system;
  return Sys.fstatfs(fd, &system) == 0 && (system.f_type == TMPFS_MAGIC || system.f_type == RAMFS_MAGIC);
}

// Asks for the first block of the listed regular file `name` that `seen` describes. Opened relative to the held
// folder, without following a link or crossing a mount, without waiting (a FIFO put in its place) and, where the
// user may, without touching its access time; confirmed with fstat. posix_fadvise reads no data through the
// descriptor, so no access time changes either way. With `probe`, first tells whether the block is in memory
// (preadv2 with RWF_NOWAIT, which reads only what is cached, and only through a descriptor opened with O_NOATIME).
Found WarmHeader(const ReadAheadJob& job, const char* name, const struct statx& seen, bool probe) {
  if (job.cancelled.load(std::memory_order_relaxed)) return Found::Nothing;
  bool keepsAccessTime;
  const int fd = OpenKeepingAccessTime(*job.folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY, &keepsAccessTime);
  if (fd < 0) return Found::Nothing;
  HeldDescriptor held(fd);
  Counts.headers++;
  struct stat opened;
  if (job.cancelled.load(std::memory_order_relaxed) || Sys.fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      !SameFile(opened, seen))
    return Found::Nothing;
  if (probe && keepsAccessTime) {
    char byte;
    iovec into = {&byte, 1};
    if (Sys.preadv2(fd, &into, 1, 0, RWF_NOWAIT) >= 0 || (errno == EOPNOTSUPP && InMemoryFileSystem(fd)))
      return Found::InMemory;
    if (job.cancelled.load(std::memory_order_relaxed)) return Found::Nothing;
  }
  Sys.posix_fadvise(fd, 0, HeaderBytes, POSIX_FADV_WILLNEED);
  Counts.advised++;
  return Found::OnDisk;
}

// Reads the names of the listed folder `name` that `seen` describes, to bring its blocks into memory; goes no
// deeper. Opened as WarmHeader opens a file; a folder the user does not own is left alone, since reading its
// names without O_NOATIME would change its access time.
void WarmFolder(const ReadAheadJob& job, const char* name, const struct statx& seen) {
  if (job.cancelled.load(std::memory_order_relaxed)) return;
  const int fd = OpenBeneath(*job.folder, name, O_RDONLY | O_DIRECTORY | O_NOATIME | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  HeldDescriptor held(fd);
  Counts.folders++;
  struct stat opened;
  if (Sys.fstat(fd, &opened) != 0 || !S_ISDIR(opened.st_mode) || !SameFile(opened, seen)) return;
  // On the heap: static thread-local storage lives on each thread's stack.
  thread_local std::vector<uint64_t> room(NameRoom / sizeof(uint64_t));
  while (!job.cancelled.load(std::memory_order_relaxed) &&
         Sys.getdents64(fd, room.data(), room.size() * sizeof(uint64_t)) > 0) {
  }
}

// Reads ahead the entry at `position`: its inode, and its first block (a regular file) or its names (a folder)
// when a Windows path reaches it (the system never opens the others). A probe reads ahead only a regular file.
Found WarmEntry(const ReadAheadJob& job, size_t position, bool probe) {
  const FolderListing& listing = *job.listing;
  const char* name = listing.NameAt(position);
  if (job.cancelled.load(std::memory_order_relaxed)) return Found::Nothing;
  struct statx seen;
  if (!StatEntry(job.folder->fd, name, &seen)) return Found::Nothing;
  Counts.looked++;
  const bool file = S_ISREG(seen.stx_mode) && seen.stx_size > 0, folder = S_ISDIR(seen.stx_mode) && !probe;
  if ((!file && !folder) || listing.Find(name) != position) return Found::Nothing;
  if (file) return WarmHeader(job, name, seen, probe);
  WarmFolder(job, name, seen);
  return Found::Nothing;
}

// Probes the first regular file among the listing's first ProbeReach entries (reading it ahead when it is not in
// memory); true when the folder looks to be in memory: that header was.
bool ProbeInMemory(const ReadAheadJob& job) {
  for (size_t position = 0; position < std::min(job.count, ProbeReach); position++) {
    const unsigned char type = job.listing->TypeAt(position);
    if (type == DT_REG || type == DT_UNKNOWN) return WarmEntry(job, position, true) == Found::InMemory;
  }
  return false;
}

// The latest job with something a helper may take, or null.
ReadAheadJob* NextJob(const Pool& pool) {
  for (auto job = pool.jobs.rbegin(); job != pool.jobs.rend(); ++job) {
    if ((*job)->next < (*job)->count) return *job;
  }
  return nullptr;
}

bool Idle(const ReadAheadJob& job) { return job.active == 0 && job.next >= job.count; }

// A helper: takes the latest folder's next entry, one call at a time, so that the entries the thread will reach
// first come first, and a folder it went into comes before the rest of the folder above.
void* Help(void* argument) {
  Pool& pool = *static_cast<Pool*>(argument);
  std::unique_lock<std::mutex> hold(pool.lock);
  for (;;) {
    ReadAheadJob* job = NextJob(pool);
    if (!job) {
      pool.work.wait(hold);
      continue;
    }
    job->active++;
    const size_t position = job->next++;
    hold.unlock();
    WarmEntry(*job, position, false);
    hold.lock();
    job->active--;
    if (job->active == 0 && (job->cancelled.load(std::memory_order_relaxed) || Idle(*job)))
      pool.settled.notify_all();
  }
  return nullptr;
}

// Starts the helpers. Under the lock.
void StartHelpers(Pool* pool) {
  pool->helpersStarted = true;
  for (int i = 0; i < HelperThreads; i++) StartHelperThread(Help, pool, "vq-read-ahead");
}

// The pool, made at the first use. A child process after fork has none of its parent's helpers, and starting
// threads between fork and exec is not safe in a process that had several: it reads nothing ahead. Its pool holds the
// jobs it inherited (their folders are its own copies), each with nothing left to do and no call in flight.
Pool* ThePoolNow() {
  static std::once_flag made;
  std::call_once(made, [] {
    ThePool = new Pool;
    pthread_atfork([] { ThePool->lock.lock(); }, [] { ThePool->lock.unlock(); },
                   [] {
                     Pool* fresh = new Pool;
                     fresh->jobs = std::move(ThePool->jobs);
                     for (ReadAheadJob* job : fresh->jobs) {
                       job->active = 0;
                       job->next = job->count;
                     }
                     PoolsBeforeFork.push_back(ThePool);
                     ThePool = fresh;
                     Mode = static_cast<int>(ReadAheadMode::Off);
                   });
  });
  return ThePool;
}

}  // namespace

void ReadAhead::Start(const Folder& folder) {
  const ReadAheadMode mode = ReadAheadModeNow();
  if (mode == ReadAheadMode::Off || job_ || !folder.listing || folder.listing->Count() == 0) return;
  auto* job = new ReadAheadJob;
  job->folder = &folder;
  job->listing = folder.listing.get();
  job->count = job->listing->Count();
  // The probe runs here, on the searching thread: a folder in memory then costs a few calls and wakes no helper.
  if (mode == ReadAheadMode::On && ProbeInMemory(*job)) {
    Counts.warmFolders++;
    delete job;
    return;
  }
  Pool* pool = ThePoolNow();
  {
    std::lock_guard<std::mutex> hold(pool->lock);
    if (!pool->helpersStarted) StartHelpers(pool);
    pool->jobs.push_back(job);
  }
  pool->work.notify_all();
  job_ = job;
}

void ReadAhead::Cancel() {
  if (!job_) return;
  Pool* pool = ThePool;
  std::unique_lock<std::mutex> hold(pool->lock);
  job_->cancelled = true;
  pool->jobs.erase(std::remove(pool->jobs.begin(), pool->jobs.end(), job_), pool->jobs.end());
  pool->settled.wait(hold, [this] { return job_->active == 0; });
  hold.unlock();
  delete job_;
  job_ = nullptr;
}

ReadAheadMode ReadAheadModeNow() {
  int mode = Mode.load(std::memory_order_relaxed);
  if (mode < 0) {
    const char* value = getenv("VQ_READ_AHEAD");
    const ReadAheadMode chosen = !value                        ? ReadAheadMode::On
                                 : strcmp(value, "0") == 0      ? ReadAheadMode::Off
                                 : strcmp(value, "always") == 0 ? ReadAheadMode::Always
                                                                : ReadAheadMode::On;
    int unset = -1;
    Mode.compare_exchange_strong(unset, static_cast<int>(chosen));
    mode = Mode.load(std::memory_order_relaxed);
  }
  return static_cast<ReadAheadMode>(mode);
}

void SetReadAheadMode(ReadAheadMode mode) { Mode = static_cast<int>(mode); }

ReadAheadCounts ReadAheadCountsNow() {
  ReadAheadCounts counts;
  counts.looked = Counts.looked;
  counts.headers = Counts.headers;
  counts.advised = Counts.advised;
  counts.folders = Counts.folders;
  counts.warmFolders = Counts.warmFolders;
  counts.descriptors = Counts.descriptors;
  Pool* pool = ThePoolNow();
  std::lock_guard<std::mutex> hold(pool->lock);
  counts.jobs = pool->jobs.size();
  return counts;
}

void WaitForReadAheadIdle() {
  Pool* pool = ThePoolNow();
  std::unique_lock<std::mutex> hold(pool->lock);
  pool->settled.wait(hold, [pool] { return std::all_of(pool->jobs.begin(), pool->jobs.end(), [](auto* job) {
                                      return Idle(*job);
                                    }); });
}

}  // namespace vq
