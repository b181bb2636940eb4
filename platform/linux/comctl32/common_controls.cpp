// The common controls (comctl32): list view, progress bar, status bar and up-down control, answered by the
// window model on the caller's thread.
#include <algorithm>
#include <string>

#include "common_controls.h"
#include "window_metrics.h"

namespace vq {
namespace {

// `value` within the range from low to high, whichever of the two is larger.
int Clamp(int value, int low, int high) { return std::max(std::min(low, high), std::min(value, std::max(low, high))); }

// Handles the progress bar messages that AnswerProgress lets through. The cases that move the
// position break out of the switch to the shared ending, which touches the bar only if the
// position really changed and returns the position from before the message. The other cases return
// their own answer directly.
LRESULT ProgressMessage(Window& bar, UINT message, WPARAM wParam, LPARAM lParam) {
  int previous = bar.position;
  switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(bar.low, bar.high);
      if (message == PBM_SETRANGE) {
        // PBM_SETRANGE packs both ends into lParam as unsigned 16-bit words, so each end lies
        // between 0 and 65535. PBM_SETRANGE32 carries a full signed int in each parameter.
        bar.low = LOWORD(lParam);
        bar.high = HIWORD(lParam);
      } else {
        bar.low = static_cast<int>(wParam);
        bar.high = static_cast<int>(lParam);
      }
      // A narrower range can leave the position outside it: at 80, a new range of 0 to 50 pulls it
      // down to 50.
      bar.position = Clamp(bar.position, bar.low, bar.high);
      TouchLocked(bar);
      return old;
    }
    case PBM_GETRANGE:
      // The structure is optional: with a null lParam the caller gets just the one end that wParam
      // chooses.
      if (lParam) {
        auto* range = reinterpret_cast<PBRANGE*>(lParam);
        range->iLow = bar.low;
        range->iHigh = bar.high;
      }
      return wParam ? bar.low : bar.high;
    case PBM_SETPOS:
      bar.position = Clamp(static_cast<int>(wParam), bar.low, bar.high);
      break;
    case PBM_DELTAPOS:
      bar.position = Clamp(bar.position + static_cast<int>(wParam), bar.low, bar.high);
      break;
    case PBM_SETSTEP: {
      int old = bar.step;
      bar.step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT:
      // Passing an end starts the bar over from the other end.
      bar.position += bar.step;
      // The overshoot is dropped, not carried over: in a range of 0 to 100, a step of 10 from 95
      // gives 105 and lands on 0, not 5. With a negative step the next line does the reverse, so
      // -5 becomes 100.
      if (bar.position > bar.high) bar.position = bar.low;
      if (bar.position < bar.low) bar.position = bar.high;
      break;
    case PBM_GETPOS:
      return bar.position;
    default:
      return 0;
  }
  if (bar.position != previous) TouchLocked(bar);
  return previous;
}

// Answers the list view messages and passes those it does not know to the text handler. Row state
// changes made after a row exists go through ChangeRowStateLocked, so that the parent's
// notifications are queued along with them.
LRESULT ListMessage(Window& list, UINT message, WPARAM wParam, LPARAM lParam, Notifications& notifications) {
  int count = static_cast<int>(list.rows.size());
  // Going through intptr_t keeps the sign, so a wParam of -1 arrives as index -1, which
  // LVM_SETITEMSTATE takes to mean every row.
  int index = static_cast<int>(static_cast<intptr_t>(wParam));
  switch (message) {
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return list.listExStyle;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = list.listExStyle;
      // A zero wParam means that all style bits are replaced; otherwise only the bits in the mask
      // change and the rest keep their old value.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      list.listExStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      TouchLocked(list);
      // Turning check boxes on gives every row the unticked image; turning them off takes the images away.
      bool boxes = list.listExStyle & LVS_EX_CHECKBOXES;
      // The rows are visited only when the check box bit itself flips, so setting the same style
      // again leaves existing ticks alone. When boxes come on, a row that already has a state
      // image keeps it.
      if (boxes != static_cast<bool>(old & LVS_EX_CHECKBOXES))
        for (int row = 0; row < count; row++)
          if (!boxes || (list.rows[row].state & LVIS_STATEIMAGEMASK) == 0)
            ChangeRowStateLocked(list, row, boxes ? INDEXTOSTATEIMAGEMASK(1) : 0, LVIS_STATEIMAGEMASK, notifications);
      return old;
    }
    case LVM_INSERTCOLUMNA: {
      auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
      if (!column || index < 0) return -1;
      ListColumn added;
      if (column->mask & LVCF_WIDTH) added.width = column->cx;
      if (column->mask & LVCF_FMT) added.format = column->fmt;
      if ((column->mask & LVCF_TEXT) && column->pszText) added.text = column->pszText;
      // An index past the end appends: index 9 with 3 columns inserts at 3, and the caller is told
      // 3.
      int at = std::min(index, static_cast<int>(list.columns.size()));
      list.columns.insert(list.columns.begin() + at, added);
      TouchLocked(list);
      return at;
    }
    case LVM_GETCOLUMNWIDTH:
      return (index >= 0 && index < static_cast<int>(list.columns.size())) ? list.columns[index].width : 0;
    case LVM_DELETEALLITEMS:
      list.rows.clear();
      // The first shown row has to go back to 0 along with the rows, or it would point past the
      // end of the empty list.
      list.topRow = 0;
      TouchLocked(list);
      return TRUE;
    case LVM_GETTOPINDEX:
      return list.topRow;
    case LVM_GETITEMCOUNT:
      return count;
    case LVM_INSERTITEMA: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item || item->iItem < 0 || item->iSubItem != 0) return -1;
      ListRow row;
      if ((item->mask & LVIF_TEXT) && item->pszText) row.text = item->pszText;
      if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
      // As with columns, a position beyond the last row appends, and the index actually used is
      // returned.
      int at = std::min(item->iItem, count);
      list.rows.insert(list.rows.begin() + at, row);
      TouchLocked(list);
      // A list with check boxes gives every new row the unticked image, as a state change of that row.
      if ((list.listExStyle & LVS_EX_CHECKBOXES) && (row.state & LVIS_STATEIMAGEMASK) == 0)
        ChangeRowStateLocked(list, at, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK, notifications);
      return at;
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item || index < -1 || index >= count) return FALSE;
      // Index -1 runs over 0 to count, while index 3 runs over 3 to 4 and so covers one row. On an
      // empty list, -1 changes nothing and still succeeds.
      for (int row = (index == -1 ? 0 : index); row < (index == -1 ? count : index + 1); row++)
        ChangeRowStateLocked(list, row, item->state, item->stateMask, notifications);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return (index >= 0 && index < count) ? (list.rows[index].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item || index < 0 || index >= count) return 0;
      // A row holds a single text, that of column 0; other subitems read as empty.
      return CopyText(item->iSubItem == 0 ? list.rows[index].text : std::string(), item->pszText, item->cchTextMax);
    }
    default:
      return AnswerTextMessageLocked(list, message, wParam, lParam, notifications);
  }
}

