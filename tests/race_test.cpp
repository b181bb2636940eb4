// Other programs changing the folders while the walk works in them, at the moment most dangerous: each change is
// made by a real second process (another user, or an administrator), on a tmpfs and on an ext4 file system
// mounted as drive D:, with deleted files going for good and to the Trash. The walk reaches no entry it did not
// list, and every listed old data file that stayed put still goes.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "config/request.h"
#include "engine/walk.h"
#include "folder_access.h"
#include "support/data_file.h"
#include "support/other_user.h"
#include "support/panel_fixture.h"
#include "support/test_mounts.h"
#include "support/walk_fixture.h"
#include "system_calls.h"

namespace {

// The user who makes the changes, and the one whose files must stay.
constexpr uid_t ChangingUser = 65534;
constexpr uid_t OwningUser = 65533;
constexpr uid_t Administrator = 0;

// What each race runs under: the file system of drive D:, and where deleted files go.
struct Setting {
  FileSystem fileSystem;
  bool toTrash;
};
const Setting Settings[] = {
    {FileSystem::Tmpfs, false}, {FileSystem::Tmpfs, true}, {FileSystem::Ext4, false}, {FileSystem::Ext4, true}};

std::string NameOf(const Setting& setting) {
  return std::string(NameOf(setting.fileSystem)) + (setting.toTrash ? ", to the Trash" : ", deleted for good");
}

// Runs `body` in a process of its own as `user`, and gives its result: 0 when the change was made, else the errno.
int AsUser(uid_t user, const std::function<int()>& body) { return RunAsOtherUser(body, user, user); }
int ResultOf(int status) { return status == 0 ? 0 : errno; }
// `format` with the number `k` in it.
std::string Numbered(const char* format, int k) {
  char text[64];
  snprintf(text, sizeof text, format, k);
  return text;
}
long long Nanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}
int Exchange(const std::string& a, const std::string& b) {
  return ResultOf(static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE)));
}

