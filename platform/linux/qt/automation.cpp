// A person's actions turned into the notifications Windows sends, and message pumping for tests.
#include "automation.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "common_controls.h"
#include "message_queue.h"
#include "window_metrics.h"
#include "window_model.h"

namespace vq {
namespace {

// Whether a person can reach the control: it exists and is visible, and neither it nor a parent is disabled.
bool ReachableLocked(const Window* control) {
  if (!control || !(control->style & WS_VISIBLE)) return false;
  // Disabling a window leaves its children's own style bits alone, so the whole chain of parents
  // is walked.
  for (const Window* at = control; at; at = FindWindowLocked(at->parent))
    if (at->style & WS_DISABLED) return false;
  return true;
}

// Runs an action on a reachable control of the given kind under the lock, then delivers its notifications.
template <typename Action>
bool Act(HWND handle, Kind kind, Action action) {
  Notifications notifications;
  bool done;
  {
    std::lock_guard<std::mutex> lock(ModelLock());
    Window* control = FindWindowLocked(handle);
    // The order matters: ReachableLocked rejects a null control before its kind is read, and the
    // action runs only on the kind it was written for.
    done = ReachableLocked(control) && control->kind == kind && action(*control, notifications);
  }
  // Delivery waits until the lock is released, because a window procedure may call back into
  // functions that take this non-recursive mutex.
  Deliver(notifications);
  return done;
}

}  // namespace

bool FocusControl(HWND control) {
  {
    std::lock_guard<std::mutex> lock(ModelLock());
    // The lock covers the check alone. SetFocus comes after it, since the focus notifications can
    // run window procedures that use the model.
    if (!ReachableLocked(FindWindowLocked(control))) return false;
  }
  SetFocus(control);
  return true;
}

bool ClickButton(HWND button) {
  {
    std::lock_guard<std::mutex> lock(ModelLock());
    Window* found = FindWindowLocked(button);
    // A group box is a Button by kind but cannot be clicked, so it is refused before the focus
    // moves.
    if (!ReachableLocked(found) || found->kind != Kind::Button || (found->style & BS_TYPEMASK) == BS_GROUPBOX) return false;
  }
  SetFocus(button);
  // Act looks the button up and checks it again: handlers run by the focus change may have
  // disabled or destroyed it, and then no click is made.
  return Act(button, Kind::Button, [](Window& control, Notifications& notifications) {
    ClickButtonLocked(control, notifications);
    return true;
  });
}

namespace {

// Swaps a row's tick (state image 1 and 2); false when the row has no tick box.
bool ToggleRowLocked(Window& list, int row, Notifications& notifications) {
  if (!(list.listExStyle & LVS_EX_CHECKBOXES) || row < 0 || row >= static_cast<int>(list.rows.size())) return false;
  // The state image index sits in bits 12 to 15, so a state of 0x2000 gives 2, a ticked row. Index
  // 0 means the row shows no box.
  UINT image = (list.rows[row].state & LVIS_STATEIMAGEMASK) >> 12;
  if (image != 1 && image != 2) return false;
  ChangeRowStateLocked(list, row, INDEXTOSTATEIMAGEMASK(image == 1 ? 2 : 1), LVIS_STATEIMAGEMASK, notifications);
  return true;
}

bool FocusRowLocked(Window& list, int row, Notifications& notifications) {
  if (row < 0 || row >= static_cast<int>(list.rows.size())) return false;
  ChangeRowStateLocked(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, notifications);
  EnsureRowVisibleLocked(list, row);
  return true;
}

// Whether a text starts with the characters searched for, ignoring case.
bool StartsWithIgnoringCase(const std::string& text, const std::string& start) {
  if (start.size() > text.size()) return false;
  for (size_t i = 0; i < start.size(); i++)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(start[i]))) return false;
  return true;
}

// The first of `count` entries from `first` on, round to the start, whose text starts with `start`; -1 for none.
template <typename TextOf>
int SearchFrom(int first, int count, const std::string& start, TextOf textOf) {
  for (int i = 0; i < count; i++) {
    int at = ((first % count) + count + i) % count;
    if (StartsWithIgnoringCase(textOf(at), start)) return at;
  }
  return -1;
}

// The focused row, or -1 while none is.
int FocusedRowLocked(const Window& list) {
  for (int row = 0; row < static_cast<int>(list.rows.size()); row++)
    if (list.rows[row].state & LVIS_FOCUSED) return row;
  return -1;
}

}  // namespace