// Handles the range, position and buddy messages of the up-down control. The buddy is kept as a
// handle and looked up at each use, so a handle that finds no window just leaves the control
// without a partner.
LRESULT UpDownMessage(Window& upDown, UINT message, WPARAM wParam, LPARAM lParam, Notifications& notifications) {
  switch (message) {
    case UDM_SETRANGE:
      // The upper end is in the low word and the lower end in the high word. The SHORT casts
      // restore the sign, so 0xFFFF is read as -1.
      upDown.high = static_cast<SHORT>(LOWORD(lParam));
      upDown.low = static_cast<SHORT>(HIWORD(lParam));
      TouchLocked(upDown);
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(upDown.high, upDown.low);
    case UDM_SETPOS: {
      int previous = upDown.position;
      SetUpDownPositionLocked(upDown, static_cast<SHORT>(LOWORD(lParam)), notifications);
      return previous;
    }
    case UDM_GETPOS: {
      // The buddy's text is read first, since a person may have typed there. If it holds no valid
      // number, the last known position is returned with 1 in the high word: 42 then comes back as
      // 0x0001002A.
      bool valid = ReadBuddyPositionLocked(upDown);
      return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(upDown.position, valid ? 0 : 1)));
    }
    case UDM_SETBUDDY: {
      HWND previous = upDown.buddy;
      upDown.buddy = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(upDown.buddy);
    default:
      return 0;
  }
}

