// The window model without a view: controls, their messages and notifications, threads and the message loop.
#include <gtest/gtest.h>

#include <strings.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "automation.h"
#include "resource_program.h"
#include "resources/resource.h"
#include "win32.h"
#include "window_metrics.h"

namespace {

// Reads through a 256-byte buffer, so at most 255 characters come back and a longer text would be
// cut without notice. The texts these tests compare are far shorter.
std::string TextOf(HWND window) {
  char text[256];
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Runs on windows without a procedure of the test's own: a status bar and a progress bar made as
// its child, so that destroying the parent at the end also tests what a stale child handle
// answers.
TEST(Windows, TextEnableStateAndDialogItems) {
  HWND status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 454, 456, 26, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(SetWindowTextA(status, "D:\\Data\\Work"));
  EXPECT_EQ(TextOf(status), "D:\\Data\\Work");
  // Five bytes hold four characters and the terminator, so "D:\Data\Work" comes back as "D:\D" and
  // the returned length is 4, not the length of the full text.
  char small[5];
  EXPECT_EQ(GetWindowTextA(status, small, sizeof small), 4) << "text is cut to the buffer";
  EXPECT_STREQ(small, "D:\\D");

  // For a child window the menu argument carries the control id, hence the cast of 1178;
  // GetDlgItem and GetDlgCtrlID below work from that number.
  HWND bar = CreateWindowExA(0, "MSCTLS_PROGRESS32", "", WS_CHILD, 0, 0, 10, 10, status,
                             reinterpret_cast<HMENU>(1178), nullptr, nullptr);
  ASSERT_NE(bar, nullptr) << "class names ignore case";
  EXPECT_EQ(GetDlgItem(status, 1178), bar);
  EXPECT_EQ(GetDlgItem(status, 4), nullptr);
  EXPECT_EQ(GetDlgCtrlID(bar), 1178);
  EXPECT_EQ(GetParent(bar), status);

  EXPECT_TRUE(IsWindowEnabled(bar));
  // EnableWindow returns whether the window was disabled before the call, not whether the call
  // succeeded. FALSE here therefore means that the bar had been enabled.
  EXPECT_FALSE(EnableWindow(bar, FALSE)) << "was enabled";
  EXPECT_FALSE(IsWindowEnabled(bar));
  EXPECT_TRUE(EnableWindow(bar, TRUE)) << "was disabled";
  EXPECT_TRUE(IsWindowEnabled(bar));

  // The last error is read straight after the failed creation, before another call can replace it.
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
  // MAKELPARAM packs the minimum into the low word and the maximum into the high word: 0 to 1000.
  // With the step of 1 set next, each PBM_STEPIT moves the bar by one.
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
  SendMessageA(bar, PBM_SETSTEP, 1, 0);
  const int steps = 20000;
  // Two flags order the threads: the worker spins until reading is set, so its updates overlap the
  // reads below, and it sets done only after its last update, so the final checks see the finished
  // state.
  std::atomic<bool> done{false};
  std::atomic<bool> reading{false};
  std::thread worker([&] {
    while (!reading) std::this_thread::yield();
    for (int i = 1; i <= steps; i++) {
      SendMessageA(bar, PBM_STEPIT, 0, 0);
      SetWindowTextA(status, ("folder " + std::to_string(i)).c_str());
      // Odd rounds enable the bar and even ones disable it. The last round, 20000, is even, so the
      // bar must end up disabled.
      EnableWindow(bar, i % 2);
    }
    done = true;
  });
  reading = true;
  // The body runs before done is looked at, so at least one round of reads happens even if the
  // worker finishes first.
  do {
    std::string text = TextOf(status);
    // The text is still empty until the worker's first update. After that, a string that does not
    // begin with "folder " would mean that a half-written text was read.
    EXPECT_TRUE(text.empty() || text.rfind("folder ", 0) == 0) << text;
    LRESULT position = SendMessageA(bar, PBM_GETPOS, 0, 0);
    EXPECT_GE(position, 0);
    EXPECT_LE(position, 1000);
    // The result changes from moment to moment and is not checked; the call is here to read the
    // enabled state while the worker is changing it.
    IsWindowEnabled(bar);
  } while (!done);
  worker.join();
  EXPECT_EQ(TextOf(status), "folder " + std::to_string(steps));
  // Positions 0 to 1000 make a cycle of 1001 steps. 19 full cycles take 19019 of the 20000 steps,
  // which leaves the bar at 981.
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), steps % 1001) << "every step counted, wrapping past 1000";
  EXPECT_FALSE(IsWindowEnabled(bar));
}

