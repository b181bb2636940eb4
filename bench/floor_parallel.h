// The floor's walk done by several threads at once: what this machine can do at the most on a cold disk.
#pragma once

#include <string>
#include <vector>

#include "floor_job.h"

namespace floorjob {

// Walks REGISTERED/NAME for every registered folder (opened here) and name with `threads` threads: each folder
// is listed by one thread, its entries are handed out one at a time to whichever thread is free, its
// sub-folders are walked the same way, and it is removed (when empty) once its own walk has ended, as the
// single-threaded walk decides. The same calls for every entry, in another order. Returns the threads' counts.
Counts CleanInParallel(const std::vector<std::string>& registered, int threads);

}  // namespace floorjob
