// Cleaning runs started from the opened panel and run by the worker (Linux build): what they delete, remove and
// unregister, Stop, Close during a run, a busy hive, and runs that cannot start. The run itself in both builds is in
// run_test.cpp.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "automation.h"
#include "config/request.h"
#include "config/window_handles.h"
#include "engine/run.h"
#include "prefix.h"
#include "resources/resource.h"
#include "support/data_file.h"
#include "support/folder_tree.h"
#include "support/hive_fixture.h"
#include "support/hive_lock.h"
#include "support/panel_fixture.h"
#include "support/status_recorder.h"

// The snapshot test asks for more memory than exists: the sanitizers' allocators then return null, as malloc does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace fs = std::filesystem;

namespace {

class PanelRunTest : public PanelTest {
 protected:
  // Every file and folder under drive D:, as Windows paths relative to it; folders end with a backslash.
  std::set<std::string> treeOfD() const { return TreeOf(onDriveD(""), '\\'); }
  void expectIdleAfterTheRun(const char* name) {
    EXPECT_EQ(text(IDC_PURGE), "Purge");
    EXPECT_TRUE(enabled(IDC_PURGE)) << name << ": Purge enabled";
    EXPECT_FALSE(enabled(IDC_STOP)) << name << ": Stop disabled";
    EXPECT_TRUE(enabled(IDC_PATHLIST)) << name << ": list enabled";
    EXPECT_TRUE(enabled(IDC_ALLFILES)) << name << ": rule enabled";
    EXPECT_EQ(StopRequested.load(), 0) << name;
    EXPECT_EQ(SendMessageA(ProgressBar, PBM_GETRANGE, FALSE, 0), 0) << name << ": progress reset";
    EXPECT_EQ(RunJob.entries, nullptr) << name << ": the run's copies freed";
    EXPECT_EQ(RunJob.folderNames, nullptr) << name;
  }
};

// The worker cleans the named sub-folders of the ticked folders, removes those left empty, and unregisters a
// registered folder left empty; the folder itself and the in-memory list stay.
TEST_F(PanelRunTest, RunCleansTickedFoldersAndUnregistersTheEmptiedOnes) {
  dataFile("Data\\Work\\a.dat", TestInstalledVersion);
  dataFile("Data\\Temp\\Deep\\b.dat", TestOldVersion);
  dataFile("archive\\Work\\c.dat", TestInstalledVersion);
  writeFile(onDriveD("archive\\notes.txt"), "kept");
  dataFile("archive\\Other\\d.dat", TestInstalledVersion);
  dataFile("Spare\\Work\\e.dat", TestInstalledVersion);
  writeProductKey({"D:\\Data", "D:\\archive", "D:\\Spare"});
  open();
  ASSERT_TRUE(vq::ToggleListCheck(control(IDC_PATHLIST), 2));  // rows: archive, Data, Spare

  purge(IDNO);

  EXPECT_EQ(treeOfD(), (std::set<std::string>{"Data\\", "archive\\", "archive\\notes.txt", "archive\\Other\\",
                                               "archive\\Other\\d.dat", "Spare\\", "Spare\\Work\\",
                                               "Spare\\Work\\e.dat"}));
  EXPECT_EQ(registeredPaths(), (std::vector<std::string>{"D:\\archive", "D:\\Spare"}));
  DWORD size = 0;
  EXPECT_TRUE(GetHiveNumber(TestProductKey, "Path List Size", &size));
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(textOf(StatusBar), "Cleaning Completed");
  EXPECT_EQ(SendMessageA(control(IDC_PATHLIST), LVM_GETITEMCOUNT, 0, 0), 3) << "the list keeps its rows";
  EXPECT_EQ(UseRecycleBin, 0);
  EXPECT_TRUE(fs::is_empty(root() + "/data")) << "nothing in the Trash";
  expectIdleAfterTheRun("run");
}

TEST_F(PanelRunTest, YesSendsTheDeletedFilesToTheRecycleBin) {
  dataFile("Data\\Work\\a.dat", TestInstalledVersion);
  writeFile(onDriveD("Data\\keep.txt"), "kept");
  writeProductKey({"D:\\Data"});
  open();
  purge(IDYES);
  EXPECT_EQ(UseRecycleBin, 1);
  EXPECT_FALSE(exists(onDriveD("Data\\Work\\a.dat")));
  CommandResult listed = RunCommand("trash-list");
  EXPECT_NE(listed.output.find(onDriveD("Data/Work/a.dat")), std::string::npos) << listed.output;
}

TEST_F(PanelRunTest, NothingTickedCompletesAtOnce) {
  dataFile("Data\\Work\\a.dat", TestInstalledVersion);
  makeFolder(onDriveD("Empty"));
  writeProductKey({"D:\\Data", "D:\\Empty"});
  open();
  auto before = treeOfD();
  for (int row = 0; row < 2; row++) ASSERT_TRUE(vq::ToggleListCheck(control(IDC_PATHLIST), row));
  purge(IDYES);
  EXPECT_EQ(treeOfD(), before);
  EXPECT_EQ(registeredPaths(), (std::vector<std::string>{"D:\\Data", "D:\\Empty"})) << "unticked: not unregistered";
  EXPECT_EQ(textOf(StatusBar), "Cleaning Completed");
  expectIdleAfterTheRun("nothing ticked");
}

TEST_F(PanelRunTest, WithoutFolderNamesOnlyEmptyRegisteredFoldersAreUnregistered) {
  makeFolder(onDriveD("Empty"));
  dataFile("Full\\a.dat", TestInstalledVersion);
  writeProductKey({"D:\\Empty", "D:\\Full"}, ";");
  open();
  ASSERT_EQ(CurrentRequest.folderNameCount, 0);
  purge(IDNO);
  EXPECT_EQ(registeredPaths(), (std::vector<std::string>{"D:\\Full"}));
  EXPECT_TRUE(exists(onDriveD("Empty"))) << "the folder stays";
  EXPECT_TRUE(exists(onDriveD("Full\\a.dat"))) << "nothing is scanned";
  EXPECT_EQ(textOf(StatusBar), "Cleaning Completed");
}

// Purge takes no new time: a run started long after the window opened counts back from the opening.
TEST_F(PanelRunTest, ARunCountsBackFromWhenThePanelOpened) {
  dataFile("Data\\Work\\old.dat", TestInstalledVersion);
  dataFile("Data\\Work\\recent.dat", TestInstalledVersion);
  // Three months before the opening (31 May 2024, noon) is 29 February, noon.
  SetFileTimes(onDriveD("Data\\Work\\old.dat"), LocalSeconds(2024, 1, 15, 8, 0, 0), LocalSeconds(2024, 1, 15, 8, 0, 0));
  SetFileTimes(onDriveD("Data\\Work\\recent.dat"), LocalSeconds(2024, 5, 30, 8, 0, 0),
               LocalSeconds(2024, 5, 30, 8, 0, 0));
  writeProductKey({"D:\\Data"});
  open();
  CurrentRequest.reference = LocalSystemTime(2024, 5, 31, 12, 0, 0);
  const SYSTEMTIME opened = CurrentRequest.reference;
  ASSERT_TRUE(click(IDC_PURGEALL));
  ASSERT_TRUE(vq::ChooseComboItem(control(IDC_AGECOMBO), 1));
  ASSERT_TRUE(vq::EditText(control(IDC_MONTHS), "3"));

  purge(IDNO);

  EXPECT_EQ(memcmp(&CurrentRequest.reference, &opened, sizeof opened), 0) << "Purge kept the reference";
  EXPECT_FALSE(exists(onDriveD("Data\\Work\\old.dat")));
  EXPECT_TRUE(exists(onDriveD("Data\\Work\\recent.dat"))) << "newer than three months before the opening";
}

// Stop lands while the worker scans its first folder: that folder's loop ends, the remaining entries are still
// visited (an empty named folder removed, an empty registered folder unregistered), and the next run starts
// with the stop cleared.
TEST_F(PanelRunTest, StopEndsTheScanningAndTheNextRunStartsAfresh) {
  dataFile("archive\\Work\\a.dat", TestInstalledVersion);
  dataFile("archive\\Work\\b.dat", TestInstalledVersion);
  makeFolder(onDriveD("Data\\Work"));
  makeFolder(onDriveD("Empty"));
  writeProductKey({"D:\\archive", "D:\\Data", "D:\\Empty"});
  open();
  {
    StatusRecorder recorder(true);
    StatusBar = recorder.window();
    answerBoxes(IDNO);
    ASSERT_TRUE(click(IDC_PURGE));
    ASSERT_TRUE(recorder.waitUntilHeld());
    EXPECT_FALSE(enabled(IDC_PURGE)) << "during the run";
    ASSERT_TRUE(click(IDC_STOP));
    waitForRunEnd();
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"D:\\archive\\Work", "Cleaning Completed"}));
  }
  EXPECT_TRUE(exists(onDriveD("archive\\Work\\a.dat")));
  EXPECT_TRUE(exists(onDriveD("archive\\Work\\b.dat")));
  EXPECT_FALSE(exists(onDriveD("Data\\Work"))) << "an empty named folder is still removed";
  EXPECT_EQ(registeredPaths(), (std::vector<std::string>{"D:\\archive"})) << "empty folders still unregistered";
  expectIdleAfterTheRun("stopped");

  StatusRecorder recorder(false);
  StatusBar = recorder.window();
  purge(IDNO);
  EXPECT_FALSE(exists(onDriveD("archive\\Work"))) << "the second run cleans";
  EXPECT_EQ(registeredPaths(), (std::vector<std::string>{})) << "archive emptied";
}

