// The start-up check of the display, X11 or Wayland, so that a program started without one says so and ends
// cleanly.
#include "display_check.h"

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace vq {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Whether the Wayland compositor that a client would connect to listens: WAYLAND_DISPLAY names its socket
// (wayland-0 when unset), as a path or a name in XDG_RUNTIME_DIR; a socket handed over in WAYLAND_SOCKET is
// taken as it is.
bool WaylandReachable(std::string& problem) {
  if (!Variable("WAYLAND_SOCKET").empty()) return true;
  std::string name = Variable("WAYLAND_DISPLAY");
  problem = name.empty() ? "the WAYLAND_DISPLAY variable is not set" : "WAYLAND_DISPLAY is \"" + name + "\"";
  if (name.empty()) name = "wayland-0";
  std::string runtime = Variable("XDG_RUNTIME_DIR");
  if (name[0] != '/' && runtime.empty()) return false;
  std::string path = name[0] == '/' ? name : runtime + "/" + name;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool connected = socket >= 0 && connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (socket >= 0) close(socket);
  return connected;
}

bool X11Reachable(std::string& problem) {
  std::string display = Variable("DISPLAY");
  if (display.empty()) {
    problem = "the DISPLAY variable is not set";
    return false;
  }
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  bool opened = !xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  problem = "DISPLAY is \"" + display + "\"";
  return opened;
}

// The platforms Qt tries, in its order: QT_QPA_PLATFORM's list ("wayland;xcb", each possibly with ":options"),
// or else Wayland first in a Wayland session (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE wayland), then X11.
std::vector<std::string> PlatformsTried() {
  std::string chosen = Variable("QT_QPA_PLATFORM");
  std::vector<std::string> platforms;
  if (chosen.empty()) {
    if (!Variable("WAYLAND_DISPLAY").empty() || Variable("XDG_SESSION_TYPE") == "wayland") platforms.push_back("wayland");
    platforms.push_back("xcb");
    return platforms;
  }
  for (size_t start = 0; start <= chosen.size();) {
    size_t end = chosen.find(';', start);
    if (end == std::string::npos) end = chosen.size();
    std::string platform = chosen.substr(start, end - start);
    platforms.push_back(platform.substr(0, platform.find(':')));
    start = end + 1;
  }
  return platforms;
}

}  // namespace

bool DisplayReachable(std::string& problem) {
  std::string reasons;
  for (const std::string& platform : PlatformsTried()) {
    std::string reason;
    if (platform == "xcb") {
      if (X11Reachable(reason)) return true;
    } else if (platform == "wayland" || platform == "wayland-egl") {
      if (WaylandReachable(reason)) return true;
    } else {
      return true;  // another window system (offscreen, say): Qt reports its own failures
    }
    reasons += (reasons.empty() ? "" : " and ") + reason;
  }
  problem = "vqclean: no display could be opened: " + reasons;
  return false;
}

}  // namespace vq
