// user32 with no window: the calls a run makes on the progress bar, the status bar and the panel's buttons, made on
// a null handle as a run without windows makes them, answer nothing and change nothing; those that Windows documents
// as failing say why, ERROR_INVALID_WINDOW_HANDLE. (Deletion with no owner window is in shell32_test.cpp.)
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
    bool fails;  // documented as failing, with the last error saying why
  } cases[] = {
      {"PBM_GETRANGE", [] { return SendMessageA(nullptr, PBM_GETRANGE, FALSE, 0); }, true},
      {"PBM_SETRANGE", [] { return SendMessageA(nullptr, PBM_SETRANGE, 0, MAKELPARAM(0, 12)); }, true},
      {"PBM_STEPIT", [] { return SendMessageA(nullptr, PBM_STEPIT, 0, 0); }, true},
      {"SetWindowTextA", [] { return (LRESULT)SetWindowTextA(nullptr, "D:\\Data\\Work"); }, true},
      {"GetDlgItem", [] { return (LRESULT)GetDlgItem(nullptr, 1195); }, true},
      // Its result is whether the window was disabled before; no failure is documented.
      {"EnableWindow", [] { return (LRESULT)EnableWindow(nullptr, TRUE); }, false},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    LRESULT result = c.call();
    DWORD error = GetLastError();
    ExpectCase(std::string(c.name) + ": result", result, (LRESULT)0);
    if (c.fails) ExpectCase(std::string(c.name) + ": error", error, (DWORD)ERROR_INVALID_WINDOW_HANDLE);
  }
}

}  // namespace
