// The options panel as the program opens it, on the real dialog manager and common controls: dialog 233 from
// the program's resources, the path list's check boxes, the one automatic radio group, and a Purge answered
// in the real confirmation box.
#include <string>

#include "config/configuration.h"
#include "config/request.h"
#include "config/window_handles.h"
#include "engine/run.h"
#include "resources/resource.h"
#include "scratch.h"
#include "support/hive_fixture.h"
#include "ui/main_window.h"

namespace {

// Dispatches what is waiting for this thread's windows.
void DispatchPending() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

std::string TextOf(HWND window) {
  char text[300] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Answers the first message box with the given caption by pressing one of its buttons, and keeps its text.
struct BoxAnswer {
  const char* caption;
  int button;
  std::string text;
};

DWORD WINAPI AnswerBox(LPVOID parameter) {
  BoxAnswer* answer = (BoxAnswer*)parameter;
  for (int tries = 0; tries < 400; tries++) {
    HWND box = FindWindowA("#32770", answer->caption);
    if (box) {
      answer->text = TextOf(GetDlgItem(box, 0xFFFF));
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer->button, BN_CLICKED), 0);
      return 0;
    }
    Sleep(50);
  }
  return 1;
}

class PanelTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    CurrentRequest = {};
    SetHiveText(TestProductKey, "Path #1", at("Data"));
    SetHiveText(TestProductKey, "Path #2", at("archive"));
    SetHiveNumber(TestProductKey, "Path List Size", 2);
    SetHiveText(TestProductKey, "File Identification", "VELMORA-Q DATA");
    SetHiveText(TestProductKey, "DFPDirName", "Work;Temp");
    AddEdition("UKOVAEval", 0, "6.0.0");
    AddEdition("UKOVAPro", 1, "7.2.0");
    makeFolder(at("Data"));
    makeFolder(at("archive"));
    ASSERT_TRUE(OpenProgram(GetModuleHandleA(nullptr)));
    ASSERT_NE(PanelWindow, nullptr);
    DispatchPending();
  }
  void TearDown() override {
    if (MainWindow) DestroyWindow(MainWindow);
    DispatchPending();
    MainWindow = StatusBar = PanelWindow = ProgressBar = nullptr;
    ScratchTest::TearDown();
  }

  HWND item(int id) const { return GetDlgItem(PanelWindow, id); }
  bool checked(int id) const { return IsDlgButtonChecked(PanelWindow, id) == BST_CHECKED; }
  bool enabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }
  void click(int id) {
    SendMessageA(item(id), BM_CLICK, 0, 0);
    DispatchPending();
  }
  // The checked radio buttons of the panel's one group, as their identifiers in template order.
  std::vector<int> checkedRadios() const {
    std::vector<int> ids;
    for (int id : {IDC_ALLFILES, IDC_PREVIOUS, IDC_PURGEALL, IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS})
      if (checked(id)) ids.push_back(id);
    return ids;
  }
  UINT stateImage(int row) const {
    return (UINT)SendMessageA(item(IDC_PATHLIST), LVM_GETITEMSTATE, (WPARAM)row, LVIS_STATEIMAGEMASK) >> 12;
  }
};

