// The user32 calls that read and change windows: text, enable state, focus, position, visibility, dialog items.
#include <climits>

#include "message_queue.h"
#include "window_metrics.h"
#include "win_files.h"

namespace {

// Runs an action on a window's record under the lock; false (with the Win32 error) when the handle is stale.
template <typename Action>
bool WithWindow(HWND window, Action action) {
  // The mutex is not recursive and stays held while the action runs, so an action may use only the
  // helpers that expect the lock. Calling GetParent, IsWindow or SendMessageA from inside one
  // risks locking it a second time on the same thread.
  std::lock_guard<std::mutex> lock(vq::ModelLock());
  vq::Window* found = vq::FindWindowLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  action(*found);
  return true;
}

void QueueMessage(vq::Notifications& notifications, HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
  vq::Notification note;
  note.target = target;
  note.message = message;
  note.wParam = wParam;
  note.lParam = lParam;
  notifications.push_back(note);
}

// Width goes in the low word and height in the high word: a 300 x 200 client area gives
// 0x00C8012C. Callers must store the new rectangle and minimized flag first, because both are read
// here.
LPARAM ClientSizeParam(const vq::Window& window) {
  return window.minimized ? 0 : MAKELPARAM(vq::ClientWidthOf(window), vq::ClientHeightOf(window));
}

}  // namespace

