// The cleaning walk and run on the machine's own file system (under Wine: the prefix's drive C:), with real
// common controls for the progress bar and the status bar, and the run's upkeep of the real product key.
#include <algorithm>
#include <filesystem>
#include <set>

#include "config/configuration.h"
#include "config/request.h"
#include "config/window_handles.h"
#include "engine/recognition.h"
#include "engine/run.h"
#include "engine/walk.h"
#include "scratch.h"
#include "support/data_stamps.h"
#include "support/hive_fixture.h"
#include "support/spelling_cases.h"
#include "support/walk_bars.h"

namespace fs = std::filesystem;

namespace {

const SYSTEMTIME Reference = LocalSystemTime(2024, 5, 31, 12, 0, 0);
const SYSTEMTIME Old = LocalSystemTime(2024, 1, 15, 8, 0, 0);
const SYSTEMTIME Recent = LocalSystemTime(2024, 5, 30, 8, 0, 0);
// The prefix with which Win32 takes a path as it is written.
const std::string LongPrefix = "\\\\?\\";

class EngineTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    ASSERT_TRUE(CreateWalkBars());
    // The example product: its identification, two folder names, 7.2.0 and 7.1.4 installed, 6.0.0 never run.
    SetHiveText(TestProductKey, "File Identification", "VELMORA-Q DATA");
    SetHiveText(TestProductKey, "DFPDirName", "Work;Temp");
    AddEdition("UKOVAEval", 0, "6.0.0");
    AddEdition("UKOVAPro", 1, "7.2.0");
    AddEdition("UTESKBase", 1, "7.1.4");
    CurrentRequest = {};
    job = CleanRequest{};
    job.months = 3;
    job.days = 10;
    job.reference = Reference;
    ActiveJob = &job;
    StopRequested = 0;
    UseRecycleBin = 0;
  }
  void TearDown() override {
    DestroyWalkBars();
    ReleaseConfiguration();
    ActiveJob = nullptr;
    ScratchTest::TearDown();
  }

  void dataFile(const std::string& relative, const char* version, const SYSTEMTIME& accessed,
                const SYSTEMTIME& modified, size_t size = 2048) const {
    writeFile(at(relative), DataFileBytes("VELMORA-Q DATA", version, size));
    setTimes(at(relative), accessed, modified);
  }
  // Registers folders of the test's folder (made as needed) in the product key and loads the configuration.
  // Registers the folders (made where missing), those starting with "\\?\" spelled with that prefix.
  void load(const std::vector<std::string>& folders) {
    for (size_t i = 0; i < folders.size(); i++) {
      const bool prefixed = folders[i].rfind(LongPrefix, 0) == 0;
      const std::string folder = prefixed ? folders[i].substr(LongPrefix.size()) : folders[i];
      makeFolder(at(folder));
      SetHiveText(TestProductKey, "Path #" + std::to_string(i + 1), (prefixed ? LongPrefix : "") + at(folder));
    }
    SetHiveNumber(TestProductKey, "Path List Size", (DWORD)folders.size());
    ASSERT_TRUE(LoadConfiguration());
  }
  std::string statusText() const {
    char text[MAX_PATH + 20] = {};
    GetWindowTextA(StatusBar, text, sizeof text);
    return text;
  }
  // Every file and folder under relative, as paths relative to it, folders ending in "\".
  std::set<std::string> treeOf(const std::string& relative) const {
    std::set<std::string> result;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(at(relative), ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
      result.insert(fs::relative(it->path(), at(relative)).string() + (it->is_directory() ? "\\" : ""));
    return result;
  }

  CleanRequest job;
};

