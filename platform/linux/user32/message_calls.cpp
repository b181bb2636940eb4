// SendMessageA, PostMessageA, the message loop calls, and the default window and dialog procedures.
#include "message_queue.h"
#include "window_model.h"
#include "win_files.h"

namespace vq {
namespace {

// What the dialog manager does around a dialog procedure: the procedure's TRUE means handled, FALSE asks
// for the default handling.
LRESULT DefaultDialogProcedure(HWND dialog, DLGPROC procedure, UINT message, WPARAM wParam, LPARAM lParam) {
  // A dialog without a procedure counts as answering FALSE, so its messages get the default
  // handling.
  INT_PTR handled = procedure ? procedure(dialog, message, wParam, lParam) : FALSE;
  // The raw answer goes back, zero or not, because CreateDialogParamA decides from it whether to
  // set the focus.
  if (message == WM_INITDIALOG) return handled;
  if (handled) return 0;
  if (message == WM_CLOSE) {
    // Closing becomes a posted Cancel click, and the return keeps WM_CLOSE from DefWindowProcA,
    // which would destroy the dialog. The dialog procedure decides what Cancel does.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    return 0;
  }
  return DefWindowProcA(dialog, message, wParam, lParam);
}

}  // namespace

// Copies the procedure pointers under ModelLock and calls them after its release: procedures call
// back into functions that take this non-recursive mutex. A window destroyed before a sent message
// is reached gives 0.
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC windowProc = nullptr;
  DLGPROC dialogProc = nullptr;
  Kind kind;
  {
    std::lock_guard<std::mutex> lock(ModelLock());
    Window* found = FindWindowLocked(window);
    if (!found) return 0;
    kind = found->kind;
    windowProc = found->windowProc;
    dialogProc = found->dialogProc;
  }
  if (kind == Kind::Dialog) return DefaultDialogProcedure(window, dialogProc, message, wParam, lParam);
  return windowProc ? windowProc(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace vq

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  vq::Notifications notifications;
  LRESULT result = 0;
  std::thread::id owner;
  bool procedure;
  {
    std::lock_guard<std::mutex> lock(vq::ModelLock());
    vq::Window* found = vq::FindWindowLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    owner = found->thread;
    procedure = vq::HasProcedure(*found);
    // Controls are answered here, on the caller's thread; procedures run only on their own thread.
    if (!procedure) result = vq::HandleControlMessageLocked(*found, message, wParam, lParam, notifications);
  }
  // Only the handle goes on from here, since the found pointer may not be used once the lock is
  // released; CallProcedure looks the window up again. The cross-thread branch blocks until the
  // owner thread answers or ends.
  if (procedure)
    return owner == std::this_thread::get_id() ? vq::CallProcedure(window, message, wParam, lParam)
                                               : vq::SendToThread(owner, window, message, wParam, lParam);
  // Held back until ModelLock is free, so that code reached from a notification can call
  // SendMessageA again.
  vq::Deliver(notifications);
  return result;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

// A null window posts to the calling thread's own queue; DispatchMessageA later drops such a
// message, so the loop itself has to look at it.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::thread::id owner = std::this_thread::get_id();
  if (window) {
    std::lock_guard<std::mutex> lock(vq::ModelLock());
    vq::Window* found = vq::FindWindowLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    owner = found->thread;
  }
  if (vq::PostToThread(owner, MSG{window, message, wParam, lParam, 0, {0, 0}})) return TRUE;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // its thread has ended
  return FALSE;
}

// Waits without limit and ignores the window and range filters. FALSE means WM_QUIT, and taking it
// clears the quit flag, so one PostQuitMessage ends one loop.
BOOL GetMessageA(LPMSG message, HWND, UINT, UINT) {
  return vq::FetchMessage(message, -1, false) == vq::Fetched::Message ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

// Going through SendMessageA lets controls without a procedure be served too, and a window
// destroyed since the posting just yields 0.
LRESULT DispatchMessageA(const MSG* message) {
  if (!message || !message->hwnd) return 0;
  return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}

// This sets a flag instead of queueing a message: whatever is still in the posted queue, even if
// added later, is fetched before WM_QUIT.
void PostQuitMessage(int exitCode) { vq::PostQuit(exitCode); }

// Must be called without ModelLock held, as the cases lock it themselves or send further messages.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_ACTIVATE:  // an activated window that is not minimised takes the focus
      // The high word is the minimised flag: 0x00000001 (WA_ACTIVE) sets the focus, while
      // 0x00010001, active but minimised, leaves it alone.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(window);
      return 0;
    // Keyboard cues: a child passes a change up to its parent, a top-level window applies it to itself and to every
    // window inside it.
    case WM_CHANGEUISTATE: {
      HWND parent = nullptr;
      {
        std::lock_guard<std::mutex> lock(vq::ModelLock());
        vq::Window* found = vq::FindWindowLocked(window);
        if (found && (found->style & WS_CHILD)) parent = found->parent;
      }
      // Each step up is a send, so every parent's procedure sees the change before it climbs
      // further. An owned window without WS_CHILD counts as top-level here, although it has a
      // parent.
      return parent ? SendMessageA(parent, WM_CHANGEUISTATE, wParam, lParam) : SendMessageA(window, WM_UPDATEUISTATE, wParam, lParam);
    }
    case WM_UPDATEUISTATE: {
      // Handles are collected first because sending needs the lock released; a child destroyed in
      // the meantime is simply not found.
      std::vector<HWND> children;
      {
        std::lock_guard<std::mutex> lock(vq::ModelLock());
        vq::Window* found = vq::FindWindowLocked(window);
        if (!found) return 0;
        vq::UpdateUiStateLocked(*found, wParam);
        for (vq::Window* child : vq::ChildrenLocked(window)) children.push_back(child->handle);
      }
      for (HWND child : children) SendMessageA(child, WM_UPDATEUISTATE, wParam, lParam);
      return 0;
    }
    case WM_QUERYUISTATE: {
      std::lock_guard<std::mutex> lock(vq::ModelLock());
      vq::Window* found = vq::FindWindowLocked(window);
      return found ? found->uiState : 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits of the command are reserved for the system, so 0xF063 is masked to
      // 0xF060, SC_CLOSE.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
      }
      return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> lock(vq::ModelLock());
      vq::Window* found = vq::FindWindowLocked(window);
      if (!found) return 0;
      // The length leaves out the terminating null: "abc" gives 3, and a buffer for it needs 4.
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(found->text.size());
      if (message == WM_GETTEXT) return vq::CopyText(found->text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
      found->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      vq::TouchLocked(*found);
      return TRUE;
    }
    default:
      return 0;
  }
}
