// The product configuration's cases that only the Linux build has, against the sandbox's hive and real folders: a
// drive that comes back, network and relative paths, reads that fail after a value's name, several processes at
// once, kills, a busy or stopped hive, a user who may not write it, and the example key imported by vqreg.
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/request.h"
#include "engine/walk.h"
#include "prefix.h"
#include "registry_seam.h"
#include "registry_store.h"
#include "support/config_fixture.h"
#include "support/hive_fixture.h"
#include "support/hive_freeze.h"
#include "support/hive_lock.h"

namespace {

// A registered folder on a volume that is not mounted (its drive's link points nowhere) stays registered and
// counts, but is not loaded; once the volume is back, the next start loads it again. So does a network share, which
// this machine never reaches. A folder of no drive at all that does not exist is dropped.
TEST_F(ConfigTest, AFolderOnAVolumeNotMountedIsLoadedOnceTheVolumeIsBack) {
  const std::string data = registerFolder("Path #1", "Data", true);
  SetHiveText(TestProductKey, "Path #2", "E:\\Data");
  SetHiveText(TestProductKey, "Path #3", "\\\\?\\e:\\Archive");
  SetHiveText(TestProductKey, "Path #4", "\\\\server\\share\\Data");
  SetHiveText(TestProductKey, "Path #5", "\\\\?\\UNC\\server\\share\\Data");
  SetHiveText(TestProductKey, "Path #6", "Relative\\Data");
  SetHiveNumber(TestProductKey, "Path List Size", 6);
  writeIdentificationAndFolderNames();
  const std::string volume = root() + "/volume";
  makeFolder(volume + "/Data");
  makeFolder(volume + "/Archive");
  mapDrive('e', volume);
  ASSERT_EQ(rename(volume.c_str(), (volume + ".unmounted").c_str()), 0);

  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(PathValueNames(), (Strings{"Path #1", "Path #2", "Path #3", "Path #4", "Path #5"}));
  EXPECT_EQ(pathListSize(), 5u);
  EXPECT_EQ(LoadedPaths(), (Strings{data})) << "only the folder of a drive that is there";
  ReleaseConfiguration();

  ASSERT_EQ(rename((volume + ".unmounted").c_str(), volume.c_str()), 0);
  CurrentRequest = {};
  ASSERT_TRUE(LoadConfiguration()) << "with the volume back";
  EXPECT_EQ(LoadedPaths(), (Strings{data, "E:\\Data", "\\\\?\\e:\\Archive"}));
  EXPECT_EQ(pathListSize(), 5u);
}


// The read seam's use: each read of "Path #2" is counted and answered by `ReadOfPath2`, at most ReadsAllowed times;
// after that the read goes on as usual, so that a start that keeps reading it comes to an end and is seen.
const int ReadsAllowed = 100;
int ReadsOfPath2 = 0;
LONG (*ReadOfPath2)() = nullptr;
LONG AnswerReadOfPath2(const char* name) {
  if (strcmp(name, "Path #2") != 0 || ++ReadsOfPath2 > ReadsAllowed) return ERROR_SUCCESS;
  return ReadOfPath2();
}

// A path value whose read fails after its name was enumerated. Only a value really gone (another start or run
// deleted it meanwhile: the read says not found, and the index now holds the next value) is passed over; one still
// there under the name it was listed by, though its read says not found (on Windows: a name with a character
// outside the ANSI code page, which the enumeration gives with "?"), or whose read fails otherwise, makes the key
// unsound. Either way the start ends, after a few reads.
TEST_F(ConfigTest, APathValueThatCannotBeReadBackByItsName) {
  const struct {
    const char* name;
    LONG (*read)();
    bool loads;
    Strings left;  // the path values after the start
  } cases[] = {
      {"gone between its name and its read",
       [] {
         HKEY key = nullptr;
         RegOpenKeyExA(HKEY_LOCAL_MACHINE, TestProductKey, 0, KEY_SET_VALUE, &key);
         RegDeleteValueA(key, "Path #2");
         RegCloseKey(key);
         return (LONG)ERROR_SUCCESS;
       },
       true, {"Path #1", "Path #3"}},
      {"there, but not found by its name", [] { return (LONG)ERROR_FILE_NOT_FOUND; }, false,
       {"Path #1", "Path #2", "Path #3"}},
      {"there, but its read fails otherwise", [] { return (LONG)ERROR_ACCESS_DENIED; }, false,
       {"Path #1", "Path #2", "Path #3"}},
  };
  for (const auto& c : cases) {
    registerThreeFolders();
    ReadsOfPath2 = 0;
    ReadOfPath2 = c.read;
    vq::SetRegistryReadHook(AnswerReadOfPath2);
    CurrentRequest = {};
    EXPECT_EQ(LoadConfiguration(), c.loads) << c.name;
    vq::SetRegistryReadHook(nullptr);
    EXPECT_LT(ReadsOfPath2, 10) << c.name << ": the start read the value again and again";
    EXPECT_EQ(PathValueNames(), c.left) << c.name;
    if (c.loads) {
      EXPECT_EQ(LoadedPaths(), (Strings{folderAt("A"), folderAt("C")})) << c.name;
      EXPECT_EQ(pathListSize(), 2u) << c.name;
    }
    ReleaseConfiguration();
  }
}

// --- Several processes, kills and a busy hive ---------------------------------------------------------------------

// The number of path values in the product key.
DWORD PathValueCount() { return (DWORD)PathValueNames().size(); }

// Waits for a child and answers how it ended: its exit code, or 1000 + the signal that ended it.
int EndOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// A start and a run in a child process, as far as the product key goes: validation and loading, then the
// removal of the path value of every loaded folder that is empty, as a run does. The child starts when the
// pipe `start` is closed by the test, and exits with 0 when the configuration loaded.
pid_t StartAndRunInChild(const int start[2]) {
  pid_t child = fork();
  if (child == 0) {
    close(start[1]);
    char byte;
    while (read(start[0], &byte, 1) > 0) {
    }
    bool loaded = LoadConfiguration();
    for (LONG i = 0; loaded && i < CurrentRequest.entryCount; i++)
      if (IsFolderEmpty(CurrentRequest.entries[i].path)) RemovePathValue(CurrentRequest.entries[i].path);
    _exit(loaded ? 0 : 1);
  }
  return child;
}

// Two runs at once over the same registered folders, every other one empty: whatever the interleaving of
// their reads and writes, the count ends equal to the number of path values.
TEST_F(ConfigTest, TwoRunsAtOnceLeaveTheRightCount) {
  const int folders = 16;
  writeIdentificationAndFolderNames();
  for (int i = 1; i <= folders; i += 2) writeFileAt("F" + std::to_string(i) + "\\kept.txt", "kept");
  for (int round = 1; round <= 10; round++) {
    for (int i = 1; i <= folders; i++) registerFolder("Path #" + std::to_string(i), "F" + std::to_string(i), true);
    SetHiveNumber(TestProductKey, "Path List Size", folders);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t first = StartAndRunInChild(start);
    pid_t second = StartAndRunInChild(start);
    close(start[0]);
    close(start[1]);
    EXPECT_EQ(EndOf(first), 0) << "round " << round << ": the first run loaded";
    EXPECT_EQ(EndOf(second), 0) << "round " << round << ": the second run loaded";
    EXPECT_EQ(pathListSize(), PathValueCount()) << "round " << round;
  }
}

// The seam's use: `Act` runs just before this process's registry write number `ActAtWrite` opens the hive.
int WritesMade = 0;
int ActAtWrite = 0;
void (*Act)() = nullptr;
void CountWriteAndAct() {
  if (++WritesMade == ActAtWrite) Act();
}
void ActBeforeWrite(int number, void (*act)()) {
  WritesMade = 0;
  ActAtWrite = number;
  Act = act;
  vq::SetRegistryWriteHook(CountWriteAndAct);
}

// A removal killed before each of its writes (deleting the value, writing the count), and one not killed: the
// key stays valid, and after the next start the count is right.
TEST_F(ConfigTest, AKillBetweenTheWritesOfARemovalLeavesAValidKey) {
  const struct {
    const char* name;
    int killBefore;
    int ending;
    Strings left;  // the folders still registered after the next start
  } cases[] = {{"killed before deleting the value", 1, 1000 + SIGKILL, {"A", "B", "C"}},
               {"killed between the deletion and the count", 2, 1000 + SIGKILL, {"A", "C"}},
               {"not killed: two writes in all", 3, 0, {"A", "C"}}};
  for (const auto& c : cases) {
    Strings left;
    for (const std::string& folder : c.left) left.push_back(folderAt(folder));
    registerThreeFolders();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ActBeforeWrite(c.killBefore, [] { raise(SIGKILL); });
      _exit(RemovePathValue(folderAt("B").c_str()) ? 0 : 1);
    }
    EXPECT_EQ(EndOf(child), c.ending) << c.name;
    EXPECT_EQ(PathValueCount(), c.left.size()) << c.name << ": the value goes first";

    CurrentRequest = {};
    ASSERT_TRUE(LoadConfiguration()) << c.name << ": the next start finds a valid key";
    EXPECT_EQ(LoadedPaths(), left) << c.name;
    EXPECT_EQ(pathListSize(), c.left.size()) << c.name;
    ReleaseConfiguration();
  }
}

