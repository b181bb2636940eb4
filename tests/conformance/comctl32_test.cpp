// user32 and comctl32: the controls as the system drives them — list view rows with check box state images and
// their change notices, an automatic radio group, an up-down control with its buddy and range, edit boxes with a
// limit and digits only, the progress bar's range and step, the status bar's text, and a sorted combo box.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "conformance/conformance.h"
#include "portable_controls.h"
#include "win32.h"

namespace {

// What the parent window was told: commands, scroll notices, and list view changes with the row's state read
// back while the notice was delivered.
struct Notice {
  // One of WM_COMMAND, WM_VSCROLL or WM_NOTIFY, the messages RecordingParent stores; the helpers
  // below filter on it.
  UINT message;
  WPARAM wParam;
  // The sender's window for a command or a scroll notice. For WM_NOTIFY it is a pointer that holds
  // only while the message is being handled, so what a test needs from it is copied into change at
  // once.
  LPARAM lParam;
  // Empty for commands and scroll notices.
  std::string change;  // LVN_ITEMCHANGED: "row R: OLD -> NEW (reads STATE)"
};
// Shared by the window procedure, which appends, and the tests, which clear it just before the
// action they measure. The controls send their notices on the test's own thread, so the entries
// are here when the call that caused them returns.
std::vector<Notice> Notices;

// The # flag writes no prefix for zero, so 0 gives "0" and 4096 gives "0x1000"; the expected
// strings of the list view test rely on both forms. The longest result, "0xffffffff", fits the
// buffer with its terminator.
std::string Hex(UINT value) {
  char text[16];
  snprintf(text, sizeof text, "%#x", value);
  return text;
}

LRESULT CALLBACK RecordingParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_VSCROLL) Notices.push_back({message, wParam, lParam, ""});
  // Every WM_NOTIFY begins with an NMHDR, so the code can be read before the rest of the structure
  // is known. Only after it matches is the cast to NMLISTVIEW valid.
  if (message == WM_NOTIFY && ((NMHDR*)lParam)->code == LVN_ITEMCHANGED) {
    const NMLISTVIEW& change = *(NMLISTVIEW*)lParam;
    // Asking the control during the notice shows whether the new state is already stored when the
    // parent hears of it. The mask keeps only the state image bits, so selection and focus don't
    // appear in the text.
    const UINT reads = (UINT)SendMessageA(change.hdr.hwndFrom, LVM_GETITEMSTATE, change.iItem, LVIS_STATEIMAGEMASK);
    // The two suffixes appear only when a notice carries more than a state change or an id that
    // differs from wParam. The expected strings have neither, so such a notice fails the
    // comparison and shows its reason in the output.
    Notices.push_back({message, wParam, lParam,
                       "row " + std::to_string(change.iItem) + ": " + Hex(change.uOldState) + " -> " +
                           Hex(change.uNewState) + " (reads " + Hex(reads) + ")" +
                           (change.uChanged == LVIF_STATE ? "" : " uChanged " + Hex(change.uChanged)) +
                           (change.hdr.idFrom == (UINT_PTR)wParam ? "" : " idFrom differs")});
  }
  // Recorded messages are passed on as well, so recording never changes how the parent answers.
  // Window creation also depends on this call, since a procedure that returned 0 for WM_NCCREATE
  // would make CreateWindowExA fail.
  return DefWindowProcA(window, message, wParam, lParam);
}