// A count that a test's other processes add to and the test reads, in memory shared with them.
class SharedCount {
 public:
  SharedCount()
      : count_(static_cast<std::atomic<long>*>(
            mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {}
  ~SharedCount() { munmap(count_, sizeof *count_); }
  SharedCount(const SharedCount&) = delete;
  SharedCount& operator=(const SharedCount&) = delete;
  void add() { count_->fetch_add(1); }
  long value() const { return count_->load(); }

 private:
  std::atomic<long>* count_;
};

// Another user's process running while the walk works, until the test ends it: `body` as `user`, which may tell the
// test through `ready()` (a pipe) that it is ready.
class OtherProcess {
 public:
  OtherProcess(uid_t user, const std::function<int(const std::function<void()>& ready)>& body) {
    int ends[2];
    if (pipe(ends) != 0) return;
    child_ = StartAsOtherUser(
        [&] {
          close(ends[0]);
          return body([&] { (void)!write(ends[1], "r", 1); });
        },
        user, user);
    close(ends[1]);
    char signal;
    ready_ = read(ends[0], &signal, 1) == 1;
    close(ends[0]);
  }
  ~OtherProcess() { stop(); }
  // True once the process said it was ready.
  bool ready() const { return ready_; }
  // Kills the process and waits for it.
  void stop() {
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    WaitForOtherUser(child_);
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
  bool ready_ = false;
};

// What runs as a call's check is about to hold the entry `name` open (O_PATH: a trashing or a deletion), after the
// lookup found it and before it is looked at.
std::function<void(const char* name)> OnHold;
long HoldingOpen(int folder, const char* name, open_how* how, size_t size) {
  if ((how->flags & O_PATH) && !(how->flags & O_DIRECTORY) && OnHold) OnHold(name);
  return vq::KernelCalls.openat2(folder, name, how, size);
}
// What runs at each rename that replaces nothing of the entry `name` (the move of a checked entry where nobody else
// can change it, and the move back of another entry): before it, and once it moved something, before that is
// checked.
enum class MoveMoment { Before, Moved };
std::function<void(const char* name, MoveMoment moment)> OnMove;
int MovingRename(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  if (OnMove && (flags & RENAME_NOREPLACE)) OnMove(from, MoveMoment::Before);
  const int result = vq::KernelCalls.renameat2(fromFolder, from, toFolder, to, flags);
  if (OnMove && (flags & RENAME_NOREPLACE) && result == 0) OnMove(from, MoveMoment::Moved);
  return result;
}

using Names = std::set<std::string>;

class RaceTest : public WalkWithHookTest {
 protected:
  void SetUp() override {
    WalkWithHookTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root: to mount, and to act as other users";
    // The other users reach the drive's folders.
    chmod(root().c_str(), 0755);
    SetRequestMode(job, NotModified);
  }
  void TearDown() override {
    endCase();
    WalkWithHookTest::TearDown();
  }

  // Mounts a fresh file system as drive D:, holding an empty D:\Data\Work with `mode`, and sets where deleted
  // files go. Returns "" when ready, else why the file system cannot be mounted.
  std::string startCase(const Setting& setting, mode_t mode) {
    endCase();
    const std::string why = mounts.mount(setting.fileSystem, root() + "/d", root() + "/ext4.img");
    if (!why.empty()) return why;
    makeFolder(onDriveD("Data/Work"));
    chmod(onDriveD("Data/Work").c_str(), mode);
    UseRecycleBin = setting.toTrash ? 1 : 0;
    return "";
  }
  // Lets go of what the last case left: the hooks, the folders the walk held, its mounts.
  void endCase() {
    OnStep = nullptr;
    OnHold = nullptr;
    OnMove = nullptr;
    vq::ForgetHeldFolders();
    mounts.releaseAll();
  }

  // A file on D: owned by `owner`, with both its times `time`.
  void ownedFile(const std::string& relative, const std::string& bytes, uid_t owner, time_t time) const {
    writeFile(onDriveD(relative), bytes);
    SetFileTimes(onDriveD(relative), time, time);
    chown(onDriveD(relative).c_str(), owner, owner);
  }
  void ownedFolder(const std::string& relative, uid_t owner) const {
    makeFolder(onDriveD(relative));
    chown(onDriveD(relative).c_str(), owner, owner);
  }

  // Y's folder of two recent data files, one.dat and two.dat, which no walk may touch.
  void folderOfY(const std::string& relative) const {
    ownedFolder(relative, OwningUser);
    ownedFile(relative + "/one.dat", recentData, OwningUser, recent);
    ownedFile(relative + "/two.dat", recentData, OwningUser, recent);
  }
  // True when the folder `linuxFolder` is such a folder of Y's, whole.
  bool isFolderOfY(const std::string& linuxFolder) const {
    return treeOf(linuxFolder) == Names{"one.dat", "two.dat"} && readFile(linuxFolder + "/one.dat") == recentData &&
           readFile(linuxFolder + "/two.dat") == recentData;
  }

  Names TrashedPaths() const { return TrashedPathsUnder(root()); }

  // The walk of D:\Data\Work, on this thread, which then lets go of what it held, as a run's worker does at its end.
  bool walk() {
    const bool walked = CleanFolder("D:\\Data\\Work");
    vq::ForgetHeldFolders();
    return walked;
  }
  Names work() const { return treeOf(onDriveD("Data/Work")); }

  TestMounts mounts;
  vq::ReplacedCall<&vq::SystemCalls::openat2> holding{HoldingOpen};
  vq::ReplacedCall<&vq::SystemCalls::renameat2> moving{MovingRename};
  const std::string oldData = DataFileBytes(TestIdentification, TestInstalledVersion, 2048);
  const std::string recentData = DataFileBytes(TestIdentification, TestInstalledVersion2, 3000);
};

// In a sticky shared folder, X's old data file A.dat and Y's document a.dat, which the search shows as "?.dat"
// and never acts on. Right after the walk read A.dat's header, as it deletes it, X removes A.dat or moves a
// recent file of theirs over it: the deletion fails, and nothing is looked up in the listed entry's place.
TEST_F(RaceTest, ADataFileChangedAsItIsDeleted) {
  const std::string document = "Y's document, not a data file\n";
  struct Change {
    const char* name;
    bool replaced;  // A.dat is then the file moved over it, which must stay
  } changes[] = {{"X removes A.dat", false}, {"X moves a recent data file over A.dat", true}};
  for (const Setting& setting : Settings) {
    for (const Change& change : changes) {
      const std::string name = NameOf(setting) + ", " + change.name;
      const std::string why = startCase(setting, 01777);
      if (!why.empty()) GTEST_SKIP() << why;
      ownedFile("Data/Work/A.dat", oldData, ChangingUser, longAgo);
      ownedFile("Data/Work/a.dat", document, OwningUser, longAgo);
      ownedFile("Data/Work/B.dat", oldData, ChangingUser, longAgo);
      ownedFolder("Data/Own", ChangingUser);
      ownedFile("Data/Own/new.dat", recentData, ChangingUser, recent);
      const std::string listed = onDriveD("Data/Work/A.dat"), moved = onDriveD("Data/Own/new.dat");
      int changed = -1;
      OnHold = [&](const char* entry) {
        if (strcmp(entry, "A.dat") == 0 && changed == -1)
          changed = AsUser(ChangingUser, [&] {
            return ResultOf(change.replaced ? rename(moved.c_str(), listed.c_str()) : unlink(listed.c_str()));
          });
      };
      EXPECT_TRUE(walk()) << name;
      EXPECT_EQ(changed, 0) << name << ": X changed A.dat as the walk deleted it";
      EXPECT_EQ(work(), (change.replaced ? Names{"A.dat", "a.dat"} : Names{"a.dat"}))
          << name << ": B.dat goes, and nothing else";
      EXPECT_EQ(readFile(onDriveD("Data/Work/a.dat")), document) << name;
      if (change.replaced) {
        EXPECT_TRUE(readFile(listed) == recentData) << name;
      }
      EXPECT_EQ(TrashedPaths(), setting.toTrash ? Names{onDriveD("Data/Work/B.dat")} : Names{}) << name;
    }
  }
}

// The same folder with Y's a.dat a recent data file. X removes A.dat after the listing, before the walk reads
// its header: at the step before A.dat is handled, or while the walk is in a sub-folder handled before it. The
// walk then holds A.dat's listed age, and a.dat, which a fresh look at the folder would find under that name,
// must not go by it.
TEST_F(RaceTest, ADataFileRemovedBeforeItsHeaderIsRead) {
  struct Moment {
    const char* name;
    bool inSubFolder;  // else at the first step in Work, before any of its entries is handled
  } moments[] = {{"at the step before A.dat", false}, {"while the walk is in a sub-folder handled before A.dat", true}};
  for (const Setting& setting : Settings) {
    for (const Moment& moment : moments) {
      const std::string name = NameOf(setting) + ", " + moment.name;
      const std::string why = startCase(setting, 01777);
      if (!why.empty()) GTEST_SKIP() << why;
      // A search lists names in Windows' order: the sub-folder 0Sub is handled before A.dat.
      ownedFile("Data/Work/0Sub/s.dat", oldData, ChangingUser, longAgo);
      ownedFile("Data/Work/A.dat", oldData, ChangingUser, longAgo);
      ownedFile("Data/Work/a.dat", recentData, OwningUser, recent);
      const std::string listed = onDriveD("Data/Work/A.dat");
      int changed = -1;
      OnStep = [&] {
        const std::string folder = statusText();
        const bool now = moment.inSubFolder ? folder == "D:\\Data\\Work\\0Sub" : folder == "D:\\Data\\Work";
        if (changed == -1 && now && exists(listed))
          changed = AsUser(ChangingUser, [&] { return ResultOf(unlink(listed.c_str())); });
      };
      EXPECT_TRUE(walk()) << name;
      EXPECT_EQ(changed, 0) << name << ": X removed A.dat before the walk handled it";
      EXPECT_EQ(work(), Names{"a.dat"}) << name << ": the sub-folder's old file goes";
      EXPECT_TRUE(readFile(onDriveD("Data/Work/a.dat")) == recentData) << name;
      EXPECT_EQ(TrashedPaths(), (setting.toTrash ? Names{onDriveD("Data/Work/0Sub/s.dat")} : Names{})) << name;
    }
  }
}

// In a shared folder that is not sticky, X's folder F of old data files and Y's folder G of recent data files
// with the same names. Once the walk has been into F\sub, X exchanges F and G. The walk goes on in the folder it
// listed, wherever it is now: F's old files go, under the name G, and G's files, under the name F, all stay.
TEST_F(RaceTest, ListedFolderExchangedWithAnother) {
  const char* names[] = {"one.dat", "two.dat", "sub/s.dat", "three.dat", "four.dat"};
  for (const Setting& setting : Settings) {
    const std::string name = NameOf(setting);
    const std::string why = startCase(setting, 0777);
    if (!why.empty()) GTEST_SKIP() << why;
    // Files made before sub and after it, so that some are handled after it in any order of the listing.
    ownedFolder("Data/Work/F", ChangingUser);
    ownedFolder("Data/Work/G", OwningUser);
    for (const std::string file : names) {
      if (file == "sub/s.dat") {
        ownedFolder("Data/Work/F/sub", ChangingUser);
        ownedFolder("Data/Work/G/sub", OwningUser);
      }
      ownedFile("Data/Work/F/" + file, oldData, ChangingUser, longAgo);
      ownedFile("Data/Work/G/" + file, recentData, OwningUser, recent);
    }
    const std::string f = onDriveD("Data/Work/F"), g = onDriveD("Data/Work/G");
    int changed = -1;
    size_t left = 0;  // F's files not yet handled at the exchange
    OnStep = [&] {
      // The walk shows a name without lower-case letters in lower case.
      if (changed != -1 || statusText() != "D:\\Data\\Work\\f\\sub") return;
      for (const std::string file : names) left += exists(f + "/" + file);
      changed = AsUser(ChangingUser, [&] {
        return ResultOf(syscall(SYS_renameat2, AT_FDCWD, f.c_str(), AT_FDCWD, g.c_str(), RENAME_EXCHANGE));
      });
    };
    EXPECT_TRUE(walk()) << name;
    EXPECT_EQ(changed, 0) << name << ": X exchanged F and G";
    EXPECT_GT(left, 1u) << name << ": F still held listed files besides sub's when it was exchanged";
    EXPECT_EQ(treeOf(f), (Names{"one.dat", "two.dat", "sub/", "sub/s.dat", "three.dat", "four.dat"}))
        << name << ": G's files, under the name F, all stay";
    for (const std::string file : names) EXPECT_TRUE(readFile(f + "/" + file) == recentData) << name << ": " << file;
    EXPECT_EQ(treeOf(g), Names{}) << name << ": F's old files, under the name G, are gone";
    EXPECT_EQ(TrashedPaths().size(), setting.toTrash ? 5u : 0u) << name;
  }
}

// An administrator mounts a file system over a listed sub-folder once the walk listed its parent: a tmpfs holding
// old data files, or the folder itself bound onto it. The walk does not cross into the mount, and still handles
// the rest of the tree.
TEST_F(RaceTest, FileSystemMountedOverAListedFolder) {
  struct Mount {
    const char* name;
    bool tmpfs;  // else the sub-folder bound onto itself
  } kinds[] = {{"a tmpfs mounted over Sub", true}, {"Sub bound onto itself", false}};
  for (const Setting& setting : Settings) {
    for (const Mount& kind : kinds) {
      const std::string name = NameOf(setting) + ", " + kind.name;
      const std::string why = startCase(setting, 0755);
      if (!why.empty()) GTEST_SKIP() << why;
      dataFile("Data/Work/Sub/s.dat", TestInstalledVersion, longAgo, longAgo);
      dataFile("Data/Work/Other/y.dat", TestInstalledVersion, longAgo, longAgo);
      dataFile("Data/Work/z.dat", TestInstalledVersion, longAgo, longAgo);
      const std::string sub = onDriveD("Data/Work/Sub");
      int mounted = -1;
      Names inTheMount;
      OnStep = [&] {
        if (mounted != -1 || statusText() != "D:\\Data\\Work") return;
        mounts.adopt(sub);
        mounted = AsUser(Administrator, [&] {
          return ResultOf(kind.tmpfs ? ::mount("vqrace", sub.c_str(), "tmpfs", 0, "size=1m")
                                     : ::mount(sub.c_str(), sub.c_str(), nullptr, MS_BIND, nullptr));
        });
        if (kind.tmpfs) {
          dataFile("Data/Work/Sub/m.dat", TestInstalledVersion, longAgo, longAgo);
          dataFile("Data/Work/Sub/Deep/n.dat", TestInstalledVersion, longAgo, longAgo);
        }
        inTheMount = treeOf(sub);
      };
      EXPECT_TRUE(walk()) << name;
      EXPECT_EQ(mounted, 0) << name << ": the administrator mounted over Sub";
      EXPECT_EQ(treeOf(sub), inTheMount) << name << ": nothing in the mount is touched";
      for (const std::string& file : inTheMount) {
        if (file.back() != '/') {
          EXPECT_TRUE(readFile(sub + "/" + file) == oldData) << name << ": " << file;
        }
      }
      EXPECT_EQ(Unmount(sub), 0) << name << ": the walk holds nothing in the mount: " << strerror(errno);
      EXPECT_EQ(work(), (Names{"Sub/", "Sub/s.dat"})) << name << ": the rest of the tree goes";
      EXPECT_EQ(TrashedPaths(), (setting.toTrash ? Names{onDriveD("Data/Work/Other/y.dat"), onDriveD("Data/Work/z.dat")}
                                                 : Names{}))
          << name;
    }
  }
}

// Another user renames a listed folder in a shared folder as its files go to the Trash: each record names where
// the folder was when its file went, also after an earlier file of the folder went from the old place, and
// trash-restore puts the files back there.
TEST_F(RaceTest, ListedFolderRenamedBeforeItsFilesAreTrashed) {
  for (const Setting& setting : Settings) {
    if (!setting.toTrash) continue;
    // Renamed as the first of its two files goes, or as the second goes, the first having gone from where it was.
    for (int renamedAt : {1, 2}) {
      const std::string name = NameOf(setting) + ", renamed as file " + std::to_string(renamedAt) + " goes";
      const std::string why = startCase(setting, 0777);
      if (!why.empty()) GTEST_SKIP() << why;
      dataFile("Data/Work/Old/a.dat", TestInstalledVersion, longAgo, longAgo);
      dataFile("Data/Work/Old/b.dat", TestInstalledVersion, longAgo, longAgo);
      const std::string old = onDriveD("Data/Work/Old"), moved = onDriveD("Data/Work/Moved");
      int renamed = -1, trashings = 0;
      std::string first;  // the name of the file trashed first
      OnHold = [&](const char* entry) {
        if (strcmp(entry, "a.dat") != 0 && strcmp(entry, "b.dat") != 0) return;
        if (++trashings == 1) first = entry;
        if (trashings == renamedAt)
          renamed = AsUser(ChangingUser, [&] { return ResultOf(rename(old.c_str(), moved.c_str())); });
      };
      EXPECT_TRUE(walk()) << name;
      EXPECT_EQ(renamed, 0) << name << ": the folder was renamed as a file of it went to the Trash";
      EXPECT_EQ(work(), Names{"Moved/"}) << name;
      const std::string second = first == "a.dat" ? "b.dat" : "a.dat";
      const std::string firstFolder = renamedAt == 1 ? moved : old;
      EXPECT_EQ(TrashedPaths(), (Names{firstFolder + "/" + first, moved + "/" + second})) << name;
      EXPECT_NE(readFile(onDriveD(".Trash-0/info/" + second + ".trashinfo")).find("\nPath=Data/Work/Moved/" + second + "\n"),
                std::string::npos)
          << name;
      if (renamedAt == 2) continue;
      for (int restore = 0; restore < 2; restore++) {
        const CommandResult restored = RunCommand("echo 0 | trash-restore '" + moved + "'");
        EXPECT_EQ(restored.status, 0) << name << ": " << restored.output;
      }
      EXPECT_EQ(work(), (Names{"Moved/", "Moved/a.dat", "Moved/b.dat"})) << name;
      EXPECT_TRUE(readFile(moved + "/a.dat") == oldData) << name;
    }
  }
}

// In a shared folder that is not sticky, X's old data file X.dat, and beside it Y's folder G of recent data files or
// Y's recent data file Y.dat. Once the walk has checked X.dat against its listing, just before it deletes or trashes
// it, X exchanges X.dat with Y's entry. Nothing of Y's moves or goes (the entry the name reaches then is not the one
// listed, and a folder never goes for a file), and X's file stays under Y's name.
TEST_F(RaceTest, AFileExchangedForAnotherUsersEntryOnceChecked) {
  struct Target {
    const char* name;
    const char* entry;
    bool folder;
  } targets[] = {{"Y's folder G", "G", true}, {"Y's recent data file Y.dat", "Y.dat", false}};
  for (const Setting& setting : Settings) {
    for (const Target& target : targets) {
      const std::string name = NameOf(setting) + ", X.dat exchanged for " + target.name;
      const std::string why = startCase(setting, 0777);
      if (!why.empty()) GTEST_SKIP() << why;
      ownedFile("Data/Work/X.dat", oldData, ChangingUser, longAgo);
      if (target.folder) {
        folderOfY("Data/Work/G");
      } else {
        ownedFile("Data/Work/Y.dat", recentData, OwningUser, recent);
      }
      const std::string x = onDriveD("Data/Work/X.dat"), y = onDriveD(std::string("Data/Work/") + target.entry);
      int changed = -1;
      OnMove = [&](const char* entry, MoveMoment moment) {
        if (moment == MoveMoment::Before && strcmp(entry, "X.dat") == 0 && changed == -1)
          changed = AsUser(ChangingUser, [&] { return Exchange(x, y); });
      };
      EXPECT_TRUE(walk()) << name;
      EXPECT_EQ(changed, 0) << name << ": X exchanged X.dat for Y's entry once the walk had checked it";
      if (target.folder) {
        EXPECT_EQ(work(), (Names{"G", "X.dat/", "X.dat/one.dat", "X.dat/two.dat"})) << name;
        EXPECT_TRUE(isFolderOfY(x)) << name;
      } else {
        EXPECT_EQ(work(), (Names{"X.dat", "Y.dat"})) << name;
        EXPECT_TRUE(readFile(x) == recentData) << name;
      }
      EXPECT_TRUE(readFile(y) == oldData) << name << ": X's file stays, under Y's name";
      EXPECT_EQ(TrashedPaths(), Names{}) << name;
    }
  }
}

// The same exchange for Y's folder G, and once the walk moved what X.dat then named (G) where nobody else can change
// it, X makes a new, empty folder X.dat, so that G cannot go back under that name without replacing it. G then stays
// whole where it moved, never deleted (in the volume's Trash, with a record of X.dat's place, or in the staging
// folder the walk made in Work for its deletions), and X's new X.dat stays too.
TEST_F(RaceTest, AnExchangedFolderWhoseNameIsTakenAgainStaysWhole) {
  for (const Setting& setting : Settings) {
    const std::string name = NameOf(setting);
    const std::string why = startCase(setting, 0777);
    if (!why.empty()) GTEST_SKIP() << why;
    ownedFile("Data/Work/X.dat", oldData, ChangingUser, longAgo);
    folderOfY("Data/Work/G");
    const std::string folder = onDriveD("Data/Work"), x = folder + "/X.dat", g = folder + "/G";
    int exchanged = -1, retaken = -1;
    OnMove = [&](const char* entry, MoveMoment moment) {
      if (strcmp(entry, "X.dat") != 0) return;
      if (moment == MoveMoment::Before && exchanged == -1) {
        exchanged = AsUser(ChangingUser, [&] { return Exchange(x, g); });
      } else if (moment == MoveMoment::Moved && retaken == -1) {
        retaken = AsUser(ChangingUser, [&] { return ResultOf(mkdir(x.c_str(), 0755)); });
      }
    };
    EXPECT_TRUE(walk()) << name;
    EXPECT_EQ(exchanged, 0) << name;
    EXPECT_EQ(retaken, 0) << name << ": X made a new X.dat once G moved";
    EXPECT_EQ(treeOf(x), Names{}) << name;
    EXPECT_TRUE(readFile(g) == oldData) << name;
    std::string moved = onDriveD(".Trash-0/files/X.dat");
    if (!setting.toTrash) {
      Names staging;
      for (const std::string& entry : work())
        if (entry.rfind(".vqclean-", 0) == 0 && entry.find('/') == entry.size() - 1) staging.insert(entry);
      ASSERT_EQ(staging.size(), 1u) << name << ": the folder made for the deletion stays, holding G";
      moved = folder + "/" + *staging.begin() + "X.dat";
    }
    EXPECT_TRUE(isFolderOfY(moved)) << name << ": G whole in " << moved;
    EXPECT_EQ(TrashedPaths(), (setting.toTrash ? Names{x} : Names{})) << name;
  }
}

// The same as X would do it alone, as files go to the Trash: he watches the shared folder and, once the walk closes
// the header it read of one of his old data files, exchanges that file with Y's folder of the same number (X000.dat
// with G000, ...), after a delay of as many microseconds as the number, so that the exchanges fall at every moment
// of the trashing. Each of Y's folders stays whole.
TEST_F(RaceTest, AFileExchangedAtTheCloseOfItsHeaderRead) {
  constexpr int Pairs = 100;
  constexpr long long DelayStep = 1000;  // ns
  // X may come too late for every file of a round on a busy machine: rounds go on, on a fresh tree, until he has
  // made exchanges, at most Rounds of them.
  constexpr int Rounds = 20;
  for (const Setting& setting : Settings) {
    if (!setting.toTrash) continue;  // a deletion follows the header read too closely for X to come before it
    const std::string name = NameOf(setting);
    int exchanged = 0, lost = 0;
    for (int round = 0; round < Rounds && exchanged == 0; round++) {
      const std::string why = startCase(setting, 0777);
      if (!why.empty()) GTEST_SKIP() << why;
      for (int k = 0; k < Pairs; k++) {
        ownedFile(Numbered("Data/Work/X%03d.dat", k), oldData, ChangingUser, longAgo);
        ownedFolder(Numbered("Data/Work/G%03d", k), OwningUser);
        ownedFile(Numbered("Data/Work/G%03d/y.dat", k), recentData, OwningUser, recent);
      }
      const std::string work = onDriveD("Data/Work");
      SharedCount exchanges;
      OtherProcess x(ChangingUser, [&](const std::function<void()>& ready) {
        const int watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, work.c_str(), IN_ACCESS | IN_CLOSE_NOWRITE) < 0) return 1;
        ready();
        // The header read is the one that reads: the read-ahead's opening of a file reads nothing through it.
        std::set<std::string> read, done;
        alignas(inotify_event) char events[64 * 1024];
        for (;;) {
          const ssize_t length = ::read(watch, events, sizeof events);
          if (length <= 0) return 2;
          for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof *event + event->len);
            int k;
            char end;
            if (event->len == 0 || sscanf(event->name, "X%3d.da%c", &k, &end) != 2 || end != 't') continue;
            if (event->mask & IN_ACCESS) read.insert(event->name);
            if (!(event->mask & IN_CLOSE_NOWRITE) || !read.count(event->name) || !done.insert(event->name).second)
              continue;
            for (const long long until = Nanoseconds() + k * DelayStep; Nanoseconds() < until;) {
            }
            if (Exchange(work + "/" + event->name, work + Numbered("/G%03d", k)) == 0) exchanges.add();
          }
        }
      });
      ASSERT_TRUE(x.ready()) << name << ": X watches the folder";
      EXPECT_TRUE(walk()) << name;
      x.stop();
      for (int k = 0; k < Pairs; k++) {
        const bool stayed = readFile(work + Numbered("/G%03d/y.dat", k)) == recentData ||
                            readFile(work + Numbered("/X%03d.dat/y.dat", k)) == recentData;
        lost += !stayed;
      }
      exchanged += exchanges.value();
    }
    EXPECT_GT(exchanged, 0) << name << ": X exchanged files for Y's folders, in " << Rounds << " rounds";
    RecordProperty(std::string("exchanges_") + NameOf(setting.fileSystem), std::to_string(exchanged));
    EXPECT_EQ(lost, 0) << name << ": Y's folders lost, of " << exchanged << " exchanged";
  }
}

