// MessageBoxA: records the call and asks the test's responder, the view's modal box, or takes the default.
#include "message_box.h"

#include <mutex>

namespace vq {
namespace {

std::mutex BoxLock;
MessageBoxAnswerer Responder;
MessageBoxAnswerer Presenter;
std::vector<MessageBoxCall> Shown;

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
  return answerer ? answerer(call) : vq::DefaultMessageBoxAnswer(type);
}