bool ToggleListCheck(HWND list, int row) {
  return Act(list, Kind::ListView, [row](Window& control, Notifications& notifications) {
    return ToggleRowLocked(control, row, notifications);
  });
}

bool SelectListRow(HWND list, int row) {
  return Act(list, Kind::ListView, [row](Window& control, Notifications& notifications) {
    return FocusRowLocked(control, row, notifications);
  });
}

bool ClearListSelection(HWND list) {
  return Act(list, Kind::ListView, [](Window& control, Notifications& notifications) {
    for (int row = 0; row < static_cast<int>(control.rows.size()); row++)
      if (control.rows[row].state & LVIS_SELECTED) ChangeRowStateLocked(control, row, 0, LVIS_SELECTED, notifications);
    return true;
  });
}

bool ScrollListTo(HWND list, int top) {
  return Act(list, Kind::ListView, [top](Window& control, Notifications&) {
    ScrollListLocked(control, top);
    return true;
  });
}

bool TypeListCharacter(HWND list, char character, unsigned long milliseconds) {
  return Act(list, Kind::ListView, [=](Window& control, Notifications& notifications) {
    if (control.searchText.empty() || milliseconds - control.searchTime > TypeAheadTimeout) control.searchText.clear();
    control.searchText += character;
    control.searchTime = milliseconds;
    int count = static_cast<int>(control.rows.size());
    if (count == 0) return true;
    int focused = FocusedRowLocked(control);
    int first = control.searchText.size() == 1 ? focused + 1 : std::max(focused, 0);
    int found = SearchFrom(first, count, control.searchText, [&](int row) { return control.rows[row].text; });
    if (found >= 0) FocusRowLocked(control, found, notifications);
    return true;
  });
}

bool PressListKey(HWND list, ListKey key) {
  return Act(list, Kind::ListView, [key](Window& control, Notifications& notifications) {
    int focused = FocusedRowLocked(control);
    int last = static_cast<int>(control.rows.size()) - 1;
    int page = RowsPerPageLocked(control);
    int firstShown = control.topRow, lastShown = std::min(last, control.topRow + page - 1);
    int target = -1;
    switch (key) {
      case ListKey::Space:  // the focused row's tick swapped, and the row selected
        if (focused < 0 || !ToggleRowLocked(control, focused, notifications)) return false;
        ChangeRowStateLocked(control, focused, LVIS_SELECTED, LVIS_SELECTED, notifications);
        return true;
      case ListKey::PageDown:
        target = focused >= lastShown ? std::min(last, focused + page - 1) : lastShown;
        break;
      case ListKey::PageUp:
        target = focused >= 0 && focused <= firstShown ? std::max(0, focused - page + 1) : firstShown;
        break;
      case ListKey::Up:  // nothing while no row has the focus
        target = focused < 0 ? -1 : std::max(focused - 1, 0);
        break;
      case ListKey::Down:
        target = focused < 0 ? 0 : std::min(focused + 1, last);
        break;
      case ListKey::Home:
        target = 0;
        break;
      case ListKey::End:
        target = last;
        break;
    }
    // A key that leaves the focus on its row changes nothing, the selection included, but scrolls the row into view.
    if (target < 0 || target != focused) return FocusRowLocked(control, target, notifications);
    EnsureRowVisibleLocked(control, target);
    return true;
  });
}

namespace {

void ShowComboItemLocked(Window& combo, int index, Notifications& notifications) {
  combo.selection = index;
  combo.text = combo.items[index];
  TouchLocked(combo);
  NotifyParentLocked(combo, CBN_SELCHANGE, notifications);
}

void CloseComboListLocked(Window& combo, WORD ending, Notifications& notifications) {
  combo.dropped = false;
  TouchLocked(combo);
  NotifyParentLocked(combo, ending, notifications);
  NotifyParentLocked(combo, CBN_CLOSEUP, notifications);
}

// An item taken as a click on it in the open list takes it: the list closes first.
void TakeComboItemLocked(Window& combo, int index, Notifications& notifications) {
  if (combo.dropped) CloseComboListLocked(combo, CBN_SELENDOK, notifications);
  ShowComboItemLocked(combo, index, notifications);
}

}  // namespace

bool ChooseComboItem(HWND combo, int index) {
  return Act(combo, Kind::ComboBox, [index](Window& control, Notifications& notifications) {
    if (index < 0 || index >= static_cast<int>(control.items.size())) return false;
    TakeComboItemLocked(control, index, notifications);
    return true;
  });
}

