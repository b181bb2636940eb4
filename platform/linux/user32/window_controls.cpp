// The standard controls (buttons, edit boxes, static texts, combo boxes), answered by the model on the caller's
// thread, and the classes of controls that CreateWindowExA knows.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "window_metrics.h"
#include "window_model.h"

namespace vq {
namespace {

LRESULT ButtonMessage(Window& button, UINT message, WPARAM wParam, Notifications& notifications) {
  switch (message) {
    case BM_SETCHECK:
      // Setting the state it already has leaves the revision alone, so the view is not told of a
      // change.
      if (button.check != static_cast<int>(wParam)) {
        button.check = static_cast<int>(wParam);
        TouchLocked(button);
      }
      return 0;
    case BM_GETCHECK:
      return button.check;
    case BM_CLICK:
      // Takes the same path as a person's click, so the auto styles change the check and the
      // parent is owed BN_CLICKED.
      ClickButtonLocked(button, notifications);
      return 0;
    default:
      return 0;
  }
}

LRESULT ComboMessage(Window& combo, UINT message, WPARAM wParam, LPARAM lParam) {
  int count = static_cast<int>(combo.items.size());
  // Holds an item index only for the messages that pass one. A wParam of -1 becomes index -1,
  // which CB_SETCURSEL takes as "no selection".
  int index = static_cast<int>(wParam);
  switch (message) {
    case CB_RESETCONTENT:
      // The items and their data are parallel lists and must be cleared and grown together, or an
      // index would reach another item's value.
      combo.items.clear();
      combo.itemData.clear();
      combo.selection = -1;
      combo.text.clear();
      break;
    case CB_ADDSTRING: {
      std::string item = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      auto at = combo.items.end();
      // The search needs a list already in order, compares without case, and places an equal
      // string after those present. Adding "banana" to "apple", "Pear" gives position 1. Without
      // CBS_SORT the item goes at the end.
      if (combo.style & CBS_SORT)
        at = std::upper_bound(combo.items.begin(), combo.items.end(), item,
                              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
      // The position is kept as a number because the insertion into the items makes the iterator
      // unusable.
      int added = static_cast<int>(at - combo.items.begin());
      combo.itemData.insert(combo.itemData.begin() + added, 0);
      combo.items.insert(at, item);
      // Keeps the same item selected when one is inserted at or before it: with selection 2, an
      // insertion at 1 moves it to 3. A selection of -1 is never moved, as positions start at 0.
      if (combo.selection >= added) combo.selection++;
      TouchLocked(combo);
      return added;
    }
    case CB_SETCURSEL:
      combo.selection = (index >= 0 && index < count) ? index : -1;
      // The text follows the chosen item, which is how WM_GETTEXT on the combo box returns the
      // selection. An index out of range clears both and answers CB_ERR.
      combo.text = combo.selection >= 0 ? combo.items[combo.selection] : "";
      TouchLocked(combo);
      return combo.selection >= 0 ? combo.selection : CB_ERR;
    case CB_GETCURSEL:
      return combo.selection >= 0 ? combo.selection : CB_ERR;
    case CB_GETCOUNT:
      return count;
    case CB_GETLBTEXT:
      if (index < 0 || index >= count || !lParam) return CB_ERR;
      // The message carries no buffer size, so the caller must provide CB_GETLBTEXTLEN plus one
      // bytes. The terminator is copied but not counted in the result.
      std::memcpy(reinterpret_cast<LPSTR>(lParam), combo.items[index].c_str(), combo.items[index].size() + 1);
      return static_cast<LRESULT>(combo.items[index].size());
    case CB_GETITEMDATA:
      return (index < 0 || index >= count) ? CB_ERR : combo.itemData[index];
    case CB_SETITEMDATA:
      if (index < 0 || index >= count) return CB_ERR;
      combo.itemData[index] = lParam;
      return TRUE;
    case CB_GETLBTEXTLEN:
      return (index < 0 || index >= count) ? CB_ERR : static_cast<LRESULT>(combo.items[index].size());
    case CB_GETDROPPEDSTATE:
      return combo.dropped;
    case WM_SETTEXT:
      return (combo.style & 0x3) == CBS_DROPDOWNLIST ? CB_ERR : TRUE;
    default:
      return 0;
  }
  // Reached only by CB_RESETCONTENT; the other cases return by themselves.
  TouchLocked(combo);
  return 0;
}

LRESULT AnswerButton(Window& button, UINT message, WPARAM wParam, LPARAM lParam, Notifications& notifications) {
  // Relies on the BM_ messages being numbered without gaps from BM_GETCHECK to BM_CLICK. Those in
  // the range that ButtonMessage does not handle answer 0.
  if (message >= BM_GETCHECK && message <= BM_CLICK) return ButtonMessage(button, message, wParam, notifications);
  return AnswerTextMessageLocked(button, message, wParam, lParam, notifications);
}

LRESULT AnswerEdit(Window& edit, UINT message, WPARAM wParam, LPARAM lParam, Notifications& notifications) {
  if (message == EM_LIMITTEXT) {
    // Zero means the largest limit. The cap is applied before the cast, so a huge wParam cannot
    // turn into a negative int. Text set through WM_SETTEXT is not cut to this limit.
    edit.limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
    return 0;
  }
  return AnswerTextMessageLocked(edit, message, wParam, lParam, notifications);
}

LRESULT AnswerCombo(Window& combo, UINT message, WPARAM wParam, LPARAM lParam, Notifications& notifications) {
  // CB_GETDROPPEDSTATE lies outside the range and is named on its own. WM_SETTEXT is diverted too,
  // so it does not reach the general text handler.
  if ((message >= CB_ADDSTRING && message <= CB_SETITEMDATA) || message == CB_GETDROPPEDSTATE || message == WM_SETTEXT)
    return ComboMessage(combo, message, wParam, lParam);
  return AnswerTextMessageLocked(combo, message, wParam, lParam, notifications);
}

// A combo box with a list that drops down shows its closed height; the height given is the dropped list's.
void PrepareCombo(Window& made) {
  // The low two bits of the style hold the combo type. A simple combo box keeps the height it was
  // given.
  if ((made.style & 0x3) == CBS_SIMPLE) return;
  // The height must be saved before the bottom edge is replaced: top 10 and bottom 110 give a
  // dropped height of 100 and a new bottom of 31.
  made.dropHeight = made.rect.bottom - made.rect.top;
  made.rect.bottom = made.rect.top + ComboClosedHeight;
}

// Known control classes, the standard ones first (model lock held, or before any thread starts).
std::vector<ControlClass>& ControlClasses() {
  static std::vector<ControlClass> classes = {
      {"Button", Kind::Button, AnswerButton, nullptr},
      {"Edit", Kind::Edit, AnswerEdit, nullptr},
      {"Static", Kind::Static, AnswerTextMessageLocked, nullptr},
      {"ComboBox", Kind::ComboBox, AnswerCombo, PrepareCombo},
  };
  return classes;
}

}  // namespace

int CopyText(const std::string& text, LPSTR buffer, int size) {
  // Without room for even the terminator nothing is written.
  if (!buffer || size <= 0) return 0;
  // One byte is kept for the terminator: "Hello" into 4 bytes copies "Hel" and returns 3.
  int copied = std::min(static_cast<int>(text.size()), size - 1);
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return copied;
}

// The new text is not compared with the old, so setting the same text again still counts as a
// change.
void SetControlTextLocked(Window& control, const std::string& text, Notifications& notifications) {
  control.text = text;
  TouchLocked(control);
  // A single-line edit box reports text set from outside as a change; a multiline one does not.
  if (control.kind == Kind::Edit && !(control.style & ES_MULTILINE)) NotifyParentLocked(control, EN_CHANGE, notifications);
}

void ClickButtonLocked(Window& button, Notifications& notifications) {
  DWORD type = button.style & BS_TYPEMASK;
  if (type == BS_AUTORADIOBUTTON) {
    // The group runs from the nearest control at or before this one that carries WS_GROUP to the next one.
    std::vector<Window*> siblings = ChildrenLocked(button.parent);
    // The button may be missing from the list, for instance when it has no parent; then no other
    // button is cleared.
    auto self = std::find(siblings.begin(), siblings.end(), &button);
    if (self != siblings.end()) {
      auto first = self;
      while (first != siblings.begin() && !((*first)->style & WS_GROUP)) --first;
      // Starts after the button itself, so its own WS_GROUP does not end the group at once. With
      // siblings A (WS_GROUP), B and C (WS_GROUP), a click on B covers A and B.
      auto last = self + 1;
      while (last != siblings.end() && !((*last)->style & WS_GROUP)) ++last;
      for (auto it = first; it != last; ++it) {
        DWORD otherType = (*it)->style & BS_TYPEMASK;
        // Only radio buttons that are checked are cleared and touched; check boxes and other
        // controls inside the group keep their state.
        if (*it != &button && (*it)->kind == Kind::Button &&
            (otherType == BS_AUTORADIOBUTTON || otherType == BS_RADIOBUTTON) && (*it)->check != BST_UNCHECKED) {
          (*it)->check = BST_UNCHECKED;
          TouchLocked(**it);
        }
      }
    }
    // Stands outside the search, so the clicked button is checked whether or not its group was
    // found.
    button.check = BST_CHECKED;
  } else if (type == BS_AUTOCHECKBOX) {
    // Any state other than checked, the indeterminate one included, becomes checked.
    button.check = button.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  } else if (type == BS_AUTO3STATE) {
    // Steps through unchecked, checked, indeterminate and back: 0, 1, 2, 0.
    button.check = (button.check + 1) % 3;
  }
  TouchLocked(button);
  // Push buttons and the styles without "AUTO" reach this with their check unchanged; the parent
  // decides what the click means.
  NotifyParentLocked(button, BN_CLICKED, notifications);
}

void RegisterControlClass(const ControlClass& control) {
  std::lock_guard<std::mutex> lock(ModelLock());
  // The first registration of a name wins, so registering it again does nothing. The lock is taken
  // here and the caller must not hold it.
  if (!FindControlClassLocked(control.name)) ControlClasses().push_back(control);
}

// The result points into a vector that can move when another class is registered, so use it under
// the same lock and do not store it. A null name matches nothing.
const ControlClass* FindControlClassLocked(LPCSTR name) {
  for (const ControlClass& known : ControlClasses())
    if (name && strcasecmp(known.name, name) == 0) return &known;
  return nullptr;
}

LRESULT AnswerTextMessageLocked(Window& control, UINT message, WPARAM wParam, LPARAM lParam,
                                Notifications& notifications) {
  switch (message) {
    case WM_SETTEXT:
      SetControlTextLocked(control, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", notifications);
      return TRUE;
    case WM_GETTEXT:
      return CopyText(control.text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      // The full length without the terminator, so a buffer for WM_GETTEXT needs one byte more.
      return static_cast<LRESULT>(control.text.size());
    case WM_SETREDRAW:
      control.redraw = wParam != 0;
      // Turning drawing back on marks the control as changed; turning it off does not.
      if (control.redraw) TouchLocked(control);
      return 0;
    case WM_CHANGEUISTATE:  // up to the parent, as DefWindowProc passes it
      // Only queued, because the lock is held here. A control without a parent drops the request.
      if (control.parent) notifications.push_back(Notification{control.parent, WM_CHANGEUISTATE, wParam, lParam});
      return 0;
    case WM_UPDATEUISTATE:
      UpdateUiStateLocked(control, wParam);
      return 0;
    case WM_QUERYUISTATE:
      return control.uiState;
    default:
      return 0;
  }
}

LRESULT HandleControlMessageLocked(Window& control, UINT message, WPARAM wParam, LPARAM lParam,
                                   Notifications& notifications) {
  // A control whose record has no answer function still handles text, redraw and UI state.
  return control.answer ? control.answer(control, message, wParam, lParam, notifications)
                        : AnswerTextMessageLocked(control, message, wParam, lParam, notifications);
}

}  // namespace vq