// What a procedure was told.
struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // A copy of what lParam pointed to during a WM_NOTIFY, because the sender's structure need not
  // outlive the call. For other messages it stays zeroed.
  NMLISTVIEW listView;
  // The thread the procedure ran on, which shows where a message sent from another thread was
  // handled.
  std::thread::id thread;
};

// Shared by both recording procedures and by every test that uses them. It is only ever appended
// to, so a test clears it just before the action whose messages it counts. It has no lock: the
// procedures must run on the thread that reads it.
std::vector<Seen> Messages;
// What RecordingDialog answers to WM_INITDIALOG. It outlives a test, so whoever sets it to FALSE
// must put TRUE back, or later panels would not focus their first control.
INT_PTR InitResult = TRUE;

void Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Seen seen{window, message, wParam, lParam, {}, std::this_thread::get_id()};
  if (message == WM_NOTIFY) seen.listView = *reinterpret_cast<NMLISTVIEW*>(lParam);
  Messages.push_back(seen);
}

// Returns FALSE for everything but WM_INITDIALOG, which leaves the message to the default dialog
// handling, so recording does not change how the panel behaves.
INT_PTR CALLBACK RecordingDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Record(dialog, message, wParam, lParam);
  return message == WM_INITDIALOG ? InitResult : FALSE;
}

// Records first and then lets the default procedure act, so a message appears in the list before
// those that its default handling causes. WM_CLOSE, for example, precedes the WM_DESTROY it leads
// to.
LRESULT CALLBACK RecordingWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Record(window, message, wParam, lParam);
  // The exit code 5 is what the closing test looks for in WM_QUIT. Each destroyed window of this
  // class thus leaves a quit pending, which must be taken from the queue before another message
  // loop runs.
  if (message == WM_DESTROY) PostQuitMessage(5);
  return DefWindowProcA(window, message, wParam, lParam);
}

// Returns copies in order of arrival, so the result stays valid after Messages is cleared or
// grows.
std::vector<Seen> Only(UINT message) {
  std::vector<Seen> picked;
  for (const Seen& seen : Messages)
    if (seen.message == message) picked.push_back(seen);
  return picked;
}

// The options panel made from dialog 233 with a procedure that records what it is sent.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the dialog is made, so that the WM_INITDIALOG sent during creation is in the
    // list when the test begins.
    Messages.clear();
    vq::ForgetMessageBoxes();
    // 42 is an arbitrary creation parameter; it must reach the procedure as the lParam of
    // WM_INITDIALOG.
    panel = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_OPTIONS), nullptr, RecordingDialog, 42);
    ASSERT_NE(panel, nullptr);
  }
  // Message box answers are set for the whole process, so the default ones are restored here along
  // with destroying the panel.
  void TearDown() override {
    DestroyWindow(panel);
    vq::SetMessageBoxResponder(nullptr);
  }
  HWND item(int id) const { return GetDlgItem(panel, id); }
  // In WM_COMMAND the low word of wParam is the control's id and the high word its notification
  // code. Selecting by the low word keeps all codes of one control, in order.
  std::vector<Seen> commandsFrom(int id) const {
    std::vector<Seen> picked;
    for (const Seen& seen : Only(WM_COMMAND))
      if (LOWORD(seen.wParam) == id) picked.push_back(seen);
    return picked;
  }

  HWND panel = nullptr;
};