bool TypeComboCharacter(HWND combo, char character) {
  return Act(combo, Kind::ComboBox, [character](Window& control, Notifications& notifications) {
    int found = SearchFrom(control.selection + 1, static_cast<int>(control.items.size()), std::string(1, character),
                           [&](int item) { return control.items[item]; });
    if (found >= 0) TakeComboItemLocked(control, found, notifications);
    return true;
  });
}

bool DropComboList(HWND combo) {
  return Act(combo, Kind::ComboBox, [](Window& control, Notifications& notifications) {
    if (control.dropped) return false;
    control.dropped = true;
    control.droppedFrom = control.selection;
    TouchLocked(control);
    NotifyParentLocked(control, CBN_DROPDOWN, notifications);
    return true;
  });
}

bool PressComboKey(HWND combo, ComboKey key) {
  return Act(combo, Kind::ComboBox, [key](Window& control, Notifications& notifications) {
    if (!control.dropped) return false;
    int last = static_cast<int>(control.items.size()) - 1;
    switch (key) {
      case ComboKey::Up:
      case ComboKey::Down: {
        // Wine notifies each arrow, also one that cannot move past an end of the list.
        int next = key == ComboKey::Up ? std::max(control.selection - 1, 0) : std::min(control.selection + 1, last);
        if (next >= 0) ShowComboItemLocked(control, next, notifications);
        return true;
      }
      case ComboKey::Return:
        CloseComboListLocked(control, CBN_SELENDOK, notifications);
        return true;
      case ComboKey::Escape:
        CloseComboListLocked(control, CBN_SELENDCANCEL, notifications);
        return true;
    }
    return false;
  });
}

bool CloseComboList(HWND combo) {
  return Act(combo, Kind::ComboBox, [](Window& control, Notifications& notifications) {
    if (!control.dropped) return false;
    bool kept = control.droppedFrom >= 0 && control.droppedFrom < static_cast<int>(control.items.size());
    control.selection = kept ? control.droppedFrom : -1;
    control.text = kept ? control.items[control.selection] : "";
    CloseComboListLocked(control, CBN_SELENDCANCEL, notifications);
    return true;
  });
}

bool EditText(HWND edit, const std::string& text) {
  return Act(edit, Kind::Edit, [&text](Window& control, Notifications& notifications) {
    if (control.style & ES_READONLY) return false;
    // ES_NUMBER checks the characters typed, not those already in the box (a paste may have brought others): what
    // the edit puts between the text it keeps at either end must be digits.
    const std::string& old = control.text;
    size_t kept = 0;
    while (kept < old.size() && kept < text.size() && old[kept] == text[kept]) kept++;
    size_t keptAtEnd = 0;
    while (keptAtEnd < old.size() - kept && keptAtEnd < text.size() - kept &&
           old[old.size() - 1 - keptAtEnd] == text[text.size() - 1 - keptAtEnd])
      keptAtEnd++;
    if (control.style & ES_NUMBER)
      for (size_t i = kept; i < text.size() - keptAtEnd; i++)
        if (text[i] < '0' || text[i] > '9') return false;
    // A box may hold more than its limit (set from outside); an edit may shorten it but not lengthen it.
    if (static_cast<long>(text.size()) > control.limit && text.size() >= control.text.size()) return false;
    if (text == control.text) return true;
    control.text = text;
    TouchLocked(control);
    NotifyParentLocked(control, EN_CHANGE, notifications);
    return true;
  });
}

bool PasteText(HWND edit, int start, int end, const std::string& pasted) {
  return Act(edit, Kind::Edit, [&](Window& control, Notifications& notifications) {
    if (control.style & ES_READONLY) return false;
    const std::string& text = control.text;
    // Both ends are clamped to the text, and an end before the start becomes an empty selection at
    // the start, so the substr calls below stay in range.
    size_t from = std::min(static_cast<size_t>(std::max(start, 0)), text.size());
    size_t to = std::max(from, std::min(static_cast<size_t>(std::max(end, 0)), text.size()));
    // Room is the limit less the characters that survive. With a limit of 5, pasting "wxyz" over 1
    // to 3 of "abcd" keeps 2, leaves room for 3 and gives "awxyd". When the survivors already
    // reach the limit, the paste only deletes the selection.
    long room = std::max(0L, control.limit - static_cast<long>(text.size() - (to - from)));
    std::string next = text.substr(0, from) + pasted.substr(0, static_cast<size_t>(room)) + text.substr(to);
    if (next == text) return true;
    control.text = next;
    TouchLocked(control);
    NotifyParentLocked(control, EN_CHANGE, notifications);
    return true;
  });
}