// Another run removes C between the count of a removal, or of a start's validation, and its write, and writes its
// own count: the first count, one too high by then, is taken again after its write and put right.
// The folder the other run unregisters.
std::string OtherRunRemoves;

TEST_F(ConfigTest, ARemovalInAnotherProcessBetweenACountAndItsWriteLeavesTheRightCount) {
  OtherRunRemoves = folderAt("C");
  const struct {
    const char* name;
    bool present;  // whether B's folder exists
    std::function<void()> count;
  } cases[] = {{"a removal of B", true, [this] { EXPECT_TRUE(RemovePathValue(folderAt("B").c_str())); }},
               {"a start's validation, which drops B's missing folder", false, [] {
                  HKEY key = nullptr;
                  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, TestProductKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
                  ValidatePathValues(key);
                  RegCloseKey(key);
                }}};
  for (const auto& c : cases) {
    ASSERT_TRUE(DeleteProductKey());
    registerFolder("Path #1", "A", true);
    registerFolder("Path #2", c.present ? "B" : "Missing", c.present);
    registerFolder("Path #3", "C", true);
    SetHiveNumber(TestProductKey, "Path List Size", 3);
    ActBeforeWrite(2, [] {
      pid_t other = fork();
      if (other == 0) {
        vq::SetRegistryWriteHook(nullptr);
        _exit(RemovePathValue(OtherRunRemoves.c_str()) ? 0 : 1);
      }
      EXPECT_EQ(EndOf(other), 0) << "the other run removed C";
    });
    c.count();
    vq::SetRegistryWriteHook(nullptr);
    EXPECT_EQ(WritesMade, 3) << c.name << ": the deletion, the count, and the count taken again";
    EXPECT_EQ(HiveValueNames(TestProductKey), (Strings{"Path #1", "Path List Size"})) << c.name;
    EXPECT_EQ(pathListSize(), 1u) << c.name;
  }
}