// Close while the worker scans: the worker is asked to stop and waited for before the configuration goes, and
// no file is deleted after the close.
TEST_F(PanelRunTest, CloseDuringARunWaitsForTheWorkerBeforeReleasing) {
  struct CloseCase {
    const char* name;
    bool (*close)();
  };
  const CloseCase cases[] = {
      {"Close button", [] { return vq::ClickButton(GetDlgItem(PanelWindow, IDC_CLOSE)); }},
      {"close box", [] { return vq::CloseFromFrame(MainWindow); }},
  };
  for (int i = 0; i < 20; i++) dataFile("Data\\Work\\f" + std::to_string(i) + ".dat", TestInstalledVersion);
  writeProductKey({"D:\\Data"});
  for (const CloseCase& closing : cases) {
    open();
    StatusRecorder recorder(true);
    StatusBar = recorder.window();
    answerBoxes(IDNO);
    ASSERT_TRUE(click(IDC_PURGE)) << closing.name;
    ASSERT_TRUE(recorder.waitUntilHeld()) << closing.name;
    ASSERT_TRUE(closing.close()) << closing.name;
    EXPECT_EQ(RunThread, nullptr) << closing.name << ": the worker was waited for";
    EXPECT_EQ(CurrentRequest.entries, nullptr) << closing.name << ": released";
    EXPECT_EQ(recorder.texts().back(), "Cleaning Completed") << closing.name << ": the worker finished";
    EXPECT_EQ(treeOfD().size(), 22u) << closing.name << ": Data, Work and the 20 files kept";
    MSG message;
    bool quit = false;
    while (!quit && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) quit = message.message == WM_QUIT;
    EXPECT_TRUE(quit) << closing.name;
  }
}

