// The cleaning run in both builds, on the worker thread against real folders (portable_folder.h) and the product
// key: what it cleans, removes and unregisters, a registered drive root, entries that name no folder, and a stop
// and wait from the thread that owns the bars. Runs started from the panel are in panel_run_test.cpp (Linux build).
#include "engine/run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "config/configuration.h"
#include "config/request.h"
#include "config/window_handles.h"
#include "support/engine_fixture.h"
#include "support/hive_fixture.h"
#include "support/walk_bars.h"

namespace {

class RunTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Each case loads its configuration from the product key.
    FileIdentification = nullptr;
    InstalledVersions = nullptr;
  }
  void TearDown() override {
    StopAndWaitForRun();
    ReleaseConfiguration();
    EngineTest::TearDown();
  }
  // The example product key registering the folders of the test's folder (made where missing), loaded.
  void load(const std::vector<std::string>& folders) {
    std::vector<std::string> paths;
    for (const std::string& folder : folders) {
      makeFolderAt(folder);
      paths.push_back(folderAt(folder));
    }
    WriteExampleProductKey(paths);
    free(CurrentRequest.entries);
    CurrentRequest = {};
    ASSERT_TRUE(LoadConfiguration());
  }
  // Waits at most a minute for the worker to end, handling what it sends to this thread's bars meanwhile, as the
  // UI thread's message loop does.
  static bool WaitForTheRun() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      const DWORD woken = MsgWaitForMultipleObjects(1, &RunThread, FALSE, (DWORD)left.count(), QS_SENDMESSAGE);
      if (woken == WAIT_OBJECT_0) return true;
      if (woken != WAIT_OBJECT_0 + 1) return false;
      MSG message;
      PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
  }
};

// Both folder names under every ticked folder: what the rule selects goes, sub-folders and named folders left empty
// go, a registered folder left empty is unregistered (the folder itself stays), an unticked one is left alone. At
// the end the status bar says so, the progress bar is reset, the stop is cleared and the run's copies are freed.
TEST_F(RunTest, RunCleansTickedFoldersAndUnregistersTheEmptiedOnes) {
  dataFileAt("Data\\Work\\a.dat", TestOldVersion, LongAgo, LongAgo);
  dataFileAt("Data\\Temp\\Sub\\b.dat", TestOldVersion, LongAgo, LongAgo);
  dataFileAt("archive\\Work\\c.dat", TestOldVersion, LongAgo, LongAgo);
  dataFileAt("archive\\Work\\current.dat", TestInstalledVersion, LongAgo, LongAgo);
  writeFileAt("archive\\notes.txt", "kept");
  dataFileAt("Skipped\\Work\\d.dat", TestOldVersion, LongAgo, LongAgo);
  load({"Data", "archive", "Skipped"});
  CurrentRequest.entries[2].flags = 0;
  CurrentRequest.reference = job.reference;
  SetRequestMode(CurrentRequest, PreviousVersion);

  ASSERT_TRUE(StartRun());
  ASSERT_TRUE(WaitForTheRun());

  EXPECT_EQ(statusText(), "Cleaning Completed");
  EXPECT_EQ(SendMessageA(ProgressBar, PBM_GETRANGE, FALSE, 0), 0) << "progress reset";
  EXPECT_EQ(StopRequested.load(), 0);
  EXPECT_EQ(RunJob.entries, nullptr) << "the run's copies freed";
  EXPECT_EQ(RunJob.folderNames, nullptr);
  EXPECT_EQ(treeAt("Data"), std::set<std::string>{}) << "Work and Temp removed once empty";
  EXPECT_TRUE(existsAt("Data")) << "the registered folder itself stays";
  EXPECT_EQ(treeAt("archive"), (std::set<std::string>{"notes.txt", "Work\\", "Work\\current.dat"}));
  EXPECT_TRUE(existsAt("Skipped\\Work\\d.dat"));
  EXPECT_EQ(RegisteredPaths(), (std::vector<std::string>{folderAt("archive"), folderAt("Skipped")}))
      << "the emptied folder is unregistered";
  DWORD size = 0;
  EXPECT_TRUE(GetHiveNumber(TestProductKey, "Path List Size", &size));
  EXPECT_EQ(size, 2u);
}

