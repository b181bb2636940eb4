// The floor's walk by several threads: folders listed by one thread each, their entries shared out.
#include "floor_parallel.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace floorjob {
namespace {

// A folder being walked. It stays open until every one of its entries is done, a sub-folder's entry once that
// sub-folder's walk has ended and its removal was tried.
struct Folder {
  Folder* parent;  // null for a registered folder, whose entries are the named folders and which stays
  std::string name;
  std::string path;
  int fd;
  Listing listing;
  size_t next = 0;  // the position of the next entry to hand out, under the pool's lock
  std::atomic<long> pending{0};
};

class Pool {
 public:
  // Adds a folder whose entries are to be handed out; it must have at least one.
  void Add(Folder* folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_.push_back(folder);
    ready_.notify_all();
  }

  // Hands out entries until none is left and no thread can add more, then adds this thread's counts to the total.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return !open_.empty() || busy_ == 0; });
      if (open_.empty()) break;
      // The folder added last first: its sub-folders are walked before the folders added earlier.
      Folder* folder = open_.back();
      const size_t at = folder->next++;
      if (folder->next >= folder->listing.Count()) open_.pop_back();
      busy_++;
      lock.unlock();
      Handle(folder, at);
      lock.lock();
      if (--busy_ == 0 && open_.empty()) ready_.notify_all();
    }
    total_ += TheCounts;
  }

  Counts Total() const { return total_; }

 private:
  void Handle(Folder* folder, size_t at) {
    const char* name = folder->listing.Name(at);
    const std::string path = folder->path + "/" + name;
    if (!folder->parent) return Walk(folder, name, path);
    struct stat st;
    const Kind kind = KindOf(folder->fd, name, folder->listing.Type(at), &st);
    if (kind == Kind::Folder) return Walk(folder, name, path);
    if (kind == Kind::File) CleanFile(folder->fd, name, st, path);
    Done(folder);
  }

  // Opens and lists a sub-folder and hands its entries out; one without entries ends its walk at once.
  void Walk(Folder* parent, const char* name, const std::string& path) {
    const int fd = OpenFolder(parent->fd, name);
    if (fd < 0) {
      RemoveFolder(parent->fd, name);
      return Done(parent);
    }
    Folder* folder = new Folder{parent, name, path, fd, {}};
    if (!ReadFolder(fd, &folder->listing)) folder->listing = Listing{};
    if (folder->listing.Count() == 0) return End(folder);
    folder->pending = static_cast<long>(folder->listing.Count());
    Add(folder);
  }

  // One entry of the folder is done; the last one ends the folder's walk.
  void Done(Folder* folder) {
    if (--folder->pending == 0) End(folder);
  }

  // The folder's walk has ended: it is closed and, unless it is a registered folder, removed when empty.
  void End(Folder* folder) {
    Counted(close(folder->fd));
    Folder* parent = folder->parent;
    if (parent) RemoveFolder(parent->fd, folder->name.c_str());
    delete folder;
    if (parent) Done(parent);
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Folder*> open_;
  int busy_ = 0;
  Counts total_;
};

}  // namespace

Counts CleanInParallel(const std::vector<std::string>& registered, int threads) {
  Pool pool;
  for (const std::string& absolute : registered) {
    const int fd = Counted(open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd < 0) continue;
    auto* folder = new Folder{nullptr, absolute, absolute, fd, {}};
    for (const std::string& name : TheOptions.names) folder->listing.Add(0, DT_DIR, name.c_str());
    folder->pending = static_cast<long>(TheOptions.names.size());
    pool.Add(folder);
  }
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; i++) workers.emplace_back([&pool] { pool.Work(); });
  for (std::thread& worker : workers) worker.join();
  return pool.Total();
}

}  // namespace floorjob