TEST_F(PanelTest, DialogCreatesEveryControlOfTheTemplate) {
  // The expected controls come from the program's own template, so a control added to or moved in
  // the resource is covered without a change here.
  const vq::DialogTemplate& layout = vq::ProgramResources().dialogs.at(IDD_OPTIONS);
  RECT client;
  GetClientRect(panel, &client);
  EXPECT_EQ(client.right, 450) << "300 dialog units wide";
  EXPECT_EQ(client.bottom, 436) << "268 dialog units high";
  for (const vq::ControlTemplate& control : layout.controls) {
    SCOPED_TRACE("control " + std::to_string(control.id));
    HWND made = item(control.id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GetParent(made), panel);
    EXPECT_EQ(TextOf(made), control.text);
    EXPECT_EQ(IsWindowEnabled(made) != 0, control.id != IDC_STOP) << "only Stop starts disabled";
    RECT placed;
    GetWindowRect(made, &placed);
    // Dialog units become pixels as x * 6 / 4 and y * 13 / 8; adding half the divisor rounds to
    // the nearest pixel. The panel's height of 268 units gives (3484 + 4) / 8 = 436, where plain
    // division would give 435.
    EXPECT_EQ(placed.left, (control.x * 6 + 2) / 4);
    EXPECT_EQ(placed.top, (control.y * 13 + 4) / 8);
    EXPECT_EQ(placed.right - placed.left, (control.cx * 6 + 2) / 4);
    if (control.id != IDC_AGECOMBO) {
      EXPECT_EQ(placed.bottom - placed.top, (control.cy * 13 + 4) / 8);
    }
  }
  RECT combo;
  GetWindowRect(item(IDC_AGECOMBO), &combo);
  EXPECT_EQ(combo.bottom - combo.top, vq::ComboClosedHeight) << "a drop-down list keeps its own height";

  std::vector<Seen> init = Only(WM_INITDIALOG);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].lParam, 42);
  EXPECT_EQ(init[0].wParam, reinterpret_cast<WPARAM>(item(IDC_PATHLIST))) << "the first tab stop";
  EXPECT_EQ(GetFocus(), item(IDC_PATHLIST)) << "TRUE from WM_INITDIALOG focuses it";
}

TEST(Dialog, UnknownTemplateAndFalseFromInit) {
  EXPECT_EQ(CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(234), nullptr, RecordingDialog, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // The focus is cleared first, so a null focus after creation proves that the dialog did not take
  // it, rather than that it was left on some older window.
  SetFocus(nullptr);
  InitResult = FALSE;
  HWND panel = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_OPTIONS), nullptr, RecordingDialog, 0);
  // Restored before the checks, so that even a failing check leaves TRUE for the tests that
  // follow.
  InitResult = TRUE;
  EXPECT_EQ(GetFocus(), nullptr) << "FALSE from WM_INITDIALOG leaves the focus alone";
  DestroyWindow(panel);
}

// The path list in the panel: its client area and column, and a person's clicks on its check boxes and rows.
TEST_F(PanelTest, ListViewColumnAndClicks) {
  HWND list = item(IDC_PATHLIST);
  RECT client;
  GetClientRect(list, &client);
  EXPECT_EQ(client.right, 398 - 2) << "the border is outside the client area";
  // The column is as wide as the client area, which is the list's 398 pixels less one pixel of
  // border on each side. The const_cast is needed because the structure's text member is not
  // const, although inserting only reads it.
  LVCOLUMNA column{LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM, LVCFMT_LEFT, client.right, const_cast<LPSTR>(""), 0, 0, 0, 0};
  EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)), 0);
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), client.right);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);

  const char* paths[] = {"D:\\archive", "D:\\Data", ""};
  for (int i = 0; i < 3; i++) {
    LVITEMA row{};
    row.mask = LVIF_TEXT | LVIF_STATE;
    row.iItem = i;
    row.pszText = const_cast<LPSTR>(paths[i]);
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row));
  }

  // A person's click on a check box flips between the two images; each change is told to the panel, naming the
  // list by handle and id (the rows' changes as the system makes them: conformance/comctl32_test.cpp).
  Messages.clear();
  EXPECT_TRUE(vq::ToggleListCheck(list, 2));
  // State image 1 is the empty check box and image 2 the ticked one, so the first toggle must give
  // 2 and the second must return to 1.
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  EXPECT_TRUE(vq::ToggleListCheck(list, 2));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  std::vector<Seen> changes = Only(WM_NOTIFY);
  // Exactly one notification per toggle; a list that reported a flip twice would fail here.
  ASSERT_EQ(changes.size(), 2u);
  for (const Seen& change : changes) {
    EXPECT_EQ(change.wParam, static_cast<WPARAM>(IDC_PATHLIST));
    EXPECT_EQ(change.listView.hdr.hwndFrom, list);
    EXPECT_EQ(change.listView.hdr.idFrom, static_cast<UINT_PTR>(IDC_PATHLIST));
    EXPECT_EQ(change.listView.hdr.code, LVN_ITEMCHANGED);
  }
  EXPECT_FALSE(vq::ToggleListCheck(list, 3)) << "no row 3";
  EnableWindow(list, FALSE);
  EXPECT_FALSE(vq::ToggleListCheck(list, 0)) << "a disabled list takes no clicks";
  // Row 0 still has the empty box, so the refused click changed nothing as well as returning
  // false.
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  EnableWindow(list, TRUE);

  // One selected, focused row at a time in a single-selection list.
  EXPECT_TRUE(vq::SelectListRow(list, 0));
  EXPECT_TRUE(vq::SelectListRow(list, 1));
  // Choosing row 1 must take both the selection and the focus away from row 0, so neither bit may
  // remain.
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED | LVIS_FOCUSED), 0);
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
}