// The low end is greater than the high end here, so code that uses the range must accept either
// order, as Clamp and ReadBuddyPositionLocked do.
void PrepareUpDown(Window& made) {
  made.low = 100;  // the up-down control's default range runs from 100 down to 0
  made.high = 0;
}

// Only the progress bar's own message numbers reach ProgressMessage, which answers 0 to anything
// unknown; the rest must go to the text handler.
LRESULT AnswerProgress(Window& bar, UINT message, WPARAM wParam, LPARAM lParam, Notifications& notifications) {
  if (message >= PBM_SETRANGE && message <= PBM_GETPOS) return ProgressMessage(bar, message, wParam, lParam);
  return AnswerTextMessageLocked(bar, message, wParam, lParam, notifications);
}

LRESULT AnswerUpDown(Window& upDown, UINT message, WPARAM wParam, LPARAM lParam, Notifications& notifications) {
  if (message >= UDM_SETRANGE && message <= UDM_GETBUDDY)
    return UpDownMessage(upDown, message, wParam, lParam, notifications);
  return AnswerTextMessageLocked(upDown, message, wParam, lParam, notifications);
}

// Loading the library registers its classes, as loading comctl32 does on Windows.
const bool Registered = [] {
  RegisterControlClass({WC_LISTVIEWA, Kind::ListView, ListMessage, nullptr});
  RegisterControlClass({PROGRESS_CLASSA, Kind::Progress, AnswerProgress, nullptr});
  RegisterControlClass({STATUSCLASSNAMEA, Kind::StatusBar, AnswerTextMessageLocked, nullptr});
  RegisterControlClass({UPDOWN_CLASSA, Kind::UpDown, AnswerUpDown, PrepareUpDown});
  return true;
}();

}  // namespace

void ChangeRowStateLocked(Window& list, int row, UINT state, UINT mask, Notifications& notifications) {
  UINT old = list.rows[row].state;
  // Only masked bits are taken from `state`: 0x1001 with state 2 and mask 2 becomes 0x1003.
  UINT changed = (old & ~mask) | (state & mask);
  if (changed == old) return;
  // Selection (single-selection lists) and focus belong to one row at a time: the others lose them first.
  UINT exclusive = (changed & ~old) & (LVIS_FOCUSED | ((list.style & LVS_SINGLESEL) ? LVIS_SELECTED : 0));
  // The recursive call only clears bits, so it gains no exclusive bit and goes no deeper. The
  // notifications for rows losing the state are queued before the one for this row.
  if (exclusive)
    for (int other = 0; other < static_cast<int>(list.rows.size()); other++)
      if (other != row && (list.rows[other].state & exclusive))
        ChangeRowStateLocked(list, other, 0, exclusive, notifications);
  list.rows[row].state = changed;
  TouchLocked(list);
  if (!list.parent) return;
  Notification note;
  note.target = list.parent;
  note.message = WM_NOTIFY;
  note.wParam = static_cast<WPARAM>(list.id);
  note.carriesListView = true;
  note.listView.hdr.hwndFrom = list.handle;
  note.listView.hdr.idFrom = static_cast<UINT_PTR>(list.id);
  note.listView.hdr.code = LVN_ITEMCHANGED;
  note.listView.iItem = row;
  // Both fields carry the row's whole state, not just the bits that changed, so a receiver
  // compares the two to see what happened.
  note.listView.uNewState = changed;
  note.listView.uOldState = old;
  note.listView.uChanged = LVIF_STATE;
  notifications.push_back(note);
}

