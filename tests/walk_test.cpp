// The cleaning walk against real folders on the sandbox's drive D:, with a real progress bar and status bar.
#include "engine/walk.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "config/request.h"
#include "config/window_handles.h"
#include "engine/listing.h"
#include "engine/run.h"
#include "support/data_file.h"
#include "support/other_user.h"
#include "support/sandbox.h"
#include "support/spelling_cases.h"
#include "support/walk_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST_F(WalkTest, EachRuleDeletesTheDataFilesItSelects) {
  struct Case {
    const char* name;
    CleanMode mode;
    AgeUnit unit;
    std::set<std::string> deleted;
  } cases[] = {
      {"all files",
       AllFiles,
       Months,
       {"current.dat", "old-version.dat", "accessed-long-ago.dat", "modified-long-ago.dat", "modified-in-may.dat"}},
      {"not accessed for 3 months", NotAccessed, Months, {"current.dat", "accessed-long-ago.dat"}},
      {"not modified for 3 months", NotModified, Months, {"current.dat", "modified-long-ago.dat"}},
      {"not modified for 10 days", NotModified, Days, {"current.dat", "modified-long-ago.dat", "modified-in-may.dat"}},
      {"not accessed for 10 days", NotAccessed, Days, {"current.dat", "accessed-long-ago.dat"}},
      {"previous version", PreviousVersion, Months, {"old-version.dat"}},
  };
  for (const Case& c : cases) {
    std::string folder = std::string("Data/Work/") + c.name + "/";
    dataFile(folder + "current.dat", TestInstalledVersion, longAgo, longAgo);
    dataFile(folder + "old-version.dat", TestOldVersion, recent, recent);
    dataFile(folder + "accessed-long-ago.dat", TestInstalledVersion2, longAgo, recent);
    dataFile(folder + "modified-long-ago.dat", TestInstalledVersion, recent, longAgo);
    dataFile(folder + "modified-in-may.dat", TestInstalledVersion, recent, earlyMay);
    // Not data files, however old: no identification, and a header one byte short.
    writeFile(onDriveD(folder + "notes.txt"), std::string(4096, 'n'));
    SetFileTimes(onDriveD(folder + "notes.txt"), longAgo, longAgo);
    dataFile(folder + "short.dat", TestOldVersion, longAgo, longAgo, 1523);
    std::set<std::string> before = treeOf(onDriveD(folder));

    SetRequestMode(job, c.mode);
    SetRequestUnit(job, c.unit);
    std::string windowsFolder = "D:\\Data\\Work\\" + std::string(c.name);
    EXPECT_TRUE(CleanFolder(windowsFolder.c_str())) << c.name;

    std::set<std::string> expected;
    for (const std::string& name : before)
      if (!c.deleted.count(name)) expected.insert(name);
    EXPECT_EQ(treeOf(onDriveD(folder)), expected) << c.name;
  }
}

// A file time equal to the cut-off counts as old enough; one second later does not. The cut-off keeps the
// reference's time of day.
TEST_F(WalkTest, CutoffSecond) {
  struct Case {
    const char* name;
    AgeUnit unit;
    int n;
    SYSTEMTIME reference;
    time_t atCutoff;
  } cases[] = {
      {"3 months from 31 May", Months, 3, LocalSystemTime(2024, 5, 31, 12, 0, 0), LocalSeconds(2024, 2, 29, 12, 0, 0)},
      {"1 day from 1 March", Days, 1, LocalSystemTime(2024, 3, 1, 0, 0, 0), LocalSeconds(2024, 2, 29, 0, 0, 0)},
      {"30 days from 10 January", Days, 30, LocalSystemTime(2025, 1, 10, 23, 59, 59),
       LocalSeconds(2024, 12, 11, 23, 59, 59)},
  };
  SetRequestMode(job, NotModified);
  for (const Case& c : cases) {
    std::string folder = std::string("Data/Work/") + c.name + "/";
    dataFile(folder + "at-cutoff.dat", TestInstalledVersion, recent, c.atCutoff);
    dataFile(folder + "second-later.dat", TestInstalledVersion, recent, c.atCutoff + 1);
    SetRequestUnit(job, c.unit);
    job.months = job.days = c.n;
    job.reference = c.reference;
    std::string windowsFolder = "D:\\Data\\Work\\" + std::string(c.name);
    EXPECT_TRUE(CleanFolder(windowsFolder.c_str())) << c.name;
    EXPECT_FALSE(exists(onDriveD(folder + "at-cutoff.dat"))) << c.name;
    EXPECT_TRUE(exists(onDriveD(folder + "second-later.dat"))) << c.name;
  }
}

