// MessageBoxA: every call is recorded; a responder set by a test answers, else the view's modal box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win_user.h"

namespace vq {

struct MessageBoxCall {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;
};
using MessageBoxAnswerer = std::function<int(const MessageBoxCall& call)>;

// The test's responder: it answers every message box from now on (an empty one removes it).
void SetMessageBoxResponder(MessageBoxAnswerer responder);
// The view's modal box, used when no responder is set.
void SetMessageBoxPresenter(MessageBoxAnswerer presenter);
// Every message box shown so far, in order; and forgetting them.
std::vector<MessageBoxCall> MessageBoxesShown();
void ForgetMessageBoxes();
// The answer of the default button (the first button of the style): what Enter gives.
int DefaultMessageBoxAnswer(UINT style);

}  // namespace vq
