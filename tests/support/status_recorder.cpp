// A stand-in status bar on a thread of its own that records texts and can hold the worker until a stop.
#include "support/status_recorder.h"

#include <chrono>

#include "automation.h"
#include "config/request.h"

namespace {

// Procedure is a static function with no object of its own, so it finds the recorder here. It is
// set before the window exists and cleared once the window's thread has ended.
StatusRecorder* Current = nullptr;  // one recorder at a time
const auto Bound = std::chrono::seconds(60);

}  // namespace

StatusRecorder::StatusRecorder(bool holdUntilStop) : hold_(holdUntilStop) {
  Current = this;
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.lpszClassName = "VqStatusRecorder";
  RegisterClassExA(&windowClass);  // fails harmlessly when an earlier recorder registered it
  thread_ = std::thread([this] { run(); });
  std::unique_lock<std::mutex> guard(lock_);
  // The predicate is checked under lock_, so a window made before this wait begins still counts.
  // After 60 seconds the constructor returns with window_ still null.
  changed_.wait_for(guard, Bound, [this] { return window_ != nullptr; });
}

StatusRecorder::~StatusRecorder() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  PostMessageA(window_, WM_NULL, 0, 0);
  thread_.join();
  Current = nullptr;
}

void StatusRecorder::run() {
  // A window belongs to the thread that makes it: a WM_SETTEXT sent by the worker runs here, and
  // the worker stays blocked until Procedure returns. That is how record() can hold it.
  HWND made = CreateWindowExA(0, "VqStatusRecorder", "", 0, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  {
    std::lock_guard<std::mutex> guard(lock_);
    window_ = made;
  }
  changed_.notify_all();
  vq::PumpMessagesUntil(
      [this] {
        std::lock_guard<std::mutex> guard(lock_);
        return stopping_;
      },
      600000);
  DestroyWindow(made);
}

LRESULT CALLBACK StatusRecorder::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT && Current) Current->record(lParam ? (const char*)lParam : "");
  return DefWindowProcA(window, message, wParam, lParam);
}

void StatusRecorder::record(const char* text) {
  std::unique_lock<std::mutex> guard(lock_);
  texts_.push_back(text);
  // A folder path: drive letter, colon, backslash.
  bool folder = text[0] != '\0' && text[1] == ':' && text[2] == '\\';
  // held_ limits the hold to one: later folder texts are recorded and answered at once.
  if (!hold_ || held_ || !folder) return;
  held_ = true;
  changed_.notify_all();
  auto deadline = std::chrono::steady_clock::now() + Bound;
  // Each wait gives up lock_, so texts() and waitUntilHeld() work meanwhile. The 5 ms step is
  // needed because setting StopRequested does not notify changed_.
  while (StopRequested.load() == 0 && !stopping_ && std::chrono::steady_clock::now() < deadline)
    changed_.wait_for(guard, std::chrono::milliseconds(5));
}

bool StatusRecorder::waitUntilHeld() {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, Bound, [this] { return held_; });
}

std::vector<std::string> StatusRecorder::texts() const {
  std::lock_guard<std::mutex> guard(lock_);
  return texts_;
}