// Another process takes the hive between the two writes of a removal: the count cannot be written then, and
// the next run's removal of the same folder (still listed until the next start) puts it right.
HiveWriteLock* LockBetweenWrites = nullptr;

TEST_F(ConfigTest, ACountLeftByALockIsPutRightByTheNextRun) {
  registerFolder("Path #1", "A", true);
  registerFolder("Path #2", "B", true);
  SetHiveNumber(TestProductKey, "Path List Size", 2);
  writeIdentificationAndFolderNames();
  HiveWriteLock lock(vq::HiveFile(), "SELECT 1");
  LockBetweenWrites = &lock;
  ActBeforeWrite(2, [] { EXPECT_TRUE(LockBetweenWrites->take()); });
  EXPECT_TRUE(RemovePathValue(folderAt("B").c_str())) << "the value was deleted";
  vq::SetRegistryWriteHook(nullptr);
  EXPECT_EQ(HiveValueNames(TestProductKey), (Strings{"Path #1", "Path List Size", "File Identification", "DFPDirName"}));
  EXPECT_EQ(pathListSize(), 2u) << "the count could not follow while the hive was held";
  lock.release();

  EXPECT_FALSE(RemovePathValue(folderAt("B").c_str())) << "the next run: nothing left to delete";
  EXPECT_EQ(pathListSize(), 1u) << "the next run";
}

