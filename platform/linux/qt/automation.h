// A person's actions on windows and controls, turned into the notifications Windows sends. The Qt view calls
// these on real input, and tests call them directly, so both go through one path.
#pragma once

#include <functional>
#include <string>

#include "message_box.h"
#include "win_commctrl.h"

namespace vq {

// Each action returns false and does nothing when the control is gone, disabled (itself or a parent) or
// hidden, or when the action does not apply to it. Procedures are called on the calling thread when it owns
// them (the UI thread), as Windows calls them for sent messages.

// A click on a button: the button takes the focus; auto check boxes toggle, an auto radio button takes the
// check from its group; then the parent gets WM_COMMAND BN_CLICKED.
bool ClickButton(HWND button);
// The keyboard focus moves to a control (EN_KILLFOCUS / EN_SETFOCUS for edit boxes).
bool FocusControl(HWND control);
// A click on a list row's check box: state image 1 (unticked) and 2 (ticked) swap; LVN_ITEMCHANGED follows. The
// selected and focused row stay as they were, as in the Windows list view under Wine.
bool ToggleListCheck(HWND list, int row);
// A click on a list row (the left button on its text, the right button anywhere on it): it becomes the selected
// and focused row, scrolled into view whole.
bool SelectListRow(HWND list, int row);
// A click on a list's empty part: no row stays selected; the focused row keeps the focus.
bool ClearListSelection(HWND list);
// A key pressed in a list view, answered as the Windows list view answers it: Up, Down, Home and End move the
// selected and focused row (Down to the first row while none has the focus, Up nowhere); Page Down moves it to the
// last row shown whole, or a page on from there when it is that row, and Page Up likewise upwards; the list
// scrolls to show it; a key that would leave the focus on its row only scrolls it into view (the selection stays). Space
// swaps the focused row's tick and selects the row, and does nothing while no row has the focus.
enum class ListKey { Space, Up, Down, Home, End, PageUp, PageDown };
bool PressListKey(HWND list, ListKey key);
// A character typed in a list view: the characters typed within a second of each other are searched for at the
// start of the rows' texts, ignoring case. The first one searches from the row after the focused one (the first
// row while none is focused) round to it, a longer search from the focused row; the row found becomes the selected
// and focused one, and nothing changes when none is.
bool TypeListCharacter(HWND list, char character, unsigned long milliseconds);
// The list scrolled to show the given row first (as far as its rows allow): the wheel (three rows a notch) or its
// scroll bar.
bool ScrollListTo(HWND list, int top);
// A choice from a combo box's list (a click on an item, or a closed box's key or wheel): the selection moves
// and the parent gets CBN_SELCHANGE; an open list closes first (CBN_SELENDOK, CBN_CLOSEUP).
bool ChooseComboItem(HWND combo, int index);
// A drop-down combo box's list, opened and answered as the Windows combo box answers it under Wine. Opening it
// sends CBN_DROPDOWN. While it is open, Up and Down move the selection and the field at once, each with
// CBN_SELCHANGE (also at an end of the list, where it stays); Return closes it on that item (CBN_SELENDOK,
// CBN_CLOSEUP) and so does Escape (CBN_SELENDCANCEL, CBN_CLOSEUP). A click elsewhere closes it and puts back the
// item it opened on, with no CBN_SELCHANGE (CBN_SELENDCANCEL, CBN_CLOSEUP). Each is false while the list is not
// in the state it needs (open to close, closed to open).
enum class ComboKey { Up, Down, Return, Escape };
bool DropComboList(HWND combo);
// A character typed in a combo box, its list open or closed: the next item after the chosen one (round to it)
// that starts with the character, ignoring case, is chosen, with CBN_SELCHANGE, and an open list closes on it
// (CBN_SELENDOK, CBN_CLOSEUP first); nothing changes when no item does.
bool TypeComboCharacter(HWND combo, char character);
bool PressComboKey(HWND combo, ComboKey key);
bool CloseComboList(HWND combo);
// A person's edit that would leave this text in an edit box: refused when it puts a character other than a digit in
// an ES_NUMBER box (deleting one is always taken) or makes the text longer than the box's limit (EM_LIMITTEXT);
// otherwise the text is set and the parent gets EN_CHANGE.
bool EditText(HWND edit, const std::string& text);
// A paste replacing the characters from start to end (the selection): taken whatever it holds, ES_NUMBER
// checking typed keys only, and cut to what the box's limit leaves room for, as Windows documents; EN_CHANGE
// when the text changed.
bool PasteText(HWND edit, int start, int end, const std::string& pasted);
// Typing key by key at the end of the text ('\b' deletes the last character); the box takes the focus first.
// Keys the box refuses are dropped, as Windows drops them; false when any was.
bool TypeText(HWND edit, const std::string& keys);
// A click on an up-down arrow: the position moves one step within the range (from the buddy's text when it
// holds a valid number), the buddy shows it (UDS_SETBUDDYINT), and the parent gets WM_VSCROLL
// SB_THUMBPOSITION and SB_ENDSCROLL with the up-down's handle; the buddy takes the focus. Refused while the
// buddy is disabled.
bool ClickUpDown(HWND upDown, bool up);
// The wheel turned over an up-down control: a step a notch, as a click on the arrow away from the person (or
// towards), each with its WM_VSCROLL; the Windows control takes the wheel even while its buddy is disabled.
bool TurnUpDownWheel(HWND upDown, int notches);
// A key that moves the focus (Tab, an arrow) shows the focus rectangles from then on, and Alt the underlined
// letters as well: WM_CHANGEUISTATE UIS_CLEAR to the window with the focus, which passes it up to its top-level
// window, which clears the flags in every window inside it. False without a focused window.
bool ShowKeyboardCues(bool accelerators);
// The close box of a top-level window: WM_SYSCOMMAND SC_CLOSE, then WM_CLOSE, and by default DestroyWindow.
bool CloseFromFrame(HWND window);
// Minimising and restoring a top-level window from its frame (WM_SIZE SIZE_MINIMIZED / SIZE_RESTORED).
bool MinimizeFromFrame(HWND window);
bool RestoreFromFrame(HWND window);

// Dispatches the calling thread's posted messages and handles sent ones until the condition holds; false
// when timeoutMs passes first. A pending quit is left for the message loop.
bool PumpMessagesUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

}  // namespace vq
