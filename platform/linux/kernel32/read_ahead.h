// Read-ahead for a cold disk: while the thread that searched a folder works through its entries one after
// another, a few helper threads ask the kernel for what that thread will ask for next (each listed entry's inode,
// each listed regular file's first block, the folders below), as an operating system's cache would. Nothing they
// learn is kept or trusted: they only warm the kernel's caches, and every answer still comes from the calls the
// system makes, so results are the same with read-ahead on or off.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vq {

struct Folder;
struct ReadAheadJob;

// A searched folder's read-ahead, held by its Folder (as its last member, so that it goes before the folder's
// descriptor and listing): when the folder goes, the read-ahead is cancelled and the helpers' calls on it in flight
// are waited for (each closes what it opened), so no helper uses the folder's descriptor once it is closed, and no
// helper holds anything of the folder's volume once the thread lets go of the folder.
class ReadAhead {
 public:
  ReadAhead() = default;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() { Cancel(); }

  // Starts reading ahead the entries of `folder`'s listing, in listing order, unless read-ahead is off. The folder
  // must be readable and listed, and stay as it is (descriptor, mount, listing names) until Cancel.
  void Start(const Folder& folder);
  // No helper starts another call for the folder; returns once the calls in flight have ended.
  void Cancel();

 private:
  ReadAheadJob* job_ = nullptr;
};

// Whether searches read ahead: the environment's VQ_READ_AHEAD, read once: "0" Off; unset or anything else On
// (a folder whose probed headers are all in memory is left alone); "always" Always (read ahead even a folder in
// memory: for tests and benchmarks of the read-ahead itself). Off in a child process after fork.
enum class ReadAheadMode { Off, On, Always };
ReadAheadMode ReadAheadModeNow();
// For tests: overrides the environment for the searches that follow.
void SetReadAheadMode(ReadAheadMode mode);

// For tests: what the helpers have done since the process started, and hold now.
struct ReadAheadCounts {
  uint64_t looked = 0;       // entries looked at (statx)
  uint64_t headers = 0;      // regular files opened for their first block
  uint64_t advised = 0;      // first blocks asked for (posix_fadvise)
  uint64_t folders = 0;      // folders below opened for their names
  uint64_t warmFolders = 0;  // folders left alone: their probed headers were all in memory
  uint64_t descriptors = 0;  // descriptors the helpers hold now
  uint64_t jobs = 0;         // folders being read ahead now (started, not cancelled)
};
ReadAheadCounts ReadAheadCountsNow();
// For tests: returns once no folder being read ahead has an entry left to read ahead or a call in flight.
void WaitForReadAheadIdle();

}  // namespace vq
