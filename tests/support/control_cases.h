// What a person's keys and clicks leave in the folder list, the combo box's open list and the age boxes: one table
// a control for the Linux view and the Windows build, with the panel the cases start from. Each test carries out
// the steps on its own controls, as a person would, and checks the same expectations.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "resources/resource.h"
#include "win32.h"

// Dialog 233 as every case starts: the folders "D:\archive" and "D:\Data" listed and ticked, no row focused, the
// combo box holding its two items with "Not accessed" shown, the age boxes limited to two characters.
inline void FillPanelForCases(HWND panel) {
  HWND list = GetDlgItem(panel, IDC_PATHLIST);
  RECT client;
  GetClientRect(list, &client);
  LVCOLUMNA column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
  column.cx = client.right;
  column.pszText = const_cast<LPSTR>("");
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  const char* paths[] = {"D:\\archive", "D:\\Data"};
  for (int i = 0; i < 2; i++) {
    LVITEMA row = {};
    row.mask = LVIF_TEXT;
    row.iItem = i;
    row.pszText = const_cast<LPSTR>(paths[i]);
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row));
    LVITEMA tick = {};
    tick.stateMask = LVIS_STATEIMAGEMASK;
    tick.state = INDEXTOSTATEIMAGEMASK(2);
    SendMessageA(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&tick));
  }
  SendDlgItemMessageA(panel, IDC_AGECOMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Not modified"));
  SendDlgItemMessageA(panel, IDC_AGECOMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Not accessed"));
  SendDlgItemMessageA(panel, IDC_AGECOMBO, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageA(panel, IDC_MONTHS, EM_LIMITTEXT, 2, 0);
  SendDlgItemMessageA(panel, IDC_DAYS, EM_LIMITTEXT, 2, 0);
}

// --- The folder list: two rows, both ticked, none focused or selected, the list with the keyboard focus.

enum class ListKey { Space, Down, Up, End, D };  // D: the letter d typed
enum class ListSpot { TickBox, Text, Empty };  // a row's tick box, the middle of its text, or below the rows

struct ListStep {
  // DoubleClick: the second press of a double click; RightClick: the right button pressed and released
  enum Kind { Key, Press, Move, Release, DoubleClick, RightClick } kind;
  ListKey key;
  int row;
  ListSpot spot;

  static ListStep Pressed(ListKey key) { return {Key, key, 0, ListSpot::Text}; }
  static ListStep Mouse(Kind kind, int row, ListSpot spot) { return {kind, ListKey::Space, row, spot}; }
};

struct ListCase {
  const char* interaction;
  std::vector<ListStep> steps;
  bool ticked[2];
  int selected;  // -1: none
};

// As the Windows list view (report view, single selection, LVS_EX_CHECKBOXES) answers under Wine: no focused row
// until a key or a click on a row sets one, a tick swapped on the button's press and once per double-click without
// moving the focus or the selection, a drag moving nothing, the right button selecting the row under it, a click
// below the rows clearing the selection but keeping the focused row, and a typed letter moving to the next row
// starting with it (both rows start with "D:\"), round to the first.
inline const std::vector<ListCase>& ListCases() {
  using S = ListStep;
  const ListSpot tick = ListSpot::TickBox, text = ListSpot::Text;
  static const std::vector<ListCase> cases = {
      {"Space first thing", {S::Pressed(ListKey::Space)}, {true, true}, -1},
      {"Down, then Space", {S::Pressed(ListKey::Down), S::Pressed(ListKey::Space)}, {false, true}, 0},
      {"Down, Down, Up, then Space",
       {S::Pressed(ListKey::Down), S::Pressed(ListKey::Down), S::Pressed(ListKey::Up), S::Pressed(ListKey::Space)},
       {false, true},
       0},
      {"End, then Space", {S::Pressed(ListKey::End), S::Pressed(ListKey::Space)}, {true, false}, 1},
      {"row 0's tick box clicked, then Space: no row has the focus",
       {S::Mouse(S::Press, 0, tick), S::Mouse(S::Release, 0, tick), S::Pressed(ListKey::Space)},
       {false, true},
       -1},
      {"Down, row 1's tick box clicked, then Space: row 0 keeps the focus",
       {S::Pressed(ListKey::Down), S::Mouse(S::Press, 1, tick), S::Mouse(S::Release, 1, tick),
        S::Pressed(ListKey::Space)},
       {false, false},
       0},
      {"double-click on row 1's tick box",
       {S::Mouse(S::Press, 1, tick), S::Mouse(S::Release, 1, tick), S::Mouse(S::DoubleClick, 1, tick),
        S::Mouse(S::Release, 1, tick)},
       {true, false},
       -1},
      {"row 1's tick box pressed, the button released off it",
       {S::Mouse(S::Press, 1, tick), S::Mouse(S::Move, 0, text), S::Mouse(S::Release, 0, text)},
       {true, false},
       -1},
      {"drag from row 0 to row 1",
       {S::Mouse(S::Press, 0, text), S::Mouse(S::Move, 1, text), S::Mouse(S::Release, 1, text)},
       {true, true},
       0},
      {"d typed first thing, then Space: the first row", {S::Pressed(ListKey::D), S::Pressed(ListKey::Space)},
       {false, true}, 0},
      {"End, then d: round to the first row", {S::Pressed(ListKey::End), S::Pressed(ListKey::D)}, {true, true}, 0},
      {"d, d: no row starts with \"dd\"", {S::Pressed(ListKey::D), S::Pressed(ListKey::D)}, {true, true}, 0},
      {"a right click on row 1's text, then Space", {S::Mouse(S::RightClick, 1, text), S::Pressed(ListKey::Space)},
       {true, false}, 1},
      {"a right click on row 1's tick box: selected, the tick kept", {S::Mouse(S::RightClick, 1, tick)}, {true, true},
       1},
      {"row 1 clicked, then below the rows: the selection cleared",
       {S::Mouse(S::Press, 1, text), S::Mouse(S::Release, 1, text), S::Mouse(S::Press, 0, ListSpot::Empty),
        S::Mouse(S::Release, 0, ListSpot::Empty)},
       {true, true}, -1},
      {"row 1 clicked, then below the rows, then Space: row 1 kept the focus and is selected again",
       {S::Mouse(S::Press, 1, text), S::Mouse(S::Release, 1, text), S::Mouse(S::Press, 0, ListSpot::Empty),
        S::Mouse(S::Release, 0, ListSpot::Empty), S::Pressed(ListKey::Space)},
       {true, false}, 1},
  };
  return cases;
}

// The list's ticks and selected row after the case's steps, as the list view's messages give them.
inline void ExpectListState(HWND list, const ListCase& c) {
  for (int row = 0; row < 2; row++) {
    LRESULT image = SendMessageA(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK);
    EXPECT_EQ(image, INDEXTOSTATEIMAGEMASK(c.ticked[row] ? 2 : 1)) << c.interaction << ": row " << row;
  }
  int selected = -1;
  for (int row = 1; row >= 0; row--)
    if (SendMessageA(list, LVM_GETITEMSTATE, row, LVIS_SELECTED)) selected = row;
  EXPECT_EQ(selected, c.selected) << c.interaction;
}

// --- The combo box's open list: each case starts from "Not accessed" (item 0 of "Not accessed", "Not modified")
// with the list just opened.

enum class ComboStep { Down, Up, Escape, Return, ClickElsewhere, ClickSecondItem };

struct ComboListCase {
  const char* interaction;
  std::vector<ComboStep> steps;
  int shown;       // the item in the field and CB_GETCURSEL afterwards; the list is closed, with one CBN_CLOSEUP
  int selChanges;  // CBN_SELCHANGE notices
};

// As the Windows combo box (CBS_DROPDOWNLIST) answers under Wine: the arrows change the field at once, Escape and
// Return keep it, a click elsewhere puts back the item the list opened on without a further notice. Each arrow
// sends a notice, even one that cannot move past the end of the list.
inline const std::vector<ComboListCase>& ComboListCases() {
  using S = ComboStep;
  static const std::vector<ComboListCase> cases = {
      {"Down, Up, then Escape", {S::Down, S::Up, S::Escape}, 0, 2},
      {"Down, then Escape", {S::Down, S::Escape}, 1, 1},
      {"Down, Down (past the last item), then Return", {S::Down, S::Down, S::Return}, 1, 2},
      {"Down, then a click elsewhere", {S::Down, S::ClickElsewhere}, 0, 1},
      {"a click on the second item", {S::ClickSecondItem}, 1, 1},
  };
  return cases;
}

// --- The age boxes (digits only, a limit of two characters), each case from its starting text with the box
// focused.

enum class EditKey { CtrlV, CtrlA, CtrlBackspace, CtrlK, CtrlU, ShiftDelete, Return, Backspace };

struct EditStep {
  enum Kind {
    SelectAll,    // the whole text selected, as a drag over it selects it
    CaretHome,    // the caret before the first character, nothing selected
    CaretEnd,     // the caret after the last character, nothing selected
    Clipboard,    // `text` put on the clipboard
    Key,          // `key` pressed and released
    Type,         // the characters of `text` typed
    MiddleClick,  // the middle button pressed and released over the box's first character
  } kind;
  const char* text;
  EditKey key;

  static EditStep Do(Kind kind, const char* text = "") { return {kind, text, EditKey::Return}; }
  static EditStep Pressed(EditKey key) { return {Key, "", key}; }
};

struct EditCase {
  const char* interaction;
  bool days;  // the days box (ES_MULTILINE), else the months box
  const char* start;
  std::vector<EditStep> steps;
  const char* expected;
  const char* underWine = nullptr;  // where Wine differs from the edit control's documentation (docs/look.md)
  const char* clipboard = nullptr;  // what the clipboard holds afterwards, where the case puts something there
};

// As the Windows edit control answers: a paste taken whole and cut to the limit whatever ES_NUMBER says, as
// documented, and what it brought deleted as any character is; Shift+Del cuts the selection, if any (WM_CUT), and
// without one deletes the character before the caret; Ctrl+A, Ctrl+Backspace, Ctrl+K, Ctrl+U do nothing.
// Where Wine and the documentation differ: the edit control has no action for the middle button, where Wine pastes
// the clipboard at the caret; the days box is ES_MULTILINE without ES_WANTRETURN or ES_AUTOVSCROLL, and the program
// has no dialog keyboard handling, so Return reaches the box, which shows one line: the documentation has it beep
// and insert nothing, where Wine inserts a carriage return (the line feed after it does not fit the limit).
inline const std::vector<EditCase>& EditCases() {
  using S = EditStep;
  static const std::vector<EditCase> cases = {
      {"\"1\" selected, \"6 \" pasted: taken, cut to the limit", false, "1",
       {S::Do(S::SelectAll), S::Do(S::Clipboard, "6 "), S::Pressed(EditKey::CtrlV)}, "6 "},
      {"\"345\" pasted after \"1\": cut to the limit", false, "1",
       {S::Do(S::CaretEnd), S::Do(S::Clipboard, "345"), S::Pressed(EditKey::CtrlV)}, "13"},
      {"Ctrl+A, then a digit", false, "12", {S::Do(S::CaretEnd), S::Pressed(EditKey::CtrlA), S::Do(S::Type, "3")},
       "12"},
      {"Ctrl+Backspace, Ctrl+K, Ctrl+U at the end, Ctrl+K at the start", false, "12",
       {S::Do(S::CaretEnd), S::Pressed(EditKey::CtrlBackspace), S::Pressed(EditKey::CtrlK),
        S::Pressed(EditKey::CtrlU), S::Do(S::CaretHome), S::Pressed(EditKey::CtrlK)},
       "12"},
      {"Shift+Del at the start, nothing selected: nothing", false, "12",
       {S::Do(S::CaretHome), S::Pressed(EditKey::ShiftDelete)}, "12"},
      {"Shift+Del at the end, nothing selected: the character before the caret deleted", false, "12",
       {S::Do(S::CaretEnd), S::Pressed(EditKey::ShiftDelete)}, "1"},
      {"Shift+Del with \"12\" selected: cut to the clipboard", false, "12",
       {S::Do(S::Clipboard, "5"), S::Do(S::SelectAll), S::Pressed(EditKey::ShiftDelete)}, "", nullptr, "12"},
      {"a middle click before \"1\" with \"5\" on the clipboard, then \"7\" typed: the caret stays at the end",
       false, "1", {S::Do(S::CaretEnd), S::Do(S::Clipboard, "5"), S::Do(S::MiddleClick), S::Do(S::Type, "7")}, "17",
       "15"},
      {"Return in the days box", true, "1", {S::Do(S::CaretEnd), S::Pressed(EditKey::Return)}, "1", "1\r"},
      {"\" 5\" pasted, Backspace at the end, then \"3\" typed: the pasted 5 deleted", false, "1",
       {S::Do(S::SelectAll), S::Do(S::Clipboard, " 5"), S::Pressed(EditKey::CtrlV), S::Do(S::CaretEnd),
        S::Pressed(EditKey::Backspace), S::Do(S::Type, "3")},
       " 3"},
      {"\"ab\" pasted, then Backspace twice: deleted", false, "1",
       {S::Do(S::SelectAll), S::Do(S::Clipboard, "ab"), S::Pressed(EditKey::CtrlV), S::Do(S::CaretEnd),
        S::Pressed(EditKey::Backspace), S::Pressed(EditKey::Backspace)},
       ""},
  };
  return cases;
}
