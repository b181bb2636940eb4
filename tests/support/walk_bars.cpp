// The bars the walk drives, for tests: a progress bar and a status bar without a parent; portable.
#include "support/walk_bars.h"

#include "config/window_handles.h"

bool CreateWalkBars() {
  ProgressBar = CreateWindowExA(0, PROGRESS_CLASSA, "", 0, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr);
  StatusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", 0, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr);
  return ProgressBar != nullptr && StatusBar != nullptr;
}

void DestroyWalkBars() {
  DestroyWindow(ProgressBar);
  DestroyWindow(StatusBar);
  ProgressBar = StatusBar = nullptr;
}
