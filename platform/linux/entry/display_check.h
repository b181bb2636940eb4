// Whether the window system Qt is about to use can be reached, checked before Qt starts.
#pragma once

#include <string>

namespace vq {

// Qt takes its platform from QT_QPA_PLATFORM, X11 (xcb) when it is unset outside a Wayland desktop; on X11
// it needs the display that DISPLAY names, and Qt ends the process with an abort when it cannot open it.
// Returns false, with one line for the person saying which variable was looked at, when Qt's first choice is
// X11 and no display opens.
bool DisplayReachable(std::string& problem);

}  // namespace vq
