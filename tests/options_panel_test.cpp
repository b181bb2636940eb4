// The options panel as the program opens it: its initial state, the rule, unit and age controls, the Purge
// sequence with its refusals and confirmation, and Close.
#include <ctime>
#include <filesystem>
#include <map>
#include <tuple>

#include "automation.h"
#include "config/request.h"
#include "config/window_handles.h"
#include "engine/run.h"
#include "resources/resource.h"
#include "support/panel_fixture.h"
#include "ui/main_window.h"
#include "ui/options_panel.h"

namespace {

const int RuleButtons[] = {IDC_ALLFILES, IDC_PREVIOUS, IDC_PURGEALL, IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS};
const int PanelControls[] = {IDC_PATHLIST,   IDC_ALLFILES,  IDC_PREVIOUS, IDC_PURGEALL,     IDC_AGECOMBO,
                             IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS, IDC_MONTHS, IDC_MONTHS_LABEL, IDC_DAYS,
                             IDC_DAYS_LABEL, IDC_PROGRESS,  IDC_PURGE,    IDC_STOP,         IDC_CLOSE};

class OptionsPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    makeFolder(onDriveD("Data"));
    writeProductKey({"D:\\Data"});
  }
  std::string comboItem(int index) const {
    char text[64] = {};
    SendDlgItemMessageA(PanelWindow, IDC_AGECOMBO, CB_GETLBTEXT, (WPARAM)index, (LPARAM)text);
    return text;
  }
  int comboSelection() const { return (int)SendDlgItemMessageA(PanelWindow, IDC_AGECOMBO, CB_GETCURSEL, 0, 0); }
  HWND spinner(int id) const { return GetDlgItem(PanelWindow, id); }
  // Every control's enable state, check and text.
  std::map<int, std::tuple<bool, bool, std::string>> controlStates() const {
    std::map<int, std::tuple<bool, bool, std::string>> states;
    for (int id : PanelControls) states[id] = {enabled(id), checked(id), text(id)};
    return states;
  }
  void expectIdle(const char* name) {
    EXPECT_EQ(RunThread, nullptr) << name << ": no run";
    EXPECT_TRUE(enabled(IDC_PURGE)) << name << ": Purge enabled";
    EXPECT_FALSE(enabled(IDC_STOP)) << name << ": Stop disabled";
  }
};