TEST_F(WalkTest, FutureAccessTimeIsNeverOldEnough) {
  GetLocalTime(&job.reference);
  SetRequestMode(job, NotAccessed);
  SetRequestUnit(job, Days);
  job.days = 1;
  time_t now = time(nullptr);
  dataFile("Data/Work/future.dat", TestInstalledVersion, now + 365 * 86400, now - 400 * 86400);
  dataFile("Data/Work/past.dat", TestInstalledVersion, now - 2 * 86400, now - 400 * 86400);
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  EXPECT_TRUE(exists(onDriveD("Data/Work/future.dat")));
  EXPECT_FALSE(exists(onDriveD("Data/Work/past.dat")));
}

// Emptied sub-folders go, unless registered; folders keeping other files stay; capitals are no obstacle.
TEST_F(WalkTest, SubFolders) {
  registerFolders({"D:\\Data", "d:\\data\\work\\NESTED"});
  CurrentRequest.entries[1].flags = 0;  // registered folders count whether ticked or not
  makeFolder(onDriveD("Data/Work/Nested"));
  dataFile("Data/Work/Nested2/a.dat", TestInstalledVersion, longAgo, longAgo);
  makeFolder(onDriveD("Data/Work/Empty"));
  dataFile("Data/Work/Deep/Er/Est/a.dat", TestInstalledVersion, longAgo, longAgo);
  dataFile("Data/Work/Deep/Er/b.dat", TestOldVersion, longAgo, longAgo);
  dataFile("Data/Work/Kept/a.dat", TestInstalledVersion, longAgo, longAgo);
  writeFile(onDriveD("Data/Work/Kept/other.bin"), std::string(3000, '\0'));
  dataFile("Data/Work/Caps/README.TXT", TestInstalledVersion, longAgo, longAgo);
  dataFile("Data/Work/Caps/SUB/DATA.DAT", TestInstalledVersion, longAgo, longAgo);
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  EXPECT_EQ(treeOf(onDriveD("Data/Work")), (std::set<std::string>{"Nested/", "Kept/", "Kept/other.bin"}));
}

// The registered folder nested in the walked tree is kept even when it is where the walk empties things.
TEST_F(WalkTest, RegisteredFolderEmptiedByTheWalkIsKept) {
  registerFolders({"D:\\Data", "D:\\Data\\Work\\Inner"});
  dataFile("Data/Work/Inner/Work/a.dat", TestInstalledVersion, longAgo, longAgo);
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  EXPECT_EQ(treeOf(onDriveD("Data/Work")), (std::set<std::string>{"Inner/"}));
}

