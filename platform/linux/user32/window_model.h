// The window model: every window and control by handle, with its class, text, style and control state.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win_commctrl.h"

namespace vq {

// What answers a window's messages: a procedure (registered class or dialog), or the model itself (controls).
enum class Kind { Frame, Dialog, Button, Edit, Static, ComboBox, ListView, Progress, StatusBar, UpDown };

struct Window;
struct Notification;
using Notifications = std::vector<Notification>;
// Answers a message to a control of one class (lock held).
using ControlAnswer = LRESULT (*)(Window& control, UINT message, WPARAM wParam, LPARAM lParam,
                                  Notifications& notifications);

struct ListRow {
  std::string text;
  UINT state = 0;  // LVIS_* bits, with the state image index in bits 12-15
};

struct ListColumn {
  std::string text;
  int width = 0;
  int format = LVCFMT_LEFT;
};

struct Window {
  HWND handle = nullptr;
  Kind kind = Kind::Frame;
  std::string className;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  HWND parent = nullptr;
  RECT rect{};  // window rectangle: in the parent's client coordinates, in screen coordinates when top-level
  std::thread::id thread;  // the thread that created it; its procedure runs only there
  WNDPROC windowProc = nullptr;
  DLGPROC dialogProc = nullptr;
  ControlAnswer answer = nullptr;  // controls: their class's messages
  HICON icon = nullptr;         // the class icon of a registered-class window
  HBRUSH background = nullptr;  // the class background brush (COLOR_* + 1)
  uint64_t revision = 0;        // model revision of its last visible change
  bool redraw = true;           // WM_SETREDRAW
  bool destroying = false;      // DestroyWindow has begun
  bool minimized = false;
  UINT uiState = UISF_HIDEFOCUS | UISF_HIDEACCEL;  // keyboard cues hidden until the keyboard is used

  int check = BST_UNCHECKED;  // buttons

  int low = 0, high = 100, position = 0, step = 10;  // progress bar; up-down: low = lower, high = upper
  HWND buddy = nullptr;                              // up-down

  int limit = 0x7FFFFFFE;  // edit box: most characters a person may type

  std::vector<std::string> items;  // combo box
  std::vector<LPARAM> itemData;    // combo box: each item's CB_SETITEMDATA value
  int selection = -1;
  int dropHeight = 0;  // combo box: height of the dropped list in pixels
  bool dropped = false;  // combo box: its list is open
  int droppedFrom = -1;  // combo box: the selection its list opened on

  DWORD listExStyle = 0;  // list view
  std::vector<ListColumn> columns;
  std::vector<ListRow> rows;
  int topRow = 0;              // list view: the first row shown
  std::string searchText;      // list view: the characters typed for its type-ahead search
  unsigned long searchTime = 0;  // when the last of them was typed, in milliseconds
};

// Registered-class windows and dialogs answer through a procedure on their own thread; controls through the model.
inline bool HasProcedure(const Window& window) { return window.kind == Kind::Frame || window.kind == Kind::Dialog; }

// A notification a control owes its parent, delivered after the model's lock is released.
struct Notification {
  HWND target = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool carriesListView = false;  // lParam is &listView
  NMLISTVIEW listView{};
};

// A class of control that the model answers: its name for CreateWindowExA, its kind, its messages, and what a
// new control of the class starts with (or null).
struct ControlClass {
  const char* name;
  Kind kind;
  ControlAnswer answer;
  void (*prepare)(Window& made);
};
// Makes a control class known to CreateWindowExA. The standard controls are known from the start; the common
// controls' library registers its classes when the program loads it, as on Windows.
void RegisterControlClass(const ControlClass& control);
// The control class of a name, compared without case, or null (lock held).
const ControlClass* FindControlClassLocked(LPCSTR name);

// The one lock over every window record.
std::mutex& ModelLock();
// The window record for a handle, or null (lock held).
Window* FindWindowLocked(HWND window);
// Every live window in creation order (lock held).
const std::map<uintptr_t, std::unique_ptr<Window>>& AllWindowsLocked();
// The children of a window in creation order, which is also their tab and group order (lock held).
std::vector<Window*> ChildrenLocked(HWND parent);
// The child with a control id (lock held).
Window* FindChildLocked(HWND parent, int id);
// Adds a record and gives it a fresh handle (lock held).
Window* AddWindowLocked(std::unique_ptr<Window> window);
// The top-level window a window belongs to (itself when it is one), or null (lock held).
Window* TopLevelLocked(HWND window);
// WM_UPDATEUISTATE on one window: UIS_SET or UIS_CLEAR of the UISF_* flags in the high word (lock held).
void UpdateUiStateLocked(Window& window, WPARAM change);
// Removes a window and all its descendants (lock held).
void RemoveWindowLocked(HWND window);
// Marks a window as changed for the view.
void TouchLocked(Window& window);
// The window with the keyboard focus, or null (lock held).
HWND& FocusLocked();
// Revision of the last change of any window; the view repaints when it moves.
uint64_t ModelRevision();

// Sends each notification to its target (lock not held).
void Deliver(Notifications& notifications);

// Handles a message to a control that the model answers itself (lock held).
LRESULT HandleControlMessageLocked(Window& control, UINT message, WPARAM wParam, LPARAM lParam,
                                   Notifications& notifications);
// The messages every control takes: its text and WM_SETREDRAW (lock held).
LRESULT AnswerTextMessageLocked(Window& control, UINT message, WPARAM wParam, LPARAM lParam,
                                Notifications& notifications);
// Sets a control's text and queues the notification Windows sends for it (lock held).
void SetControlTextLocked(Window& control, const std::string& text, Notifications& notifications);
// Copies text into a caller's buffer of size bytes, truncated and terminated; returns the characters copied.
int CopyText(const std::string& text, LPSTR buffer, int size);
// A person's click on a button: auto check boxes toggle, an auto radio button takes the check from its
// group, then the parent gets BN_CLICKED (lock held).
void ClickButtonLocked(Window& button, Notifications& notifications);
// Queues WM_COMMAND with a notification code from a control to its parent (lock held).
void NotifyParentLocked(const Window& control, WORD code, Notifications& notifications);

}  // namespace vq