TEST_F(EngineTest, EachRuleDeletesTheDataFilesItSelects) {
  struct Case {
    const char* name;
    CleanMode mode;
    AgeUnit unit;
    std::set<std::string> deleted;
  } cases[] = {
      {"all files", AllFiles, Months,
       {"current.dat", "OLD-VERSION.DAT", "accessed-long-ago.dat", "modified-long-ago.dat"}},
      {"not accessed for 3 months", NotAccessed, Months, {"current.dat", "accessed-long-ago.dat"}},
      {"not modified for 10 days", NotModified, Days, {"current.dat", "modified-long-ago.dat"}},
      {"previous version", PreviousVersion, Months, {"OLD-VERSION.DAT"}},
  };
  load({});
  for (const Case& c : cases) {
    std::string folder = std::string("Data\\Work\\") + c.name + "\\";
    dataFile(folder + "current.dat", "7.2.0", Old, Old);
    // A name in capitals is listed in lower case and still names the file.
    dataFile(folder + "OLD-VERSION.DAT", "6.0.0", Recent, Recent);
    dataFile(folder + "accessed-long-ago.dat", "7.1.4", Old, Recent);
    dataFile(folder + "modified-long-ago.dat", "7.2.0", Recent, Old);
    // Not data files, however old: no identification, and a header one byte short.
    writeFile(at(folder + "notes.txt"), std::string(4096, 'n'));
    setTimes(at(folder + "notes.txt"), Old, Old);
    dataFile(folder + "short.dat", "6.0.0", Old, Old, HeaderSize - 1);
    std::set<std::string> before = treeOf(folder);

    SetRequestMode(job, c.mode);
    SetRequestUnit(job, c.unit);
    EXPECT_TRUE(CleanFolder(at(folder.substr(0, folder.size() - 1)).c_str())) << c.name;

    std::set<std::string> expected;
    for (const std::string& name : before)
      if (!c.deleted.count(name)) expected.insert(name);
    EXPECT_EQ(treeOf(folder), expected) << c.name;
  }
}

TEST_F(EngineTest, RegisteredFoldersWithTheVerbatimPrefix) { CheckSpellingCases(); }

// Emptied sub-folders go unless registered, by any spelling; folders keeping other files stay. The progress bar holds the range
// of the last folder entered and the status bar shows that folder: "Zz", last by name and by creation.
TEST_F(EngineTest, SubFoldersAndBars) {
  makeFolder(at("Work\\Nested"));
  load({"", "work\\NESTED", LongPrefix + "Work\\Long"});
  makeFolder(at("Work\\Empty"));
  dataFile("Work\\Deep\\Er\\a.dat", "7.2.0", Old, Old);
  dataFile("Work\\Kept\\a.dat", "7.2.0", Old, Old);
  writeFile(at("Work\\Kept\\other.bin"), std::string(3000, '\0'));
  writeFile(at("Work\\Zz\\b.txt"), "b");
  writeFile(at("Work\\Zz\\c.txt"), "c");
  SendMessageA(ProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 0));

  EXPECT_TRUE(CleanFolder(at("Work").c_str()));

  EXPECT_EQ(treeOf("Work"),
            (std::set<std::string>{"Kept\\", "Kept\\other.bin", "Long\\", "Nested\\", "Zz\\", "Zz\\b.txt", "Zz\\c.txt"}));
  EXPECT_EQ(statusText(), at("Work\\Zz"));
  PBRANGE range = {};
  SendMessageA(ProgressBar, PBM_GETRANGE, FALSE, (LPARAM)&range);
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 2);
}

// Reading a header must not move the file's last-access time: the "not accessed" rule depends on it. The read
// asks for that with an access time of all ones on its handle, which Wine does not honour.
TEST_F(EngineTest, ReadingAHeaderKeepsTheAccessTime) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine ignores SetFileTime's all-ones access time";
  load({});
  dataFile("a.dat", "7.2.0", Old, Old);
  FILETIME before = accessTime(at("a.dat"));
  EXPECT_TRUE(IsProductDataFile(at("a.dat").c_str()));
  EXPECT_FALSE(IsPreviousVersionFile(at("a.dat").c_str()));
  FILETIME after = accessTime(at("a.dat"));
  EXPECT_EQ(CompareFileTime(&before, &after), 0);
}

