// The stand-in's read-ahead (platform/linux/kernel32/read_ahead.h) under real searches, walks and runs, on a tmpfs
// and an ext4 file system mounted as drive D:: it changes no access time (as the owner and as another user), a
// Stop ends it at once and a run's end lets go of the volume, a folder changed while it is read ahead leads to
// nothing the listing did not name, and a folder already in memory is left alone. (That results are the same with
// read-ahead on and off is shown by running walk_test again with VQ_READ_AHEAD=0 and with VQ_READ_AHEAD=always.)
#include "read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/request.h"
#include "config/window_handles.h"
#include "engine/run.h"
#include "engine/walk.h"
#include "folder_access.h"
#include "resources/resource.h"
#include "support/data_file.h"
#include "support/other_user.h"
#include "support/panel_fixture.h"
#include "support/status_recorder.h"
#include "support/test_mounts.h"
#include "support/walk_fixture.h"
#include "system_calls.h"

namespace {

constexpr uid_t ChangingUser = 65534;
constexpr uid_t OwningUser = 65533;
constexpr uid_t Administrator = 0;
const FileSystem FileSystems[] = {FileSystem::Tmpfs, FileSystem::Ext4};

using Names = std::set<std::string>;

int AsUser(uid_t user, const std::function<int()>& body) { return RunAsOtherUser(body, user, user); }
// Runs `body` in this process, every thread of it (the helpers too) with `user` as effective user and group and no
// other group, then gives the test back its own. -1 when the user cannot be taken.
int AsEffectiveUser(uid_t user, const std::function<int()>& body) {
  std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
  if (getgroups(static_cast<int>(groups.size()), groups.data()) < 0 || setgroups(0, nullptr) != 0 ||
      setegid(user) != 0 || seteuid(user) != 0)
    return -1;
  const int result = body();
  if (seteuid(0) != 0 || setegid(0) != 0 || setgroups(groups.size(), groups.data()) != 0) return -1;
  return result;
}
int ResultOf(int status) { return status == 0 ? 0 : errno; }

// True on a thread of the read-ahead's helpers, which bear its name.
bool OnHelperThread() {
  char name[16] = "";
  pthread_getname_np(pthread_self(), name, sizeof name);
  return strcmp(name, "vq-read-ahead") == 0;
}

// What the helpers' calls run in this test, on a helper thread: before a helper opens the entry `name` (Open, `fd`
// -1), right after it opened it as `fd` (Opened), and before it asks for what `fd` holds (Read: its first block, or
// its names). Set before a search starts and cleared once its folders are let go (which waits for the helpers'
// calls).
enum class HelperCall { Open, Opened, Read };
std::function<void(HelperCall call, const char* name, int fd)> OnHelperCall;
// What runs on any other thread before it opens an entry that is neither a folder nor held (O_PATH): a file.
std::function<void()> BeforeAFileIsOpened;

long WatchedOpen(int folder, const char* name, open_how* how, size_t size) {
  if (!OnHelperThread()) {
    if (BeforeAFileIsOpened && !(how->flags & (O_DIRECTORY | O_PATH))) BeforeAFileIsOpened();
    return vq::KernelCalls.openat2(folder, name, how, size);
  }
  if (OnHelperCall) OnHelperCall(HelperCall::Open, name, -1);
  const long fd = vq::KernelCalls.openat2(folder, name, how, size);
  if (OnHelperCall && fd >= 0) OnHelperCall(HelperCall::Opened, name, static_cast<int>(fd));
  return fd;
}
void BeforeHelperRead(int fd) {
  if (OnHelperCall && OnHelperThread()) OnHelperCall(HelperCall::Read, nullptr, fd);
}
// The calls above in the table, for the life of a fixture.
struct WatchedCalls {
  vq::ReplacedCall<&vq::SystemCalls::openat2> open{WatchedOpen};
  vq::ReplacedCall<&vq::SystemCalls::posix_fadvise> advise{[](int fd, off_t offset, off_t length, int advice) {
    BeforeHelperRead(fd);
    return vq::KernelCalls.posix_fadvise(fd, offset, length, advice);
  }};
  vq::ReplacedCall<&vq::SystemCalls::preadv2> probe{
      [](int fd, const iovec* vectors, int count, off_t offset, int flags) {
        BeforeHelperRead(fd);
        return vq::KernelCalls.preadv2(fd, vectors, count, offset, flags);
      }};
  vq::ReplacedCall<&vq::SystemCalls::getdents64> names{[](int fd, void* buffer, size_t size) {
    BeforeHelperRead(fd);
    return vq::KernelCalls.getdents64(fd, buffer, size);
  }};
};

struct FileId {
  dev_t device;
  ino_t inode;
  bool operator<(const FileId& other) const {
    return device != other.device ? device < other.device : inode < other.inode;
  }
};
FileId IdOf(const std::string& path) {
  struct stat info = {};
  lstat(path.c_str(), &info);
  return {info.st_dev, info.st_ino};
}

// Every file and folder below `folder` (links not followed) with its access time, its folders read without
// changing their own (O_NOATIME: the test runs as root).
using AccessTimes = std::map<std::string, std::pair<time_t, long>>;
void AddAccessTimes(const std::string& folder, const std::string& relative, AccessTimes* times) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOATIME | O_NOFOLLOW);
  if (fd < 0) return;
  DIR* listing = fdopendir(fd);
  if (!listing) {
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const timespec accessed = AccessTimeOf(folder + "/" + name);
    (*times)[relative + name] = {accessed.tv_sec, accessed.tv_nsec};
    if (entry->d_type == DT_DIR) AddAccessTimes(folder + "/" + name, relative + name + "/", times);
  }
  closedir(listing);
}
AccessTimes AccessTimesUnder(const std::string& folder) {
  AccessTimes times;
  AddAccessTimes(folder, "", &times);
  return times;
}