// Stop or Close during a run while another process holds a write transaction on the hive: the run still ends,
// the program closes, and the empty registered folders keep their path values, to be unregistered by a later run.
TEST_F(PanelRunTest, StopAndCloseDuringARunOnABusyHiveLeaveThePathValues) {
  const struct {
    const char* name;
    bool stopFirst;
  } cases[] = {{"Stop, then Close", true}, {"Close", false}};
  for (int i = 0; i < 20; i++) dataFile("Data\\Work\\f" + std::to_string(i) + ".dat", TestInstalledVersion);
  const std::vector<std::string> registered{"D:\\Data", "D:\\E1", "D:\\E2", "D:\\E3"};
  for (const char* folder : {"E1", "E2", "E3"}) makeFolder(onDriveD(folder));
  writeProductKey(registered);
  for (const auto& ending : cases) {
    open();
    HiveWriteLock lock(vq::HiveFile(), "SELECT 1");
    ASSERT_TRUE(lock.take()) << ending.name;
    StatusRecorder recorder(true);
    StatusBar = recorder.window();
    answerBoxes(IDNO);
    ASSERT_TRUE(click(IDC_PURGE)) << ending.name;
    ASSERT_TRUE(recorder.waitUntilHeld()) << ending.name;
    if (ending.stopFirst) {
      ASSERT_TRUE(click(IDC_STOP)) << ending.name;
      waitForRunEnd();
    }
    ASSERT_TRUE(click(IDC_CLOSE)) << ending.name;
    EXPECT_EQ(RunThread, nullptr) << ending.name << ": the worker was waited for";
    EXPECT_EQ(CurrentRequest.entries, nullptr) << ending.name << ": released";
    EXPECT_EQ(recorder.texts().back(), "Cleaning Completed") << ending.name << ": the run ended";
    EXPECT_EQ(registeredPaths(), registered) << ending.name << ": the path values stay";
    DWORD size = 0;
    EXPECT_TRUE(GetHiveNumber(TestProductKey, "Path List Size", &size)) << ending.name;
    EXPECT_EQ(size, 4u) << ending.name;
    EXPECT_EQ(treeOfD().size(), 25u) << ending.name << ": nothing deleted after the stop";
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // With the hive free, a run unregisters every folder it leaves empty.
  open();
  StatusRecorder recorder(false);
  StatusBar = recorder.window();
  purge(IDNO);
  EXPECT_EQ(registeredPaths(), (std::vector<std::string>{}));
}

// On Windows the bars are windows of the UI thread, and the worker's updates are messages sent to it. Here the
// status bar is such a window: the close must handle the worker's messages while it waits, or the two
// threads wait for each other for ever (the watchdog then ends the test).
TEST_F(PanelRunTest, CloseWaitsWhileHandlingTheMessagesTheWorkerSendsToTheUIThread) {
  for (int i = 0; i < 20; i++) dataFile("Data\\Work\\f" + std::to_string(i) + ".dat", TestInstalledVersion);
  writeProductKey({"D:\\Data"});
  open();
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "VqUiThreadStatus";
  RegisterClassExA(&windowClass);
  StatusBar = CreateWindowExA(0, "VqUiThreadStatus", "", 0, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(StatusBar, nullptr);

  std::mutex lock;
  std::condition_variable closed;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> guard(lock);
    if (!closed.wait_for(guard, std::chrono::seconds(60), [&] { return done; })) {
      fprintf(stderr, "the close and the worker wait for each other\n");
      _exit(1);
    }
  });
  answerBoxes(IDNO);
  ASSERT_TRUE(click(IDC_PURGE));
  // The worker now waits for this thread to take its first status text.
  ASSERT_TRUE(click(IDC_CLOSE));
  {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
  }
  closed.notify_all();
  watchdog.join();

  EXPECT_EQ(RunThread, nullptr);
  EXPECT_EQ(CurrentRequest.entries, nullptr);
  EXPECT_EQ(textOf(StatusBar), "Cleaning Completed");
  DestroyWindow(StatusBar);
}

