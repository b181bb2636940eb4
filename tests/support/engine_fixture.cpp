// The walk's and the run's fixture in both builds: stamps, bars, the request, and the stepping progress bar.
#include "support/engine_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "config/window_handles.h"
#include "portable_controls.h"
#include "support/folder_tree.h"
#include "support/walk_bars.h"

void EngineTest::SetUp() {
  PortableFolderTest::SetUp();
  LoadCommonControls();
  UseExampleStamps();
  ASSERT_TRUE(CreateWalkBars());
  registerFolders({folderAt("Data")});
  job = CleanRequest{};
  job.months = 3;
  job.days = 10;
  // Three months back is 29 February 12:00:00, ten days back 21 May 12:00:00.
  job.reference = LocalSystemTime(2024, 5, 31, 12, 0, 0);
  SetRequestMode(job, AllFiles);
  SetRequestUnit(job, Months);
  ActiveJob = &job;
  StopRequested = 0;
  UseRecycleBin = 0;
}

void EngineTest::TearDown() {
  if (steppedProgressBar_) {
    DestroyWindow(ProgressBar);
    ProgressBar = steppedProgressBar_;
  }
  OnStep = nullptr;
  DestroyWalkBars();
  free(CurrentRequest.entries);
  CurrentRequest.entries = nullptr;
  CurrentRequest.entryCount = 0;
  // The example stamps are static: nothing that releases a loaded configuration may free them.
  FileIdentification = nullptr;
  InstalledVersions = nullptr;
  ActiveJob = nullptr;
  StopRequested = 0;
  UseRecycleBin = 0;
  PortableFolderTest::TearDown();
}

void EngineTest::registerFolders(const std::vector<std::string>& paths) {
  free(CurrentRequest.entries);
  CurrentRequest.entries = (PathEntry*)calloc(paths.size() + 1, sizeof(PathEntry));
  for (size_t i = 0; i < paths.size(); i++) {
    strcpy(CurrentRequest.entries[i].path, paths[i].c_str());
    CurrentRequest.entries[i].flags = PathSelected;
  }
  CurrentRequest.entryCount = (LONG)paths.size();
}

void EngineTest::dataFileAt(const std::string& relative, const char* version, const SYSTEMTIME& accessed,
                            const SYSTEMTIME& modified, size_t size) const {
  writeFileAt(relative, DataFileBytes(TestIdentification, version, size));
  setTimesAt(relative, accessed, modified);
}

std::string EngineTest::statusText() const {
  char text[MAX_PATH + 20] = {};
  GetWindowTextA(StatusBar, text, sizeof text);
  return text;
}

std::set<std::string> EngineTest::treeAt(const std::string& relative) const { return TreeOf(nativeAt(relative), '\\'); }

bool EngineTest::existsAt(const std::string& relative) const {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(nativeAt(relative), ignored));
}

std::function<void()> OnStep;

// The window standing in for the progress bar: it runs the test's action on each step, inside the walk.
static LRESULT CALLBACK SteppingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PBM_STEPIT && OnStep) OnStep();
  if (message >= WM_USER) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

void EngineTest::stepWithOnStep() {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = SteppingWindowProc;
  windowClass.lpszClassName = "VqTestSteps";
  RegisterClassExA(&windowClass);
  steppedProgressBar_ = ProgressBar;
  ProgressBar = CreateWindowExA(0, "VqTestSteps", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ProgressBar, nullptr);
}