// Drops the cached pages of a file (written back first), so that its header must come from the disk again.
void DropCachedPages(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOATIME);
  if (fd < 0) return;
  fsync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

bool HeaderInMemory(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOATIME);
  char byte;
  iovec into = {&byte, 1};
  const bool cached = fd >= 0 && preadv2(fd, &into, 1, 0, RWF_NOWAIT) >= 0;
  if (fd >= 0) close(fd);
  return cached;
}

class ReadAheadTest : public WalkWithHookTest {
 protected:
  void SetUp() override {
    WalkWithHookTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root: to mount, and to act as other users";
    chmod(root().c_str(), 0755);
    vq::SetReadAheadMode(vq::ReadAheadMode::Always);
  }
  void TearDown() override {
    endCase();
    WalkWithHookTest::TearDown();
  }
  std::string startCase(FileSystem fileSystem, mode_t mode) {
    endCase();
    const std::string why = mounts.mount(fileSystem, root() + "/d", root() + "/ext4.img");
    if (!why.empty()) return why;
    makeFolder(onDriveD("Data/Work"));
    chmod(onDriveD("Data/Work").c_str(), mode);
    return "";
  }
  // Lets go of the folders this thread holds (which ends their read-ahead), then of the hooks and mounts.
  void endCase() {
    vq::ForgetHeldFolders();
    OnHelperCall = nullptr;
    OnStep = nullptr;
    mounts.releaseAll();
  }
  void ownedFile(const std::string& relative, const std::string& bytes, uid_t owner, time_t time) const {
    writeFile(onDriveD(relative), bytes);
    SetFileTimes(onDriveD(relative), time, time);
    chown(onDriveD(relative).c_str(), owner, owner);
  }
  void ownedFolder(const std::string& relative, uid_t owner, time_t time) const {
    makeFolder(onDriveD(relative));
    SetFileTimes(onDriveD(relative), time, time);
    chown(onDriveD(relative).c_str(), owner, owner);
  }

  bool walk() { return CleanFolder("D:\\Data\\Work"); }
  Names work() const { return treeOf(onDriveD("Data/Work")); }

  TestMounts mounts;
  WatchedCalls calls;
  const std::string oldData = DataFileBytes(TestIdentification, TestInstalledVersion, 2048);
  const std::string recentData = DataFileBytes(TestIdentification, TestInstalledVersion2, 3000);
};

