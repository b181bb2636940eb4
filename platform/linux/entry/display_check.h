// Whether a window system Qt is about to use can be reached, checked before Qt starts.
#pragma once

#include <string>

namespace vq {

// Qt takes its platforms from QT_QPA_PLATFORM, or tries Wayland in a Wayland session and then X11 (xcb); it
// ends the process with an abort when none of them opens. Returns false, with one line for the person naming
// the variables looked at, when every platform tried is Wayland or X11 and none can be reached: no compositor
// at WAYLAND_DISPLAY's socket, no X server at DISPLAY.
bool DisplayReachable(std::string& problem);

}  // namespace vq
