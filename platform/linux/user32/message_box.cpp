// MessageBoxA: records the call and asks the test's responder, the view's modal box, or takes the default.
#include "message_box.h"

#include <mutex>

#include "window_model.h"

namespace vq {
namespace {

std::mutex BoxLock;
MessageBoxAnswerer Responder;
MessageBoxAnswerer Presenter;
std::vector<MessageBoxCall> Shown;

// Once the box is gone Windows activates its owner's top-level window, whose WM_ACTIVATE gives it the focus
// (DefWindowProc) unless its procedure places it: the control that had the focus before the box does not get it
// back by itself.
void ActivateOwner(HWND owner) {
  HWND top = nullptr;
  bool minimized = false;
  {
    std::lock_guard<std::mutex> lock(ModelLock());
    if (Window* found = TopLevelLocked(owner)) {
      top = found->handle;
      minimized = found->minimized;
    }
  }
  if (top) SendMessageA(top, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized), 0);
}

}  // namespace

void SetMessageBoxResponder(MessageBoxAnswerer responder) {
  std::lock_guard<std::mutex> lock(BoxLock);
  Responder = std::move(responder);
}

void SetMessageBoxPresenter(MessageBoxAnswerer presenter) {
  std::lock_guard<std::mutex> lock(BoxLock);
  Presenter = std::move(presenter);
}

std::vector<MessageBoxCall> MessageBoxesShown() {
  std::lock_guard<std::mutex> lock(BoxLock);
  return Shown;
}

void ForgetMessageBoxes() {
  std::lock_guard<std::mutex> lock(BoxLock);
  Shown.clear();
}

int DefaultMessageBoxAnswer(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    default: return IDOK;
  }
}

}  // namespace vq

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  vq::MessageBoxCall call{owner, text ? text : "", caption ? caption : "Error", type};
  vq::MessageBoxAnswerer answerer;
  {
    std::lock_guard<std::mutex> lock(vq::BoxLock);
    vq::Shown.push_back(call);
    answerer = vq::Responder ? vq::Responder : vq::Presenter;
  }
  // The answerer runs without the lock: a modal box keeps handling messages meanwhile.
  int answer = answerer ? answerer(call) : vq::DefaultMessageBoxAnswer(type);
  vq::ActivateOwner(owner);
  return answer;
}