// A search as the files' owner and as a user who does not own them, with read-ahead asking for every header
// (posix_fadvise) and with read-ahead probing first whether they are in memory (preadv2, only through a descriptor
// that keeps the access time): no access time of a file or folder below the searched folder changes, though each
// was last accessed long ago and no later than written (so that relatime would update it on a read).
TEST_F(ReadAheadTest, NoAccessTimeChangesAsTheOwnerOrAnotherUser) {
  struct Reader {
    const char* name;
    uid_t owner;  // of the files; the search runs as ChangingUser
  } readers[] = {{"as the owner", ChangingUser}, {"as another user", OwningUser}};
  struct Mode {
    const char* name;
    vq::ReadAheadMode mode;
  } modes[] = {{"every header asked for", vq::ReadAheadMode::Always}, {"probed first", vq::ReadAheadMode::On}};
  constexpr int Files = 20;
  for (FileSystem fileSystem : FileSystems) {
    for (const Reader& reader : readers) {
      for (const Mode& mode : modes) {
        const std::string name = std::string(NameOf(fileSystem)) + ", " + reader.name + ", " + mode.name;
        const std::string why = startCase(fileSystem, 0755);
        if (!why.empty()) GTEST_SKIP() << why;
        for (int i = 0; i < Files; i++)
          ownedFile("Data/Work/f" + std::to_string(i) + ".dat", oldData, reader.owner, longAgo);
        ownedFile("Data/Work/Sub/s.dat", oldData, reader.owner, longAgo);
        ownedFolder("Data/Work/Sub", reader.owner, longAgo);
        const auto before = AccessTimesUnder(onDriveD("Data/Work"));
        ASSERT_EQ(before.size(), Files + 2u) << name;
        vq::SetReadAheadMode(mode.mode);
        vq::ReadAheadCounts start, done;
        const int searched = AsEffectiveUser(ChangingUser, [&] {
          start = vq::ReadAheadCountsNow();
          WIN32_FIND_DATAA data;
          HANDLE search = FindFirstFileA("D:\\Data\\Work\\*", &data);
          if (search == INVALID_HANDLE_VALUE) return 1;
          vq::WaitForReadAheadIdle();
          done = vq::ReadAheadCountsNow();
          FindClose(search);
          vq::ForgetHeldFolders();
          return 0;
        });
        vq::SetReadAheadMode(vq::ReadAheadMode::Always);
        ASSERT_EQ(searched, 0) << name;
        EXPECT_EQ(vq::ReadAheadCountsNow().descriptors, 0u) << name;
        EXPECT_GT(done.looked - start.looked, 0u) << name;
        if (mode.mode == vq::ReadAheadMode::Always) {
          EXPECT_GE(done.advised - start.advised, Files + 0u) << name;
        } else if (reader.owner == ChangingUser) {
          EXPECT_EQ(done.warmFolders - start.warmFolders, 1u) << name << ": probed, found in memory, left alone";
        } else {
          EXPECT_GT(done.advised - start.advised, 0u) << name << ": another's header cannot be probed, so is read ahead";
        }
        EXPECT_EQ(AccessTimesUnder(onDriveD("Data/Work")), before) << name;
      }
    }
  }
}

