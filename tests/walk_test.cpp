// The cleaning walk in both builds, against real folders (portable_folder.h) with a real progress bar and status
// bar: the rules and their cut-offs, sub-folders and registered folders, the bars, Stop, and paths at MAX_PATH.
// The Linux build's own cases (links, the Trash, names no path reaches, other users) are in walk_linux_test.cpp.
#include "engine/walk.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "config/request.h"
#include "config/window_handles.h"
#include "engine/run.h"
#include "support/data_stamps.h"
#include "support/engine_fixture.h"
#include "support/spelling_cases.h"

namespace {

class WalkTest : public EngineTest {};

// The path with the case of every letter swapped: the same folder to Win32.
std::string OtherCase(std::string path) {
  for (char& c : path) c = (char)(islower((unsigned char)c) ? toupper((unsigned char)c) : tolower((unsigned char)c));
  return path;
}

const long long Day = 86400;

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
       {"current.dat", "OLD-VERSION.DAT", "accessed-long-ago.dat", "modified-long-ago.dat", "modified-in-may.dat"}},
      {"not accessed for 3 months", NotAccessed, Months, {"current.dat", "accessed-long-ago.dat"}},
      {"not modified for 3 months", NotModified, Months, {"current.dat", "modified-long-ago.dat"}},
      {"not modified for 10 days", NotModified, Days, {"current.dat", "modified-long-ago.dat", "modified-in-may.dat"}},
      {"not accessed for 10 days", NotAccessed, Days, {"current.dat", "accessed-long-ago.dat"}},
      {"previous version", PreviousVersion, Months, {"OLD-VERSION.DAT"}},
  };
  for (const Case& c : cases) {
    const std::string folder = std::string("Data\\Work\\") + c.name;
    dataFileAt(folder + "\\current.dat", TestInstalledVersion, LongAgo, LongAgo);
    // A name in capitals is listed in lower case, and still names the file.
    dataFileAt(folder + "\\OLD-VERSION.DAT", TestOldVersion, Recent, Recent);
    dataFileAt(folder + "\\accessed-long-ago.dat", TestInstalledVersion2, LongAgo, Recent);
    dataFileAt(folder + "\\modified-long-ago.dat", TestInstalledVersion, Recent, LongAgo);
    dataFileAt(folder + "\\modified-in-may.dat", TestInstalledVersion, Recent, EarlyMay);
    // Not data files, however old: no identification, and a header one byte short.
    writeFileAt(folder + "\\notes.txt", std::string(4096, 'n'));
    setTimesAt(folder + "\\notes.txt", LongAgo, LongAgo);
    dataFileAt(folder + "\\short.dat", TestOldVersion, LongAgo, LongAgo, 1523);
    const std::set<std::string> before = treeAt(folder);

    SetRequestMode(job, c.mode);
    SetRequestUnit(job, c.unit);
    EXPECT_TRUE(CleanFolder(folderAt(folder).c_str())) << c.name;

    std::set<std::string> expected;
    for (const std::string& name : before)
      if (!c.deleted.count(name)) expected.insert(name);
    EXPECT_EQ(treeAt(folder), expected) << c.name;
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
    SYSTEMTIME atCutoff, secondLater;
  } cases[] = {
      {"3 months from 31 May", Months, 3, LocalSystemTime(2024, 5, 31, 12, 0, 0), LocalSystemTime(2024, 2, 29, 12, 0, 0),
       LocalSystemTime(2024, 2, 29, 12, 0, 1)},
      {"1 day from 1 March", Days, 1, LocalSystemTime(2024, 3, 1, 0, 0, 0), LocalSystemTime(2024, 2, 29, 0, 0, 0),
       LocalSystemTime(2024, 2, 29, 0, 0, 1)},
      {"30 days from 10 January", Days, 30, LocalSystemTime(2025, 1, 10, 23, 59, 59),
       LocalSystemTime(2024, 12, 11, 23, 59, 59), LocalSystemTime(2024, 12, 12, 0, 0, 0)},
  };
  SetRequestMode(job, NotModified);
  for (const Case& c : cases) {
    const std::string folder = std::string("Data\\Work\\") + c.name;
    dataFileAt(folder + "\\at-cutoff.dat", TestInstalledVersion, Recent, c.atCutoff);
    dataFileAt(folder + "\\second-later.dat", TestInstalledVersion, Recent, c.secondLater);
    SetRequestUnit(job, c.unit);
    job.months = job.days = c.n;
    job.reference = c.reference;
    EXPECT_TRUE(CleanFolder(folderAt(folder).c_str())) << c.name;
    EXPECT_FALSE(existsAt(folder + "\\at-cutoff.dat")) << c.name;
    EXPECT_TRUE(existsAt(folder + "\\second-later.dat")) << c.name;
  }
}

