// Deleting to the freedesktop.org Trash through SHFileOperationA, checked with trash-cli.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "open_descriptors.h"
#include "shell_delete.h"
#include "support/other_user.h"
#include "support/file_system_answers.h"
#include "support/sandbox.h"
#include "support/test_mounts.h"
#include "trash.h"
#include "system_calls.h"
#include "win32.h"

namespace fs = std::filesystem;

namespace {

class TrashTest : public SandboxTest {
 protected:
  static int Trash(const std::string& path) { return ShellDelete(path, FOF_ALLOWUNDO); }
  std::string HomeTrash() const { return root() + "/data/Trash"; }
  // Runs trash-restore for the items trashed from under `prefix`, choosing the first.
  CommandResult Restore(const std::string& prefix) { return RunCommand("echo 0 | trash-restore '" + prefix + "'"); }
};

TEST_F(TrashTest, ATrashedFileIsListedAndRestoredByTrashCli) {
  writeFile(onDriveD("Data\\Work\\report 100%.dat"), "contents");
  ASSERT_EQ(Trash("D:\\Data\\Work\\report 100%.dat"), 0);
  EXPECT_FALSE(exists(onDriveD("Data\\Work\\report 100%.dat")));
  EXPECT_EQ(readFile(HomeTrash() + "/files/report 100%.dat"), "contents");
  const std::string info = readFile(HomeTrash() + "/info/report 100%.dat.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
  EXPECT_NE(info.find("/d/Data/Work/report%20100%25.dat\n"), std::string::npos) << info;

  CommandResult listed = RunCommand("trash-list");
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_NE(listed.output.find(" " + onDriveD("Data\\Work\\report 100%.dat") + "\n"), std::string::npos)
      << listed.output;

  CommandResult restored = Restore(onDriveD("Data\\Work"));
  EXPECT_EQ(restored.status, 0) << restored.output;
  EXPECT_EQ(readFile(onDriveD("Data\\Work\\report 100%.dat")), "contents");
  EXPECT_FALSE(exists(HomeTrash() + "/info/report 100%.dat.trashinfo"));
}

TEST_F(TrashTest, NamesThatClashGetAnotherNameAndNothingIsReplaced) {
  writeFile(onDriveD("One\\same.dat"), "one");
  writeFile(onDriveD("Two\\same.dat"), "two");
  writeFile(onDriveD("Three\\same.dat"), "three");
  // A stray entry in files/ without its .trashinfo must survive.
  writeFile(HomeTrash() + "/files/same.dat.2", "stray");
  makeFolder(HomeTrash() + "/info");

  EXPECT_EQ(Trash("D:\\One\\same.dat"), 0);
  EXPECT_EQ(Trash("D:\\Two\\same.dat"), 0);
  EXPECT_EQ(Trash("D:\\Three\\same.dat"), 0);
  EXPECT_EQ(readFile(HomeTrash() + "/files/same.dat"), "one");
  EXPECT_EQ(readFile(HomeTrash() + "/files/same.dat.2"), "stray");
  EXPECT_FALSE(exists(HomeTrash() + "/info/same.dat.2.trashinfo"));
  EXPECT_EQ(readFile(HomeTrash() + "/files/same.dat.3"), "two");
  EXPECT_EQ(readFile(HomeTrash() + "/files/same.dat.4"), "three");

  CommandResult restored = Restore(onDriveD("Two"));
  EXPECT_EQ(restored.status, 0) << restored.output;
  EXPECT_EQ(readFile(onDriveD("Two\\same.dat")), "two");
  restored = Restore(onDriveD("Three"));
  EXPECT_EQ(readFile(onDriveD("Three\\same.dat")), "three");
}

TEST_F(TrashTest, ALinkGoesToTheTrashItselfAndOtherCaseFindsTheFile) {
  writeFile(root() + "/outside/target.dat", "target");
  writeFile(onDriveD("Data\\README.TXT"), "capitals");
  fs::create_symlink(root() + "/outside/target.dat", onDriveD("Data\\link.dat"));

  EXPECT_EQ(Trash("D:\\Data\\link.dat"), 0);
  EXPECT_TRUE(fs::is_symlink(HomeTrash() + "/files/link.dat"));
  EXPECT_EQ(readFile(root() + "/outside/target.dat"), "target");

  EXPECT_EQ(Trash("d:\\data\\readme.txt"), 0);
  EXPECT_EQ(readFile(HomeTrash() + "/files/README.TXT"), "capitals");
  EXPECT_NE(readFile(HomeTrash() + "/info/README.TXT.trashinfo").find("/d/Data/README.TXT\n"), std::string::npos);

  EXPECT_NE(Trash("D:\\Data\\missing.dat"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_NE(Trash("D:\\"), 0) << "a drive's root";
}

// A missing $XDG_DATA_HOME is created with the Trash inside it; nothing lands under the current folder.
TEST_F(TrashTest, AMissingDataHomeIsCreated) {
  const std::string dataHome = root() + "/fresh/data";
  setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  makeFolder(root() + "/cwd");
  ASSERT_EQ(chdir((root() + "/cwd").c_str()), 0);
  writeFile(onDriveD("Data\\file.dat"), "x");

  EXPECT_EQ(Trash("D:\\Data\\file.dat"), 0);
  EXPECT_FALSE(exists(onDriveD("Data\\file.dat")));
  EXPECT_TRUE(exists(dataHome + "/Trash/files/file.dat"));
  struct stat st;
  ASSERT_EQ(stat((dataHome + "/Trash").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(root() + "/cwd"));
  CommandResult listed = RunCommand("trash-list");
  EXPECT_NE(listed.output.find(onDriveD("Data\\file.dat")), std::string::npos) << listed.output;
}

// When no trash can be made the file stays where it is and the call fails.
TEST_F(TrashTest, AFileThatCannotBeTrashedStays) {
  writeFile(root() + "/blocker", "a file where the data folder should be");
  makeFolder(root() + "/cwd");
  ASSERT_EQ(chdir((root() + "/cwd").c_str()), 0);
  writeFile(onDriveD("Data\\file.dat"), "x");
  for (const char* data : {"/blocker/data", "/blocker"}) {  // a file on the way, or in the data folder's place
    setenv("XDG_DATA_HOME", (root() + data).c_str(), 1);
    EXPECT_NE(Trash("D:\\Data\\file.dat"), 0) << data;
    EXPECT_TRUE(exists(onDriveD("Data\\file.dat"))) << data;
    EXPECT_TRUE(fs::is_empty(root() + "/cwd")) << data;
  }
}

// The trash folders are kept open between calls; when they are deleted meanwhile they are made again.
TEST_F(TrashTest, ATrashRemovedBetweenCallsIsMadeAgain) {
  writeFile(onDriveD("Data\\first.dat"), "1");
  writeFile(onDriveD("Data\\second.dat"), "2");
  EXPECT_EQ(Trash("D:\\Data\\first.dat"), 0);
  fs::remove_all(HomeTrash());
  EXPECT_EQ(Trash("D:\\Data\\second.dat"), 0);
  EXPECT_EQ(readFile(HomeTrash() + "/files/second.dat"), "2");
  EXPECT_TRUE(exists(HomeTrash() + "/info/second.dat.trashinfo"));
}

// The home trash is checked as a volume's is: where its files/ or info/ is a link, or a folder that others may
// change, nothing is trashed, the file stays and nothing reaches the link's target.
TEST_F(TrashTest, AHomeTrashThatOthersMayChangeIsNotUsed) {
  struct Case {
    const char* name;
    const char* folder;  // of the Trash
    bool link;           // a link to a folder elsewhere, else a folder writable by all
  } cases[] = {{"files/ writable by all", "files", false},
               {"info/ writable by all", "info", false},
               {"files/ a link", "files", true},
               {"info/ a link", "info", true}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string home = root() + "/home-" + std::to_string(++n), trash = home + "/Trash";
    const std::string elsewhere = root() + "/elsewhere-" + std::to_string(n);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    makeFolder(trash + "/info");
    makeFolder(trash + "/files");
    makeFolder(elsewhere);
    if (c.link) {
      fs::remove(trash + "/" + c.folder);
      fs::create_directory_symlink(elsewhere, trash + "/" + c.folder);
    } else {
      chmod((trash + "/" + c.folder).c_str(), 0777);
    }
    writeFile(onDriveD("Data\\file.dat"), "x");
    EXPECT_NE(Trash("D:\\Data\\file.dat"), 0) << c.name;
    EXPECT_TRUE(exists(onDriveD("Data\\file.dat"))) << c.name;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.name;
    EXPECT_FALSE(exists(trash + "/files/file.dat")) << c.name;
  }
}

// A file on another file system goes to that volume's $topdir/.Trash-$uid, with a path relative to the
// volume. Needs the right to mount (root in the test machine); skipped otherwise.
TEST_F(TrashTest, AFileOnAnotherVolumeGoesToThatVolumesTrash) {
  const std::string volume = root() + "/volume";
  makeFolder(volume);
  if (mount("vqtest", volume.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount here: " << strerror(errno);
  mapDrive('e', volume);
  writeFile(volume + "/Work/file.dat", "on the volume");
  const int result = Trash("E:\\Work\\file.dat");
  const std::string trash = volume + "/.Trash-" + std::to_string(geteuid());
  const std::string info = readFile(trash + "/info/file.dat.trashinfo");
  const std::string trashed = readFile(trash + "/files/file.dat");
  struct stat st = {};
  stat(trash.c_str(), &st);
  CommandResult listed = RunCommand("trash-list");
  CommandResult restored = Restore(volume + "/Work");
  const std::string back = readFile(volume + "/Work/file.dat");
  umount(volume.c_str());

  EXPECT_EQ(result, 0);
  EXPECT_EQ(trashed, "on the volume");
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_NE(info.find("\nPath=Work/file.dat\n"), std::string::npos) << info;
  EXPECT_FALSE(exists(HomeTrash() + "/files/file.dat"));
  EXPECT_NE(listed.output.find(volume + "/Work/file.dat"), std::string::npos) << listed.output;
  EXPECT_EQ(restored.status, 0) << restored.output;
  EXPECT_EQ(back, "on the volume");
}

// Names too long to carry ".trashinfo" within the file system's 255 bytes are trashed under a shortened name,
// and trash-cli lists and restores them under their own name and bytes. (They lie at the drive's root: no
// folder and a 255-byte name fit a MAX_PATH path together.)
TEST_F(TrashTest, LongNamesAreTrashedAndRestoredWhole) {
  for (size_t length : {240u, 250u, 255u}) {
    // Two-byte characters, so that a cut could fall inside one.
    std::string name = "é" + std::string(length - 2, 'l');
    ASSERT_EQ(name.size(), length);
    const std::string linuxPath = root() + "/d/" + name;
    writeFile(linuxPath, "long " + std::to_string(length));
    ASSERT_EQ(Trash("D:\\" + name), 0) << length;
    EXPECT_FALSE(exists(linuxPath)) << length;
    CommandResult listed = RunCommand("trash-list");
    EXPECT_NE(listed.output.find(linuxPath), std::string::npos) << length << listed.output;
    CommandResult restored = Restore(linuxPath);
    EXPECT_EQ(restored.status, 0) << length << restored.output;
    EXPECT_EQ(readFile(linuxPath), "long " + std::to_string(length)) << length;
  }
}

// The steps of one trashing, each the call that ends it: the record written (as an unnamed file, or under a temporary
// name), the record given its name (linked, or renamed), the file moved into files/.
enum class Step { RecordWritten, RecordNamed, FileMoved };
Step StopAfter;

// Stops the process (as a kill would) right after the call that ends the step StopAfter.
ssize_t WriteThenStop(int fd, const void* buffer, size_t size) {
  const ssize_t written = vq::KernelCalls.write(fd, buffer, size);
  const std::string_view text(static_cast<const char*>(buffer), size);
  if (StopAfter == Step::RecordWritten && text.starts_with("[Trash Info]")) _exit(0);
  return written;
}
int LinkThenStop(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  const int linked = vq::KernelCalls.linkat(fromFolder, from, toFolder, to, flags);
  if (linked == 0 && StopAfter == Step::RecordNamed) _exit(0);
  return linked;
}
int RenameThenStop(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  const int renamed = vq::KernelCalls.renameat2(fromFolder, from, toFolder, to, flags);
  const bool record = std::string_view(to).ends_with(".trashinfo");
  if (renamed == 0 && StopAfter == (record ? Step::RecordNamed : Step::FileMoved)) _exit(0);
  return renamed;
}

// A trashing killed after each of its steps leaves either the file in place and no record the Trash tools read,
// or the whole entry; what it leaves behind is removed by the next trashing into that Trash once it is old.
// Records are written as unnamed files, and as on file systems without them, under a temporary name.
TEST_F(TrashTest, AKilledTrashingLeavesNothingHalfDone) {
  for (bool unnamed : {true, false}) {
  struct Case {
    const char* name;
    Step step;
    bool trashed;  // the file reached the Trash
    bool listed;   // trash-list lists it
  } cases[] = {
      {"killed once the record is written", Step::RecordWritten, false, false},
      {"killed once the record has its name", Step::RecordNamed, false, true},
      {"killed once the file moved", Step::FileMoved, true, true},
  };
  for (const Case& c : cases) {
    const std::string step = std::to_string(static_cast<int>(c.step));
    const std::string home = root() + "/home-" + step + (unnamed ? "-unnamed" : "-temporary");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string folder = "Killed" + step + (unnamed ? "-unnamed" : "-temporary");
    writeFile(onDriveD(folder + "/victim.dat"), "victim");
    StopAfter = c.step;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      vq::Sys.write = WriteThenStop;
      vq::Sys.linkat = LinkThenStop;
      vq::Sys.renameat2 = RenameThenStop;
      if (!unnamed) vq::Sys.openat = OpenWithoutUnnamedFiles;
      Trash("D:\\" + folder + "\\victim.dat");
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": the child stopped at the step";
    EXPECT_EQ(exists(onDriveD(folder + "/victim.dat")), !c.trashed) << c.name;
    EXPECT_EQ(exists(home + "/Trash/files/victim.dat"), c.trashed) << c.name;
    CommandResult listed = RunCommand("trash-list");
    EXPECT_EQ(listed.output.find("parse error") == std::string::npos && listed.output.find("victim.dat") != std::string::npos,
              c.listed)
        << c.name << ": " << listed.output;

    // Some minutes later the next trashing into that Trash removes what is left over; a whole entry stays.
    for (const auto& entry : fs::directory_iterator(home + "/Trash/info")) {
      const timespec old[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
      utimensat(AT_FDCWD, entry.path().c_str(), old, AT_SYMLINK_NOFOLLOW);
    }
    writeFile(onDriveD(folder + "/next.dat"), "next");
    ASSERT_EQ(Trash("D:\\" + folder + "\\next.dat"), 0) << c.name;
    std::set<std::string> records;
    for (const auto& entry : fs::directory_iterator(home + "/Trash/info")) records.insert(entry.path().filename());
    std::set<std::string> expected = {"next.dat.trashinfo"};
    if (c.trashed) expected.insert("victim.dat.trashinfo");
    EXPECT_EQ(records, expected) << c.name << (unnamed ? ", unnamed records" : ", temporary names");
  }
  }
}

// The stale-record cleanup takes only the user's own records: another user's record in the user's Trash, however old
// and without its file, stays.
TEST_F(TrashTest, AnotherUsersStaleRecordStays) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a record to another user";
  const std::string theirs = HomeTrash() + "/info/theirs.dat.trashinfo";
  const std::string mine = HomeTrash() + "/info/mine.dat.trashinfo";
  for (const std::string& record : {theirs, mine}) {
    writeFile(record, "[Trash Info]\nPath=/x.dat\nDeletionDate=2024-01-15T08:00:00\n");
    const timespec old[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
    utimensat(AT_FDCWD, record.c_str(), old, 0);
  }
  chown(theirs.c_str(), 65533, 65533);
  writeFile(onDriveD("Data\\file.dat"), "x");
  ASSERT_EQ(Trash("D:\\Data\\file.dat"), 0);
  EXPECT_TRUE(exists(theirs));
  EXPECT_FALSE(exists(mine)) << "the user's own stale record goes";
}

// A run that trashed to another volume's Trash leaves nothing open there: the volume can be unmounted after it.
TEST_F(TrashTest, AVolumeTrashedToCanBeUnmountedAfterTheRun) {
  const std::string volume = root() + "/volume";
  makeFolder(volume);
  if (mount("vqtest", volume.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount here: " << strerror(errno);
  mapDrive('e', volume);
  writeFile(volume + "/Work/file.dat", "on the volume");
  // As in a run, the trashing happens on a worker thread, which ends.
  HANDLE worker = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD { return Trash("E:\\Work\\file.dat") == 0 ? 0 : 1; }, nullptr, 0,
      nullptr);
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(WaitForSingleObject(worker, 10000), (DWORD)WAIT_OBJECT_0);
  DWORD code = 99;
  EXPECT_TRUE(GetExitCodeThread(worker, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(worker);
  EXPECT_TRUE(exists(volume + "/.Trash-" + std::to_string(geteuid()) + "/files/file.dat"));
  const int unmounted = Unmount(volume);
  EXPECT_EQ(unmounted, 0) << strerror(errno);
  if (unmounted != 0) umount2(volume.c_str(), MNT_DETACH);
}

// A volume's Trash is used only where the user's own folders make it: $topdir/.Trash/$uid (in a real, sticky
// .Trash) or $topdir/.Trash-$uid, a real folder of the user's that no one else may write, and its files/ and info/
// the same. One that another user X made, or that holds links, is passed over for the next form, and when none is
// sound the file stays where it is. Nothing reaches X's folder, nor Y's own Trash, where X's links for info/
// point: Y's old record, which has no file in the Trash X's files/ leads to, stays.
TEST_F(TrashTest, AVolumeTrashPreparedByAnotherUserIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: to mount, and to act as other users";
  constexpr uid_t X = 65534, Y = 65533;
  const std::string volume = root() + "/volume", uid = std::to_string(geteuid());
  const std::string yTrash = root() + "/y/Trash", stolen = volume + "/X/stolen";
  chmod(root().c_str(), 0755);
  makeFolder(volume);
  mapDrive('e', volume);
  // X's links in the folder `folder` of the volume: info/ to Y's Trash, files/ to X's own folder.
  auto linksIn = [&](const std::string& folder) {
    return RunAsOtherUser([&] {
      return symlink((yTrash + "/info").c_str(), (folder + "/info").c_str()) == 0 &&
                     symlink(stolen.c_str(), (folder + "/files").c_str()) == 0
                 ? 0
                 : errno;
    }, X, X);
  };
  auto asX = [&](const std::function<int()>& body) { return RunAsOtherUser(body, X, X); };
  struct Case {
    const char* name;
    std::function<int()> prepare;  // 0 once prepared
    bool trashed;                  // to $topdir/.Trash-$uid; else the file stays
  } cases[] = {
      {"X made .Trash/$uid, with links for info/ and files/", [&] {
         mkdir((volume + "/.Trash").c_str(), 01777);
         chmod((volume + "/.Trash").c_str(), 01777);
         return asX([&] { return mkdir((volume + "/.Trash/" + uid).c_str(), 0700) == 0 ? 0 : errno; }) ||
                linksIn(volume + "/.Trash/" + uid);
       }, true},
      {"X made .Trash/$uid, with info/ and files/ of his", [&] {
         mkdir((volume + "/.Trash").c_str(), 01777);
         chmod((volume + "/.Trash").c_str(), 01777);
         return asX([&] {
           const std::string trash = volume + "/.Trash/" + uid;
           return mkdir(trash.c_str(), 0700) == 0 && mkdir((trash + "/info").c_str(), 0700) == 0 &&
                          mkdir((trash + "/files").c_str(), 0700) == 0
                      ? 0
                      : errno;
         });
       }, true},
      {".Trash is not sticky, the user's .Trash/$uid in it sound", [&] {
         mkdir((volume + "/.Trash").c_str(), 0777);
         chmod((volume + "/.Trash").c_str(), 0777);
         return mkdir((volume + "/.Trash/" + uid).c_str(), 0700);
       }, true},
      {"the user's .Trash/$uid is writable by all, and X put links in it", [&] {
         mkdir((volume + "/.Trash").c_str(), 01777);
         chmod((volume + "/.Trash").c_str(), 01777);
         mkdir((volume + "/.Trash/" + uid).c_str(), 0777);
         chmod((volume + "/.Trash/" + uid).c_str(), 0777);
         return linksIn(volume + "/.Trash/" + uid);
       }, true},
      {"the user's own .Trash-$uid holds a link for info/", [&] {
         mkdir((volume + "/.Trash-" + uid).c_str(), 0700);
         return symlink((yTrash + "/info").c_str(), (volume + "/.Trash-" + uid + "/info").c_str());
       }, false},
      {"no .Trash, and X made .Trash-$uid with links in it on a top writable by all", [&] {
         chmod(volume.c_str(), 01777);
         return asX([&] { return mkdir((volume + "/.Trash-" + uid).c_str(), 0700) == 0 ? 0 : errno; }) ||
                linksIn(volume + "/.Trash-" + uid);
       }, false},
  };
  for (const Case& c : cases) {
    if (mount("vqtest", volume.c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "cannot mount here: " << strerror(errno);
    writeFile(volume + "/Work/old.dat", "old");
    makeFolder(stolen);
    chown((volume + "/X").c_str(), X, X);
    chown(stolen.c_str(), X, X);
    const std::string yRecord = "[Trash Info]\nPath=/y/old.dat\nDeletionDate=2024-01-15T08:00:00\n";
    writeFile(yTrash + "/info/old.dat.trashinfo", yRecord);
    makeFolder(yTrash + "/files");
    const timespec tenMinutesAgo[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
    utimensat(AT_FDCWD, (yTrash + "/info/old.dat.trashinfo").c_str(), tenMinutesAgo, 0);
    RunCommand("chown -R " + std::to_string(Y) + ":" + std::to_string(Y) + " '" + root() + "/y' && chmod -R go-rwx '" +
               yTrash + "'");
    EXPECT_EQ(c.prepare(), 0) << c.name;

    const int result = Trash("E:\\Work\\old.dat");
    const std::string trash = volume + "/.Trash-" + uid;
    EXPECT_EQ(result == 0, c.trashed) << c.name;
    EXPECT_EQ(exists(volume + "/Work/old.dat"), !c.trashed) << c.name;
    EXPECT_EQ(readFile(trash + "/files/old.dat"), c.trashed ? "old" : "") << c.name;
    EXPECT_EQ(readFile(trash + "/info/old.dat.trashinfo").find("\nPath=Work/old.dat\n") != std::string::npos, c.trashed)
        << c.name;
    EXPECT_TRUE(fs::is_empty(stolen)) << c.name << ": nothing in X's folder";
    EXPECT_FALSE(exists(volume + "/.Trash/" + uid + "/files/old.dat")) << c.name;
    std::set<std::string> yRecords;
    for (const auto& entry : fs::directory_iterator(yTrash + "/info")) yRecords.insert(entry.path().filename());
    EXPECT_EQ(yRecords, std::set<std::string>{"old.dat.trashinfo"}) << c.name << ": Y's Trash as it was";
    EXPECT_EQ(readFile(yTrash + "/info/old.dat.trashinfo"), yRecord) << c.name;
    umount(volume.c_str());
    fs::remove_all(root() + "/y");
  }
}

// A run's thread has its records made ahead: each trashed file gets its own, named whole in info/ and naming the file's
// place; once the thread has ended, nothing made for it is left (no unnamed file of info/ held open).
TEST_F(TrashTest, RecordsMadeAheadForARunAreNamedWholeAndNoneOutlivesIt) {
  constexpr int Files = 40;
  for (int i = 0; i < Files; i++) writeFile(onDriveD("Data\\file" + std::to_string(i) + ".dat"), "data");
  EXPECT_TRUE(RunOnWorkerThread([](LPVOID) -> DWORD {
    for (int i = 0; i < Files; i++)
      if (Trash("D:\\Data\\file" + std::to_string(i) + ".dat") != 0) return 1;
    return 0;
  }));
  EXPECT_EQ(DescriptorsUnder(HomeTrash() + "/info"), std::vector<std::string>{});
  for (int i = 0; i < Files; i++) {
    const std::string name = "file" + std::to_string(i) + ".dat";
    EXPECT_TRUE(exists(HomeTrash() + "/files/" + name)) << name;
    const std::string record = readFile(HomeTrash() + "/info/" + name + ".trashinfo");
    const std::string start = "[Trash Info]\nPath=" + onDriveD("Data") + "/" + name + "\nDeletionDate=";
    EXPECT_EQ(record.substr(0, start.size()), start) << name;
    EXPECT_EQ(record.size(), start.size() + 20) << record;  // the date, and the last line's end
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(HomeTrash() + "/info"), fs::directory_iterator{}), Files);
}

}  // namespace