// A folder that another program changes while it is read ahead: right before a helper opens a listed file A.dat
// or the listed folder Sub, a real second process replaces it (a link to a file or folder elsewhere, a FIFO, a
// file exchanged with renameat2 RENAME_EXCHANGE, nothing, a tmpfs mounted over Sub). The read-ahead opens nothing
// through a link or on another mount, asks for nothing of an entry that is not the listed one, does not wait on
// the FIFO, and the walk leaves alone whatever the listing did not name.
TEST_F(ReadAheadTest, AFolderChangedWhileReadAhead) {
  enum class Change { FileToLink, FileToFifo, FileExchanged, FileRemoved, FolderToLink, FolderMountedOver };
  struct Case {
    const char* name;
    Change change;
    Names work;  // what the walk leaves in Work
  } cases[] = {
      {"A.dat replaced by a link to an old file elsewhere", Change::FileToLink, {"A.dat"}},
      {"A.dat replaced by a FIFO", Change::FileToFifo, {"A.dat"}},
      {"A.dat exchanged with a recent file elsewhere", Change::FileExchanged, {"A.dat"}},
      {"A.dat removed", Change::FileRemoved, {}},
      {"Sub replaced by a link to a folder elsewhere", Change::FolderToLink, {"Gone/", "Gone/s.dat", "Sub"}},
      {"a tmpfs mounted over Sub", Change::FolderMountedOver, {"Sub/", "Sub/s.dat"}},
  };
  for (FileSystem fileSystem : FileSystems) {
    for (const Case& c : cases) {
      const std::string name = std::string(NameOf(fileSystem)) + ", " + c.name;
      const std::string why = startCase(fileSystem, 0777);
      if (!why.empty()) GTEST_SKIP() << why;
      SetRequestMode(job, NotModified);
      ownedFile("Data/Work/A.dat", oldData, ChangingUser, longAgo);
      ownedFile("Data/Work/B.dat", oldData, ChangingUser, longAgo);
      ownedFile("Data/Work/Sub/s.dat", oldData, ChangingUser, longAgo);
      ownedFolder("Data/Work/Sub", ChangingUser, longAgo);
      ownedFile("Data/Outside/target.dat", oldData, ChangingUser, longAgo);
      ownedFolder("Data/Outside", ChangingUser, longAgo);
      ownedFile("Data/Own/new.dat", recentData, ChangingUser, recent);
      ownedFolder("Data/Own", ChangingUser, recent);
      const std::string a = onDriveD("Data/Work/A.dat"), sub = onDriveD("Data/Work/Sub");
      const std::string outside = onDriveD("Data/Outside"), target = outside + "/target.dat";
      const std::string exchanged = onDriveD("Data/Own/new.dat");
      const auto outsideTimes = AccessTimesUnder(outside);
      const FileId targetId = IdOf(target), outsideId = IdOf(outside), exchangedId = IdOf(exchanged);
      const bool onFile = c.change < Change::FolderToLink;
      FileId fifoId = {}, mountId = {};
      Names inTheMount;

      std::mutex lock;
      std::condition_variable madeChange;
      int changed = -1;
      std::vector<FileId> opened, read;  // what the helpers opened, and what they went on to read ahead
      OnHelperCall = [&](HelperCall call, const char* entry, int fd) {
        if (call == HelperCall::Opened || call == HelperCall::Read) {
          struct stat info = {};
          fstat(fd, &info);
          std::lock_guard<std::mutex> hold(lock);
          (call == HelperCall::Opened ? opened : read).push_back({info.st_dev, info.st_ino});
          return;
        }
        if (strcmp(entry, onFile ? "A.dat" : "Sub") != 0) return;
        {
          std::lock_guard<std::mutex> hold(lock);
          if (changed != -1) return;
        }
        int result = 0;
        switch (c.change) {
          case Change::FileToLink:
            result = AsUser(ChangingUser, [&] { return ResultOf(unlink(a.c_str()) || symlink(target.c_str(), a.c_str())); });
            break;
          case Change::FileToFifo:
            result = AsUser(ChangingUser, [&] { return ResultOf(unlink(a.c_str()) || mkfifo(a.c_str(), 0644)); });
            fifoId = IdOf(a);
            break;
          case Change::FileExchanged:
            result = AsUser(ChangingUser, [&] {
              return ResultOf(syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, exchanged.c_str(), RENAME_EXCHANGE));
            });
            break;
          case Change::FileRemoved:
            result = AsUser(ChangingUser, [&] { return ResultOf(unlink(a.c_str())); });
            break;
          case Change::FolderToLink:
            result = AsUser(ChangingUser, [&] {
              return ResultOf(rename(sub.c_str(), onDriveD("Data/Work/Gone").c_str()) ||
                              symlink(outside.c_str(), sub.c_str()));
            });
            break;
          case Change::FolderMountedOver:
            mounts.adopt(sub);
            result = AsUser(Administrator, [&] { return ResultOf(::mount("vqahead", sub.c_str(), "tmpfs", 0, "size=1m")); });
            dataFile("Data/Work/Sub/m.dat", TestInstalledVersion, longAgo, longAgo);
            mountId = IdOf(sub);
            inTheMount = treeOf(sub);
            break;
        }
        std::lock_guard<std::mutex> hold(lock);
        changed = result;
        madeChange.notify_all();
      };
      // The walk handles Work's entries only once the change is made (or given up on).
      OnStep = [&] {
        std::unique_lock<std::mutex> hold(lock);
        madeChange.wait_for(hold, std::chrono::seconds(20), [&] { return changed != -1; });
      };
      // Were a helper to wait on the FIFO, a writer opening it frees it; the test then fails.
      std::atomic<bool> walked{false}, freed{false};
      std::thread watchdog([&] {
        for (int i = 0; i < 300 && !walked; i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (walked) return;
        const int writer = open(a.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
          freed = true;
          close(writer);
        }
      });
      EXPECT_TRUE(walk()) << name;
      vq::ForgetHeldFolders();
      walked = true;
      watchdog.join();
      EXPECT_FALSE(freed) << name << ": a helper waited on the FIFO";
      EXPECT_EQ(changed, 0) << name << ": the change was made as a helper was about to open the entry";
      EXPECT_EQ(vq::ReadAheadCountsNow().descriptors, 0u) << name;

      std::lock_guard<std::mutex> hold(lock);
      for (const FileId& id : opened) {
        EXPECT_FALSE(id.device == targetId.device && id.inode == targetId.inode) << name << ": opened through the link";
        EXPECT_FALSE(id.device == outsideId.device && id.inode == outsideId.inode) << name << ": opened through the link";
        if (c.change == Change::FolderMountedOver) {
          EXPECT_NE(id.device, mountId.device) << name << ": opened on the mount";
        }
      }
      for (const FileId& id : read) {
        EXPECT_FALSE(c.change == Change::FileExchanged && id.device == exchangedId.device && id.inode == exchangedId.inode)
            << name << ": read ahead the file exchanged in";
        EXPECT_FALSE(c.change == Change::FileToFifo && id.device == fifoId.device && id.inode == fifoId.inode)
            << name << ": read ahead the FIFO";
      }
      EXPECT_EQ(AccessTimesUnder(outside), outsideTimes) << name;
      EXPECT_TRUE(readFile(target) == oldData) << name;
      if (c.change == Change::FileExchanged) {
        EXPECT_TRUE(readFile(a) == recentData) << name;
        EXPECT_TRUE(readFile(exchanged) == oldData) << name << ": the entry exchanged out of Work stays";
      }
      if (c.change == Change::FolderMountedOver) {
        EXPECT_EQ(treeOf(sub), inTheMount) << name << ": nothing in the mount is touched";
        EXPECT_EQ(Unmount(sub), 0) << name << ": " << strerror(errno);
      }
      EXPECT_EQ(work(), c.work) << name;
    }
  }
}