TEST_F(OptionsPanelTest, OpensWithAllFilesOneMonthOneDayAndTheAgeControlsDisabled) {
  time_t before = time(nullptr);
  open();
  time_t after = time(nullptr);

  EXPECT_EQ(RequestMode(CurrentRequest), AllFiles);
  EXPECT_EQ(RequestUnit(CurrentRequest), Months);
  EXPECT_EQ(CurrentRequest.months, 1);
  EXPECT_EQ(CurrentRequest.days, 1);
  for (int id : RuleButtons)
    EXPECT_EQ(checked(id), id == IDC_ALLFILES || id == IDC_FORLAST_MONTHS) << "check of " << id;
  for (int id : {IDC_AGECOMBO, IDC_MONTHS, IDC_DAYS, IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS, IDC_MONTHS_LABEL,
                 IDC_DAYS_LABEL, IDC_STOP})
    EXPECT_FALSE(enabled(id)) << id << " disabled";
  for (int id : {IDC_PATHLIST, IDC_ALLFILES, IDC_PREVIOUS, IDC_PURGEALL, IDC_PURGE, IDC_CLOSE})
    EXPECT_TRUE(enabled(id)) << id << " enabled";

  ASSERT_EQ(SendDlgItemMessageA(PanelWindow, IDC_AGECOMBO, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(comboItem(0), "Not accessed");
  EXPECT_EQ(comboItem(1), "Not modified");
  EXPECT_EQ(comboSelection(), 0);

  // The spinners show the ages in their edit boxes.
  struct SpinnerCase {
    int id, buddy, upper;
  };
  for (SpinnerCase spin : {SpinnerCase{IDC_MONTHS_SPIN, IDC_MONTHS, 12}, SpinnerCase{IDC_DAYS_SPIN, IDC_DAYS, 30}}) {
    HWND upDown = spinner(spin.id);
    ASSERT_NE(upDown, nullptr) << "spinner " << spin.id;
    EXPECT_EQ((HWND)SendMessageA(upDown, UDM_GETBUDDY, 0, 0), control(spin.buddy)) << "spinner " << spin.id;
    LRESULT range = SendMessageA(upDown, UDM_GETRANGE, 0, 0);
    EXPECT_EQ(LOWORD(range), spin.upper) << "spinner " << spin.id << " upper";
    EXPECT_EQ(HIWORD(range), 1) << "spinner " << spin.id << " lower";
    EXPECT_EQ(text(spin.buddy), "1") << "edit " << spin.buddy;
  }

  EXPECT_EQ(ProgressBar, control(IDC_PROGRESS));
  EXPECT_EQ(SendMessageA(ProgressBar, PBM_GETRANGE, FALSE, 0), 0) << "upper limit";
  EXPECT_EQ(SendMessageA(ProgressBar, PBM_SETSTEP, 1, 0), 1) << "step";

  // The reference time is taken while the panel opens.
  struct tm local = {};
  local.tm_year = CurrentRequest.reference.wYear - 1900;
  local.tm_mon = CurrentRequest.reference.wMonth - 1;
  local.tm_mday = CurrentRequest.reference.wDay;
  local.tm_hour = CurrentRequest.reference.wHour;
  local.tm_min = CurrentRequest.reference.wMinute;
  local.tm_sec = CurrentRequest.reference.wSecond;
  local.tm_isdst = -1;
  time_t reference = mktime(&local);
  EXPECT_GE(reference, before);
  EXPECT_LE(reference, after);
}

TEST_F(OptionsPanelTest, TheMainWindowFitsAroundThePanelWithItsStatusBarAlongTheBottom) {
  open();
  RECT frame, panel, status;
  GetWindowRect(MainWindow, &frame);
  GetClientRect(PanelWindow, &panel);
  // Work area 1024 x 738 unless the test changes it.
  EXPECT_EQ(frame.left, (1024 - 456) / 2);
  EXPECT_EQ(frame.top, (738 - 480) / 2);
  EXPECT_EQ(frame.right - frame.left, panel.right);
  EXPECT_EQ(frame.bottom - frame.top, panel.bottom + GetSystemMetrics(SM_CYSIZE) + 3 + 26);

  // The panel sits at the main window's client origin, so the status bar's place is measured from it.
  RECT panelOnScreen, client;
  GetWindowRect(PanelWindow, &panelOnScreen);
  GetClientRect(MainWindow, &client);
  auto expectAtBottom = [&](const char* when) {
    GetWindowRect(StatusBar, &status);
    EXPECT_EQ(status.left - panelOnScreen.left, 0) << when;
    EXPECT_EQ(status.top - panelOnScreen.top, client.bottom - 26) << when;
    EXPECT_EQ(status.right - status.left, client.right) << when;
    EXPECT_EQ(status.bottom - status.top, 26) << when;
  };
  expectAtBottom("opened");
  ASSERT_TRUE(vq::MinimizeFromFrame(MainWindow));
  ASSERT_TRUE(vq::RestoreFromFrame(MainWindow));
  expectAtBottom("minimised and restored");
}

TEST_F(OptionsPanelTest, RuleAndUnitClicksKeepTheirChecksTogether) {
  open();
  ASSERT_TRUE(click(IDC_PURGEALL));
  EXPECT_EQ(RequestMode(CurrentRequest), NotAccessed) << "combo shows item 0";
  EXPECT_TRUE(checked(IDC_PURGEALL));
  EXPECT_TRUE(checked(IDC_FORLAST_MONTHS));
  EXPECT_TRUE(enabled(IDC_MONTHS));
  EXPECT_FALSE(enabled(IDC_DAYS));

  // The months row's click clears "Purge all files" in the group; the rule puts it back.
  ASSERT_TRUE(click(IDC_FORLAST_MONTHS));
  EXPECT_TRUE(checked(IDC_PURGEALL)) << "months row under Purge all files";
  EXPECT_EQ(RequestMode(CurrentRequest), NotAccessed);

  ASSERT_TRUE(click(IDC_FORLAST_DAYS));
  EXPECT_EQ(RequestUnit(CurrentRequest), Days);
  EXPECT_TRUE(checked(IDC_PURGEALL));
  EXPECT_TRUE(checked(IDC_FORLAST_DAYS));
  EXPECT_FALSE(checked(IDC_FORLAST_MONTHS));
  EXPECT_FALSE(enabled(IDC_MONTHS));
  EXPECT_TRUE(enabled(IDC_DAYS));

  ASSERT_TRUE(click(IDC_PREVIOUS));
  EXPECT_EQ(RequestMode(CurrentRequest), PreviousVersion);
  EXPECT_TRUE(checked(IDC_PREVIOUS));
  EXPECT_TRUE(checked(IDC_FORLAST_DAYS)) << "the unit stays shown";
  EXPECT_FALSE(checked(IDC_PURGEALL));
  EXPECT_FALSE(enabled(IDC_AGECOMBO));

  ASSERT_TRUE(click(IDC_ALLFILES));
  EXPECT_EQ(RequestMode(CurrentRequest), AllFiles);
}

TEST_F(OptionsPanelTest, TheComboBoxSwitchesTheRuleAtOnceWithoutRedrawingIt) {
  open();
  ASSERT_TRUE(click(IDC_PURGEALL));
  // Checks changed behind the panel's back stay as they are: the choice sets the rule and nothing else.
  SendDlgItemMessageA(PanelWindow, IDC_FORLAST_MONTHS, BM_SETCHECK, BST_UNCHECKED, 0);
  ASSERT_TRUE(vq::ChooseComboItem(control(IDC_AGECOMBO), 1));
  EXPECT_EQ(RequestMode(CurrentRequest), NotModified) << "Not modified chosen";
  EXPECT_FALSE(checked(IDC_FORLAST_MONTHS)) << "no redraw of the rule";
  ASSERT_TRUE(vq::ChooseComboItem(control(IDC_AGECOMBO), 0));
  EXPECT_EQ(RequestMode(CurrentRequest), NotAccessed) << "Not accessed chosen";

  // "Purge all files" takes the rule from the combo box's choice.
  ASSERT_TRUE(vq::ChooseComboItem(control(IDC_AGECOMBO), 1));
  ASSERT_TRUE(click(IDC_ALLFILES));
  ASSERT_TRUE(click(IDC_PURGEALL));
  EXPECT_EQ(RequestMode(CurrentRequest), NotModified);
}

// An arrow key in the open list chooses "Not modified" with a notice; a click elsewhere closes the list and the
// field shows "Not accessed" again, with no notice. Purge applies the rule the field shows.
TEST_F(OptionsPanelTest, PurgeAppliesTheRuleTheComboBoxShows) {
  open();
  ASSERT_TRUE(click(IDC_PURGEALL));
  ASSERT_TRUE(vq::DropComboList(control(IDC_AGECOMBO)));
  ASSERT_TRUE(vq::PressComboKey(control(IDC_AGECOMBO), vq::ComboKey::Down));
  ASSERT_EQ(RequestMode(CurrentRequest), NotModified);
  ASSERT_TRUE(vq::CloseComboList(control(IDC_AGECOMBO)));
  ASSERT_EQ(comboItem(comboSelection()), "Not accessed");
  ASSERT_TRUE(click(IDC_PURGE));
  EXPECT_EQ(RequestMode(CurrentRequest), NotAccessed);
}

TEST_F(OptionsPanelTest, AgeBoxesTakeTwoDigitsAndFollowTheirSpinners) {
  open();
  ASSERT_TRUE(click(IDC_PURGEALL));
  EXPECT_FALSE(vq::TypeText(control(IDC_MONTHS), "\b123")) << "the third digit is refused";
  EXPECT_EQ(text(IDC_MONTHS), "12");
  EXPECT_EQ(CurrentRequest.months, 12) << "the box's changes reach the months";

  ASSERT_TRUE(click(IDC_FORLAST_DAYS));
  EXPECT_FALSE(vq::TypeText(control(IDC_DAYS), "\b456"));
  EXPECT_EQ(text(IDC_DAYS), "45");

  // A spinner's click stores its position in the age of the chosen unit.
  ASSERT_TRUE(vq::EditText(control(IDC_DAYS), "7"));
  ASSERT_TRUE(vq::ClickUpDown(spinner(IDC_DAYS_SPIN), true));
  EXPECT_EQ(text(IDC_DAYS), "8");
  EXPECT_EQ(CurrentRequest.days, 8);
  ASSERT_TRUE(click(IDC_FORLAST_MONTHS));
  ASSERT_TRUE(vq::EditText(control(IDC_MONTHS), "5"));
  ASSERT_TRUE(vq::ClickUpDown(spinner(IDC_MONTHS_SPIN), false));
  EXPECT_EQ(text(IDC_MONTHS), "4");
  EXPECT_EQ(CurrentRequest.months, 4);
}

// A spinner beside a greyed box takes no clicks, as on Windows: its box keeps its value, and that value is
// what the age rule finds when it is chosen.
TEST_F(OptionsPanelTest, SpinnersAreInertWhileTheirBoxIsGreyed) {
  open();
  struct InertCase {
    const char* name;
    int rule;  // clicked first: the rule and unit in force
    int unit;
    int spin;  // the spinner clicked, whose box is greyed under that rule
    int box;
  };
  const InertCase cases[] = {
      {"all files, months", IDC_ALLFILES, IDC_FORLAST_MONTHS, IDC_MONTHS_SPIN, IDC_MONTHS},
      {"all files, days", IDC_ALLFILES, IDC_FORLAST_MONTHS, IDC_DAYS_SPIN, IDC_DAYS},
      {"previous version, months", IDC_PREVIOUS, IDC_FORLAST_MONTHS, IDC_MONTHS_SPIN, IDC_MONTHS},
      {"age rule on months, days", IDC_PURGEALL, IDC_FORLAST_MONTHS, IDC_DAYS_SPIN, IDC_DAYS},
      {"age rule on days, months", IDC_PURGEALL, IDC_FORLAST_DAYS, IDC_MONTHS_SPIN, IDC_MONTHS},
  };
  for (const InertCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(click(IDC_PURGEALL));
    ASSERT_TRUE(click(c.unit));
    if (c.rule != IDC_PURGEALL) {
      ASSERT_TRUE(click(c.rule));
    }
    ASSERT_FALSE(IsWindowEnabled(control(c.box)));
    std::string before = text(c.box);
    for (int i = 0; i < 3; i++) EXPECT_FALSE(vq::ClickUpDown(spinner(c.spin), true));
    EXPECT_EQ(text(c.box), before);
  }
  // Chosen now, the months row reads the box as it was; its spinner works again.
  ASSERT_TRUE(click(IDC_PURGEALL));
  ASSERT_TRUE(click(IDC_FORLAST_MONTHS));
  EXPECT_EQ(CurrentRequest.months, 1);
  EXPECT_TRUE(vq::ClickUpDown(spinner(IDC_MONTHS_SPIN), true));
  EXPECT_EQ(text(IDC_MONTHS), "2");
}

// Purge refuses what it cannot run: the message, the focus move, and nothing started.
TEST_F(OptionsPanelTest, PurgeRefusesAnAgeOutOfRange) {
  open();
  struct RefusalCase {
    const char* name;
    int rule;    // "Purge all files" or "All files"
    int unit;    // the "For last" row
    int box;     // the edit box given the text
    const char* text;
    const char* message;  // null: accepted, the confirmation is asked
  };
  const char* monthsMessage = "The value of months must be between 1 and 12";
  const char* daysMessage = "The value of days must be between 1 and 30";
  const RefusalCase cases[] = {
      {"months empty", IDC_PURGEALL, IDC_FORLAST_MONTHS, IDC_MONTHS, "", monthsMessage},
      {"months 0", IDC_PURGEALL, IDC_FORLAST_MONTHS, IDC_MONTHS, "0", monthsMessage},
      {"months 13", IDC_PURGEALL, IDC_FORLAST_MONTHS, IDC_MONTHS, "13", monthsMessage},
      {"months 12", IDC_PURGEALL, IDC_FORLAST_MONTHS, IDC_MONTHS, "12", nullptr},
      {"days empty", IDC_PURGEALL, IDC_FORLAST_DAYS, IDC_DAYS, "", daysMessage},
      {"days 0", IDC_PURGEALL, IDC_FORLAST_DAYS, IDC_DAYS, "0", daysMessage},
      {"days 31", IDC_PURGEALL, IDC_FORLAST_DAYS, IDC_DAYS, "31", daysMessage},
      {"days 30", IDC_PURGEALL, IDC_FORLAST_DAYS, IDC_DAYS, "30", nullptr},
      {"all files, months empty", IDC_ALLFILES, IDC_FORLAST_MONTHS, IDC_MONTHS, "", nullptr},
      {"all files, days 99", IDC_ALLFILES, IDC_FORLAST_DAYS, IDC_DAYS, "99", nullptr},
  };
  for (const RefusalCase& refusal : cases) {
    ASSERT_TRUE(click(IDC_PURGEALL)) << refusal.name;
    ASSERT_TRUE(click(refusal.unit)) << refusal.name;
    ASSERT_TRUE(vq::EditText(control(refusal.box), refusal.text)) << refusal.name;
    ASSERT_TRUE(click(refusal.rule)) << refusal.name;
    SetFocus(control(IDC_PURGE));
    vq::ForgetMessageBoxes();
    answerBoxes(IDCANCEL);
    ASSERT_TRUE(click(IDC_PURGE)) << refusal.name;

    std::vector<vq::MessageBoxCall> shown = boxes();
    ASSERT_EQ(shown.size(), 1u) << refusal.name;
    if (refusal.message) {
      EXPECT_EQ(shown[0].text, refusal.message) << refusal.name;
      EXPECT_EQ(shown[0].caption, "Error") << refusal.name;
      EXPECT_EQ(shown[0].style, (UINT)MB_OK) << refusal.name;
      EXPECT_EQ(shown[0].owner, PanelWindow) << refusal.name;
      EXPECT_EQ(GetFocus(), control(refusal.box)) << refusal.name << ": focus";
    } else {
      EXPECT_EQ(shown[0].text, "Send all deleted files to Recycle Bin?") << refusal.name;
    }
    expectIdle(refusal.name);
  }
}

TEST_F(OptionsPanelTest, PurgeStoresTheAgeOfTheChosenUnitFromItsBox) {
  open();
  ASSERT_TRUE(click(IDC_PURGEALL));
  ASSERT_TRUE(vq::EditText(control(IDC_MONTHS), "9"));
  CurrentRequest.months = 2;  // as a spinner of the other unit may leave it
  ASSERT_TRUE(click(IDC_PURGE));
  EXPECT_EQ(CurrentRequest.months, 9);
}

TEST_F(OptionsPanelTest, PurgeWithoutRegisteredFoldersSaysSo) {
  // The registered folder is gone: validation drops its path value and loading finds no folder.
  ASSERT_TRUE(std::filesystem::remove(onDriveD("Data")));
  open();
  ASSERT_EQ(CurrentRequest.entryCount, 0);
  ASSERT_TRUE(click(IDC_PURGE));
  std::vector<vq::MessageBoxCall> shown = boxes();
  ASSERT_EQ(shown.size(), 1u) << "no confirmation";
  EXPECT_EQ(shown[0].text, "No Paths Specified To Clean");
  EXPECT_EQ(shown[0].caption, "Error");
  EXPECT_EQ(shown[0].style, (UINT)MB_OK);
  EXPECT_EQ(shown[0].owner, PanelWindow);
  expectIdle("no folders");
}

TEST_F(OptionsPanelTest, CancelOnTheConfirmationChangesNothing) {
  open();
  ASSERT_TRUE(click(IDC_PURGEALL));
  ASSERT_TRUE(click(IDC_FORLAST_DAYS));
  ASSERT_TRUE(vq::EditText(control(IDC_DAYS), "5"));
  UseRecycleBin = 1;
  auto before = controlStates();
  ASSERT_TRUE(click(IDC_PURGE));

  std::vector<vq::MessageBoxCall> shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Send all deleted files to Recycle Bin?");
  EXPECT_EQ(shown[0].caption, "Delete Confirmation");
  EXPECT_EQ(shown[0].style, (UINT)(MB_ICONWARNING | MB_YESNOCANCEL));
  EXPECT_EQ(shown[0].owner, MainWindow);
  EXPECT_EQ(controlStates(), before);
  EXPECT_EQ(UseRecycleBin, 1);
  expectIdle("cancelled");
}

// Close, IDCANCEL and the main window's close box each release the configuration and end the loop with 0.
TEST_F(OptionsPanelTest, EveryCloseReleasesTheConfigurationAndEndsTheLoop) {
  struct CloseCase {
    const char* name;
    void (*close)(PanelTest* test);
  };
  const CloseCase cases[] = {
      {"Close button", [](PanelTest*) { vq::ClickButton(GetDlgItem(PanelWindow, IDC_CLOSE)); }},
      {"IDCANCEL", [](PanelTest*) { SendMessageA(PanelWindow, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }},
      {"close box", [](PanelTest*) { vq::CloseFromFrame(MainWindow); }},
  };
  for (const CloseCase& closing : cases) {
    open();
    ASSERT_NE(CurrentRequest.entries, nullptr) << closing.name;
    closing.close(this);
    EXPECT_EQ(CurrentRequest.entries, nullptr) << closing.name << ": released";
    MSG message = {};
    bool quit = false;
    while (!quit && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) quit = message.message == WM_QUIT;
    EXPECT_TRUE(quit) << closing.name << ": quit posted";
    EXPECT_EQ(message.wParam, 0u) << closing.name << ": exit code";
  }
}

}  // namespace