// Gives each test a fresh visible parent and an empty record. A test makes its controls with
// control(), acts on them, and compares what they answer and what commandsFrom(), scrolls() or
// listChanges() find in Notices.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadCommonControls();
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = RecordingParent;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ConformanceParent";
    // The result is not checked because the class outlives the window: from the second test in the
    // same process on, the name is already registered and the earlier registration serves.
    RegisterClassExA(&windowClass);
    parent = CreateWindowExA(0, "ConformanceParent", "Conformance", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 500,
                             400, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr) << "the parent window";
    // Comes after the window is created, so nothing left by an earlier test or by the creation
    // itself is counted.
    Notices.clear();
  }
  // Destroying the parent destroys its child windows too, which is why no test destroys the
  // controls it made.
  void TearDown() override { DestroyWindow(parent); }

  // For a child window the menu argument carries the control's id, which GetDlgItem and the
  // WM_COMMAND notices use later. The id also sets the place: id 1 sits at y 40 and id 2 at y 70,
  // so controls 24 high don't overlap as long as their ids differ.
  HWND control(const char* className, DWORD style, int id, const char* text = "", DWORD exStyle = 0) {
    HWND made = CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 10, 10 + 30 * id, 200, 24,
                                parent, (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
    // An ASSERT can't be used in a function that returns a value, so a failed creation is recorded
    // and the test goes on with a null handle.
    EXPECT_NE(made, nullptr) << className;
    return made;
  }
  static std::string textOf(HWND window) {
    // Longer text would be cut to 399 characters. The longest read here is the status bar's folder
    // of 259.
    char text[400] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
  // The notices of one kind: WM_COMMAND codes of a control as "CODE", WM_VSCROLL as "CODE POSITION",
  // LVN_ITEMCHANGED as their change.
  static std::vector<std::string> commandsFrom(int id) {
    // The low word of wParam holds the control's id and the high word the notification code, and
    // the codes are kept in the order they arrived.
    std::vector<std::string> codes;
    for (const Notice& notice : Notices)
      if (notice.message == WM_COMMAND && LOWORD(notice.wParam) == id) codes.push_back(Hex(HIWORD(notice.wParam)));
    return codes;
  }
  // Filters by window rather than id, because a scroll notice names its control only in lParam.
  // SB_THUMBPOSITION is 4, so a move to position 2 reads "0x4 2"; the closing SB_ENDSCROLL is
  // reduced to "end" and its position is not compared.
  static std::vector<std::string> scrolls(HWND from) {
    std::vector<std::string> codes;
    for (const Notice& notice : Notices)
      if (notice.message == WM_VSCROLL && notice.lParam == (LPARAM)from)
        codes.push_back(LOWORD(notice.wParam) == SB_ENDSCROLL ? "end"
                                                                : Hex(LOWORD(notice.wParam)) + " " +
                                                                      std::to_string(HIWORD(notice.wParam)));
    return codes;
  }
  static std::vector<std::string> listChanges() {
    std::vector<std::string> changes;
    // The message alone is enough to test, since RecordingParent stores no WM_NOTIFY other than
    // LVN_ITEMCHANGED.
    for (const Notice& notice : Notices)
      if (notice.message == WM_NOTIFY) changes.push_back(notice.change);
    return changes;
  }

  HWND parent = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(ControlsTest, ProgressBarRangeStepAndPosition) {
  HWND bar = control(PROGRESS_CLASSA, 0, 1);
  ExpectCase("progress: default high limit", SendMessageA(bar, PBM_GETRANGE, FALSE, 0), (LRESULT)100);
  // The new limits travel as low word 0 and high word 3, and the answer packs the old ones the
  // same way, 0 and 100.
  ExpectCase("progress: PBM_SETRANGE returns the old range", SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 3)),
             (LRESULT)MAKELONG(0, 100));
  ExpectCase("progress: PBM_GETRANGE FALSE gives the high limit", SendMessageA(bar, PBM_GETRANGE, FALSE, 0), (LRESULT)3);
  ExpectCase("progress: PBM_GETRANGE TRUE gives the low limit", SendMessageA(bar, PBM_GETRANGE, TRUE, 0), (LRESULT)0);
  // Starts at values the bar can't hold here, so a structure left unwritten would read "-1..-1"
  // instead of passing.
  PBRANGE range{-1, -1};
  SendMessageA(bar, PBM_GETRANGE, FALSE, (LPARAM)&range);
  ExpectCase("progress: PBRANGE", std::to_string(range.iLow) + ".." + std::to_string(range.iHigh), std::string("0..3"));
  // Besides showing the default step of 10, this sets the step to 1, which the loop below depends
  // on.
  ExpectCase("progress: PBM_SETSTEP returns the old step", SendMessageA(bar, PBM_SETSTEP, 1, 0), (LRESULT)10);
  // Stepping returns the previous position and starts over at the low limit after passing the top.
  const int expected[] = {1, 2, 3, 0, 1};
  for (int i = 0; i < 5; i++) {
    const std::string name = "progress: step " + std::to_string(i);
    LRESULT previous = SendMessageA(bar, PBM_GETPOS, 0, 0);
    ExpectCase(name + " returns the previous position", SendMessageA(bar, PBM_STEPIT, 0, 0), previous);
    ExpectCase(name + " position", SendMessageA(bar, PBM_GETPOS, 0, 0), (LRESULT)expected[i]);
  }
  // The old position 1 is where the last of the five steps left the bar. The 50 asked for lies
  // above the high limit 3, as the next check shows.
  ExpectCase("progress: PBM_SETPOS returns the old position", SendMessageA(bar, PBM_SETPOS, 50, 0), (LRESULT)1);
  ExpectCase("progress: PBM_SETPOS clamps to the range", SendMessageA(bar, PBM_GETPOS, 0, 0), (LRESULT)3);
  SendMessageA(bar, PBM_SETRANGE, 0, 0);
  ExpectCase("progress: a 0..0 range pulls the position to 0", SendMessageA(bar, PBM_GETPOS, 0, 0), (LRESULT)0);
  SendMessageA(bar, PBM_STEPIT, 0, 0);
  ExpectCase("progress: stepping a 0..0 bar stays at 0", SendMessageA(bar, PBM_GETPOS, 0, 0), (LRESULT)0);
  // 70000 is 65536 + 4464, so the high limit sent is 4464.
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 70000 & 0xFFFF));
  ExpectCase("progress: PBM_SETRANGE takes 16-bit limits", SendMessageA(bar, PBM_GETRANGE, FALSE, 0),
             (LRESULT)(70000 & 0xFFFF));
}