// The division drops a partly visible row, and the minimum of 1 keeps paging working in a very low
// window.
int RowsPerPageLocked(const Window& list) { return std::max(1, ClientHeightOf(list) / ListRowHeight); }

void ScrollListLocked(Window& list, int top) {
  // The last page stays full: 50 rows at 10 per page allow a first row of at most 40, and a list
  // shorter than a page stays at 0.
  int highest = std::max(0, static_cast<int>(list.rows.size()) - RowsPerPageLocked(list));
  top = Clamp(top, 0, highest);
  if (top == list.topRow) return;
  list.topRow = top;
  TouchLocked(list);
}

void EnsureRowVisibleLocked(Window& list, int row) {
  int page = RowsPerPageLocked(list);
  if (row < list.topRow) ScrollListLocked(list, row);
  else if (row > list.topRow + page - 1) ScrollListLocked(list, row - page + 1);
}

bool ReadBuddyPositionLocked(Window& upDown) {
  Window* buddy = FindWindowLocked(upDown.buddy);
  if (!buddy) return false;
  std::string digits;
  for (char c : buddy->text)
    if (!(c == ',' && !(upDown.style & UDS_NOTHOUSANDS)) && c != ' ') digits += c;
  char* end = nullptr;
  long value = std::strtol(digits.c_str(), &end, 10);
  // Any character left after the number rejects the text, as does text with no digits at all.
  // "1,234" reads as 1234, but under UDS_NOTHOUSANDS the comma stays and the text is refused. The
  // stored position changes only after every check has passed.
  if (digits.empty() || *end != '\0') return false;
  if (value < std::min(upDown.low, upDown.high) || value > std::max(upDown.low, upDown.high)) return false;
  upDown.position = static_cast<int>(value);
  return true;
}

void SetUpDownPositionLocked(Window& upDown, int position, Notifications& notifications) {
  upDown.position = Clamp(position, upDown.low, upDown.high);
  TouchLocked(upDown);
  Window* buddy = FindWindowLocked(upDown.buddy);
  if (buddy && (upDown.style & UDS_SETBUDDYINT))
    SetControlTextLocked(*buddy, std::to_string(upDown.position), notifications);
}

}  // namespace vq

// Creates the control, then sets its range, buddy and place under the model lock. The position
// comes last because it is clamped to the range and may be written into the buddy's text.
HWND CreateUpDownControl(DWORD style, int x, int y, int width, int height, HWND parent, int id, HINSTANCE instance,
                         HWND buddy, int upper, int lower, int position) {
  HWND upDown = CreateWindowExA(0, UPDOWN_CLASSA, "", style, x, y, width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), instance, nullptr);
  if (!upDown) return nullptr;
  vq::Notifications notifications;
  {
    std::lock_guard<std::mutex> lock(vq::ModelLock());
    vq::Window* control = vq::FindWindowLocked(upDown);
    control->low = lower;
    control->high = upper;
    vq::Window* partner = vq::FindWindowLocked(buddy);
    control->buddy = partner ? buddy : nullptr;
    // Aligned to its buddy, the control takes the buddy's height and the right (or left) end of its width.
    if (partner && (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
      // This is a reference, so moving an edge narrows the buddy itself. The control's rectangle
      // is then built from the moved edge, which is why the order matters. If both alignment
      // styles are given, the right one wins.
      RECT& room = partner->rect;
      if (style & UDS_ALIGNRIGHT) {
        room.right -= vq::UpDownWidth;
        control->rect = RECT{room.right, room.top, room.right + vq::UpDownWidth, room.bottom};
      } else {
        room.left += vq::UpDownWidth;
        control->rect = RECT{room.left - vq::UpDownWidth, room.top, room.left, room.bottom};
      }
      vq::TouchLocked(*partner);
    }
    vq::SetUpDownPositionLocked(*control, position, notifications);
  }
  // Delivery waits until the lock is released: the mutex is not recursive, so a receiver calling
  // back into code that locks the model would otherwise deadlock.
  vq::Deliver(notifications);
  return upDown;
}
