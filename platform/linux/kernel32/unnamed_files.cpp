// Unnamed files made ahead in a folder by a thread of their own (see unnamed_files.h).
#include "unnamed_files.h"

#include <fcntl.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "helper_thread.h"
#include "system_calls.h"

namespace vq {
namespace {

// Files kept ready; the maker fills up again once fewer than half are left.
constexpr size_t Ahead = 32;

// The files being made for one thread in one folder. Guarded by `lock`.
struct Maker {
  std::mutex lock;
  std::condition_variable wanted, idle;
  std::thread::id owner;
  int folder = -1;  // the owner's descriptor of the folder
  int own = -1;     // the maker's duplicate of it; -1 when making nothing
  std::vector<int> ready;
  bool making = false;  // a file being made through `own`
  bool started = false, failed = false;
};

thread_local bool Allowed = false;

void* MakeFiles(void* argument);

// Made at the first use, never destroyed. A child process after fork has no maker thread and makes nothing ahead.
Maker& TheMaker() {
  static Maker* maker = [] {
    pthread_atfork([] { TheMaker().lock.lock(); }, [] { TheMaker().lock.unlock(); },
                   [] {
                     Maker& inherited = TheMaker();
                     inherited.started = inherited.failed = true;
                     inherited.making = false;
                     inherited.lock.unlock();
                   });
    return new Maker;
  }();
  return *maker;
}

void* MakeFiles(void*) {
  Maker& maker = TheMaker();
  std::unique_lock<std::mutex> hold(maker.lock);
  for (;;) {
    maker.wanted.wait(hold, [&] { return maker.own >= 0 && !maker.failed && maker.ready.size() < Ahead; });
    const int own = maker.own;
    maker.making = true;
    hold.unlock();
    const int fd = Sys.openat(own, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    hold.lock();
    maker.making = false;
    if (fd >= 0) maker.ready.push_back(fd);
    else maker.failed = true;  // the caller's own call will tell why
    maker.idle.notify_all();
  }
  return nullptr;
}

// Stops making files and drops them. Under the lock, which it may let go while a file is being made.
void Drop(Maker& maker, std::unique_lock<std::mutex>& hold) {
  maker.idle.wait(hold, [&] { return !maker.making; });
  for (int fd : maker.ready) Sys.close(fd);
  maker.ready.clear();
  if (maker.own >= 0) Sys.close(maker.own);
  maker.own = maker.folder = -1;
  maker.owner = {};
  maker.failed = false;
}

}  // namespace

int TakeUnnamedFile(int folder) {
  if (!Allowed) return -1;
  Maker& maker = TheMaker();
  std::unique_lock<std::mutex> hold(maker.lock);
  if (maker.folder != folder || maker.owner != std::this_thread::get_id()) {
    if (maker.folder >= 0 && maker.owner != std::this_thread::get_id()) return -1;  // making for another thread
    Drop(maker, hold);
    if (!maker.started) maker.started = StartHelperThread(MakeFiles, nullptr, "vq-make-ahead");
    maker.own = maker.started ? Sys.fcntl(folder, F_DUPFD_CLOEXEC, 0) : -1;
    if (maker.own < 0) return -1;
    maker.folder = folder;
    maker.owner = std::this_thread::get_id();
    maker.wanted.notify_one();
    return -1;
  }
  if (maker.ready.empty()) return -1;
  const int fd = maker.ready.back();
  maker.ready.pop_back();
  if (maker.ready.size() < Ahead / 2) maker.wanted.notify_one();
  return fd;
}

void ForgetUnnamedFilesIn(int folder) {
  Maker& maker = TheMaker();
  std::unique_lock<std::mutex> hold(maker.lock);
  if (maker.folder == folder && folder >= 0) Drop(maker, hold);
}

void AllowUnnamedFilesAhead() { Allowed = true; }

void ForgetUnnamedFiles() {
  if (!Allowed) return;
  Allowed = false;
  Maker& maker = TheMaker();
  std::unique_lock<std::mutex> hold(maker.lock);
  if (maker.owner == std::this_thread::get_id()) Drop(maker, hold);
}

}  // namespace vq