// Both go through the window's own message, as Windows does; a stale handle answers 0.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR text, int size) {
  // Emptied first, so the caller holds a terminated string even when nothing answers the message.
  if (text && size > 0) text[0] = '\0';
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) { return SetWindowTextA(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
  // GetWindowTextA is not reached when the control is missing, so the buffer has to be emptied
  // here as well.
  if (text && size > 0) text[0] = '\0';
  HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(GetWindowTextA(control, text, size)) : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard<std::mutex> lock(vq::ModelLock());
  // Separates two null answers: a stale dialog handle sets the error, while a live dialog without
  // such a control leaves the last error alone.
  if (!vq::FindWindowLocked(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Only direct children are searched, and when several share an id the one created first wins.
  vq::Window* control = vq::FindChildLocked(dialog, id);
  return control ? control->handle : nullptr;
}

int GetDlgCtrlID(HWND window) {
  int id = 0;
  // A window without WS_CHILD answers 0 whatever its record holds, the same answer as a stale
  // handle.
  WithWindow(window, [&](vq::Window& found) { id = (found.style & WS_CHILD) ? found.id : 0; });
  return id;
}

HWND GetParent(HWND window) {
  HWND parent = nullptr;
  WithWindow(window, [&](vq::Window& found) { parent = found.parent; });
  return parent;
}

BOOL IsWindow(HWND window) {
  std::lock_guard<std::mutex> lock(vq::ModelLock());
  return vq::FindWindowLocked(window) != nullptr;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled = false;
  bool notify = false;
  vq::Notifications notifications;
  WithWindow(window, [&](vq::Window& found) {
    wasDisabled = found.style & WS_DISABLED;
    // Nothing changes when the window is already in the wanted state: no new revision and no
    // WM_ENABLE, but the old state is still returned. Enabling a disabled window compares true
    // with false and goes on.
    if (wasDisabled == !enable) return;
    found.style = enable ? (found.style & ~WS_DISABLED) : (found.style | WS_DISABLED);
    vq::TouchLocked(found);
    // A window that is disabled loses the keyboard focus.
    if (!enable && vq::FocusLocked() == window) vq::FocusLocked() = nullptr;
    // Only noted here. The message is sent below, once the lock is free, because the window's
    // procedure may call back into these functions.
    notify = vq::HasProcedure(found);
  });
  if (notify) SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  bool enabled = false;
  WithWindow(window, [&](vq::Window& found) { enabled = !(found.style & WS_DISABLED); });
  return enabled ? TRUE : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  char text[512];
  HWND control = GetDlgItem(dialog, id);
  if (!control) return 0;
  // At most 511 characters are read. GetWindowTextA empties the buffer before asking, so a control
  // without text fails the digit test below.
  GetWindowTextA(control, text, sizeof text);
  // Leading blanks are skipped, then an optional minus sign (signed reads only) and at least one digit;
  // reading stops at the first other character. A value out of range reads as a failure.
  const char* at = text;
  while (*at == ' ' || *at == '\t') at++;
  // In an unsigned read the minus sign is just another non-digit, so "-5" fails with translated
  // left FALSE.
  bool negative = isSigned && *at == '-';
  if (negative) at++;
  if (*at < '0' || *at > '9') return 0;
  unsigned long long value = 0;
  // The limits are 2147483647 for a signed read, 2147483648 after a minus sign, and 4294967295 for
  // an unsigned read.
  unsigned long long most = isSigned ? (negative ? 1ULL + INT_MAX : static_cast<unsigned long long>(INT_MAX)) : UINT_MAX;
  for (; *at >= '0' && *at <= '9'; at++) {
    value = value * 10 + static_cast<unsigned>(*at - '0');
    // Testing after each digit keeps the value below about ten times the limit, so the 64-bit sum
    // cannot overflow however long the digits run.
    if (value > most) return 0;
  }
  if (translated) *translated = TRUE;
  // Negating in 64 bits lets 2147483648 become the smallest int. A signed read of " -12x" gives
  // -12, returned as 4294967284 with translated set to TRUE.
  return negative ? static_cast<UINT>(-static_cast<long long>(value)) : static_cast<UINT>(value);
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

HWND SetFocus(HWND window) {
  HWND previous;
  vq::Notifications notifications;
  {
    std::lock_guard<std::mutex> lock(vq::ModelLock());
    vq::Window* gaining = vq::FindWindowLocked(window);
    // A null window is allowed and clears the focus; an unknown handle is refused and the focus
    // stays where it was.
    if (window && !gaining) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    previous = vq::FocusLocked();
    // Setting the focus where it already is sends nothing.
    if (previous == window) return previous;
    // Stored before anything is delivered, so a handler that calls GetFocus already sees the new
    // window.
    vq::FocusLocked() = window;
    // With no previous focus this finds no record, since no window has a null handle. The losing
    // side is queued before the gaining side, and that is the order of delivery.
    if (vq::Window* losing = vq::FindWindowLocked(previous)) {
      vq::TouchLocked(*losing);
      if (losing->kind == vq::Kind::Edit) vq::NotifyParentLocked(*losing, EN_KILLFOCUS, notifications);
      if (vq::HasProcedure(*losing)) QueueMessage(notifications, previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    if (gaining) {
      vq::TouchLocked(*gaining);
      if (gaining->kind == vq::Kind::Edit) vq::NotifyParentLocked(*gaining, EN_SETFOCUS, notifications);
      if (vq::HasProcedure(*gaining)) QueueMessage(notifications, window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
  }
  // The inner block has released the lock by now, so the receivers can call window functions
  // themselves.
  vq::Deliver(notifications);
  return previous;
}

HWND GetFocus() {
  std::lock_guard<std::mutex> lock(vq::ModelLock());
  return vq::FocusLocked();
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  vq::Notifications notifications;
  bool found = WithWindow(window, [&](vq::Window& moving) {
    RECT old = moving.rect;
    // Right and bottom are stored as edges, not sizes: x 10, y 20, width 300, height 200 becomes
    // {10, 20, 310, 220}.
    moving.rect = RECT{x, y, x + width, y + height};
    vq::TouchLocked(moving);
    // Controls answered by the model only take the new rectangle; WM_MOVE and WM_SIZE are for
    // windows with a procedure.
    if (!vq::HasProcedure(moving)) return;
    if (old.left != x || old.top != y) {
      // WM_MOVE carries the corner of the client area, not of the frame, and it is worked out from
      // the rectangle just stored.
      POINT origin = vq::ClientOriginLocked(moving);
      QueueMessage(notifications, window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    if (old.right - old.left != width || old.bottom - old.top != height)
      QueueMessage(notifications, window, WM_SIZE, moving.minimized ? SIZE_MINIMIZED : SIZE_RESTORED, ClientSizeParam(moving));
  });
  vq::Deliver(notifications);
  return found ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  return WithWindow(window, [&](vq::Window& found) {
           RECT placed = found.rect;
           // A child's rectangle is kept in its parent's client coordinates and has to be shifted
           // to the screen. With the parent's client area at (100, 130), a child at {10, 20, 60,
           // 40} reads {110, 150, 160, 170}. Other windows are already in screen coordinates.
           if (const vq::Window* parent = vq::FindWindowLocked(found.parent); parent && (found.style & WS_CHILD)) {
             POINT origin = vq::ClientOriginLocked(*parent);
             placed = RECT{placed.left + origin.x, placed.top + origin.y, placed.right + origin.x, placed.bottom + origin.y};
           }
           if (rect) *rect = placed;
         })
             ? TRUE
             : FALSE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  return WithWindow(window, [&](vq::Window& found) {
           if (rect) *rect = RECT{0, 0, vq::ClientWidthOf(found), vq::ClientHeightOf(found)};
         })
             ? TRUE
             : FALSE;
}

BOOL ShowWindow(HWND window, int command) {
  bool wasVisible = false;
  vq::Notifications notifications;
  WithWindow(window, [&](vq::Window& found) {
    wasVisible = found.style & WS_VISIBLE;
    bool visible = command != SW_HIDE;
    // A minimized window stays minimized through other commands, SW_SHOW and SW_HIDE included,
    // until SW_RESTORE or SW_SHOWNORMAL.
    bool minimized = command == SW_MINIMIZE || (found.minimized && command != SW_RESTORE && command != SW_SHOWNORMAL);
    found.style = visible ? (found.style | WS_VISIBLE) : (found.style & ~WS_VISIBLE);
    // Compared before the flag is overwritten; the flag is then stored before ClientSizeParam
    // reads it for WM_SIZE.
    bool sizeChanged = minimized != found.minimized;
    found.minimized = minimized;
    vq::TouchLocked(found);
    if (!vq::HasProcedure(found)) return;
    if (visible != wasVisible) QueueMessage(notifications, window, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    if (sizeChanged)
      QueueMessage(notifications, window, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED, ClientSizeParam(found));
  });
  vq::Deliver(notifications);
  return wasVisible ? TRUE : FALSE;
}

// Nothing is painted here; the answer only says whether the handle is live.
BOOL UpdateWindow(HWND window) { return IsWindow(window); }