// A whole run on the worker thread: both folder names under every ticked folder, the emptied registered folder
// unregistered in the product key (the folder itself stays), the unticked one left alone.
TEST_F(EngineTest, RunCleansTickedFoldersAndUnregistersEmptiedOnes) {
  dataFile("Data\\Work\\a.dat", "6.0.0", Old, Old);
  dataFile("Data\\Temp\\Sub\\b.dat", "6.0.0", Old, Old);
  dataFile("archive\\Work\\c.dat", "6.0.0", Old, Old);
  dataFile("archive\\Work\\current.dat", "7.2.0", Old, Old);
  dataFile("Skipped\\Work\\d.dat", "6.0.0", Old, Old);
  load({"Data", "archive", "Skipped"});
  CurrentRequest.entries[2].flags = 0;
  CurrentRequest.reference = Reference;
  SetRequestMode(CurrentRequest, PreviousVersion);

  ASSERT_TRUE(StartRun());
  ASSERT_TRUE(WaitDispatching(RunThread, 60000));
  StopAndWaitForRun();

  EXPECT_EQ(statusText(), "Cleaning Completed");
  EXPECT_TRUE(treeOf("Data").empty()) << "Work and Temp removed once empty";
  EXPECT_TRUE(exists(at("Data"))) << "the registered folder itself stays";
  EXPECT_EQ(treeOf("archive"), (std::set<std::string>{"Work\\", "Work\\current.dat"}));
  EXPECT_TRUE(exists(at("Skipped\\Work\\d.dat")));
  std::string text;
  EXPECT_FALSE(GetHiveText(TestProductKey, "Path #1", &text)) << "the emptied folder is unregistered";
  EXPECT_TRUE(GetHiveText(TestProductKey, "Path #2", &text));
  DWORD size = 0;
  EXPECT_TRUE(GetHiveNumber(TestProductKey, "Path List Size", &size));
  EXPECT_EQ(size, 2u);
}

// A drive's root lists no "." and "..": its first entry is a real one. A registered root that still holds a
// folder after the run stays registered. The test needs a drive set aside for it, named by VQ_TEST_DRIVE
// ("E:"), whose root it fills and empties; wine-ci maps one.
TEST_F(EngineTest, RegisteredDriveRootThatKeepsAFolderStaysRegistered) {
  const char* drive = getenv("VQ_TEST_DRIVE");
  if (!drive) GTEST_SKIP() << "no drive set aside for the test (VQ_TEST_DRIVE)";
  const std::string root = std::string(drive) + "\\";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((root + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  ASSERT_EQ(search, INVALID_HANDLE_VALUE) << root << " must be empty";
  writeFile(root + "Work\\a.dat", DataFileBytes("VELMORA-Q DATA", "7.2.0"));
  writeFile(root + "Other\\keep.txt", "kept");
  SetHiveText(TestProductKey, "Path #1", root);
  SetHiveNumber(TestProductKey, "Path List Size", 1);
  ASSERT_TRUE(LoadConfiguration());

  ASSERT_TRUE(StartRun());
  EXPECT_TRUE(WaitDispatching(RunThread, 60000));
  StopAndWaitForRun();

  EXPECT_FALSE(exists(root + "Work"));
  EXPECT_TRUE(exists(root + "Other\\keep.txt"));
  std::string text;
  EXPECT_TRUE(GetHiveText(TestProductKey, "Path #1", &text)) << "the root still holds a folder";
  std::error_code ignored;
  fs::remove_all(root + "Work", ignored);
  fs::remove_all(root + "Other", ignored);
}

// Close during a run, on the thread that owns the bars: the worker is asked to stop and waited for. The
// worker's updates of the bars are carried out by that thread, so the wait must go on dispatching them, or the
// two threads wait for each other for ever.
DWORD WINAPI CloseDuringARun(LPVOID) {
  ProgressBar = CreateWindowExA(0, PROGRESS_CLASSA, "", 0, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr);
  StatusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", 0, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr);
  if (!StartRun()) return 1;
  Sleep(100);
  StopAndWaitForRun();
  DestroyWindow(ProgressBar);
  DestroyWindow(StatusBar);
  return 0;
}

TEST_F(EngineTest, CloseDuringARunReturns) {
  for (int i = 0; i < 300; i++) dataFile("Data\\Work\\f" + std::to_string(i) + ".dat", "7.2.0", Old, Old);
  load({"Data"});
  DestroyWindow(ProgressBar);
  DestroyWindow(StatusBar);

  HANDLE ui = CreateThread(nullptr, 0, CloseDuringARun, nullptr, 0, nullptr);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(WaitForSingleObject(ui, 30000), WAIT_OBJECT_0) << "the close did not return";
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeThread(ui, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(ui);
}

}  // namespace
