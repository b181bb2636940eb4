// Window classes and the making and destroying of windows and controls.
#include <strings.h>

#include "message_queue.h"
#include "window_metrics.h"
#include "win_files.h"

namespace {

struct RegisteredClass {
  std::string name;
  WNDCLASSEXA fields;
};

// Registered classes (model lock held).
std::vector<RegisteredClass>& Classes() {
  static std::vector<RegisteredClass> classes;
  return classes;
}

struct ControlClass {
  const char* name;
  vq::Kind kind;
};

const ControlClass ControlClasses[] = {
    {"Button", vq::Kind::Button},           {"Edit", vq::Kind::Edit},
    {"Static", vq::Kind::Static},           {"ComboBox", vq::Kind::ComboBox},
    {WC_LISTVIEWA, vq::Kind::ListView},     {PROGRESS_CLASSA, vq::Kind::Progress},
    {STATUSCLASSNAMEA, vq::Kind::StatusBar}, {UPDOWN_CLASSA, vq::Kind::UpDown},
};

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
  Classes().back().fields.lpszClassName = nullptr;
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
    if (registered) {
      made->kind = vq::Kind::Frame;
      made->className = registered->name;
      made->windowProc = registered->fields.lpfnWndProc;
      made->icon = registered->fields.hIcon;
      made->background = registered->fields.hbrBackground;
    } else {
      const ControlClass* control = nullptr;
      for (const ControlClass& known : ControlClasses)
        if (className && strcasecmp(known.name, className) == 0) control = &known;
      if (!control) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
      }
      made->kind = control->kind;
      made->className = control->name;
    }
    made->text = windowName ? windowName : "";
    made->style = style;
    made->exStyle = exStyle;
    made->parent = parent;
    made->id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<intptr_t>(menu)) : 0;
    made->rect = RECT{x, y, x + width, y + height};
    if (made->kind == vq::Kind::ComboBox && (style & 0x3) != CBS_SIMPLE) {
      made->dropHeight = height;
      made->rect.bottom = y + vq::ComboClosedHeight;
    }
    if (made->kind == vq::Kind::UpDown) {
      made->low = 100;  // the up-down control's default range runs from 100 down to 0
      made->high = 0;
    }
    procedure = made->kind == vq::Kind::Frame;
    window = vq::AddWindowLocked(std::move(made))->handle;
  }
  if (procedure) {
    CREATESTRUCTA create{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                         className, exStyle};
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
  for (auto each = doomed.rbegin(); each != doomed.rend(); ++each) SendMessageA(*each, WM_NCDESTROY, 0, 0);
  std::lock_guard<std::mutex> lock(vq::ModelLock());
  vq::RemoveWindowLocked(window);
  return TRUE;
}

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
  vq::Deliver(notifications);
  return upDown;
}
