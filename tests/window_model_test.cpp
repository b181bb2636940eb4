// The window model without a view: controls, their messages and notifications, threads and the message loop.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "win32.h"

namespace {

std::string TextOf(HWND window) {
  char text[256];
  GetWindowTextA(window, text, sizeof text);
  return text;
}

TEST(ProgressBar, RangeStepPositionAndWrap) {
  HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 100) << "default high limit";
  EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 3)), MAKELONG(0, 100)) << "SETRANGE returns the old range";
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 3) << "GETRANGE FALSE gives the high limit";
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0) << "GETRANGE TRUE gives the low limit";
  PBRANGE range{-1, -1};
  SendMessageA(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 3);
  EXPECT_EQ(SendMessageA(bar, PBM_SETSTEP, 1, 0), 10) << "SETSTEP returns the old step";

  // Stepping returns the previous position and starts over at the low limit after passing the top.
  int expected[] = {1, 2, 3, 0, 1};
  for (int i = 0; i < 5; i++) {
    LRESULT previous = SendMessageA(bar, PBM_GETPOS, 0, 0);
    EXPECT_EQ(SendMessageA(bar, PBM_STEPIT, 0, 0), previous) << "step " << i;
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), expected[i]) << "step " << i;
  }
  EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 50, 0), 1) << "SETPOS returns the old position";
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 3) << "SETPOS clamps to the range";

  SendMessageA(bar, PBM_SETRANGE, 0, 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0) << "a 0..0 range pulls the position to 0";
  SendMessageA(bar, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0) << "stepping a 0..0 bar stays at 0";
  EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 70000 & 0xFFFF)), MAKELONG(0, 0));
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 70000 & 0xFFFF) << "the range is 16-bit";
  DestroyWindow(bar);
}

TEST(Windows, TextEnableStateAndDialogItems) {
  HWND status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 454, 456, 26, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(SetWindowTextA(status, "D:\\Data\\Work"));
  EXPECT_EQ(TextOf(status), "D:\\Data\\Work");
  char small[5];
  EXPECT_EQ(GetWindowTextA(status, small, sizeof small), 4) << "text is cut to the buffer";
  EXPECT_STREQ(small, "D:\\D");

  HWND bar = CreateWindowExA(0, "MSCTLS_PROGRESS32", "", WS_CHILD, 0, 0, 10, 10, status,
                             reinterpret_cast<HMENU>(1178), nullptr, nullptr);
  ASSERT_NE(bar, nullptr) << "class names ignore case";
  EXPECT_EQ(GetDlgItem(status, 1178), bar);
  EXPECT_EQ(GetDlgItem(status, 4), nullptr);
  EXPECT_EQ(GetDlgCtrlID(bar), 1178);
  EXPECT_EQ(GetParent(bar), status);

  EXPECT_TRUE(IsWindowEnabled(bar));
  EXPECT_FALSE(EnableWindow(bar, FALSE)) << "was enabled";
  EXPECT_FALSE(IsWindowEnabled(bar));
  EXPECT_TRUE(EnableWindow(bar, TRUE)) << "was disabled";
  EXPECT_TRUE(IsWindowEnabled(bar));

  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

  EXPECT_TRUE(DestroyWindow(status));
  EXPECT_FALSE(IsWindow(status));
  EXPECT_FALSE(IsWindow(bar)) << "children go with their parent";
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0) << "a stale handle answers nothing";
  EXPECT_FALSE(SetWindowTextA(bar, "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// A worker drives the bars and buttons while the UI thread reads them; the calls take effect at once and
// never wait for the UI thread (it is not pumping messages here).
TEST(Threads, WorkerUpdatesControlsWhileUiThreadReads) {
  HWND status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
  SendMessageA(bar, PBM_SETSTEP, 1, 0);
  const int steps = 20000;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 1; i <= steps; i++) {
      SendMessageA(bar, PBM_STEPIT, 0, 0);
      SetWindowTextA(status, ("folder " + std::to_string(i)).c_str());
      EnableWindow(bar, i % 2);
    }
    done = true;
  });
  int reads = 0;
  while (!done) {
    std::string text = TextOf(status);
    EXPECT_TRUE(text.empty() || text.rfind("folder ", 0) == 0) << text;
    LRESULT position = SendMessageA(bar, PBM_GETPOS, 0, 0);
    EXPECT_GE(position, 0);
    EXPECT_LE(position, 1000);
    IsWindowEnabled(bar);
    reads++;
  }
  worker.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(TextOf(status), "folder " + std::to_string(steps));
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), steps % 1001) << "every step counted, wrapping past 1000";
  EXPECT_FALSE(IsWindowEnabled(bar));
}

}  // namespace