bool TypeText(HWND edit, const std::string& keys) {
  if (!FocusControl(edit)) return false;
  bool allTaken = true;
  for (char key : keys) {
    char current[1024];
    // The text is read again for each key, because the parent's EN_CHANGE handler may have changed
    // it after the previous one.
    GetWindowTextA(edit, current, sizeof current);
    std::string next = current;
    if (key == '\b') {
      // Backspace in an empty box is skipped and does not count as a refused key.
      if (next.empty()) continue;
      next.pop_back();
    } else {
      next += key;
    }
    // A refused key does not stop the rest: "1a2" typed into an empty ES_NUMBER box leaves "12"
    // and returns false.
    if (!EditText(edit, next)) allTaken = false;
  }
  return allTaken;
}

namespace {

// One step of an up-down control: the position moves one within its range (from the buddy's text when it holds a
// valid number), the buddy shows it, and the parent gets WM_VSCROLL SB_THUMBPOSITION and SB_ENDSCROLL. A click
// does nothing while the buddy is disabled; the wheel does it all the same.
bool StepUpDown(HWND upDown, bool up, bool byClick) {
  HWND parent = nullptr, buddyHandle = nullptr;
  int position = 0;
  bool horizontal = false;
  bool done = Act(upDown, Kind::UpDown, [&](Window& control, Notifications& notifications) {
    const Window* buddy = FindWindowLocked(control.buddy);
    if (byClick && buddy && (buddy->style & WS_DISABLED)) return false;
    ReadBuddyPositionLocked(control);
    int step = (control.high >= control.low) == up ? 1 : -1;
    int next = control.position + step;
    int lowest = std::min(control.low, control.high);
    int highest = std::max(control.low, control.high);
    if (next < lowest || next > highest) {
      if (!(control.style & UDS_WRAP)) next = control.position;
      else next = next < lowest ? highest : lowest;
    }
    if (next != control.position) SetUpDownPositionLocked(control, next, notifications);
    parent = control.parent;
    buddyHandle = control.buddy;
    position = control.position;
    horizontal = control.style & UDS_HORZ;
    return true;
  });
  if (!done || !parent) return done;
  // A click on the arrows gives the buddy the focus, as the Windows control does.
  if (byClick && buddyHandle) FocusControl(buddyHandle);
  UINT message = horizontal ? WM_HSCROLL : WM_VSCROLL;
  // Sent at the ends of the range too, where the position stays, as Windows does.
  SendMessageA(parent, message, MAKEWPARAM(SB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(upDown));
  SendMessageA(parent, message, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(upDown));
  return true;
}

}  // namespace

bool ClickUpDown(HWND upDown, bool up) { return StepUpDown(upDown, up, true); }

bool TurnUpDownWheel(HWND upDown, int notches) {
  bool done = notches != 0;
  for (int i = 0; i < std::abs(notches) && done; i++) done = StepUpDown(upDown, notches > 0, false);
  return done;
}

bool ShowKeyboardCues(bool accelerators) {
  HWND focus = GetFocus();
  if (!focus) return false;
  WORD flags = UISF_HIDEFOCUS | (accelerators ? UISF_HIDEACCEL : 0);
  SendMessageA(focus, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, flags), 0);
  return true;
}

// True means that the message was sent, not that the window closed: its procedure may handle
// SC_CLOSE or WM_CLOSE and keep it open.
bool CloseFromFrame(HWND window) {
  if (!IsWindow(window)) return false;
  SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  return true;
}

bool MinimizeFromFrame(HWND window) {
  if (!IsWindow(window)) return false;
  SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  return true;
}

bool RestoreFromFrame(HWND window) {
  if (!IsWindow(window)) return false;
  SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  return true;
}

bool PumpMessagesUntil(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the clock, so one that already holds succeeds even with a
  // timeout of 0.
  while (!condition()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    MSG message;
    // Each wait is capped at 20 ms, so a condition made true without a message reaching this
    // thread is still noticed soon.
    switch (FetchMessage(&message, static_cast<int>(std::min<long long>(left, 20)), true)) {
      case Fetched::Message:
        DispatchMessageA(&message);
        break;
      case Fetched::Quit:  // left pending for the loop; keep handling sent messages meanwhile
        // The quit stays pending and would be reported again at once; the short sleep keeps this
        // loop from spinning until the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ProcessSentMessages();
        break;
      case Fetched::Timeout:
        break;
    }
  }
  return true;
}

}  // namespace vq