TEST_F(WalkTest, FutureAccessTimeIsNeverOldEnough) {
  GetLocalTime(&job.reference);
  SetRequestMode(job, NotAccessed);
  SetRequestUnit(job, Days);
  job.days = 1;
  dataFileAt("Data\\Work\\future.dat", TestInstalledVersion, LocalTimeFromNow(365 * Day), LocalTimeFromNow(-400 * Day));
  dataFileAt("Data\\Work\\past.dat", TestInstalledVersion, LocalTimeFromNow(-2 * Day), LocalTimeFromNow(-400 * Day));
  EXPECT_TRUE(CleanFolder(folderAt("Data\\Work").c_str()));
  EXPECT_TRUE(existsAt("Data\\Work\\future.dat"));
  EXPECT_FALSE(existsAt("Data\\Work\\past.dat"));
}

// Emptied sub-folders go, unless registered (by any spelling, ticked or not); folders keeping other files stay;
// capitals are no obstacle.
TEST_F(WalkTest, SubFolders) {
  registerFolders({folderAt("Data"), OtherCase(folderAt("Data\\Work\\Nested"))});
  CurrentRequest.entries[1].flags = 0;  // registered folders count whether ticked or not
  makeFolderAt("Data\\Work\\Nested");
  dataFileAt("Data\\Work\\Nested2\\a.dat", TestInstalledVersion, LongAgo, LongAgo);
  makeFolderAt("Data\\Work\\Empty");
  dataFileAt("Data\\Work\\Deep\\Er\\Est\\a.dat", TestInstalledVersion, LongAgo, LongAgo);
  dataFileAt("Data\\Work\\Deep\\Er\\b.dat", TestOldVersion, LongAgo, LongAgo);
  dataFileAt("Data\\Work\\Kept\\a.dat", TestInstalledVersion, LongAgo, LongAgo);
  writeFileAt("Data\\Work\\Kept\\other.bin", std::string(3000, '\0'));
  dataFileAt("Data\\Work\\Caps\\README.TXT", TestInstalledVersion, LongAgo, LongAgo);
  dataFileAt("Data\\Work\\Caps\\SUB\\DATA.DAT", TestInstalledVersion, LongAgo, LongAgo);
  EXPECT_TRUE(CleanFolder(folderAt("Data\\Work").c_str()));
  EXPECT_EQ(treeAt("Data\\Work"), (std::set<std::string>{"Nested\\", "Kept\\", "Kept\\other.bin"}));
}

// The registered folder nested in the walked tree is kept even when it is where the walk empties things.
TEST_F(WalkTest, RegisteredFolderEmptiedByTheWalkIsKept) {
  registerFolders({folderAt("Data"), folderAt("Data\\Work\\Inner")});
  dataFileAt("Data\\Work\\Inner\\Work\\a.dat", TestInstalledVersion, LongAgo, LongAgo);
  EXPECT_TRUE(CleanFolder(folderAt("Data\\Work").c_str()));
  EXPECT_EQ(treeAt("Data\\Work"), (std::set<std::string>{"Inner\\"}));
}