// A run whose copy of the request cannot be allocated does not start, and the panel is given back.
TEST_F(PanelRunTest, ARunThatCannotCopyTheRequestLeavesThePanelIdle) {
  std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
  int policy = 0;
  overcommit >> policy;
  if (policy == 1) GTEST_SKIP() << "memory is overcommitted without limit: the huge copy would be granted";
  makeFolder(onDriveD("Data"));
  writeProductKey({"D:\\Data"});
  open();
  // About 560 GB of entries: more than the machine grants.
  const LONG loaded = CurrentRequest.entryCount;
  CurrentRequest.entryCount = std::numeric_limits<LONG>::max();
  ASSERT_TRUE(click(IDC_PURGEALL));
  answerBoxes(IDYES);
  ASSERT_TRUE(click(IDC_PURGE));
  CurrentRequest.entryCount = loaded;

  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].caption, "Delete Confirmation") << "the run was asked for";
  EXPECT_EQ(RunThread, nullptr) << "no worker";
  EXPECT_EQ(RunJob.entries, nullptr);
  EXPECT_EQ(RunJob.folderNames, nullptr);
  EXPECT_EQ(RunJob.folderNameCount, 0);
  EXPECT_TRUE(enabled(IDC_PURGE));
  EXPECT_FALSE(enabled(IDC_STOP));
  EXPECT_TRUE(enabled(IDC_PATHLIST));
  EXPECT_TRUE(enabled(IDC_AGECOMBO)) << "restored for the rule";
  EXPECT_TRUE(enabled(IDC_MONTHS));
  EXPECT_FALSE(enabled(IDC_DAYS));
}

}  // namespace