// In a shared folder that is not sticky, Y's folder Y, holding Y's old data files in Y\sub, and X's link L to a
// folder of his on another file system, shaped like Y. While the walk trashes the files of Y\sub to the volume's
// Trash, X exchanges Y and L again and again. Every file goes to the volume's own Trash, its record naming where its
// folder was when it went (Y or L); no other Trash is made, and nothing reaches X's folder.
TEST_F(RaceTest, ALinkExchangedInAboveTheFolderAsItsFilesAreTrashed) {
  constexpr int Files = 100;
  for (const Setting& setting : Settings) {
    if (!setting.toTrash) continue;
    const std::string name = NameOf(setting);
    const std::string why = startCase(setting, 0777);
    if (!why.empty()) GTEST_SKIP() << why;
    ownedFolder("Data/Work/Y", OwningUser);
    ownedFile("Data/Work/Y/keep.dat", recentData, OwningUser, recent);
    ownedFolder("Data/Work/Y/sub", OwningUser);
    Names trashed;
    for (int k = 0; k < Files; k++) {
      ownedFile(Numbered("Data/Work/Y/sub/f%03d.dat", k), oldData, OwningUser, longAgo);
      trashed.insert(Numbered("f%03d.dat", k));
    }
    const std::string outside = root() + "/outside-" + NameOf(setting.fileSystem);
    makeFolder(outside + "/sub");
    chown(outside.c_str(), ChangingUser, ChangingUser);
    chown((outside + "/sub").c_str(), ChangingUser, ChangingUser);
    const std::string y = onDriveD("Data/Work/Y"), link = onDriveD("Data/Work/L");
    ASSERT_EQ(AsUser(ChangingUser, [&] { return ResultOf(symlink(outside.c_str(), link.c_str())); }), 0) << name;
    SharedCount exchanges;
    std::unique_ptr<OtherProcess> x;
    OnStep = [&] {
      const bool inSub = statusText() == "D:\\Data\\Work\\y\\sub";
      if (inSub && !x) {
        x = std::make_unique<OtherProcess>(ChangingUser, [&](const std::function<void()>& ready) -> int {
          ready();
          for (;;)
            if (Exchange(y, link) == 0) exchanges.add();
        });
        // The walk goes on once X is exchanging (a trashing takes less than his start).
        const long long until = Nanoseconds() + 10 * 1000000000LL;
        while (exchanges.value() == 0 && Nanoseconds() < until) usleep(100);
      } else if (!inSub && x) {
        x->stop();
      }
    };
    EXPECT_TRUE(walk()) << name;
    ASSERT_TRUE(x && x->ready()) << name << ": X exchanged Y and L while the walk was in Y\\sub";
    x->stop();
    struct stat st;
    if (lstat(y.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) Exchange(y, link);  // Y and L as they were
    EXPECT_GT(exchanges.value(), 0) << name;
    RecordProperty(std::string("exchanges_") + NameOf(setting.fileSystem), std::to_string(exchanges.value()));
    EXPECT_EQ(treeOf(onDriveD(".Trash-0/files")), trashed) << name << ": every file in the volume's Trash";
    Names recordedElsewhere;  // files whose record in the volume's Trash names neither place
    for (const std::string& file : trashed) {
      const std::string record = readFile(onDriveD(".Trash-0/info/" + file + ".trashinfo"));
      if (record.find("\nPath=Data/Work/Y/sub/" + file + "\n") == std::string::npos &&
          record.find("\nPath=Data/Work/L/sub/" + file + "\n") == std::string::npos)
        recordedElsewhere.insert(file);
    }
    EXPECT_EQ(recordedElsewhere, Names{}) << name;
    Names trashes;
    for (const std::string& entry : treeOf(root()))
      if (entry.find(".Trash") != std::string::npos && entry.rfind("d/.Trash-0", 0) != 0) trashes.insert(entry);
    EXPECT_EQ(trashes, Names{}) << name << ": no other Trash";
    EXPECT_EQ(treeOf(outside), Names{"sub/"}) << name << ": nothing in X's folder";
    EXPECT_TRUE(readFile(y + "/keep.dat") == recentData) << name;
  }
}

// The program started on a product key whose registered folder lies on a volume of its own (drive E:).
class RaceVolumeTest : public PanelTest {
 protected:
  void TearDown() override {
    mounts.releaseAll();
    PanelTest::TearDown();
  }
  TestMounts mounts;
};

// The volume of a registered folder can be unmounted while the program is idle, and after a run that deleted
// files on it: nothing of the program keeps a folder or file of it open.
TEST_F(RaceVolumeTest, AVolumeUnmountsWhileIdleAndAfterARun) {
  const std::string volume = root() + "/volume";
  makeFolder(volume);
  mapDrive('e', volume);
  writeProductKey({"E:\\Data"});
  const std::string data = DataFileBytes(TestIdentification, TestInstalledVersion);
  // A registered folder that its file keeps from being emptied and unregistered, and a data file to purge.
  auto populate = [&] {
    writeFile(volume + "/Data/notes.txt", "kept");
    writeFile(volume + "/Data/Work/a.dat", data);
  };
  bool opened = false;
  for (const Setting& setting : Settings) {
    const std::string name = NameOf(setting);
    std::string why = mounts.mount(setting.fileSystem, volume, root() + "/ext4.img");
    if (!why.empty()) GTEST_SKIP() << why;
    populate();
    if (!opened) {
      open();
      if (HasFatalFailure()) return;
      opened = true;
    }
    EXPECT_EQ(Unmount(volume), 0) << name << ", idle: " << strerror(errno);
    why = mounts.mount(setting.fileSystem, volume, root() + "/ext4.img");
    if (!why.empty()) GTEST_SKIP() << why;
    populate();
    purge(setting.toTrash ? IDYES : IDNO);
    EXPECT_FALSE(exists(volume + "/Data/Work/a.dat")) << name << ": the run purged the volume";
    EXPECT_TRUE(readFile(volume + "/.Trash-0/files/a.dat") == (setting.toTrash ? data : "")) << name;
    EXPECT_EQ(Unmount(volume), 0) << name << ", after the run: " << strerror(errno);
    mounts.releaseAll();
  }
}

}  // namespace
