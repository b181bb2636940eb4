// CreateDialogParamA: a dialog window and its controls made from a template of the program's resources.
#include "message_queue.h"
#include "resource_program.h"
#include "window_metrics.h"
#include "win_files.h"

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc, LPARAM initParam) {
  const auto& dialogs = vq::ProgramResources().dialogs;
  auto found = IS_INTRESOURCE(templateName) && vq::IsProgramInstance(instance)
                   ? dialogs.find(static_cast<int>(reinterpret_cast<uintptr_t>(templateName)))
                   : dialogs.end();
  if (found == dialogs.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const vq::DialogTemplate& layout = found->second;
  HWND dialog;
  {
    std::lock_guard<std::mutex> lock(vq::ModelLock());
    if (parent && !vq::FindWindowLocked(parent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    auto made = std::make_unique<vq::Window>();
    made->kind = vq::Kind::Dialog;
    made->className = "#32770";
    made->text = layout.caption;
    made->style = layout.style;
    made->exStyle = layout.exStyle;
    made->parent = parent;
    made->dialogProc = dialogProc;
    // The template gives the client area in dialog units; the frame, if any, goes around it.
    RECT insets = vq::NonClientInsets(layout.style, layout.exStyle);
    int left = vq::DialogXToPixels(layout.x);
    int top = vq::DialogYToPixels(layout.y);
    made->rect = RECT{left, top, left + vq::DialogXToPixels(layout.cx) + insets.left + insets.right,
                      top + vq::DialogYToPixels(layout.cy) + insets.top + insets.bottom};
    dialog = vq::AddWindowLocked(std::move(made))->handle;
  }
  HWND firstTabStop = nullptr;
  for (const vq::ControlTemplate& control : layout.controls) {
    // Each value of the template is scaled on its own, as the dialog manager does.
    int x = vq::DialogXToPixels(control.x);
    int y = vq::DialogYToPixels(control.y);
    HWND made = CreateWindowExA(control.exStyle, control.className.c_str(), control.text.c_str(), control.style, x, y,
                                vq::DialogXToPixels(control.cx), vq::DialogYToPixels(control.cy), dialog,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(control.id)), instance, nullptr);
    if (!made) {
      DestroyWindow(dialog);
      return nullptr;
    }
    if (!firstTabStop && (control.style & WS_TABSTOP) && !(control.style & WS_DISABLED)) firstTabStop = made;
  }
  // TRUE from WM_INITDIALOG asks for the focus on the first control that takes it.
  if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), initParam) && firstTabStop)
    SetFocus(firstTabStop);
  return dialog;
}