// The template's five radio buttons form one automatic group; the labels after them start groups of their own
// (the group's rules: conformance/comctl32_test.cpp). A person's clicks reach enabled buttons only and take the
// focus.
TEST_F(PanelTest, ClicksOfAPerson) {
  const int radios[] = {IDC_ALLFILES, IDC_PREVIOUS, IDC_PURGEALL, IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS};
  // Created after the template's controls, so it comes last in the order that decides groups. It
  // is checked up front, and stays so only if clicks in the first group do not reach it.
  HWND outsider = CreateWindowExA(0, "BUTTON", "Other", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 0, 10, 10, panel,
                                  reinterpret_cast<HMENU>(77), nullptr, nullptr);
  SendMessageA(outsider, BM_SETCHECK, BST_CHECKED, 0);
  for (int clicked : radios) {
    // BM_SETCHECK sets one button without clearing its neighbours, so all five are checked before
    // each click. The click then has four others to clear, and a group that skipped one would show
    // up.
    for (int other : radios) SendDlgItemMessageA(panel, other, BM_SETCHECK, BST_CHECKED, 0);
    ASSERT_TRUE(vq::ClickButton(item(clicked)));
    for (int other : radios)
      EXPECT_EQ(IsDlgButtonChecked(panel, other), static_cast<UINT>(other == clicked ? BST_CHECKED : BST_UNCHECKED))
          << "clicked " << clicked << ", looking at " << other;
    EXPECT_EQ(GetFocus(), item(clicked)) << "a click takes the focus";
  }
  EXPECT_EQ(IsDlgButtonChecked(panel, 77), static_cast<UINT>(BST_CHECKED)) << "a radio button past the labels is in another group";
  // Drops the commands of the radio clicks, so that only the push buttons are counted below.
  Messages.clear();
  EXPECT_TRUE(vq::ClickButton(item(IDC_PURGE)));
  EXPECT_FALSE(vq::ClickButton(item(IDC_STOP))) << "Stop is disabled";
  EXPECT_FALSE(vq::ClickButton(item(-1))) << "a group box is not clicked";
  EnableWindow(item(IDC_STOP), TRUE);
  EXPECT_TRUE(vq::ClickButton(item(IDC_STOP)));
  SendMessageA(item(IDC_CLOSE), BM_CLICK, 0, 0);
  std::vector<Seen> commands = Only(WM_COMMAND);
  // Three commands from five attempts: the click on the disabled Stop and the one on the group box
  // must send nothing, while BM_CLICK on Close counts like a person's click.
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(IDC_PURGE, BN_CLICKED));
  EXPECT_EQ(commands[1].wParam, MAKEWPARAM(IDC_STOP, BN_CLICKED));
  EXPECT_EQ(commands[2].wParam, MAKEWPARAM(IDC_CLOSE, BN_CLICKED));
  EXPECT_EQ(IsDlgButtonChecked(panel, IDC_PURGE), static_cast<UINT>(BST_UNCHECKED)) << "push buttons keep no check";
}

