// The program's start: the corruption message before any window, the main window's place, size, style and
// status bar, and the message loop's exit code.
#include "automation.h"
#include "config/configuration.h"
#include "config/request.h"
#include "config/window_handles.h"
#include "support/hive_fixture.h"
#include "support/panel_fixture.h"
#include "ui/main_window.h"
#include "window_metrics.h"
#include "window_model.h"

namespace {

class StartUpTest : public PanelTest {
 protected:
  // The placement test changes the simulated screen, so each test puts back 1024 x 768 with a work
  // area 738 high, before the base class tears down.
  void TearDown() override {
    vq::SetScreen(RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 738});
    PanelTest::TearDown();
  }
  // Runs the whole program on the test's own thread and gives back its exit code; the call returns
  // only once WinMain does.
  int startProgram() { return WinMain(GetModuleHandleA(nullptr), nullptr, (LPSTR) "", SW_SHOWNORMAL); }
  void expectCorruptionMessageOnly(const char* name) {
    std::vector<vq::MessageBoxCall> shown = boxes();
    // The fatal check leaves this helper before shown[0] is read from an empty list; the calling
    // test itself goes on.
    ASSERT_EQ(shown.size(), 1u) << name;
    EXPECT_EQ(shown[0].text, "Registry Entries For Velmora Q Corrupted. Please reinstall Velmora Q") << name;
    EXPECT_EQ(shown[0].caption, "Corruption") << name;
    EXPECT_EQ(shown[0].style, (UINT)MB_ICONERROR) << name;
    EXPECT_EQ(shown[0].owner, nullptr) << name;
    EXPECT_EQ(MainWindow, nullptr) << name << ": no window";
  }
  // The window model is read under its lock. An unknown window gives 0, so a check for a set style
  // bit fails instead of reading through null.
  DWORD styleOf(HWND window) const {
    std::lock_guard<std::mutex> lock(vq::ModelLock());
    vq::Window* found = vq::FindWindowLocked(window);
    return found ? found->style : 0;
  }
  std::string classOf(HWND window) const {
    std::lock_guard<std::mutex> lock(vq::ModelLock());
    vq::Window* found = vq::FindWindowLocked(window);
    return found ? found->className : "";
  }
};

TEST_F(StartUpTest, WithoutTheProductKeyTheProgramSaysItIsCorruptedAndEnds) {
  EXPECT_EQ(startProgram(), 0);
  expectCorruptionMessageOnly("no product key");
}

TEST_F(StartUpTest, AnUnknownFirstEditionIsCorruption) {
  writeProductKey({});
  AddEdition("AAAEdition", 1, "9.9.9");  // sorts before every known edition
  EXPECT_EQ(startProgram(), 0);
  expectCorruptionMessageOnly("unknown first edition");
}

TEST_F(StartUpTest, AProductKeyThatDoesNotLoadIsCorruption) {
  writeProductKey({});
  // The key is otherwise as writeProductKey made it, so this one extra value is what makes loading
  // fail.
  SetHiveText(TestProductKey, "Comment", "a value loading does not know");
  EXPECT_EQ(startProgram(), 0);
  expectCorruptionMessageOnly("stray value");
}

// The loop ends with the quit message's code; the program shows its window first.
TEST_F(StartUpTest, TheProgramReturnsTheQuitCode) {
  writeProductKey({});
  // Posted before the start, on the same thread, so the quit message is already waiting when the
  // loop begins and the test does not hang.
  PostQuitMessage(7);
  EXPECT_EQ(startProgram(), 7);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(textOf(MainWindow), "Velmora Q Data-File Cleaning...");
  EXPECT_EQ(classOf(MainWindow), "Parvex Class Name");
  EXPECT_TRUE(styleOf(MainWindow) & WS_VISIBLE);
}

// x = (work-area width - 456) / 2 and y = (work-area height - 480) / 2, rounded toward zero and measured from
// the screen's origin, not the work area's corner.
TEST_F(StartUpTest, TheMainWindowIsPlacedByTheWorkAreaSize) {
  writeProductKey({});
  struct PlaceCase {
    const char* name;
    RECT workArea;
    LONG x, y;
  };
  // Odd sizes: (1025 - 456) / 2 = 284.5 gives 284. Taskbar on top: (728 - 480) / 2 = 124, without
  // adding the 40 above it. Smaller, odd sizes: -55 / 2 gives -27 and -179 / 2 gives -89, where
  // rounding down would give -28 and -90.
  const PlaceCase cases[] = {
      {"1024 x 738", {0, 0, 1024, 738}, 284, 129},
      {"odd sizes", {0, 0, 1025, 739}, 284, 129},
      {"taskbar on top", {0, 40, 1024, 768}, 284, 124},
      {"taskbar on the left", {60, 0, 1024, 768}, 254, 144},
      {"smaller than the window", {0, 0, 400, 300}, -28, -90},
      {"smaller, odd sizes", {0, 0, 401, 301}, -27, -89},
  };
  for (const PlaceCase& place : cases) {
    // Set before open(), because the window takes its place from the work area when it is created.
    vq::SetScreen(RECT{0, 0, 1024, 768}, place.workArea);
    open();
    RECT frame;
    GetWindowRect(MainWindow, &frame);
    EXPECT_EQ(frame.left, place.x) << place.name;
    EXPECT_EQ(frame.top, place.y) << place.name;
    // Created at 456 x 480 before the panel fitted it.
    ASSERT_TRUE(CreateMainWindow(GetModuleHandleA(nullptr))) << place.name;
    GetWindowRect(MainWindow, &frame);
    EXPECT_EQ(frame.left, place.x) << place.name;
    EXPECT_EQ(frame.right - frame.left, 456) << place.name;
    EXPECT_EQ(frame.bottom - frame.top, 480) << place.name;
    ReleaseConfiguration();
  }
}

TEST_F(StartUpTest, TheMainWindowIsAFixedFrameWithAStatusBar) {
  writeProductKey({});
  open();
  // The mask keeps the frame bits: 0x00C00000 caption, 0x00080000 system menu, 0x00020000 minimise
  // box. A sizing border (0x00040000) or maximise box (0x00010000) would break the equality.
  EXPECT_EQ(styleOf(MainWindow) & 0x00FF0000, 0x00CA0000u) << "caption, system menu, minimise box only";
  EXPECT_EQ(GetParent(PanelWindow), MainWindow);
  EXPECT_EQ(classOf(StatusBar), "msctls_statusbar32");
  EXPECT_EQ(GetParent(StatusBar), MainWindow);
  EXPECT_EQ(styleOf(StatusBar) & (WS_CHILD | WS_VISIBLE | WS_BORDER), (DWORD)(WS_CHILD | WS_VISIBLE | WS_BORDER));
  EXPECT_EQ(GetDlgCtrlID(StatusBar), 0);
  EXPECT_EQ(textOf(StatusBar), "");
}

}  // namespace