// Another process holds a write transaction that adds a value the product key must not have. Start-up reads the
// key as committed, without waiting; the writes it and a run would make fail, leaving the values as they are.
TEST_F(ConfigTest, StartUpAndARunUnderAnotherProcesssWriteSeeTheKeyAsItStands) {
  registerFolder("Path #1", "A", true);
  registerFolder("Path #2", "B", true);
  registerFolder("Path #3", "Gone", false);
  SetHiveNumber(TestProductKey, "Path List Size", 3);
  writeIdentificationAndFolderNames();
  AddEdition("UKOVAPro", 1, "7.2.0");
  HiveWriteLock lock(vq::HiveFile(),
                     "INSERT INTO hvalue(hkey, name, fold, type, data) SELECT hkey, CAST('Stray' AS BLOB),"
                     " CAST('STRAY' AS BLOB), 1, x'00' FROM hvalue WHERE fold = CAST('DFPDIRNAME' AS BLOB)");
  ASSERT_TRUE(lock.take());

  EXPECT_EQ(CheckInstallation(), InstallationOk);
  ASSERT_TRUE(LoadConfiguration()) << "the uncommitted stray value is not seen";
  EXPECT_EQ(LoadedPaths(), (Strings{folderAt("A"), folderAt("B"), folderAt("Gone")}))
      << "the vanished folder's value could not go";
  EXPECT_EQ(LoadedFolderNames(), (Strings{"Work", "Temp"}));
  EXPECT_EQ(CollectedVersions(), (Strings{"7.2.0"}));
  EXPECT_FALSE(RemovePathValue(folderAt("A").c_str())) << "a run's removal";
  EXPECT_FALSE(RemovePathValue(folderAt("B").c_str())) << "a run's removal";
  const Strings unchanged{"Path #1", "Path #2", "Path #3", "Path List Size", "File Identification", "DFPDirName"};
  EXPECT_EQ(HiveValueNames(TestProductKey), unchanged);
  EXPECT_EQ(pathListSize(), 3u);
  lock.release();
  ReleaseConfiguration();

  CurrentRequest = {};
  ASSERT_TRUE(LoadConfiguration()) << "the next start, with the hive free";
  EXPECT_EQ(LoadedPaths(), (Strings{folderAt("A"), folderAt("B")}));
  EXPECT_TRUE(RemovePathValue(folderAt("A").c_str())) << "the next run";
  EXPECT_EQ(pathListSize(), 1u);
}

// Reads "File Identification" from the product key; empty when it cannot be read.
std::string ReadIdentification() {
  HKEY key = nullptr;
  char text[64] = "";
  DWORD size = sizeof text;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, TestProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  if (RegQueryValueExA(key, "File Identification", nullptr, nullptr, (LPBYTE)text, &size) != ERROR_SUCCESS) text[0] = 0;
  RegCloseKey(key);
  return text;
}

// Another process stopped (by Ctrl+Z, a debugger, the cgroup freezer) at each moment of its use of the hive, the
// only process using it: the product key still reads at once as the last committed write left it, and vqclean
// starts. A reader that had to wait for the stopped process would give up after its bounded wait and fail.
TEST_F(ConfigTest, AProcessStoppedWhileUsingTheHiveKeepsNoOneFromReadingIt) {
  registerFolder("Path #1", "A", true);
  SetHiveNumber(TestProductKey, "Path List Size", 1);
  writeIdentificationAndFolderNames();
  AddEdition("UKOVAPro", 1, "7.2.0");
  static const char* const identification = "VELMORA-Q DATA";
  const struct {
    const char* name;
    std::function<void()> use;
    const char* before = identification;  // written before the process starts
  } moments[] = {
      {"opening the hive's first connection, which rebuilds the log's index",
       [] {
         StopAtHiveMoment(HiveMoment::RebuildingLogIndex);
         ReadIdentification();
       }},
      {"inside a read",
       [] {
         vq::HiveSession session;
         int64_t key;
         if (session.open(vq::HiveAccess::Read) == ERROR_SUCCESS) session.findPath(vq::HiveRootKey, {"Software"}, &key);
         raise(SIGSTOP);
       }},
      {"inside a write transaction",
       [] {
         vq::HiveSession session;
         int64_t key;
         if (session.open(vq::HiveAccess::Write) == ERROR_SUCCESS &&
             session.findPath(vq::HiveRootKey, {"Software", "Quorvane", "Velmora", "Q"}, &key) == ERROR_SUCCESS)
           session.setValue(key, "File Identification", REG_SZ, std::string("CHANGED", 8));
         raise(SIGSTOP);
       }},
      {"closing the hive's last connection, after reading",
       [] {
         // The last connection to close copies the log into the hive file with every other connection shut
         // out; after a read the log holds nothing.
         StopAtHiveMoment(HiveMoment::ClosingLastConnection);
         ReadIdentification();
         vq::CloseHive();
       }},
      {"closing the hive's last connection, after writing",
       [] {
         // The last write is in the log only, the hive file still holds the one before it.
         StopAtHiveMoment(HiveMoment::ClosingLastConnection);
         HKEY key = nullptr;
         RegOpenKeyExA(HKEY_LOCAL_MACHINE, TestProductKey, 0, KEY_SET_VALUE, &key);
         RegSetValueExA(key, "File Identification", 0, REG_SZ, (const BYTE*)identification,
                        (DWORD)strlen(identification) + 1);
         RegCloseKey(key);
         vq::CloseHive();
       },
       "VELMORA-Q OLD"},
  };
  for (const auto& moment : moments) {
    SetHiveText(TestProductKey, "File Identification", moment.before);
    pid_t child = fork();
    if (child == 0) {
      moment.use();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status)) << moment.name << ": the process reached the moment";
    EXPECT_EQ(ReadIdentification(), identification) << moment.name;
    EXPECT_EQ(CheckInstallation(), InstallationOk) << moment.name;
    EXPECT_TRUE(LoadConfiguration()) << moment.name;
    ReleaseConfiguration();
    CurrentRequest = {};
    if (WIFSTOPPED(status)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
  }
}

