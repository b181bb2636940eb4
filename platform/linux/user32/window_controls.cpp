// The messages of the standard and common controls, answered by the model on the caller's thread.
#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "window_model.h"

namespace vq {
namespace {

int Clamp(int value, int low, int high) { return std::max(std::min(low, high), std::min(value, std::max(low, high))); }

LRESULT TextMessage(Window& control, UINT message, WPARAM wParam, LPARAM lParam, Notifications& notifications) {
  switch (message) {
    case WM_SETTEXT:
      SetControlTextLocked(control, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", notifications);
      return TRUE;
    case WM_GETTEXT:
      return CopyText(control.text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(control.text.size());
    case WM_SETREDRAW:
      control.redraw = wParam != 0;
      if (control.redraw) TouchLocked(control);
      return 0;
    default:
      return 0;
  }
}

LRESULT ProgressMessage(Window& bar, UINT message, WPARAM wParam, LPARAM lParam) {
  int previous = bar.position;
  switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(bar.low, bar.high);
      if (message == PBM_SETRANGE) {
        bar.low = LOWORD(lParam);
        bar.high = HIWORD(lParam);
      } else {
        bar.low = static_cast<int>(wParam);
        bar.high = static_cast<int>(lParam);
      }
      bar.position = Clamp(bar.position, bar.low, bar.high);
      TouchLocked(bar);
      return old;
    }
    case PBM_GETRANGE:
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

LRESULT ButtonMessage(Window& button, UINT message, WPARAM wParam, Notifications& notifications) {
  switch (message) {
    case BM_SETCHECK:
      if (button.check != static_cast<int>(wParam)) {
        button.check = static_cast<int>(wParam);
        TouchLocked(button);
      }
      return 0;
    case BM_GETCHECK:
      return button.check;
    case BM_CLICK:
      ClickButtonLocked(button, notifications);
      return 0;
    default:
      return 0;
  }
}

LRESULT ComboMessage(Window& combo, UINT message, WPARAM wParam, LPARAM lParam) {
  int count = static_cast<int>(combo.items.size());
  int index = static_cast<int>(wParam);
  switch (message) {
    case CB_RESETCONTENT:
      combo.items.clear();
      combo.selection = -1;
      combo.text.clear();
      break;
    case CB_ADDSTRING: {
      std::string item = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      auto at = combo.items.end();
      if (combo.style & CBS_SORT)
        at = std::upper_bound(combo.items.begin(), combo.items.end(), item,
                              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
      int added = static_cast<int>(at - combo.items.begin());
      combo.items.insert(at, item);
      if (combo.selection >= added) combo.selection++;
      TouchLocked(combo);
      return added;
    }
    case CB_SETCURSEL:
      combo.selection = (index >= 0 && index < count) ? index : -1;
      combo.text = combo.selection >= 0 ? combo.items[combo.selection] : "";
      TouchLocked(combo);
      return combo.selection >= 0 ? combo.selection : CB_ERR;
    case CB_GETCURSEL:
      return combo.selection >= 0 ? combo.selection : CB_ERR;
    case CB_GETCOUNT:
      return count;
    case CB_GETLBTEXT:
      if (index < 0 || index >= count || !lParam) return CB_ERR;
      std::memcpy(reinterpret_cast<LPSTR>(lParam), combo.items[index].c_str(), combo.items[index].size() + 1);
      return static_cast<LRESULT>(combo.items[index].size());
    case CB_GETLBTEXTLEN:
      return (index < 0 || index >= count) ? CB_ERR : static_cast<LRESULT>(combo.items[index].size());
    case WM_SETTEXT:
      return (combo.style & 0x3) == CBS_DROPDOWNLIST ? CB_ERR : TRUE;
    default:
      return 0;
  }
  TouchLocked(combo);
  return 0;
}

LRESULT ListMessage(Window& list, UINT message, WPARAM wParam, LPARAM lParam, Notifications& notifications) {
  int count = static_cast<int>(list.rows.size());
  int index = static_cast<int>(static_cast<intptr_t>(wParam));
  switch (message) {
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return list.listExStyle;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = list.listExStyle;
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      list.listExStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      TouchLocked(list);
      // Turning check boxes on gives every row the unticked image; turning them off takes the images away.
      bool boxes = list.listExStyle & LVS_EX_CHECKBOXES;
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
      int at = std::min(index, static_cast<int>(list.columns.size()));
      list.columns.insert(list.columns.begin() + at, added);
      TouchLocked(list);
      return at;
    }
    case LVM_GETCOLUMNWIDTH:
      return (index >= 0 && index < static_cast<int>(list.columns.size())) ? list.columns[index].width : 0;
    case LVM_DELETEALLITEMS:
      list.rows.clear();
      TouchLocked(list);
      return TRUE;
    case LVM_GETITEMCOUNT:
      return count;
    case LVM_INSERTITEMA: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item || item->iItem < 0 || item->iSubItem != 0) return -1;
      ListRow row;
      if ((item->mask & LVIF_TEXT) && item->pszText) row.text = item->pszText;
      if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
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
      for (int row = (index == -1 ? 0 : index); row < (index == -1 ? count : index + 1); row++)
        ChangeRowStateLocked(list, row, item->state, item->stateMask, notifications);
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return (index >= 0 && index < count) ? (list.rows[index].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item || index < 0 || index >= count) return 0;
      return CopyText(item->iSubItem == 0 ? list.rows[index].text : std::string(), item->pszText, item->cchTextMax);
    }
    default:
      return TextMessage(list, message, wParam, lParam, notifications);
  }
}

LRESULT UpDownMessage(Window& upDown, UINT message, WPARAM wParam, LPARAM lParam, Notifications& notifications) {
  switch (message) {
    case UDM_SETRANGE:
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

}  // namespace

int CopyText(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int copied = std::min(static_cast<int>(text.size()), size - 1);
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return copied;
}

void SetControlTextLocked(Window& control, const std::string& text, Notifications& notifications) {
  control.text = text;
  TouchLocked(control);
  // A single-line edit box reports text set from outside as a change; a multiline one does not.
  if (control.kind == Kind::Edit && !(control.style & ES_MULTILINE)) NotifyParentLocked(control, EN_CHANGE, notifications);
}

void ChangeRowStateLocked(Window& list, int row, UINT state, UINT mask, Notifications& notifications) {
  UINT old = list.rows[row].state;
  UINT changed = (old & ~mask) | (state & mask);
  if (changed == old) return;
  // Selection (single-selection lists) and focus belong to one row at a time: the others lose them first.
  UINT exclusive = (changed & ~old) & (LVIS_FOCUSED | ((list.style & LVS_SINGLESEL) ? LVIS_SELECTED : 0));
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
  note.listView.uNewState = changed;
  note.listView.uOldState = old;
  note.listView.uChanged = LVIF_STATE;
  notifications.push_back(note);
}

bool ReadBuddyPositionLocked(Window& upDown) {
  Window* buddy = FindWindowLocked(upDown.buddy);
  if (!buddy) return false;
  std::string digits;
  for (char c : buddy->text)
    if (!(c == ',' && !(upDown.style & UDS_NOTHOUSANDS)) && c != ' ') digits += c;
  char* end = nullptr;
  long value = std::strtol(digits.c_str(), &end, 10);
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

void ClickButtonLocked(Window& button, Notifications& notifications) {
  DWORD type = button.style & BS_TYPEMASK;
  if (type == BS_AUTORADIOBUTTON) {
    // The group runs from the nearest control at or before this one that carries WS_GROUP to the next one.
    std::vector<Window*> siblings = ChildrenLocked(button.parent);
    auto self = std::find(siblings.begin(), siblings.end(), &button);
    if (self != siblings.end()) {
      auto first = self;
      while (first != siblings.begin() && !((*first)->style & WS_GROUP)) --first;
      auto last = self + 1;
      while (last != siblings.end() && !((*last)->style & WS_GROUP)) ++last;
      for (auto it = first; it != last; ++it) {
        DWORD otherType = (*it)->style & BS_TYPEMASK;
        if (*it != &button && (*it)->kind == Kind::Button &&
            (otherType == BS_AUTORADIOBUTTON || otherType == BS_RADIOBUTTON) && (*it)->check != BST_UNCHECKED) {
          (*it)->check = BST_UNCHECKED;
          TouchLocked(**it);
        }
      }
    }
    button.check = BST_CHECKED;
  } else if (type == BS_AUTOCHECKBOX) {
    button.check = button.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  } else if (type == BS_AUTO3STATE) {
    button.check = (button.check + 1) % 3;
  }
  TouchLocked(button);
  NotifyParentLocked(button, BN_CLICKED, notifications);
}

LRESULT HandleControlMessageLocked(Window& control, UINT message, WPARAM wParam, LPARAM lParam,
                                   Notifications& notifications) {
  switch (control.kind) {
    case Kind::Progress:
      if (message >= PBM_SETRANGE && message <= PBM_GETPOS) return ProgressMessage(control, message, wParam, lParam);
      break;
    case Kind::Button:
      if (message >= BM_GETCHECK && message <= BM_CLICK) return ButtonMessage(control, message, wParam, notifications);
      break;
    case Kind::Edit:
      if (message == EM_LIMITTEXT) {
        control.limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
        return 0;
      }
      break;
    case Kind::ComboBox:
      if ((message >= CB_ADDSTRING && message <= CB_SETCURSEL) || message == WM_SETTEXT)
        return ComboMessage(control, message, wParam, lParam);
      break;
    case Kind::ListView:
      return ListMessage(control, message, wParam, lParam, notifications);
    case Kind::UpDown:
      if (message >= UDM_SETRANGE && message <= UDM_GETBUDDY)
        return UpDownMessage(control, message, wParam, lParam, notifications);
      break;
    default:
      break;
  }
  return TextMessage(control, message, wParam, lParam, notifications);
}

}  // namespace vq