// The user's choice is reported (CB_SETCURSEL is not: conformance/comctl32_test.cpp).
TEST_F(PanelTest, ComboReportsTheUsersChoice) {
  HWND combo = item(IDC_AGECOMBO);
  // Removes whatever the list already holds, so that the indexes below depend only on the two
  // strings added here.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Not modified"));
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Not accessed"));
  Messages.clear();
  EXPECT_TRUE(vq::ChooseComboItem(combo, 1));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  // The list is sorted: "Not modified" was added first but stands at index 1, behind "Not
  // accessed".
  EXPECT_EQ(TextOf(combo), "Not modified");
  std::vector<Seen> commands = commandsFrom(IDC_AGECOMBO);
  // The choice sends a single command, so no other notice of the combo box accompanies
  // CBN_SELCHANGE.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(HIWORD(commands[0].wParam), CBN_SELCHANGE);
}

// Typed keys: one EN_CHANGE per accepted key, and refused keys reported to the typist (the limit and the
// digits-only rule: conformance/comctl32_test.cpp).
TEST_F(PanelTest, EditBoxesTypedKeys) {
  HWND months = item(IDC_MONTHS);
  HWND days = item(IDC_DAYS);
  SendMessageA(months, EM_LIMITTEXT, 2, 0);
  SendMessageA(days, EM_LIMITTEXT, 2, 0);

  Messages.clear();
  EXPECT_TRUE(vq::TypeText(months, "12"));
  EXPECT_FALSE(vq::TypeText(months, "3")) << "a third digit does not fit";
  EXPECT_EQ(TextOf(months), "12");
  // The keys are taken one by one: the backspace is accepted and turns "12" into "1", then the x
  // is refused. False therefore means that some key was refused, not that the text is unchanged.
  EXPECT_FALSE(vq::TypeText(months, "\bx")) << "letters are refused by a digits-only box";
  EXPECT_EQ(TextOf(months), "1");
  EXPECT_EQ(GetFocus(), months);
  std::vector<Seen> commands = commandsFrom(IDC_MONTHS);
  int changes = 0;
  // Adds one for each command whose code is EN_CHANGE. The accepted keys are 1, 2 and the
  // backspace, which makes three; the refused 3 and x add none.
  for (const Seen& seen : commands) changes += HIWORD(seen.wParam) == EN_CHANGE;
  EXPECT_EQ(changes, 3) << "one EN_CHANGE per accepted key";
  // Typing gives the box the focus before the first key arrives, so EN_SETFOCUS precedes every
  // change.
  EXPECT_EQ(HIWORD(commands.front().wParam), EN_SETFOCUS);

  EXPECT_TRUE(vq::TypeText(days, "\b30"));
  EXPECT_EQ(TextOf(days), "30");
  EXPECT_FALSE(vq::TypeText(item(IDC_MONTHS_LABEL), "1")) << "a label is not an edit box";

  // Setting the box whole replaces its "1"; typing the same two digits after it would run into the
  // limit of two.
  EXPECT_TRUE(vq::EditText(months, "12")) << "a box may be set whole";
}