TEST_F(WalkTest, FolderEmptiness) {
  makeFolderAt("Empty");
  writeFileAt("File\\a.txt", "a");
  writeFileAt("Dot\\.profile", "p");
  makeFolderAt("Folder\\Sub");
  struct Case {
    const char* name;
    std::string folder;
    bool empty;
  } cases[] = {
      {"nothing but . and ..", folderAt("Empty"), true},
      {"written with other capitals", OtherCase(folderAt("Empty")), true},
      {"a file", folderAt("File"), false},
      {"a name with a leading dot", folderAt("Dot"), false},
      {"a sub-folder", folderAt("Folder"), false},
      {"a missing folder cannot be searched", folderAt("Missing"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFolderEmpty(c.folder.c_str()), c.empty) << c.name;
}

TEST_F(WalkTest, BarsShowTheLastFolderEntered) {
  dataFileAt("Data\\Work\\Sub\\a.dat", TestOldVersion, Recent, Recent);
  writeFileAt("Data\\Work\\Sub\\b.txt", "b");
  writeFileAt("Data\\Work\\Sub\\c.txt", "c");
  writeFileAt("Data\\Work\\top.txt", "top");
  SetRequestMode(job, PreviousVersion);
  SendMessageA(ProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 0));
  EXPECT_TRUE(CleanFolder(folderAt("Data\\Work").c_str()));
  EXPECT_EQ(SendMessageA(ProgressBar, PBM_GETRANGE, FALSE, 0), 3) << "the range of Sub, entered last";
  EXPECT_EQ(SendMessageA(ProgressBar, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(statusText(), folderAt("Data\\Work\\Sub"));
}

TEST_F(WalkTest, StopRequestedBeforeTouchesNothing) {
  dataFileAt("Data\\Work\\a.dat", TestInstalledVersion, LongAgo, LongAgo);
  makeFolderAt("Data\\Work\\Empty");
  SetWindowTextA(StatusBar, "before");
  SendMessageA(ProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 42));
  StopRequested = 1;
  EXPECT_FALSE(CleanFolder(folderAt("Data\\Work").c_str()));
  EXPECT_TRUE(existsAt("Data\\Work\\a.dat"));
  EXPECT_TRUE(existsAt("Data\\Work\\Empty"));
  EXPECT_EQ(statusText(), "before");
  EXPECT_EQ(SendMessageA(ProgressBar, PBM_GETRANGE, FALSE, 0), 42);
}

// Stop pressed while the walk is deep in the tree, at the first step inside the deepest folder: that entry is
// still handled, every loop ends at its next entry so nothing else is deleted, and the interrupted folders are
// still removed where they ended up empty. Every level also holds entries the walk may meet before or after the
// stop, whatever the order of the listing; the tree at the moment of the stop is what must remain.
TEST_F(WalkTest, StopDuringADeepRecursion) {
  stepWithOnStep();
  struct Case {
    const char* name;
    std::vector<std::string> deepest;  // the data files of One\Two\Three
    bool emptied;                      // Three and Two end up empty and are removed
  } cases[] = {
      {"one entry in the deepest folder", {"x.dat"}, true},
      {"two entries in the deepest folder", {"x.dat", "x2.dat"}, false},
  };
  for (const Case& c : cases) {
    const std::string top = std::string("Data\\Work\\") + c.name;
    for (const std::string& name : c.deepest)
      dataFileAt(top + "\\One\\Two\\Three\\" + name, TestInstalledVersion, LongAgo, LongAgo);
    dataFileAt(top + "\\One\\y.dat", TestInstalledVersion, LongAgo, LongAgo);
    writeFileAt(top + "\\One\\keep.txt", "keeps One whatever the order of the walk");
    dataFileAt(top + "\\One\\Two2\\w.dat", TestInstalledVersion, LongAgo, LongAgo);
    dataFileAt(top + "\\z.dat", TestInstalledVersion, LongAgo, LongAgo);
    makeFolderAt(top + "\\Empty");
    std::set<std::string> atStop;
    OnStep = [&] {
      if (StopRequested.load() == 0 && statusText() == folderAt(top + "\\One\\Two\\Three")) {
        StopRequested = 1;
        atStop = treeAt(top);
      }
    };
    StopRequested = 0;
    EXPECT_TRUE(CleanFolder(folderAt(top).c_str())) << c.name;
    ASSERT_EQ(StopRequested.load(), 1) << c.name << ": the walk reached the deepest folder";
    const std::set<std::string> after = treeAt(top);
    std::set<std::string> expected = atStop;
    int deleted = 0;
    for (const std::string& name : c.deepest) {
      const std::string path = "One\\Two\\Three\\" + name;
      if (!after.count(path)) deleted += (int)expected.erase(path);
    }
    EXPECT_EQ(deleted, 1) << c.name << ": only the entry being handled at the stop goes";
    if (c.emptied) {
      expected.erase("One\\Two\\Three\\");
      expected.erase("One\\Two\\");
    }
    EXPECT_EQ(after, expected) << c.name << ": nothing else changed after the stop";
  }
}

// A folder and a name that together do not fit a MAX_PATH path are left alone; what fits exactly is handled.
TEST_F(WalkTest, PathsBeyondMaxPathAreLeftAlone) {
  // A folder whose Windows path is exactly 240 characters: the test's folder, "Long", then names of at most 50,
  // the last of them at least one character long.
  std::string folder = folderAt("Long");
  while (folder.size() < 240) {
    const size_t room = 240 - folder.size() - 1;
    folder += '\\';
    folder.append(room <= 50 ? room : room < 52 ? room - 2 : 50, 'f');
  }
  ASSERT_EQ(folder.size(), 240u);
  const std::string relative = folder.substr(folderAt("").size() + 1);
  const std::string fits(18, 'a');            // 240 + 1 + 18 = 259 characters: fits
  const std::string tooLong(19, 'b');         // 260 characters: does not
  const std::string patternTooLong(15, 'c');  // a 256-character folder: its "\*.*" pattern does not fit
  dataFileAt(relative + "\\" + fits, TestInstalledVersion, LongAgo, LongAgo);
  dataFileAt(relative + "\\" + tooLong, TestInstalledVersion, LongAgo, LongAgo);
  makeFolderAt(relative + "\\" + patternTooLong);
  EXPECT_TRUE(CleanFolder(folder.c_str()));
  EXPECT_EQ(treeAt(relative), (std::set<std::string>{tooLong, patternTooLong + "\\"}));
}

// Registered folders are known by any spelling Win32 resolves to them, the "\\?\" prefix too, and a named folder
// that is itself registered is kept like any registered folder.
TEST_F(WalkTest, RegisteredFoldersByAnySpelling) {
  std::string slashes = folderAt("Data\\Work\\Keep");
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  registerFolders({folderAt("Data"), slashes, folderAt("Data\\Work\\Keep2") + "\\",
                   OtherCase(folderAt("Data\\Work\\Keep3")) + ".", "\\\\?\\" + folderAt("Data\\Work\\Keep4"),
                   folderAt("Data\\Temp") + "\\"});
  for (const char* folder : {"Data\\Work\\Keep", "Data\\Work\\Keep2", "Data\\Work\\Keep3", "Data\\Work\\Keep4"})
    makeFolderAt(folder);
  dataFileAt("Data\\Work\\Sub\\a.dat", TestInstalledVersion, LongAgo, LongAgo);
  dataFileAt("Data\\Temp\\b.dat", TestInstalledVersion, LongAgo, LongAgo);
  const char* names[] = {"Work", "Temp"};
  job.entries = CurrentRequest.entries;
  job.entryCount = 1;
  job.folderNames = (char**)names;
  job.folderNameCount = 2;
  EXPECT_TRUE(RunRequest(&job));
  EXPECT_EQ(treeAt("Data"),
            (std::set<std::string>{"Work\\", "Work\\Keep\\", "Work\\Keep2\\", "Work\\Keep3\\", "Work\\Keep4\\", "Temp\\"}));
}

TEST_F(WalkTest, RegisteredFoldersWithTheVerbatimPrefix) {
  free(CurrentRequest.entries);
  CheckSpellingCases();
}

// The walk reads the header of the files it examines, and none of those reads moves an access time.
TEST_F(WalkTest, AccessTimesOfExaminedFilesStayAsTheyWere) {
  if (!AccessTimesCanBeKept()) GTEST_SKIP() << "a handle cannot ask to keep the access time here";
  SetRequestMode(job, NotModified);
  GetLocalTime(&job.reference);
  const SYSTEMTIME accessed = LocalTimeFromNow(-10 * Day), anHourAgo = LocalTimeFromNow(-3600);
  const char* files[] = {"Data\\Work\\recent.dat", "Data\\Work\\Sub\\recent.dat", "Data\\Work\\other.bin"};
  dataFileAt(files[0], TestInstalledVersion, accessed, anHourAgo);
  dataFileAt(files[1], TestOldVersion, accessed, anHourAgo);
  writeFileAt(files[2], std::string(4000, 'o'));
  setTimesAt(files[2], accessed, LocalTimeFromNow(-20 * Day));
  const uint64_t before[] = {accessTimeAt(files[0]), 0, accessTimeAt(files[2])};
  for (CleanMode mode : {NotModified, PreviousVersion}) {
    SetRequestMode(job, mode);
    // Under previous version the one old-version file goes; the others are examined and kept.
    EXPECT_TRUE(CleanFolder(folderAt("Data\\Work").c_str()));
  }
  EXPECT_FALSE(existsAt(files[1]));
  for (int i : {0, 2}) EXPECT_EQ(accessTimeAt(files[i]), before[i]) << files[i];
}

}  // namespace
