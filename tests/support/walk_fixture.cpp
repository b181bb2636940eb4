// The cleaning walk's fixture: rule, reference time, bars, and the stepping progress bar.
#include "support/walk_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "config/window_handles.h"
#include "support/data_file.h"
#include "support/walk_bars.h"

namespace fs = std::filesystem;

void WalkTest::SetUp() {
  SandboxTest::SetUp();
  // A zone three hours east of UTC without summer time, so that comparing UTC with local time shows.
  setenv("TZ", "VQT-3", 1);
  tzset();
  UseExampleStamps();
  ASSERT_TRUE(CreateWalkBars());
  registerFolders({"D:\\Data"});
  job = CleanRequest{};
  job.months = 3;
  job.days = 10;
  // The reference time of most cases: 31 May 2024, 12:00:00 local. Three months back is 29 February 12:00:00,
  // ten days back 21 May 12:00:00.
  job.reference = LocalSystemTime(2024, 5, 31, 12, 0, 0);
  longAgo = LocalSeconds(2024, 1, 15, 8, 0, 0);
  recent = LocalSeconds(2024, 5, 30, 8, 0, 0);
  earlyMay = LocalSeconds(2024, 5, 1, 8, 0, 0);
  SetRequestMode(job, AllFiles);
  SetRequestUnit(job, Months);
  ActiveJob = &job;
  StopRequested = 0;
  UseRecycleBin = 0;
}

void WalkTest::TearDown() {
  DestroyWalkBars();
  free(CurrentRequest.entries);
  CurrentRequest.entries = nullptr;
  CurrentRequest.entryCount = 0;
  // The example stamps are static: nothing that releases a loaded configuration may free them.
  FileIdentification = nullptr;
  InstalledVersions = nullptr;
  ActiveJob = nullptr;
  StopRequested = 0;
  SandboxTest::TearDown();
}

void WalkTest::registerFolders(const std::vector<std::string>& paths) {
  free(CurrentRequest.entries);
  CurrentRequest.entries = (PathEntry*)calloc(paths.size() + 1, sizeof(PathEntry));
  for (size_t i = 0; i < paths.size(); i++) {
    strcpy(CurrentRequest.entries[i].path, paths[i].c_str());
    CurrentRequest.entries[i].flags = PathSelected;
  }
  CurrentRequest.entryCount = (LONG)paths.size();
}

void WalkTest::dataFile(const std::string& relative, const char* version, time_t accessed, time_t modified,
                        size_t size) const {
  writeFile(onDriveD(relative), DataFileBytes(TestIdentification, version, size));
  SetFileTimes(onDriveD(relative), accessed, modified);
}

std::string WalkTest::statusText() const {
  char text[MAX_PATH + 20] = {};
  GetWindowTextA(StatusBar, text, sizeof text);
  return text;
}

std::set<std::string> WalkTest::treeOf(const std::string& linuxFolder) {
  std::set<std::string> result;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(linuxFolder, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    result.insert(it->path().lexically_relative(linuxFolder).string() +
                  (it->is_directory() && !it->is_symlink() ? "/" : ""));
  return result;
}

std::function<void()> OnStep;

// A window standing in for the progress bar that runs the test's action on each step, inside the walk.
static LRESULT CALLBACK SteppingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PBM_STEPIT && OnStep) OnStep();
  if (message >= WM_USER) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

void WalkWithHookTest::SetUp() {
  WalkTest::SetUp();
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = SteppingWindowProc;
  windowClass.lpszClassName = "VqTestSteps";
  RegisterClassExA(&windowClass);
  realProgressBar = ProgressBar;
  ProgressBar = CreateWindowExA(0, "VqTestSteps", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ProgressBar, nullptr);
}

void WalkWithHookTest::TearDown() {
  OnStep = nullptr;
  DestroyWindow(ProgressBar);
  ProgressBar = realProgressBar;
  WalkTest::TearDown();
}