// The spinner's place beside its buddy and its id; a multiline buddy reports no text change.
TEST_F(PanelTest, UpDownPlacedAtItsBuddy) {
  HWND months = item(IDC_MONTHS);
  // Taken before the spinner exists, because attaching it narrows the box to make room; the old
  // right edge is needed for the comparison below.
  RECT before;
  GetWindowRect(months, &before);
  Messages.clear();
  // With UDS_ALIGNRIGHT the buddy decides the place, so the position and size of 10, 10, 50, 50
  // have no effect. The last three arguments are the upper limit 12, the lower limit 1 and the
  // starting position 1.
  HWND spinner = CreateUpDownControl(WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 10, 10, 50, 50,
                                     panel, 0, GetModuleHandleA(nullptr), months, 12, 1, 1);
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(TextOf(months), "1") << "the buddy shows the position";
  EXPECT_EQ(commandsFrom(IDC_MONTHS).size(), 1u) << "as a text change of the buddy";
  EXPECT_EQ(GetDlgCtrlID(spinner), 0);
  EXPECT_EQ(SendMessageA(spinner, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(months));
  // UDM_GETRANGE returns the upper limit in the low word and the lower limit in the high word,
  // hence 12 before 1.
  EXPECT_EQ(SendMessageA(spinner, UDM_GETRANGE, 0, 0), MAKELONG(12, 1));
  RECT buddy, placed;
  GetWindowRect(months, &buddy);
  GetWindowRect(spinner, &placed);
  EXPECT_EQ(placed.left, buddy.right) << "aligned to the right edge of its buddy";
  EXPECT_EQ(placed.right, before.right) << "within the buddy's former width";
  EXPECT_EQ(placed.top, buddy.top);
  EXPECT_EQ(placed.bottom, buddy.bottom);

  // The days box is multiline: no EN_CHANGE when the spinner sets it, but the scroll notice still comes. The click
  // gives the box the focus (EN_SETFOCUS).
  HWND daysSpinner = CreateUpDownControl(WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 10, 10, 50,
                                         50, panel, 1, GetModuleHandleA(nullptr), item(IDC_DAYS), 30, 1, 30);
  // Creating the spinner also writes to its buddy; clearing here leaves only what the click
  // causes.
  Messages.clear();
  // False asks for the down arrow: from the starting position 30 the spinner goes to 29, inside
  // its range of 1 to 30.
  EXPECT_TRUE(vq::ClickUpDown(daysSpinner, false));
  EXPECT_EQ(TextOf(item(IDC_DAYS)), "29");
  for (const Seen& command : commandsFrom(IDC_DAYS)) EXPECT_NE(HIWORD(command.wParam), EN_CHANGE);
  EXPECT_EQ(GetFocus(), item(IDC_DAYS));
  // One click makes two scroll notices: in Win32 an up-down control reports the new position and
  // then the end of the scroll.
  EXPECT_EQ(Only(WM_VSCROLL).size(), 2u);
}

TEST(MessageBox, ResponderAnswersAndEveryBoxIsRecorded) {
  // The record of boxes is shared by the whole process, so it is emptied first to make the counts
  // and indexes below hold.
  vq::ForgetMessageBoxes();
  EXPECT_EQ(MessageBoxA(nullptr, "No Paths Specified To Clean", "Error", MB_OK), IDOK) << "default: the first button";
  EXPECT_EQ(MessageBoxA(nullptr, "Send all deleted files to Recycle Bin?", "Delete Confirmation",
                        MB_ICONWARNING | MB_YESNOCANCEL),
            IDYES);
  std::vector<UINT> styles;
  // The responder answers IDNO where the default gave IDYES, which shows that it was asked. MB_OK
  // has no bits in common with MB_YESNOCANCEL, so a plain box would get IDOK.
  vq::SetMessageBoxResponder([&](const vq::MessageBoxCall& call) {
    styles.push_back(call.style);
    return call.style & MB_YESNOCANCEL ? IDNO : IDOK;
  });
  // Not a real window: the handle only has to come back unchanged in the record.
  HWND owner = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(MessageBoxA(owner, "Send all deleted files to Recycle Bin?", "Delete Confirmation", MB_ICONWARNING | MB_YESNOCANCEL), IDNO);
  // Must happen before the test returns, because the responder holds a reference to the local
  // styles.
  vq::SetMessageBoxResponder(nullptr);
  // Only the third box met the responder, yet all three are in the record: recording does not
  // depend on who answers.
  ASSERT_EQ(styles.size(), 1u);
  std::vector<vq::MessageBoxCall> shown = vq::MessageBoxesShown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "No Paths Specified To Clean");
  EXPECT_EQ(shown[0].caption, "Error");
  EXPECT_EQ(shown[0].style, static_cast<UINT>(MB_OK));
  EXPECT_EQ(shown[2].owner, owner);
  EXPECT_EQ(shown[2].style, static_cast<UINT>(MB_ICONWARNING | MB_YESNOCANCEL));
  vq::ForgetMessageBoxes();
  EXPECT_TRUE(vq::MessageBoxesShown().empty());
}