// A drive's root is registered: it lists no "." and ".." on Windows, so its first entry is a real one. A root that
// still holds a folder after the run stays registered.
TEST_F(RunTest, RegisteredDriveRootThatKeepsAFolderStaysRegistered) {
  const SpareDrive drive = spareDrive();
  if (drive.root.empty()) GTEST_SKIP() << "no drive set aside for the test (VQ_TEST_DRIVE)";
  const std::string work = (std::filesystem::path(drive.nativeRoot) / "Work").string();
  const std::string kept = (std::filesystem::path(drive.nativeRoot) / "Other" / "keep.txt").string();
  writeFile((std::filesystem::path(work) / "a.dat").string(), DataFileBytes(TestIdentification, TestInstalledVersion));
  writeFile(kept, "kept");
  WriteExampleProductKey({drive.root});
  free(CurrentRequest.entries);
  CurrentRequest = {};
  ASSERT_TRUE(LoadConfiguration());

  ASSERT_TRUE(StartRun());
  ASSERT_TRUE(WaitForTheRun());

  EXPECT_FALSE(exists(work));
  EXPECT_TRUE(exists(kept));
  EXPECT_EQ(RegisteredPaths(), std::vector<std::string>{drive.root}) << "the root still holds a folder";
}

// RunRequest on the calling thread: an entry without a path, or whose path and folder name do not fit a path
// together, names no folder and is passed over; no folder of it is even looked at.
TEST_F(RunTest, EntriesThatNameNoFolderArePassedOver) {
  // A folder whose path is 255 characters: with "\Work" 260 do not fit.
  const std::string longName(255 - folderAt("").size() - 1, 'L');
  ASSERT_EQ(folderAt(longName).size(), 255u);
  dataFileAt(longName + "\\Work\\a.dat", TestInstalledVersion, LongAgo, LongAgo);
  dataFileAt("Data\\Work\\b.dat", TestInstalledVersion, LongAgo, LongAgo);
  load({"Data"});
  PathEntry entries[3] = {};
  strcpy(entries[1].path, folderAt(longName).c_str());
  strcpy(entries[2].path, folderAt("Data").c_str());
  for (PathEntry& entry : entries) entry.flags = PathSelected;
  char work[] = "Work";
  char* names[] = {work};
  job.entries = entries;
  job.entryCount = 3;
  job.folderNames = names;
  job.folderNameCount = 1;
  stepWithOnStep();
  std::set<std::string> scanned;
  OnStep = [&] { scanned.insert(statusText()); };

  EXPECT_TRUE(RunRequest(&job));

  EXPECT_EQ(scanned, std::set<std::string>{folderAt("Data\\Work")});
  EXPECT_EQ(statusText(), "Cleaning Completed");
  EXPECT_TRUE(existsAt(longName + "\\Work\\a.dat"));
  EXPECT_FALSE(existsAt("Data\\Work"));
}

// The status window of the thread that closes during a run: its texts are set by that thread alone, so a worker's
// update waits for that thread to take it. Its last text is kept here before the thread ends, and its windows with it.
const char* const UiThreadStatusClass = "VqUiThreadStatus";
std::string LastStatus;

// Close during a run, on the thread that owns the bars: the worker is asked to stop and waited for. The worker's
// updates of the bars are carried out by that thread, so the wait must go on handling them, or the two threads wait
// for each other for ever.
DWORD WINAPI CloseDuringARun(LPVOID) {
  ProgressBar = CreateWindowExA(0, PROGRESS_CLASSA, "", 0, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr);
  StatusBar = CreateWindowExA(0, UiThreadStatusClass, "", 0, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr);
  if (!ProgressBar || !StatusBar || !StartRun()) return 1;
  Sleep(100);
  StopAndWaitForRun();
  char text[64] = {};
  GetWindowTextA(StatusBar, text, sizeof text);
  LastStatus = text;
  DestroyWalkBars();
  return 0;
}

TEST_F(RunTest, CloseDuringARunReturns) {
  for (int i = 0; i < 300; i++) dataFileAt("Data\\Work\\f" + std::to_string(i) + ".dat", TestInstalledVersion, LongAgo, LongAgo);
  load({"Data"});
  DestroyWalkBars();
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = UiThreadStatusClass;
  ASSERT_TRUE(RegisterClassExA(&windowClass));

  HANDLE ui = CreateThread(nullptr, 0, CloseDuringARun, nullptr, 0, nullptr);
  ASSERT_NE(ui, nullptr);
  if (WaitForSingleObject(ui, 60000) != WAIT_OBJECT_0) {
    // The two threads wait for each other, and would keep the test's end from coming.
    fprintf(stderr, "the close during a run did not return\n");
    std::_Exit(1);
  }
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeThread(ui, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(ui);
  EXPECT_EQ(RunThread, nullptr) << "the worker was waited for";
  EXPECT_EQ(LastStatus, "Cleaning Completed") << "the worker finished";
}

}  // namespace