TEST_F(PanelTest, OpensWithEveryFolderTickedAndTheAllFilesRule) {
  EXPECT_EQ(TextOf(MainWindow), "Velmora Q Data-File Cleaning...");
  HWND list = item(IDC_PATHLIST);
  ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 2);
  // Sorted ignoring case, each row ticked, and each entry selected through the list's change notices.
  const std::string expected[] = {at("archive"), at("Data")};
  for (int row = 0; row < 2; row++) {
    char text[MAX_PATH] = {};
    LVITEMA request = {};
    request.pszText = text;
    request.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, (WPARAM)row, (LPARAM)&request);
    EXPECT_EQ(text, expected[row]) << "row " << row;
    EXPECT_EQ(stateImage(row), 2u) << "row " << row;
    EXPECT_EQ(CurrentRequest.entries[row].flags, PathSelected) << "row " << row;
  }
  EXPECT_EQ(checkedRadios(), (std::vector<int>{IDC_ALLFILES, IDC_FORLAST_MONTHS}));
  for (int id : {IDC_AGECOMBO, IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS, IDC_MONTHS, IDC_DAYS, IDC_STOP})
    EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(IDC_PURGE));
  EXPECT_EQ(SendMessageA(item(IDC_AGECOMBO), CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(TextOf(item(IDC_MONTHS)), "1");
  EXPECT_EQ(TextOf(item(IDC_DAYS)), "1");
}

// A click clears the group's other buttons; the panel then puts back the second check of the rule.
TEST_F(PanelTest, RuleButtonsKeepTheirTwoChecks) {
  click(IDC_PREVIOUS);
  EXPECT_EQ(RequestMode(CurrentRequest), PreviousVersion);
  EXPECT_EQ(checkedRadios(), (std::vector<int>{IDC_PREVIOUS, IDC_FORLAST_MONTHS}));

  click(IDC_PURGEALL);
  EXPECT_EQ(RequestMode(CurrentRequest), NotAccessed);
  EXPECT_EQ(checkedRadios(), (std::vector<int>{IDC_PURGEALL, IDC_FORLAST_MONTHS}));
  EXPECT_TRUE(enabled(IDC_AGECOMBO));
  EXPECT_TRUE(enabled(IDC_MONTHS));
  EXPECT_FALSE(enabled(IDC_DAYS));

  click(IDC_FORLAST_DAYS);
  EXPECT_EQ(RequestUnit(CurrentRequest), Days);
  EXPECT_EQ(RequestMode(CurrentRequest), NotAccessed);
  EXPECT_EQ(checkedRadios(), (std::vector<int>{IDC_PURGEALL, IDC_FORLAST_DAYS}));
  EXPECT_FALSE(enabled(IDC_MONTHS));
  EXPECT_TRUE(enabled(IDC_DAYS));
}

TEST_F(PanelTest, UntickingARowDeselectsItsFolder) {
  LVITEMA untick = {};
  untick.stateMask = LVIS_STATEIMAGEMASK;
  untick.state = INDEXTOSTATEIMAGEMASK(1);
  SendMessageA(item(IDC_PATHLIST), LVM_SETITEMSTATE, 1, (LPARAM)&untick);
  DispatchPending();
  EXPECT_EQ(CurrentRequest.entries[0].flags, PathSelected);
  EXPECT_EQ(CurrentRequest.entries[1].flags, 0u);
}

// Purge, answered No: the run deletes for good, reports completion in the status bar and gives the panel back.
TEST_F(PanelTest, PurgeAnsweredNoDeletesAndCompletes) {
  std::string header(2048, 'x');
  memcpy(&header[256], "VELMORA-Q DATA", 15);
  memcpy(&header[768], "7.2.0", 6);
  writeFile(at("Data\\Work\\a.dat"), header);
  writeFile(at("archive\\Temp\\notes.txt"), "kept");

  BoxAnswer answer = {"Delete Confirmation", IDNO, ""};
  HANDLE answering = CreateThread(nullptr, 0, AnswerBox, &answer, 0, nullptr);
  click(IDC_PURGE);
  EXPECT_EQ(WaitForSingleObject(answering, 30000), WAIT_OBJECT_0);
  CloseHandle(answering);
  EXPECT_EQ(answer.text, "Send all deleted files to Recycle Bin?");

  ASSERT_NE(RunThread, nullptr);
  ASSERT_TRUE(WaitDispatching(RunThread, 60000));
  DispatchPending();

  EXPECT_EQ(TextOf(StatusBar), "Cleaning Completed");
  EXPECT_FALSE(exists(at("Data\\Work"))) << "emptied and removed";
  EXPECT_TRUE(exists(at("archive\\Temp\\notes.txt")));
  std::string text;
  EXPECT_FALSE(GetHiveText(TestProductKey, "Path #1", &text)) << "the emptied registered folder is unregistered";
  EXPECT_TRUE(enabled(IDC_PURGE));
  EXPECT_FALSE(enabled(IDC_STOP));
  EXPECT_TRUE(enabled(IDC_PATHLIST));
}

}  // namespace
