// The start-up check of the X display, so that a program started without one says so and ends cleanly.
#include "display_check.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace vq {

bool DisplayReachable(std::string& problem) {
  // QT_QPA_PLATFORM lists platforms to try in order ("xcb;offscreen"), each possibly with ":options".
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  // On a Wayland desktop Qt may choose Wayland by itself: there the choice and its failures are Qt's.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(chosen && *chosen) && wayland && *wayland) return true;
  std::string platform = chosen && *chosen ? chosen : "xcb";
  platform = platform.substr(0, platform.find_first_of(";:"));
  if (platform != "xcb") return true;  // another window system: Qt reports its own failures
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    problem = "vqclean: no display could be opened: the DISPLAY variable is not set";
    return false;
  }
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  bool opened = !xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  if (!opened) problem = std::string("vqclean: no display could be opened: DISPLAY is \"") + display + "\"";
  return opened;
}

}  // namespace vq