// A registered-class main window: creation, sizing, the message loop and closing from the frame.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A class stays registered for the life of the process, while SetUp runs before each test;
    // without this flag the second test would fail at its first registration.
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXA windowClass{sizeof(WNDCLASSEXA), CS_HREDRAW | CS_VREDRAW, RecordingWindow, 0, 0, GetModuleHandleA(nullptr),
                              LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP)), LoadCursorA(nullptr, IDC_ARROW),
                              reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr, "Recording Class", nullptr};
      ASSERT_NE(RegisterClassExA(&windowClass), 0);
      EXPECT_EQ(RegisterClassExA(&windowClass), 0) << "registered once";
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
      registered = true;
    }
    Messages.clear();
    // The class name is written in lower case on purpose: registered names ignore case too. The
    // numbers are the outer position 284, 144 and the outer size 456 by 480, from which the
    // geometry test derives its values.
    main = CreateWindowExA(0, "recording class", "Title", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 284, 144, 456, 480,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override {
    // The closing test has already destroyed its window and taken the quit itself. Running the
    // loop below again would wait for a quit that never comes.
    if (!IsWindow(main)) return;
    // Destroying the window posts the quit; the loop takes it and anything before it.
    DestroyWindow(main);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) DispatchMessageA(&message);
  }

  HWND main = nullptr;
};

TEST_F(MainWindowTest, CreationSizesAndGeometry) {
  // Works on the messages recorded while SetUp created the window, so nothing may clear them
  // before this loop.
  std::vector<UINT> order;
  for (const Seen& seen : Messages) order.push_back(seen.message);
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], static_cast<UINT>(WM_NCCREATE));
  EXPECT_EQ(order[1], static_cast<UINT>(WM_CREATE));
  EXPECT_EQ(order[2], static_cast<UINT>(WM_SIZE));
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(Only(WM_SIZE)[0].lParam, MAKELPARAM(client.right, client.bottom));
  int frame = GetSystemMetrics(SM_CXFIXEDFRAME);
  // The frame takes its width on both sides, and on top and bottom as well; the height also loses
  // the caption.
  EXPECT_EQ(client.right, 456 - 2 * frame);
  EXPECT_EQ(client.bottom, 480 - 2 * frame - GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(TextOf(main), "Title");
  EXPECT_TRUE(SetWindowTextA(main, "Other"));
  EXPECT_EQ(TextOf(main), "Other") << "through WM_SETTEXT and the default procedure";

  HWND status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 454, 456, 26, main, nullptr,
                                nullptr, nullptr);
  RECT placed;
  GetWindowRect(status, &placed);
  // The expected screen position is the parent's corner, plus the frame, plus the child's own
  // coordinates; vertically the caption and the child's 454 are added too.
  EXPECT_EQ(placed.left, 284 + frame) << "children sit in the parent's client area";
  EXPECT_EQ(placed.top, 144 + frame + GetSystemMetrics(SM_CYCAPTION) + 454);

  Messages.clear();
  MoveWindow(main, 10, 20, 450, 500, TRUE);
  GetWindowRect(main, &placed);
  EXPECT_EQ(placed.left, 10);
  // The bottom edge is the new top 20 plus the height 500.
  EXPECT_EQ(placed.bottom, 520);
  std::vector<Seen> sizes = Only(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].lParam, MAKELPARAM(450 - 2 * frame, 500 - 2 * frame - GetSystemMetrics(SM_CYCAPTION)));

  Messages.clear();
  ShowWindow(main, SW_SHOWNORMAL);
  vq::MinimizeFromFrame(main);
  vq::RestoreFromFrame(main);
  sizes = Only(WM_SIZE);
  ASSERT_EQ(sizes.size(), 2u);
  // Minimising reports a size of zero. Restoring must report the client size left by MoveWindow,
  // not the one the window was created with.
  EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
  EXPECT_EQ(sizes[0].lParam, 0);
  EXPECT_EQ(sizes[1].wParam, static_cast<WPARAM>(SIZE_RESTORED));
  EXPECT_EQ(sizes[1].lParam, sizes.size() ? MAKELPARAM(450 - 2 * frame, 500 - 2 * frame - GetSystemMetrics(SM_CYCAPTION)) : 0);

  RECT work;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  vq::SetScreen(RECT{0, 0, 400, 300}, RECT{0, 0, 400, 270});
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.bottom, 270);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 400);
  // The screen size is shared by the whole process, so the small screen must not be left in place
  // for later tests.
  vq::SetScreen(RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 738});
}

