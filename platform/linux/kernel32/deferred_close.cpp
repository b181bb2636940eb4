// Descriptors of deleted files closed on a thread of their own (see deferred_close.h).
#include "deferred_close.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "helper_thread.h"
#include "system_calls.h"

namespace vq {
namespace {

// The closing thread takes the descriptors in batches of this many (or what is there after Gather); more than
// InFlight waiting are closed by their caller. A batch costs one wake-up of the thread, a descriptor a few
// microseconds of freeing.
constexpr size_t Batch = 16;
constexpr size_t InFlight = 256;
constexpr auto Gather = std::chrono::milliseconds(1);

struct Closer {
  std::mutex lock;
  std::condition_variable work, done;
  std::vector<int> waiting;
  size_t closing = 0;  // taken by the thread, not yet closed
  bool started = false, hurry = false;
};

// Made at the first use, never destroyed (the thread may outlive static destruction). A child process after fork has
// no closing thread: it closes its copies of the waiting descriptors and starts its own thread when it needs one.
Closer& TheCloser() {
  static Closer* closer = [] {
    pthread_atfork([] { TheCloser().lock.lock(); }, [] { TheCloser().lock.unlock(); },
                   [] {
                     Closer& inherited = TheCloser();
                     for (int fd : inherited.waiting) Sys.close(fd);
                     inherited.waiting.clear();
                     inherited.closing = 0;
                     inherited.started = inherited.hurry = false;
                     inherited.lock.unlock();
                   });
    return new Closer;
  }();
  return *closer;
}

void* CloseWaiting(void*) {
  Closer& closer = TheCloser();
  std::unique_lock<std::mutex> hold(closer.lock);
  for (;;) {
    closer.work.wait(hold, [&] { return !closer.waiting.empty(); });
    closer.work.wait_for(hold, Gather, [&] { return closer.hurry || closer.waiting.size() >= Batch; });
    std::vector<int> batch;
    batch.swap(closer.waiting);
    closer.closing = batch.size();
    hold.unlock();
    for (int fd : batch) Sys.close(fd);
    hold.lock();
    closer.closing = 0;
    if (closer.waiting.empty()) {
      closer.hurry = false;
      closer.done.notify_all();
    }
  }
  return nullptr;
}

}  // namespace

void CloseLater(int fd) {
  Closer& closer = TheCloser();
  {
    std::lock_guard<std::mutex> hold(closer.lock);
    if (!closer.started) closer.started = StartHelperThread(CloseWaiting, nullptr, "vq-close");
    if (closer.started && closer.waiting.size() < InFlight) {
      closer.waiting.push_back(fd);
      if (closer.waiting.size() == 1 || closer.waiting.size() == Batch) closer.work.notify_one();
      return;
    }
  }
  Sys.close(fd);
}

void WaitForDeferredCloses() {
  Closer& closer = TheCloser();
  std::unique_lock<std::mutex> hold(closer.lock);
  if (closer.waiting.empty() && closer.closing == 0) return;
  closer.hurry = true;
  closer.work.notify_one();
  closer.done.wait(hold, [&] { return closer.waiting.empty() && closer.closing == 0; });
}

}  // namespace vq