// --- Write access --------------------------------------------------------------------------------------------

// The product key operations run in a child process as a user who may read the hive but not write it: as root,
// the child drops to "nobody"; otherwise the hive file is made read-only. The child reports its findings as bits.
TEST_F(ConfigTest, WithoutWriteAccessLoadingAndRemovalFail) {
  registerFolder("Path #1", "Data", true);
  writeIdentificationAndFolderNames();
  AddEdition("UKOVAPro", 1, "7.2.0");

  const passwd* nobody = getpwnam("nobody");
  if (geteuid() == 0 && !nobody) GTEST_SKIP() << "running as root and no unprivileged user to switch to";
  // Let the other user reach the hive and the folders, and read them, but not write them.
  for (const std::string& path : {root(), prefix(), onDriveD(""), nativeAt(""), nativeAt("Data")}) chmod(path.c_str(), 0755);
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(vq::HiveFile().c_str(), 0444), 0);
  }

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) _exit(100);
    int findings = 0;
    if (CheckInstallation() == InstallationOk) findings |= 1;
    if (!LoadConfiguration()) findings |= 2;
    if (!RemovePathValue(folderAt("Data").c_str())) findings |= 4;
    _exit(findings);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  int findings = WEXITSTATUS(status);
  ASSERT_NE(findings, 100) << "could not switch to the unprivileged user";
  EXPECT_TRUE(findings & 1) << "reading is still allowed: the installation check passes";
  EXPECT_TRUE(findings & 2) << "loading opens the key for writing and must fail";
  EXPECT_TRUE(findings & 4) << "path removal opens the key for writing and must fail";
  EXPECT_EQ(HiveValueNames(TestProductKey), (Strings{"Path #1", "File Identification", "DFPDirName"}));
}

// --- The example product key -----------------------------------------------------------------------------------

TEST_F(ConfigTest, ExampleProductKeyLoads) {
  CommandResult imported =
      RunCommand(std::string(VQ_BINARY_DIR "/tools/vqreg/vqreg import ") + VQ_SOURCE_DIR "/examples/product.reg");
  ASSERT_EQ(imported.status, 0) << imported.output;
  makeFolder(onDriveD("Data"));
  makeFolder(onDriveD("archive"));

  EXPECT_EQ(CheckInstallation(), InstallationOk);
  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(LoadedPaths(), (Strings{"D:\\Data", "D:\\archive"}));
  EXPECT_EQ(CurrentRequest.entries[0].flags, PathSelected);
  EXPECT_EQ(CurrentRequest.entries[1].flags, PathSelected);
  ASSERT_NE(FileIdentification, nullptr);
  EXPECT_STREQ(FileIdentification, "VELMORA-Q DATA");
  EXPECT_EQ(LoadedFolderNames(), (Strings{"Work", "Temp"}));
  EXPECT_EQ(CollectedVersions(), (Strings{"7.2.0", "7.1.4"}));
  EXPECT_EQ(pathListSize(), 2u);
}

}  // namespace