TEST_F(MainWindowTest, MessageLoopDeliversPostedMessagesThenQuit) {
  Messages.clear();
  EXPECT_TRUE(PostMessageA(main, WM_USER + 1, 7, 8));
  EXPECT_TRUE(PostMessageA(main, WM_USER + 2, 0, 0));
  // A quit waits until the queue has no posted messages left, so the message posted after it is
  // still delivered third.
  PostQuitMessage(3);
  EXPECT_TRUE(PostMessageA(main, WM_USER + 3, 0, 0)) << "posted after the quit, still delivered before it";
  MSG message;
  std::vector<UINT> delivered;
  while (GetMessageA(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
    delivered.push_back(message.message);
  }
  // GetMessageA fills in WM_QUIT before it returns zero, so the variable still holds the quit and
  // its exit code after the loop.
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_EQ(delivered, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
  // The quit ends the loop without being dispatched, so the procedure sees just the three posted
  // messages.
  ASSERT_EQ(Messages.size(), 3u);
  EXPECT_EQ(Messages[0].wParam, 7u);
  EXPECT_EQ(Messages[0].lParam, 8);
  EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x99), WM_USER, 0, 0)) << "no such window";
}

// The close box: WM_SYSCOMMAND, WM_CLOSE, then the default procedure destroys the window, children after it.
TEST_F(MainWindowTest, ClosingFromTheFrameDestroysTheWindow) {
  HWND panel = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_OPTIONS), main, RecordingDialog, 0);
  HWND list = GetDlgItem(panel, IDC_PATHLIST);
  Messages.clear();
  EXPECT_TRUE(vq::CloseFromFrame(main));
  std::vector<std::pair<HWND, UINT>> seen;
  for (const Seen& each : Messages) seen.push_back({each.window, each.message});
  // The parent hears WM_DESTROY before its child does, but WM_NCDESTROY only after the child is
  // gone. The list and the panel's other controls do not appear because they have no recording
  // procedure.
  std::vector<std::pair<HWND, UINT>> expected{{main, WM_SYSCOMMAND}, {main, WM_CLOSE},     {main, WM_DESTROY},
                                             {panel, WM_DESTROY},   {panel, WM_NCDESTROY}, {main, WM_NCDESTROY}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_FALSE(IsWindow(panel));
  EXPECT_FALSE(IsWindow(list));
  MSG message;
  // This also takes the quit off the queue. TearDown returns early once the window is gone, so a
  // quit left here would end the next test's loop too soon.
  EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0)) << "WM_DESTROY posted the quit";
  EXPECT_EQ(message.wParam, 5u);
}

// A procedure runs only on the thread that made its window: another thread's SendMessageA waits for the
// UI thread to handle it, while control messages are answered on the caller's thread.
TEST_F(MainWindowTest, SendFromAnotherThreadRunsOnTheUiThread) {
  HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 0, 10, 10, main, reinterpret_cast<HMENU>(1178), nullptr, nullptr);
  Messages.clear();
  // Starts at -1, so the 0 checked below can only be the answer that came back from the window.
  std::atomic<LRESULT> answer{-1};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 9));
    answer = SendMessageA(main, WM_USER + 5, 1, 2);
    done = true;
  });
  // The pumping has to come before the join: the worker is blocked in SendMessageA until this
  // thread handles the message, and joining first would leave both waiting for each other.
  EXPECT_TRUE(vq::PumpMessagesUntil([&] { return done.load(); }));
  worker.join();
  // RecordingWindow passes the message on to DefWindowProcA, which answers 0 to messages it does
  // not know.
  EXPECT_EQ(answer.load(), 0);
  std::vector<Seen> seen = Only(WM_USER + 5);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 9);
}

}  // namespace