TEST_F(ControlsTest, StatusBarText) {
  // Made directly rather than with control(), as it needs no id, and no size either: a status bar
  // fits itself to its parent.
  HWND status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(status, nullptr) << "status bar: created";
  const struct {
    const char* name;
    // The folder is 3 characters of drive and 256 of name, 259 in all, which is MAX_PATH - 1.
    std::string text;
  } cases[] = {{"a word", "Cleaning Completed"}, {"a folder of MAX_PATH - 1 characters", "D:\\" + std::string(256, 'f')},
               {"empty", ""}};
  // The order matters: the empty text comes last, so it has to replace the long one rather than be
  // what the bar started with.
  for (const auto& c : cases) {
    const std::string name = std::string("status bar: ") + c.name;
    ExpectCase(name + ": set", SetWindowTextA(status, c.text.c_str()) != FALSE, true);
    ExpectCase(name + ": read back", textOf(status), c.text);
    ExpectCase(name + ": length", SendMessageA(status, WM_GETTEXTLENGTH, 0, 0), (LRESULT)c.text.size());
  }
}

TEST_F(ControlsTest, ComboBoxSortsAndSelects) {
  HWND sorted = control("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 1);
  SendMessageA(sorted, CB_RESETCONTENT, 0, 0);
  const struct {
    const char* item;
    // The index the box is expected to answer at the time of adding, not the final one. "Not
    // accessed" goes before "Not modified" and gets 0. "not b" then falls between them and gets 1;
    // an order by plain byte values would put its small n last, at 2.
    LRESULT index;
  } adds[] = {{"Not modified", 0}, {"Not accessed", 0}, {"not b", 1}};
  for (const auto& add : adds)
    ExpectCase(std::string("sorted combo: adding \"") + add.item + "\"",
               SendMessageA(sorted, CB_ADDSTRING, 0, (LPARAM)add.item), add.index);
  ExpectCase("sorted combo: count", SendMessageA(sorted, CB_GETCOUNT, 0, 0), (LRESULT)3);
  Strings order;
  for (int i = 0; i < 3; i++) {
    char text[32] = {};
    // The answer is the length without the terminator. CB_GETLBTEXT takes no buffer size, so the
    // buffer must be large enough beforehand: the longest item has 12 characters and the buffer
    // holds 32.
    const LRESULT length = SendMessageA(sorted, CB_GETLBTEXT, i, (LPARAM)text);
    ExpectCase("sorted combo: length of item " + std::to_string(i), length, (LRESULT)strlen(text));
    order.push_back(text);
  }
  ExpectCase("sorted combo: order, ignoring case", order, (Strings{"Not accessed", "not b", "Not modified"}));
  char text[32];
  ExpectCase("sorted combo: no item 3", SendMessageA(sorted, CB_GETLBTEXT, 3, (LPARAM)text), (LRESULT)CB_ERR);
  ExpectCase("sorted combo: nothing selected at first", SendMessageA(sorted, CB_GETCURSEL, 0, 0), (LRESULT)CB_ERR);
  // Adding and reading items is over, so a command found after this point could only come from the
  // selection.
  Notices.clear();
  ExpectCase("sorted combo: CB_SETCURSEL 0", SendMessageA(sorted, CB_SETCURSEL, 0, 0), (LRESULT)0);
  ExpectCase("sorted combo: the selection's text", textOf(sorted), std::string("Not accessed"));
  ExpectCase("sorted combo: CB_SETCURSEL notifies nobody", commandsFrom(1), Strings{});
  // Index 5 in a box of three fails, and the failure has an effect: the selection of item 0 made
  // above is lost, which the next check confirms.
  ExpectCase("sorted combo: CB_SETCURSEL past the end", SendMessageA(sorted, CB_SETCURSEL, 5, 0), (LRESULT)CB_ERR);
  ExpectCase("sorted combo: an invalid index clears the selection", SendMessageA(sorted, CB_GETCURSEL, 0, 0),
             (LRESULT)CB_ERR);
  SendMessageA(sorted, CB_RESETCONTENT, 0, 0);
  ExpectCase("sorted combo: emptied", SendMessageA(sorted, CB_GETCOUNT, 0, 0), (LRESULT)0);

  HWND plain = control("COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 2);
  SendMessageA(plain, CB_ADDSTRING, 0, (LPARAM) "b");
  // Without CBS_SORT "a" goes after "b" and gets index 1, where a sorted box would give 0.
  ExpectCase("unsorted combo: appends", SendMessageA(plain, CB_ADDSTRING, 0, (LPARAM) "a"), (LRESULT)1);
}

// An item's data stays with its text when a sorted box places a later item before it.
TEST_F(ControlsTest, ComboBoxItemDataFollowsItsItem) {
  HWND sorted = control("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 1);
  // The index is valid only until the next item is added; here it is 0, and adding "Not accessed"
  // moves this item to 1.
  const LRESULT modified = SendMessageA(sorted, CB_ADDSTRING, 0, (LPARAM) "Not modified");
  ExpectCase("item data: set", SendMessageA(sorted, CB_SETITEMDATA, modified, 2) != CB_ERR, true);
  const LRESULT accessed = SendMessageA(sorted, CB_ADDSTRING, 0, (LPARAM) "Not accessed");
  // The new item takes index 0, where the data 2 was stored a moment ago, so reading 0 shows that
  // data belongs to the item and not to the position.
  ExpectCase("item data: a new item's data", SendMessageA(sorted, CB_GETITEMDATA, accessed, 0), (LRESULT)0);
  SendMessageA(sorted, CB_SETITEMDATA, accessed, 1);
  ExpectCase("item data: of the item moved down", SendMessageA(sorted, CB_GETITEMDATA, 1, 0), (LRESULT)2);
  ExpectCase("item data: of the item added before it", SendMessageA(sorted, CB_GETITEMDATA, 0, 0), (LRESULT)1);
  const struct {
    const char* name;
    UINT message;
  } outside[] = {{"get", CB_GETITEMDATA}, {"set", CB_SETITEMDATA}};
  for (const auto& c : outside) {
    // With two items, index 2 is the first one past the end. The 7 is the data the set message
    // would store; the get message has no use for it.
    ExpectCase(std::string("item data: ") + c.name + " past the end", SendMessageA(sorted, c.message, 2, 7),
               (LRESULT)CB_ERR);
    ExpectCase(std::string("item data: ") + c.name + " before the start", SendMessageA(sorted, c.message, -1, 7),
               (LRESULT)CB_ERR);
  }
  // Both old items carried data other than zero, so a 0 on the refilled item shows that emptying
  // the box dropped the data with them.
  SendMessageA(sorted, CB_RESETCONTENT, 0, 0);
  SendMessageA(sorted, CB_ADDSTRING, 0, (LPARAM) "again");
  ExpectCase("item data: emptied and refilled", SendMessageA(sorted, CB_GETITEMDATA, 0, 0), (LRESULT)0);
}

// Three automatic radio buttons after a button with WS_GROUP, then a label that starts a group of its own and a
// fourth radio button in it. A click checks the clicked one, unchecks the rest of its group and reports itself.
TEST_F(ControlsTest, AutomaticRadioGroup) {
  const int radios[] = {1, 2, 3};
  // A group runs from a control with WS_GROUP to the next one that has it, in the order the
  // controls are created, so these calls can't be reordered without changing which buttons belong
  // together.
  control("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 1, "One");
  control("BUTTON", BS_AUTORADIOBUTTON, 2, "Two");
  control("BUTTON", BS_AUTORADIOBUTTON, 3, "Three");
  control("STATIC", WS_GROUP, 4, "Label");
  HWND outsider = control("BUTTON", BS_AUTORADIOBUTTON, 5, "Other group");
  HWND push = control("BUTTON", BS_PUSHBUTTON | WS_GROUP, 6, "Push");
  // Set once and never touched again, so the check after the loop shows that none of the three
  // clicks reached beyond the label.
  SendMessageA(outsider, BM_SETCHECK, BST_CHECKED, 0);
  for (int clicked : radios) {
    const std::string name = "radio group: click on " + std::to_string(clicked);
    // BM_SETCHECK changes only the button it is sent to, so all three can be checked at once. A
    // click on 2 must then turn "xxx" into "-x-", which proves the others are cleared by the click
    // and were not clear before it.
    for (int other : radios) SendDlgItemMessageA(parent, other, BM_SETCHECK, BST_CHECKED, 0);
    Notices.clear();
    SendMessageA(GetDlgItem(parent, clicked), BM_CLICK, 0, 0);
    std::string checks;
    for (int other : radios) checks += IsDlgButtonChecked(parent, other) == BST_CHECKED ? "x" : "-";
    std::string expected = "---";
    // The ids start at 1 and the string at 0, hence the subtraction.
    expected[clicked - 1] = 'x';
    ExpectCase(name + ": checks", checks, expected);
    ExpectCase(name + ": reported", commandsFrom(clicked), (Strings{Hex(BN_CLICKED)}));
    // Calling back() on an empty vector is undefined, so a missing notice gives 0, which then
    // differs from the button's handle and fails the case.
    ExpectCase(name + ": from the button", Notices.empty() ? 0 : Notices.back().lParam,
               (LPARAM)GetDlgItem(parent, clicked));
  }
  ExpectCase("radio group: a radio button past the label keeps its check", IsDlgButtonChecked(parent, 5),
             (UINT)BST_CHECKED);
  Notices.clear();
  SendMessageA(push, BM_CLICK, 0, 0);
  ExpectCase("push button: reported", commandsFrom(6), (Strings{Hex(BN_CLICKED)}));
  ExpectCase("push button: keeps no check", IsDlgButtonChecked(parent, 6), (UINT)BST_UNCHECKED);
}

// Typing into boxes that take two digits: the limit binds typing, not text set by the program; a digits-only box
// refuses letters. A single-line box reports text set by the program, a multiline one does not.
TEST_F(ControlsTest, EditBoxesLimitsAndDigits) {
  HWND months = control("EDIT", ES_NUMBER | ES_AUTOHSCROLL, 1, "", WS_EX_CLIENTEDGE);
  HWND days = control("EDIT", ES_NUMBER | ES_MULTILINE, 2);
  SendMessageA(months, EM_LIMITTEXT, 2, 0);
  SendMessageA(days, EM_LIMITTEXT, 2, 0);
  // The cases build on each other's text and must keep their order. After "12" the 3 is refused by
  // the limit; the backspace leaves "1" and the x is refused as no digit; the 5 then fits and
  // gives "15".
  const struct {
    const char* name;
    const char* keys;
    const char* text;
  } typing[] = {{"two digits", "12", "12"},
                {"a third digit does not fit", "3", "12"},
                {"erasing, then a letter", "\bx", "1"},
                {"a digit again", "5", "15"}};
  for (const auto& c : typing) {
    TypeInto(months, c.keys);
    ExpectCase(std::string("typing: ") + c.name, textOf(months), std::string(c.text));
  }
  // Typing has produced change notices of its own, which must not be counted with those of the two
  // calls below.
  Notices.clear();
  SetDlgItemTextA(parent, 1, "123");
  SetDlgItemTextA(parent, 2, "7");
  ExpectCase("set text: the limit binds typing only", textOf(months), std::string("123"));
  auto changes = [](int id) {
    const Strings codes = commandsFrom(id);
    return std::count(codes.begin(), codes.end(), Hex(EN_CHANGE));
  };
  ExpectCase("set text: a single-line box reports it", changes(1), 1);
  ExpectCase("set text: a multiline box does not", changes(2), 0);

  // The values sit on the edges of 32 bits. Unsigned, 4294967295 is the largest that fits and one
  // more fails. Signed, 2147483648 is one too many, while -2147483648 still fits and comes back as
  // 0x80000000. Text after the digits is ignored, as in "12x", but text without leading digits
  // fails.
  struct Case {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  } numbers[] = {
      {"12", FALSE, 12, TRUE},       {"", FALSE, 0, FALSE},           {"abc", FALSE, 0, FALSE},
      {"  7", FALSE, 7, TRUE},       {"12x", FALSE, 12, TRUE},        {"-3", FALSE, 0, FALSE},
      {"-3", TRUE, (UINT)-3, TRUE},  {"4294967295", FALSE, 4294967295u, TRUE},
      {"4294967296", FALSE, 0, FALSE}, {"2147483648", TRUE, 0, FALSE}, {"-2147483648", TRUE, 0x80000000u, TRUE},
  };
  for (const Case& c : numbers) {
    const std::string name = std::string("GetDlgItemInt \"") + c.text + "\"" + (c.isSigned ? " signed" : "");
    // Box 2 takes digits only and at most two of them, yet "abc" and "-2147483648" arrive whole,
    // because neither rule applies to text set by the program.
    SetDlgItemTextA(parent, 2, c.text);
    // Starts as the opposite of the expected answer, so a call that never writes the flag fails
    // the case.
    BOOL translated = !c.translated;
    ExpectCase(name + ": value", GetDlgItemInt(parent, 2, &translated, c.isSigned), c.value);
    ExpectCase(name + ": translated", translated, c.translated);
  }
}

// An up-down control beside its buddy box, showing its position there: clicks move it within the range and
// report the position to the parent (at an end of the range too), the position follows what is typed into the buddy, and bad text is reported.
TEST_F(ControlsTest, UpDownWithBuddyAndRange) {
  HWND months = control("EDIT", ES_NUMBER | ES_AUTOHSCROLL, 1, "", WS_EX_CLIENTEDGE);
  Notices.clear();
  // The last three arguments are the upper limit 12, the lower limit 1 and the position 1. The
  // position and size are zero because UDS_ALIGNRIGHT places the control against its buddy.
  HWND spinner = CreateUpDownControl(WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 0, 0, 0, 0,
                                     parent, 9, GetModuleHandleA(nullptr), months, 12, 1, 1);
  ASSERT_NE(spinner, nullptr) << "up-down: created";
  ExpectCase("up-down: the buddy shows the position", textOf(months), std::string("1"));
  ExpectCase("up-down: the buddy", SendMessageA(spinner, UDM_GETBUDDY, 0, 0), (LRESULT)months);
  // The upper limit is in the low word and the lower limit in the high word.
  ExpectCase("up-down: the range", SendMessageA(spinner, UDM_GETRANGE, 0, 0), (LRESULT)MAKELONG(12, 1));
  RECT buddy, placed;
  // Measured only now, because attaching the control narrows the buddy to make room for it.
  GetWindowRect(months, &buddy);
  GetWindowRect(spinner, &placed);
  // The control may overlap the buddy's right edge by up to 2 pixels, but may not leave a gap.
  ExpectCase("up-down: at the right of its buddy", placed.left >= buddy.right - 2 && placed.left <= buddy.right, true);
  ExpectCase("up-down: as high as its buddy", std::to_string(placed.top) + ".." + std::to_string(placed.bottom),
             std::to_string(buddy.top) + ".." + std::to_string(buddy.bottom));

  const struct {
    const char* name;
    const char* before;  // the buddy's text before the click, "" to leave it
    bool up;
    const char* after;
    // Each click is expected to give one position notice and then the end notice, even when the
    // position can't move.
    Strings scrolls;
  } clicks[] = {
      {"up from 1", "", true, "2", {Hex(SB_THUMBPOSITION) + " 2", "end"}},
      {"up at the top of the range", "12", true, "12", {Hex(SB_THUMBPOSITION) + " 12", "end"}},
      {"down from the top", "", false, "11", {Hex(SB_THUMBPOSITION) + " 11", "end"}},
  };
  // The clicks depend on their order. The second types 12 into the buddy, which the control must
  // pick up before it moves; the third starts from the 12 left there and goes down to 11.
  for (const auto& c : clicks) {
    const std::string name = std::string("up-down click ") + c.name;
    if (*c.before) SetWindowTextA(months, c.before);
    Notices.clear();
    ClickArrow(spinner, c.up);
    ExpectCase(name + ": the buddy's text", textOf(months), std::string(c.after));
    ExpectCase(name + ": scroll notices", scrolls(spinner), c.scrolls);
  }
  const struct {
    const char* text;
    // The low word is the position and the high word is 1 when the buddy's text can't be used.
    // After "7" is accepted, the empty text and 40 and 0, both outside 1..12, leave the position
    // at 7 and set the flag.
    DWORD answer;
  } positions[] = {{"7", MAKELONG(7, 0)}, {"", MAKELONG(7, 1)}, {"40", MAKELONG(7, 1)}, {"0", MAKELONG(7, 1)}};
  for (const auto& c : positions) {
    SetWindowTextA(months, c.text);
    ExpectCase(std::string("UDM_GETPOS with \"") + c.text + "\" in the buddy",
               (DWORD)SendMessageA(spinner, UDM_GETPOS, 0, 0), c.answer);
  }
  // The old position is still 7, since the three bad texts before did not change it. The 30 is cut
  // to 12, and the buddy's text, last "0", is replaced by it.
  ExpectCase("UDM_SETPOS returns the old position", SendMessageA(spinner, UDM_SETPOS, 0, MAKELPARAM(30, 0)), (LRESULT)7);
  ExpectCase("UDM_SETPOS clamps to the range", textOf(months), std::string("12"));
}

// The path list: a report view with check boxes, filled as the system fills it. Every row change reaches the
// parent at once, after the change and before the call returns.
TEST_F(ControlsTest, ListViewRowsStateImagesAndChanges) {
  HWND list = control(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER | WS_BORDER, 7);
  LVCOLUMNA column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = 180;
  column.pszText = (LPSTR) "";
  ExpectCase("list: the column's index", SendMessageA(list, LVM_INSERTCOLUMNA, 0, (LPARAM)&column), (LRESULT)0);
  ExpectCase("list: no extended style at first", SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), (LRESULT)0);
  // A zero wParam means that no mask limits the change, so the whole extended style is replaced.
  // It has to be set before the rows are added, because the check boxes give each new row its
  // state image.
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  ExpectCase("list: extended style", SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0),
             (LRESULT)(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT));
  // Painting is off while the rows are added and ticked. Only drawing stops: the notices are still
  // expected for every change.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  // Deleting from a list that has no rows yet counts as success.
  ExpectCase("list: LVM_DELETEALLITEMS", SendMessageA(list, LVM_DELETEALLITEMS, 0, 0) != 0, true);

  const char* paths[] = {"D:\\archive", "D:\\Data", ""};
  Notices.clear();
  for (int i = 0; i < 3; i++) {
    LVITEMA row = {};
    // LVIF_STATE is given with a state and stateMask of zero, so the row asks for no image itself
    // and the 0x1000 reported below comes from the check box style.
    row.mask = LVIF_TEXT | LVIF_STATE;
    // Using the current count as the index appends the row, so row i is expected to get index i.
    row.iItem = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    row.pszText = (LPSTR)paths[i];
    ExpectCase("list: inserting row " + std::to_string(i), SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&row),
               (LRESULT)i);
  }
  ExpectCase("list: inserting gives each row the unticked image", listChanges(),
             (Strings{"row 0: 0 -> 0x1000 (reads 0x1000)", "row 1: 0 -> 0x1000 (reads 0x1000)",
                      "row 2: 0 -> 0x1000 (reads 0x1000)"}));
  for (int i = 0; i < 3; i++)
    ExpectCase("list: the unticked image of row " + std::to_string(i),
               SendMessageA(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK), (LRESULT)INDEXTOSTATEIMAGEMASK(1));
  Notices.clear();
  LVITEMA tick = {};
  tick.stateMask = LVIS_STATEIMAGEMASK;
  // The macro shifts the image number into bits 12 to 15: image 1, unticked, is 0x1000 and image
  // 2, ticked, is 0x2000. The row is given by wParam, so iItem can stay zero.
  tick.state = INDEXTOSTATEIMAGEMASK(2);
  for (int i = 0; i < 3; i++)
    ExpectCase("list: ticking row " + std::to_string(i), SendMessageA(list, LVM_SETITEMSTATE, i, (LPARAM)&tick) != 0,
               true);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  ExpectCase("list: ticking", listChanges(),
             (Strings{"row 0: 0x1000 -> 0x2000 (reads 0x2000)", "row 1: 0x1000 -> 0x2000 (reads 0x2000)",
                      "row 2: 0x1000 -> 0x2000 (reads 0x2000)"}));
  char text[MAX_PATH] = {};
  LVITEMA read = {};
  read.pszText = text;
  read.cchTextMax = sizeof text;
  ExpectCase("list: LVM_GETITEMTEXTA's length", SendMessageA(list, LVM_GETITEMTEXTA, 1, (LPARAM)&read), (LRESULT)7);
  ExpectCase("list: LVM_GETITEMTEXTA's text", std::string(text), std::string("D:\\Data"));

  // wParam -1 changes every row, one notice each; an unchanged row sends none.
  Notices.clear();
  LVITEMA untick = {};
  untick.stateMask = LVIS_STATEIMAGEMASK;
  untick.state = INDEXTOSTATEIMAGEMASK(1);
  // Row 1 is unticked first, so the call for every row finds it already at 0x1000 and reports only
  // rows 0 and 2. That gives the order 1, 0, 2 below.
  SendMessageA(list, LVM_SETITEMSTATE, 1, (LPARAM)&untick);
  SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&untick);
  ExpectCase("list: unticking one row, then every row", listChanges(),
             (Strings{"row 1: 0x2000 -> 0x1000 (reads 0x1000)", "row 0: 0x2000 -> 0x1000 (reads 0x1000)",
                      "row 2: 0x2000 -> 0x1000 (reads 0x1000)"}));

  // One selected, focused row at a time in a single-selection list.
  LVITEMA select = {};
  // The mask equals the state, so both bits are switched on and no others are touched.
  select.stateMask = select.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, 0, (LPARAM)&select);
  // Nothing clears row 0 explicitly; the single-selection style must take both selection and focus
  // from it when row 1 gets them.
  SendMessageA(list, LVM_SETITEMSTATE, 1, (LPARAM)&select);
  ExpectCase("list: the row selected before", SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED | LVIS_FOCUSED),
             (LRESULT)0);
  ExpectCase("list: the row selected last", SendMessageA(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED),
             (LRESULT)(LVIS_SELECTED | LVIS_FOCUSED));
  ExpectCase("list: emptied", SendMessageA(list, LVM_DELETEALLITEMS, 0, 0) != 0, true);
  ExpectCase("list: no rows", SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), (LRESULT)0);
}

}  // namespace
