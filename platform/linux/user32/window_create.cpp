// Window classes and the making and destroying of windows and controls.
#include <strings.h>

#include "message_queue.h"
#include "window_metrics.h"
#include "win_files.h"

namespace {

// Keeps the classes the program registers, and makes and destroys windows of those classes and of
// the built-in controls. CreateWindowExA fills in a record and adds it to the model under the
// lock, then releases the lock and takes a window with a procedure through its creation messages.
// DestroyWindow marks the whole subtree under the lock, sends the farewell messages without it,
// and takes it again to remove the window. Since a procedure can change the model between those
// steps, handles rather than record pointers are carried across them.
struct RegisteredClass {
  std::string name;
  WNDCLASSEXA fields;
};

// Registered classes (model lock held).
std::vector<RegisteredClass>& Classes() {
  static std::vector<RegisteredClass> classes;
  return classes;
}

RegisteredClass* FindClassLocked(LPCSTR name) {
  for (RegisteredClass& registered : Classes())
    if (strcasecmp(registered.name.c_str(), name) == 0) return &registered;
  return nullptr;
}

}  // namespace

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA) || !windowClass->lpszClassName ||
      !windowClass->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(vq::ModelLock());
  if (FindClassLocked(windowClass->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  Classes().push_back(RegisteredClass{windowClass->lpszClassName, *windowClass});
  // The name lives on in the entry's own string; the caller's pointer may not outlast the call, so
  // it is not kept.
  Classes().back().fields.lpszClassName = nullptr;
  // The new class is already counted, so the first one gets 0xC001.
  return static_cast<ATOM>(0xC000 + Classes().size());
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  HWND window;
  bool procedure;
  {
    std::lock_guard<std::mutex> lock(vq::ModelLock());
    if (parent && !vq::FindWindowLocked(parent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    auto made = std::make_unique<vq::Window>();
    const RegisteredClass* registered = className ? FindClassLocked(className) : nullptr;
    // Registered classes are looked up first, so a program's class hides a control class of the
    // same name.
    const vq::ControlClass* control = registered ? nullptr : vq::FindControlClassLocked(className);
    if (registered) {
      made->kind = vq::Kind::Frame;
      made->className = registered->name;
      made->windowProc = registered->fields.lpfnWndProc;
      made->icon = registered->fields.hIcon;
      made->background = registered->fields.hbrBackground;
    } else {
      if (!control) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
      }
      made->kind = control->kind;
      made->className = control->name;
      made->answer = control->answer;
    }
    made->text = windowName ? windowName : "";
    made->style = style;
    made->exStyle = exStyle;
    made->parent = parent;
    // For a child window the menu parameter carries the control id instead of a menu.
    made->id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<intptr_t>(menu)) : 0;
    made->rect = RECT{x, y, x + width, y + height};
    // Runs once style and rectangle are set, because it may adjust them, as PrepareCombo does.
    if (control && control->prepare) control->prepare(*made);
    procedure = made->kind == vq::Kind::Frame;
    window = vq::AddWindowLocked(std::move(made))->handle;
  }
  if (procedure) {
    // CREATESTRUCTA lists height before width and y before x, the reverse of this function's
    // parameters.
    CREATESTRUCTA create{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                         className, exStyle};
    // The procedure can refuse creation by answering 0 to WM_NCCREATE or -1 to WM_CREATE; the
    // window is then destroyed and the caller gets null.
    if (!SendMessageA(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
        SendMessageA(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
      DestroyWindow(window);
      return nullptr;
    }
    RECT client;
    GetClientRect(window, &client);
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    POINT origin;
    {
      std::lock_guard<std::mutex> lock(vq::ModelLock());
      vq::Window* found = vq::FindWindowLocked(window);
      // A procedure may have destroyed the window during the messages above, so it is looked up
      // again.
      if (!found) return nullptr;
      origin = vq::ClientOriginLocked(*found);
    }
    SendMessageA(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  }
  return window;
}

BOOL DestroyWindow(HWND window) {
  std::vector<HWND> doomed;
  {
    std::lock_guard<std::mutex> lock(vq::ModelLock());
    vq::Window* found = vq::FindWindowLocked(window);
    // The destroying mark makes a second call fail, for instance one made from a WM_DESTROY
    // handler.
    if (!found || found->destroying) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (found->thread != std::this_thread::get_id()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // The window is told first, then its descendants, while all of them still exist.
    std::vector<vq::Window*> pending{found};
    // Working from the front of the list visits level by level, so a parent always comes before
    // its children in doomed.
    while (!pending.empty()) {
      vq::Window* next = pending.front();
      pending.erase(pending.begin());
      next->destroying = true;
      next->style &= ~WS_VISIBLE;
      vq::TouchLocked(*next);
      if (vq::HasProcedure(*next)) doomed.push_back(next->handle);
      for (vq::Window* child : vq::ChildrenLocked(next->handle)) pending.push_back(child);
    }
  }
  for (HWND each : doomed) SendMessageA(each, WM_DESTROY, 0, 0);
  // The reverse order lets children finish before their parents: frame, A, B get WM_DESTROY in
  // that order and WM_NCDESTROY as B, A, frame.
  for (auto each = doomed.rbegin(); each != doomed.rend(); ++each) SendMessageA(*each, WM_NCDESTROY, 0, 0);
  std::lock_guard<std::mutex> lock(vq::ModelLock());
  vq::RemoveWindowLocked(window);
  return TRUE;
}
