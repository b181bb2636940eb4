// user32 with no window: the calls a run makes on the progress bar, the status bar and the panel's buttons, made on
// a null handle as a run without windows makes them, answer nothing, change nothing and fail with
// ERROR_INVALID_WINDOW_HANDLE. (Deletion with no owner window is in shell32_test.cpp.)
#include <string>

#include "conformance/conformance.h"
#include "portable_controls.h"
#include "win32.h"

namespace {

TEST(NoWindowTest, TheRunsWindowCallsOnANullHandleDoNothing) {
  LoadCommonControls();
  const struct {
    const char* name;
    LRESULT (*call)();
  } cases[] = {
      {"PBM_GETRANGE", [] { return SendMessageA(nullptr, PBM_GETRANGE, FALSE, 0); }},
      {"PBM_SETRANGE", [] { return SendMessageA(nullptr, PBM_SETRANGE, 0, MAKELPARAM(0, 12)); }},
      {"PBM_STEPIT", [] { return SendMessageA(nullptr, PBM_STEPIT, 0, 0); }},
      {"SetWindowTextA", [] { return (LRESULT)SetWindowTextA(nullptr, "D:\\Data\\Work"); }},
      {"GetDlgItem", [] { return (LRESULT)GetDlgItem(nullptr, 1195); }},
      {"EnableWindow", [] { return (LRESULT)EnableWindow(nullptr, TRUE); }},
      {"EnableWindow of no control", [] { return (LRESULT)EnableWindow(GetDlgItem(nullptr, 4), FALSE); }},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    LRESULT result = c.call();
    DWORD error = GetLastError();
    ExpectCase(std::string(c.name) + ": result", result, (LRESULT)0);
    ExpectCase(std::string(c.name) + ": error", error, (DWORD)ERROR_INVALID_WINDOW_HANDLE);
  }
}

}  // namespace