// A folder already in memory is left alone after a probe of a few headers; the same folder with its headers out of
// memory is read ahead, and its headers are in memory afterwards.
TEST_F(ReadAheadTest, AFolderInMemoryIsLeftAloneAndOneOnDiskIsReadAhead) {
  constexpr int Files = 40;
  const std::string why = startCase(FileSystem::Ext4, 0755);
  if (!why.empty()) GTEST_SKIP() << why;
  vq::SetReadAheadMode(vq::ReadAheadMode::On);
  for (int i = 0; i < Files; i++) ownedFile("Data/Work/f" + std::to_string(i) + ".dat", oldData, 0, longAgo);
  const std::string last = onDriveD("Data/Work/f" + std::to_string(Files - 1) + ".dat");
  for (bool inMemory : {true, false}) {
    const std::string name = inMemory ? "in memory" : "on disk";
    if (!inMemory) {
      for (int i = 0; i < Files; i++) DropCachedPages(onDriveD("Data/Work/f" + std::to_string(i) + ".dat"));
      ASSERT_FALSE(HeaderInMemory(last)) << "the page cache was not dropped";
    }
    const vq::ReadAheadCounts start = vq::ReadAheadCountsNow();
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA("D:\\Data\\Work\\*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << name;
    vq::WaitForReadAheadIdle();
    const vq::ReadAheadCounts done = vq::ReadAheadCountsNow();
    FindClose(search);
    vq::ForgetHeldFolders();
    if (inMemory) {
      EXPECT_EQ(done.warmFolders - start.warmFolders, 1u) << name;
      EXPECT_EQ(done.advised - start.advised, 0u) << name;
      EXPECT_LE(done.headers - start.headers, 4u) << name << ": a few probes";
    } else {
      EXPECT_EQ(done.warmFolders - start.warmFolders, 0u) << name;
      EXPECT_GE(done.advised - start.advised, Files + 0u) << name;
      bool warmed = false;
      for (int i = 0; i < 200 && !warmed; i++) {
        warmed = HeaderInMemory(last);
        if (!warmed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(warmed) << name << ": the last header was read ahead";
    }
  }
}

// How many entries the helpers opened since the case started.
std::atomic<int> OpenedEntries{0};

// True once a helper has opened an entry (on a busy machine they may start late); false after 10 seconds.
bool WaitForOpenedEntry() {
  for (int i = 0; i < 1000 && OpenedEntries == 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return OpenedEntries > 0;
}

// The program on a product key whose registered folder D:\Data lies on a volume mounted for the test, with each
// helper's call on an entry it opened taking long (it holds the entry's descriptor meanwhile).
std::atomic<int> CallMilliseconds{0};
class ReadAheadRunTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root: to mount";
    vq::SetReadAheadMode(vq::ReadAheadMode::Always);
  }
  void TearDown() override {
    StopAndWaitForRun();
    OnHelperCall = nullptr;
    BeforeAFileIsOpened = nullptr;
    mounts.releaseAll();
    PanelTest::TearDown();
  }
  // Mounts a fresh volume over drive D: holding Data\notes.txt (which keeps D:\Data registered) and `files` old
  // data files in Data\Work, opens the program the first time, and makes each helper's call on an entry it opened
  // take `milliseconds`. "" when ready.
  std::string startCase(FileSystem fileSystem, int files, int milliseconds) {
    mounts.releaseAll();
    const std::string why = mounts.mount(fileSystem, onDriveD(""), root() + "/ext4.img");
    if (!why.empty()) return why;
    writeFile(onDriveD("Data/notes.txt"), "kept");
    for (int i = 0; i < files; i++) dataFile("Data\\Work\\f" + std::to_string(i) + ".dat", TestInstalledVersion);
    if (!opened_) {
      writeProductKey({"D:\\Data"});
      open();
      if (HasFatalFailure()) return "the program did not open";
      opened_ = true;
    }
    OpenedEntries = 0;
    CallMilliseconds = milliseconds;
    OnHelperCall = [](HelperCall call, const char*, int) {
      if (call != HelperCall::Opened) return;
      OpenedEntries++;
      std::this_thread::sleep_for(std::chrono::milliseconds(CallMilliseconds));
    };
    return "";
  }
  // After the run: the helpers hold no descriptor, nothing is read ahead, and the volume unmounts at once.
  void expectVolumeLetGo(const std::string& name) {
    const vq::ReadAheadCounts counts = vq::ReadAheadCountsNow();
    EXPECT_EQ(counts.descriptors, 0u) << name << ": the helpers hold nothing once the run has ended";
    EXPECT_EQ(counts.jobs, 0u) << name << ": nothing is read ahead";
    EXPECT_EQ(Unmount(onDriveD("")), 0) << name << ": " << strerror(errno);
  }

  TestMounts mounts;
  WatchedCalls calls;
  bool opened_ = false;
};

// Stop pressed while the helpers read ahead a folder of many files: the read-ahead was cut short, and the volume
// is let go once the run has ended.
TEST_F(ReadAheadRunTest, StopDuringReadAheadEndsAtOnce) {
  constexpr int Files = 400;
  for (FileSystem fileSystem : FileSystems) {
    const std::string name = NameOf(fileSystem);
    const std::string why = startCase(fileSystem, Files, 200);
    if (!why.empty()) GTEST_SKIP() << why;
    const vq::ReadAheadCounts start = vq::ReadAheadCountsNow();
    {
      StatusRecorder recorder(true);
      const HWND statusBar = StatusBar;
      StatusBar = recorder.window();
      answerBoxes(IDNO);
      ASSERT_TRUE(click(IDC_PURGE)) << name;
      ASSERT_TRUE(recorder.waitUntilHeld()) << name;
      ASSERT_TRUE(WaitForOpenedEntry()) << name << ": the helpers read ahead";
      ASSERT_TRUE(click(IDC_STOP)) << name;
      waitForRunEnd();
      StatusBar = statusBar;
    }
    EXPECT_LT(vq::ReadAheadCountsNow().headers - start.headers, Files / 2u) << name << ": the read-ahead was cut short";
    expectVolumeLetGo(name);
  }
}

// A whole run, deleting for good and to the Trash, ending while the helpers' calls are in flight: the volume is let
// go once the run has ended.
TEST_F(ReadAheadRunTest, TheVolumeUnmountsRightAfterARun) {
  constexpr int Files = 60;
  for (FileSystem fileSystem : FileSystems) {
    for (bool toTrash : {false, true}) {
      const std::string name = std::string(NameOf(fileSystem)) + (toTrash ? ", to the Trash" : ", deleted for good");
      const std::string why = startCase(fileSystem, Files, 30);
      if (!why.empty()) GTEST_SKIP() << why;
      // The worker opens its first file once a helper has opened one.
      BeforeAFileIsOpened = [] { WaitForOpenedEntry(); };
      purge(toTrash ? IDYES : IDNO);
      BeforeAFileIsOpened = nullptr;
      EXPECT_FALSE(exists(onDriveD("Data/Work"))) << name << ": the run purged the volume";
      expectVolumeLetGo(name);
    }
  }
}

}  // namespace
