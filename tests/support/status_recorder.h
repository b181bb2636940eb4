// A window that stands in for the status bar on a thread of its own: it records every text the worker sets,
// and can hold the worker at the first folder it scans until a stop is requested (Stop or Close pressed).
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32.h"

class StatusRecorder {
 public:
  // With holdUntilStop, the first text that names a folder is answered only once StopRequested is set.
  explicit StatusRecorder(bool holdUntilStop);
  ~StatusRecorder();

  HWND window() const { return window_; }
  // True once the worker is held at its first folder; false when that does not happen within a minute.
  bool waitUntilHeld();
  std::vector<std::string> texts() const;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void record(const char* text);
  void run();

  const bool hold_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
  bool held_ = false;
  bool stopping_ = false;
  HWND window_ = nullptr;
  std::thread thread_;
};
