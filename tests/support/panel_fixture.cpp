// The program opened headless on a product key in the sandbox, with message boxes answered by the test.
#include "support/panel_fixture.h"

#include "automation.h"
#include "config/configuration.h"
#include "config/request.h"
#include "config/window_handles.h"
#include "engine/run.h"
#include "resources/resource.h"
#include "support/data_file.h"
#include "support/hive_fixture.h"
#include "ui/main_window.h"

void PanelTest::SetUp() {
  SandboxTest::SetUp();
  vq::ForgetMessageBoxes();
  // The default for a test that sets no answer of its own: every box is cancelled, so a
  // confirmation starts nothing by accident.
  answerBoxes(IDCANCEL);
}

void PanelTest::TearDown() {
  // Closing the main window stops and waits for a run and releases the configuration; its quit is dropped.
  StopAndWaitForRun();
  if (IsWindow(MainWindow)) DestroyWindow(MainWindow);
  MSG message;
  // Emptied after the window is destroyed, because a quit message left in the queue would reach
  // the next test's message pumping.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  ReleaseConfiguration();
  // The program keeps its state in globals that outlast the fixture, so they are put back here
  // before another test opens it.
  MainWindow = StatusBar = PanelWindow = ProgressBar = nullptr;
  CurrentRequest = CleanRequest{};
  ActiveJob = nullptr;
  StopRequested = 0;
  UseRecycleBin = 0;
  vq::SetMessageBoxResponder({});
  vq::ForgetMessageBoxes();
  SandboxTest::TearDown();
}

void PanelTest::writeProductKey(const std::vector<std::string>& folders, const std::string& folderNames) {
  WriteExampleProductKey(folders, folderNames);
}

void PanelTest::open() {
  // A failed ASSERT returns from open() only; the calling test goes on unless it checks for a
  // fatal failure itself.
  ASSERT_TRUE(OpenProgram(GetModuleHandleA(nullptr))) << "the program ended at start";
  ASSERT_NE(PanelWindow, nullptr);
}

HWND PanelTest::control(int id) const { return GetDlgItem(PanelWindow, id); }

std::string PanelTest::textOf(HWND window) const {
  // Longer texts are cut to 1023 characters and the null.
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

bool PanelTest::enabled(int id) const { return IsWindowEnabled(control(id)) != FALSE; }

bool PanelTest::checked(int id) const { return IsDlgButtonChecked(PanelWindow, id) == BST_CHECKED; }

bool PanelTest::click(int id) { return vq::ClickButton(control(id)); }

void PanelTest::answerBoxes(int answer) {
  // Captured by value, since the responder is called after this method has returned.
  vq::SetMessageBoxResponder([answer](const vq::MessageBoxCall&) { return answer; });
}

std::vector<vq::MessageBoxCall> PanelTest::boxes() const { return vq::MessageBoxesShown(); }

void PanelTest::purge(int answer) {
  // Set before the click, because the confirmation may need its answer before click() returns. The
  // answer stays in force for later boxes too.
  answerBoxes(answer);
  ASSERT_TRUE(click(IDC_PURGE)) << "Purge does not take a click";
  waitForRunEnd();
}

void PanelTest::waitForRunEnd() {
  ASSERT_NE(RunThread, nullptr) << "no run was started";
  // Polls the thread with a zero timeout between messages. Blocking on it instead would leave
  // unanswered what the worker sends to windows of this thread, and both could wait for each
  // other.
  ASSERT_TRUE(vq::PumpMessagesUntil([] { return WaitForSingleObject(RunThread, 0) == WAIT_OBJECT_0; }, 60000))
      << "the run did not end";
}

void PanelTest::dataFile(const std::string& relative, const std::string& version) const {
  writeFile(onDriveD(relative), DataFileBytes(TestIdentification, version));
}

std::vector<std::string> PanelTest::registeredPaths() const { return RegisteredPaths(); }