TEST_F(WalkTest, FolderEmptiness) {
  makeFolder(onDriveD("Empty"));
  writeFile(onDriveD("File/a.txt"), "a");
  writeFile(onDriveD("Dot/.profile"), "p");
  makeFolder(onDriveD("Folder/Sub"));
  makeFolder(onDriveD("Link"));
  fs::create_symlink(root() + "/nowhere", onDriveD("Link/dangling"));
  struct Case {
    const char* name;
    const char* folder;
    bool empty;
  } cases[] = {
      {"nothing but . and ..", "D:\\Empty", true},
      {"written with other capitals", "d:\\EMPTY", true},
      {"a file", "D:\\File", false},
      {"a name with a leading dot", "D:\\Dot", false},
      {"a sub-folder", "D:\\Folder", false},
      {"a dangling link", "D:\\Link", false},
      {"a missing folder cannot be searched", "D:\\Missing", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFolderEmpty(c.folder), c.empty) << c.name;
}

// Links are neither followed nor deleted: what they point to outside the tree survives, and the link keeps its
// folder from being empty.
TEST_F(WalkTest, LinksAreLeftAlone) {
  std::string outside = root() + "/outside";
  dataFile("../outside/a.dat", TestInstalledVersion, longAgo, longAgo);
  dataFile("../outside/Sub/b.dat", TestInstalledVersion, longAgo, longAgo);
  makeFolder(onDriveD("Data/Work/Links"));
  fs::create_directory_symlink(outside, onDriveD("Data/Work/Links/folder-link"));
  fs::create_symlink(outside + "/a.dat", onDriveD("Data/Work/Links/file-link.dat"));
  dataFile("Data/Work/Links/own.dat", TestInstalledVersion, longAgo, longAgo);
  std::set<std::string> outsideBefore = treeOf(outside);
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  EXPECT_EQ(treeOf(outside), outsideBefore);
  EXPECT_EQ(treeOf(onDriveD("Data/Work")),
            (std::set<std::string>{"Links/", "Links/folder-link", "Links/file-link.dat"}));
}

TEST_F(WalkTest, DeletedDataFileCanBeRestoredFromTheTrash) {
  UseRecycleBin = 1;
  std::string content = DataFileBytes(TestIdentification, TestInstalledVersion, 5000);
  writeFile(onDriveD("Data/Work/keep-me.dat"), content);
  writeFile(onDriveD("Data/Work/other.txt"), "not data");
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  ASSERT_FALSE(exists(onDriveD("Data/Work/keep-me.dat")));
  CommandResult listed = RunCommand("trash-list");
  EXPECT_NE(listed.output.find(onDriveD("Data/Work/keep-me.dat")), std::string::npos) << listed.output;
  CommandResult restored = RunCommand("cd '" + onDriveD("Data/Work") + "' && echo 0 | trash-restore");
  ASSERT_EQ(restored.status, 0) << restored.output;
  EXPECT_EQ(readFile(onDriveD("Data/Work/keep-me.dat")), content);
}

// A data file with several names (hard links) is a listed entry under each of them, as on Windows: every name
// goes, permanently or each to the Trash with its own record, from which each is restored. The walk meets the
// names in order: the first goes before the second is checked, and the second may have been listed before that
// (in the folder above a sub-folder walked first).
TEST_F(WalkTest, EveryNameOfAFileWithSeveralGoes) {
  const struct {
    const char* name;
    std::vector<std::string> names;  // the file's names below the case's folder, the first one written
  } layouts[] = {
      {"two names in one folder", {"a.dat", "b.dat"}},
      {"three names in one folder", {"a.dat", "b.dat", "c.dat"}},
      {"a sub-folder walked first, then the folder above", {"z.dat", "Sub/b.dat"}},
      {"the folder above first, then a sub-folder", {"a.dat", "Sub/b.dat"}},
  };
  const std::string content = DataFileBytes(TestIdentification, TestInstalledVersion, 2048);
  for (bool trash : {false, true}) {
    for (const auto& layout : layouts) {
      const std::string what = std::string(layout.name) + (trash ? ", to the Trash" : ", permanently");
      const std::string folder = "Data/Work/" + what + "/";
      writeFile(onDriveD(folder + layout.names[0]), content);
      for (size_t i = 1; i < layout.names.size(); i++) {
        makeFolder(fs::path(onDriveD(folder + layout.names[i])).parent_path());
        fs::create_hard_link(onDriveD(folder + layout.names[0]), onDriveD(folder + layout.names[i]));
      }
      UseRecycleBin = trash ? 1 : 0;
      EXPECT_TRUE(CleanFolder(("D:\\Data\\Work\\" + what).c_str())) << what;
      EXPECT_EQ(treeOf(onDriveD(folder)), std::set<std::string>{}) << what << ": every name went, and the folders left empty";
      if (!trash) continue;
      std::set<std::string> wanted;
      for (const std::string& name : layout.names) wanted.insert(onDriveD(folder + name));
      EXPECT_EQ(TrashedPathsUnder(onDriveD(folder.substr(0, folder.size() - 1))), wanted) << what;
      for (const std::string& name : layout.names) {
        CommandResult restored = RunCommand("echo 0 | trash-restore '" + onDriveD(folder + name) + "'");
        EXPECT_EQ(restored.status, 0) << what << ": " << name << ": " << restored.output;
        EXPECT_EQ(readFile(onDriveD(folder + name)), content) << what << ": " << name;
      }
      struct stat first = {}, other = {};
      for (size_t i = 1; i < layout.names.size(); i++) {
        ASSERT_EQ(stat(onDriveD(folder + layout.names[0]).c_str(), &first), 0) << what;
        ASSERT_EQ(stat(onDriveD(folder + layout.names[i]).c_str(), &other), 0) << what;
        EXPECT_EQ(first.st_ino, other.st_ino) << what << ": " << layout.names[i] << " is the same file again";
      }
    }
  }
}

TEST_F(WalkTest, PermanentDeletionLeavesTheTrashEmpty) {
  dataFile("Data/Work/a.dat", TestInstalledVersion, longAgo, longAgo);
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  EXPECT_FALSE(exists(onDriveD("Data/Work/a.dat")));
  // trash-list shows every mounted volume's Trash, other tests' among them: this test's files alone count.
  EXPECT_EQ(TrashedPathsUnder(root()), std::set<std::string>{});
}

// The walk reads the header of the files it examines, and none of those reads moves an access time.
TEST_F(WalkTest, AccessTimesOfExaminedFilesStayAsTheyWere) {
  SetRequestMode(job, NotModified);
  GetLocalTime(&job.reference);
  time_t now = time(nullptr);
  time_t accessed = now - 10 * 86400;
  const char* files[] = {"Data/Work/recent.dat", "Data/Work/Sub/recent.dat", "Data/Work/other.bin"};
  dataFile(files[0], TestInstalledVersion, accessed, now - 3600);
  dataFile(files[1], TestOldVersion, accessed, now - 3600);
  writeFile(onDriveD(files[2]), std::string(4000, 'o'));
  SetFileTimes(onDriveD(files[2]), accessed, now - 20 * 86400);
  for (CleanMode mode : {NotModified, PreviousVersion}) {
    SetRequestMode(job, mode);
    // Under previous version the one old-version file goes; the others are examined and kept.
    EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  }
  EXPECT_FALSE(exists(onDriveD(files[1])));
  for (const char* file : {files[0], files[2]}) EXPECT_EQ(AccessTimeOf(onDriveD(file)).tv_sec, accessed) << file;
}

TEST_F(WalkTest, BarsShowTheLastFolderEntered) {
  dataFile("Data/Work/Sub/a.dat", TestOldVersion, recent, recent);
  writeFile(onDriveD("Data/Work/Sub/b.txt"), "b");
  writeFile(onDriveD("Data/Work/Sub/c.txt"), "c");
  writeFile(onDriveD("Data/Work/top.txt"), "top");
  SetRequestMode(job, PreviousVersion);
  SendMessageA(ProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 0));
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  EXPECT_EQ(SendMessageA(ProgressBar, PBM_GETRANGE, FALSE, 0), 3) << "the range of Sub, entered last";
  EXPECT_EQ(SendMessageA(ProgressBar, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(statusText(), "D:\\Data\\Work\\Sub");
}

TEST_F(WalkTest, StopRequestedBeforeTouchesNothing) {
  dataFile("Data/Work/a.dat", TestInstalledVersion, longAgo, longAgo);
  makeFolder(onDriveD("Data/Work/Empty"));
  SetWindowTextA(StatusBar, "before");
  SendMessageA(ProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 42));
  StopRequested = 1;
  EXPECT_FALSE(CleanFolder("D:\\Data\\Work"));
  EXPECT_TRUE(exists(onDriveD("Data/Work/a.dat")));
  EXPECT_TRUE(exists(onDriveD("Data/Work/Empty")));
  EXPECT_EQ(statusText(), "before");
  EXPECT_EQ(SendMessageA(ProgressBar, PBM_GETRANGE, FALSE, 0), 42);
}

// Stop pressed while the walk is deep in the tree, at the first step inside the deepest folder: that entry is
// still handled, every loop ends at its next entry so nothing else is deleted, and the interrupted folders are
// still removed where they ended up empty. Every level also holds entries the walk may meet before or after the
// stop, whatever the order of the listing; the tree at the moment of the stop is what must remain.
TEST_F(WalkWithHookTest, StopDuringADeepRecursion) {
  struct Case {
    const char* name;
    std::vector<std::string> deepest;  // the data files of One/Two/Three
    bool emptied;                      // Three and Two end up empty and are removed
  } cases[] = {
      {"one entry in the deepest folder", {"x.dat"}, true},
      {"two entries in the deepest folder", {"x.dat", "x2.dat"}, false},
  };
  for (const Case& c : cases) {
    std::string top = std::string("Data/Work/") + c.name + "/";
    for (const std::string& name : c.deepest)
      dataFile(top + "One/Two/Three/" + name, TestInstalledVersion, longAgo, longAgo);
    dataFile(top + "One/y.dat", TestInstalledVersion, longAgo, longAgo);
    writeFile(onDriveD(top + "One/keep.txt"), "keeps One whatever the order of the walk");
    dataFile(top + "One/Two2/w.dat", TestInstalledVersion, longAgo, longAgo);
    dataFile(top + "z.dat", TestInstalledVersion, longAgo, longAgo);
    makeFolder(onDriveD(top + "Empty"));
    std::string windowsTop = "D:\\Data\\Work\\" + std::string(c.name);
    std::set<std::string> atStop;
    OnStep = [&] {
      if (StopRequested.load() == 0 && statusText() == windowsTop + "\\One\\Two\\Three") {
        StopRequested = 1;
        atStop = treeOf(onDriveD(top));
      }
    };
    StopRequested = 0;
    EXPECT_TRUE(CleanFolder(windowsTop.c_str())) << c.name;
    ASSERT_EQ(StopRequested.load(), 1) << c.name << ": the walk reached the deepest folder";
    std::set<std::string> after = treeOf(onDriveD(top));
    std::set<std::string> expected = atStop;
    int deleted = 0;
    for (const std::string& name : c.deepest) {
      std::string path = "One/Two/Three/" + name;
      if (!after.count(path)) deleted += (int)expected.erase(path);
    }
    EXPECT_EQ(deleted, 1) << c.name << ": only the entry being handled at the stop goes";
    if (c.emptied) {
      expected.erase("One/Two/Three/");
      expected.erase("One/Two/");
    }
    EXPECT_EQ(after, expected) << c.name << ": nothing else changed after the stop";
  }
}

// Files and folders that vanish during the walk, and files that may not be deleted, are passed over.
TEST_F(WalkWithHookTest, VanishingAndUndeletableEntriesArePassedOver) {
  // Not data files: only their vanishing can take them away.
  writeFile(onDriveD("Data/Work/vanish1.txt"), std::string(2000, 'v'));
  writeFile(onDriveD("Data/Work/vanish2/a.txt"), std::string(2000, 'v'));
  dataFile("Data/Work/gone.dat", TestInstalledVersion, longAgo, longAgo);
  dataFile("Data/Work/stuck.dat", TestInstalledVersion, longAgo, longAgo);
  writeFile(onDriveD("Data/Work/keep.txt"), "keep");
  bool immutable = RunCommand("chattr +i '" + onDriveD("Data/Work/stuck.dat") + "'").status == 0;
  int steps = 0;
  // The first step comes after the listing and before its first entry is handled.
  OnStep = [&] {
    if (steps++ > 0) return;
    fs::remove(onDriveD("Data/Work/vanish1.txt"));
    fs::remove_all(onDriveD("Data/Work/vanish2"));
  };
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  if (immutable) RunCommand("chattr -i '" + onDriveD("Data/Work/stuck.dat") + "'");
  EXPECT_GT(steps, 0);
  std::set<std::string> expected = {"keep.txt"};
  if (immutable) expected.insert("stuck.dat");
  EXPECT_EQ(treeOf(onDriveD("Data/Work")), expected) << (immutable ? "" : "(chattr unavailable: no undeletable file)");
}

// Between the listing of a folder and the cleaning of its sub-folder, someone who may write the folder swaps the
// sub-folder for a link to another tree: the walk does not follow it, and the other tree stays as it was.
TEST_F(WalkWithHookTest, ASubFolderSwappedForALinkLeadsNowhere) {
  dataFile("Data/Work/Sub/a.dat", TestInstalledVersion, longAgo, longAgo);
  dataFile("Data/Work/z.dat", TestInstalledVersion, longAgo, longAgo);
  dataFile("Outside/b.dat", TestInstalledVersion, longAgo, longAgo);
  makeFolder(onDriveD("Outside/Empty"));
  const std::set<std::string> outsideBefore = treeOf(onDriveD("Outside"));
  int steps = 0;
  OnStep = [&] {
    if (steps++ > 0) return;  // the first step comes after the listing of Work
    fs::rename(onDriveD("Data/Work/Sub"), onDriveD("Moved"));
    fs::create_directory_symlink(onDriveD("Outside"), onDriveD("Data/Work/Sub"));
  };
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  EXPECT_GT(steps, 0);
  EXPECT_EQ(treeOf(onDriveD("Outside")), outsideBefore);
  EXPECT_EQ(treeOf(onDriveD("Data/Work")), (std::set<std::string>{"Sub"})) << "the link stays, z.dat goes";
}

// A folder and a name that together do not fit a MAX_PATH path are left alone; what fits exactly is handled.
TEST_F(WalkTest, PathsBeyondMaxPathAreLeftAlone) {
  // A folder whose Windows path is exactly 240 characters: "D:\Long\" and then 232 more.
  std::string windowsFolder = "D:\\Long";
  while (windowsFolder.size() < 240) {
    size_t room = 240 - windowsFolder.size() - 1;
    windowsFolder += "\\" + std::string(room < 50 ? room : 50, 'f');
  }
  ASSERT_EQ(windowsFolder.size(), 240u);
  std::string folder = windowsFolder.substr(3) + "/";
  for (char& c : folder)
    if (c == '\\') c = '/';
  const std::string fits(18, 'a');            // 240 + 1 + 18 = 259 characters: fits
  const std::string tooLong(19, 'b');         // 260 characters: does not
  const std::string patternTooLong(15, 'c');  // a 256-character folder: its "\*.*" pattern does not fit
  dataFile(folder + fits, TestInstalledVersion, longAgo, longAgo);
  dataFile(folder + tooLong, TestInstalledVersion, longAgo, longAgo);
  makeFolder(onDriveD(folder + patternTooLong));
  EXPECT_TRUE(CleanFolder(windowsFolder.c_str()));
  EXPECT_EQ(treeOf(onDriveD(folder)), (std::set<std::string>{tooLong, patternTooLong + "/"}));
}

// Names that no path reaches: a "\" that would climb out of the tree, a trailing dot beside the name without it, a
// folder holding nothing else. None is acted on, nothing outside the walked folder changes, and every file that
// can be named still goes.
TEST_F(WalkTest, NamesThatNoPathReachesAreNeverActedOn) {
  // Names holding "\" are written as they are (onDriveD would take the "\" for separators).
  auto nameIn = [&](const std::string& folder, const std::string& name) { return onDriveD(folder) + "/" + name; };
  auto oldDataFile = [&](const std::string& path) {
    writeFile(path, DataFileBytes(TestIdentification, TestInstalledVersion, 2048));
    SetFileTimes(path, longAgo, longAgo);
  };
  oldDataFile(onDriveD("victim.dat"));
  oldDataFile(nameIn("Data/Work", "x\\..\\..\\..\\victim.dat"));
  oldDataFile(onDriveD("Other/old.dat"));
  makeFolder(onDriveD("Other/Empty"));
  oldDataFile(nameIn("Data/Work", "q\\..\\..\\..\\Other") + "/inner.dat");
  oldDataFile(nameIn("Data/Work", "name"));
  oldDataFile(nameIn("Data/Work", "name."));
  oldDataFile(nameIn("Data/Work/Only", "a\\b.dat"));
  dataFile("Data/Work/plain.dat", TestInstalledVersion, longAgo, longAgo);
  const std::set<std::string> otherBefore = treeOf(onDriveD("Other"));
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  EXPECT_TRUE(exists(onDriveD("victim.dat")));
  EXPECT_EQ(treeOf(onDriveD("Other")), otherBefore);
  EXPECT_EQ(treeOf(onDriveD("Data/Work")),
            (std::set<std::string>{"x\\..\\..\\..\\victim.dat", "q\\..\\..\\..\\Other/", "q\\..\\..\\..\\Other/inner.dat",
                                   "name.", "Only/", "Only/a\\b.dat"}));
  EXPECT_FALSE(IsFolderEmpty("D:\\Data\\Work\\Only")) << "a folder holding only an unreachable name";
}

// Two names that differ only in case are one name to Win32: the listing gives the times of the entry that every
// spelling reaches, and that is the entry deleted, whichever of the two is the old one.
TEST_F(WalkTest, CaseTwinsOfDifferentAges) {
  GetLocalTime(&job.reference);
  const time_t now = time(nullptr), old = now - 400 * 86400, yesterday = now - 86400;
  struct Case {
    const char* name;
    CleanMode mode;
    time_t capitals, lower;        // the times of README.DAT and readme.dat
    std::set<std::string> remain;  // README.DAT is the one all spellings reach
  } cases[] = {
      {"not modified, the reached one old", NotModified, old, yesterday, {"readme.dat"}},
      {"not modified, the other one old", NotModified, yesterday, old, {"README.DAT", "readme.dat"}},
      {"not accessed, the reached one old", NotAccessed, old, yesterday, {"readme.dat"}},
      {"not accessed, the other one old", NotAccessed, yesterday, old, {"README.DAT", "readme.dat"}},
  };
  for (const Case& c : cases) {
    const std::string folder = std::string("Data/Work/") + c.name + "/";
    dataFile(folder + "README.DAT", TestInstalledVersion, c.capitals, c.capitals);
    dataFile(folder + "readme.dat", TestInstalledVersion, c.lower, c.lower);
    SetRequestMode(job, c.mode);
    EXPECT_TRUE(CleanFolder(("D:\\Data\\Work\\" + std::string(c.name)).c_str())) << c.name;
    EXPECT_EQ(treeOf(onDriveD(folder)), c.remain) << c.name;
  }
}

// The walk's folder names taken from a registered folder are never entered through a link, even a named one.
TEST_F(WalkTest, ANamedFolderThatIsALinkIsNotWalked) {
  dataFile("Elsewhere/old.dat", TestInstalledVersion, longAgo, longAgo);
  makeFolder(onDriveD("Data"));
  fs::create_directory_symlink(onDriveD("Elsewhere"), onDriveD("Data/Work"));
  const char* names[] = {"Work"};
  job.entries = CurrentRequest.entries;
  job.entryCount = CurrentRequest.entryCount;
  job.folderNames = (char**)names;
  job.folderNameCount = 1;
  EXPECT_TRUE(RunRequest(&job));
  EXPECT_TRUE(exists(onDriveD("Elsewhere/old.dat")));
  EXPECT_EQ(treeOf(onDriveD("Data")), (std::set<std::string>{"Work"}));
}

// Registered folders are known by any spelling Win32 resolves to them, the "\\?\" prefix too, and a named folder
// that is itself registered is kept like any registered folder.
TEST_F(WalkTest, RegisteredFoldersByAnySpelling) {
  registerFolders({"D:\\Data", "D:/Data/Work/Keep", "D:\\Data\\Work\\Keep2\\", "d:\\data\\work\\KEEP3.",
                   "\\\\?\\D:\\Data\\Work\\Keep4", "D:\\Data\\Temp\\"});
  for (const char* folder : {"Data/Work/Keep", "Data/Work/Keep2", "Data/Work/Keep3", "Data/Work/Keep4"})
    makeFolder(onDriveD(folder));
  dataFile("Data/Work/Sub/a.dat", TestInstalledVersion, longAgo, longAgo);
  dataFile("Data/Temp/b.dat", TestInstalledVersion, longAgo, longAgo);
  const char* names[] = {"Work", "Temp"};
  job.entries = CurrentRequest.entries;
  job.entryCount = 1;
  job.folderNames = (char**)names;
  job.folderNameCount = 2;
  EXPECT_TRUE(RunRequest(&job));
  EXPECT_EQ(treeOf(onDriveD("Data")),
            (std::set<std::string>{"Work/", "Work/Keep/", "Work/Keep2/", "Work/Keep3/", "Work/Keep4/", "Temp/"}));
}

TEST_F(WalkTest, RegisteredFoldersWithTheVerbatimPrefix) {
  free(CurrentRequest.entries);
  CheckSpellingCases();
}

// An entry that may not be looked at (the user may read the folder but not search it) still keeps its folder from
// counting as empty, and is listed with the type its folder records.
TEST_F(WalkTest, EntriesThatCannotBeInspectedKeepTheirFolder) {
  for (const std::string& folder : {root(), prefix(), prefix() + "/dosdevices", root() + "/d"})
    chmod(folder.c_str(), 0755);
  dataFile("Data/Work/a.dat", TestInstalledVersion, longAgo, longAgo);
  chmod(onDriveD("Data/Work").c_str(), 0755);
  chmod(onDriveD("Data").c_str(), 0744);  // others may read the names, not look at the entries
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  EXPECT_EQ(RunAsOtherUser([] { return IsFolderEmpty("D:\\Data") ? 1 : 0; }), 0);
  EXPECT_EQ(RunAsOtherUser([] {
              FolderEntry* entries = nullptr;
              int count = 0;
              if (!ListFolder("D:\\Data\\*.*", WalkAttributeMask, &entries, &count) || count != 1) return 1;
              const bool folder = (entries[0].flags & EntryIsFile) == 0 && strcmp(entries[0].name, "Work") == 0;
              free(entries);
              return folder ? 0 : 2;
            }),
            0);
}

}  // namespace
