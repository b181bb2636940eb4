// The built program under a real Wayland compositor started by the test (Weston, headless): as a native
// Wayland client, and through XWayland when asked. Its window appears on the compositor's output and a purge is
// done through it with the screen-reader automation (AT-SPI), which needs no X server; the compositor's output
// is taken as a picture.
#include "support/data_stamps.h"
#include "support/display_fixture.h"

namespace {

class WaylandTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (IsSkipped()) return;
    requireTools({{"command -v weston && command -v weston-screenshooter",
                   "Weston is not installed (scripts/install-deps installs Debian's weston)"},
                  {"ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so",
                   "Qt's Wayland platform is not installed (scripts/install-deps installs qt6-wayland)"},
                  ScreenReaderTools()});
  }

  // Weston started with `options`, the program with `start` (a script line), two data files purged to the
  // Trash through the window, its picture in `shot`; which Qt platform libraries the program loaded.
  void purgeUnderWeston(const std::string& options, const std::string& start, const std::string& shot) {
    writeProductKey({"D:\\Data", "D:\\archive"});
    dataFile("Data/Work/one.dat", TestInstalledVersion);
    dataFile("archive/Work/two.dat", TestInstalledVersion);
    // Qt's Wayland client initialises Mesa's EGL, whose driver leaves an allocation at exit and is unloaded
    // before the leak check: only the full stack, not the frame-pointer one, shows where it was made.
    std::string script = "export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1\n"
                         "export LSAN_OPTIONS=\"$LSAN_OPTIONS:fast_unwind_on_malloc=0\"\n"
                         "vq_weston '" + root() + "/runtime' " + options + " || exit 3\n" + start + "\n" +
                         "vq_wait id=1195 class Button 30 || exit 4\n"
                         "vq_press 'push button' Purge 10 || exit 5\n"
                         "vq_wait id=65535 class Static 10 || exit 6\n"
                         "vq_press 'push button' Yes 10 || exit 7\n"
                         "vq_wait class=msctls_statusbar32 text 'Cleaning Completed' 60 || exit 8\n"
                         // The window's pixels on the output: the classic button face fills most of it.
                         "vq_weston_shot '" + shot + "' || exit 9\n"
                         "echo \"face=$(convert '" + shot + "' -fill black +opaque 'rgb(212,208,200)' -fill white "
                         "-opaque 'rgb(212,208,200)' -format '%[fx:round(mean*w*h)]' info:)\"\n"
                         "echo \"shot=$(identify -format '%wx%h' '" + shot + "')\"\n"
                         "echo \"wayland=$(grep -c libQt6WaylandClient /proc/$vq_pid/maps)\"\n"
                         "echo \"xcb=$(grep -c libQt6XcbQpa /proc/$vq_pid/maps)\"\n"
                         "vq_press 'push button' Close 10 || exit 10\n"
                         "vq_wait_exit 30; echo \"exit=$vq_exit\"\n"
                         "kill $vq_compositor\n";
    values = runOnDisplay(script, "dbus-run-session --");
    ASSERT_EQ(values["exit"], "0") << "script status " << values["status"] << "\n"
                                   << RunCommand("cat '" + root() + "/script.err' '" + root() + "/runtime/weston.log'").output;
    EXPECT_EQ(TrashedPathsUnder(root()),
              (std::set<std::string>{onDriveD("Data/Work/one.dat"), onDriveD("archive/Work/two.dat")}));
  }

  // The output's size in pixels, and whether the window is on it at that scale: its client area is 444 by 458
  // pixels at 1x, most of it in the face colour, which Weston's desktop does not have.
  void expectWindowOnOutput(const std::string& size, int scale) {
    EXPECT_EQ(values["shot"], size);
    EXPECT_GT(std::stol(values["face"].empty() ? "0" : values["face"]), 100000 * scale * scale) << "the window is on the output";
  }

  std::map<std::string, std::string> values;
};

// Neither DISPLAY nor QT_QPA_PLATFORM: the program takes the Wayland session as it finds it.
TEST_F(WaylandTest, ANativeWaylandClientInAWaylandSession) {
  purgeUnderWeston("", "vq_start \"$BINARY\"", VQ_BINARY_DIR "/wayland_test_window.png");
  expectWindowOnOutput("1024x768", 1);
  EXPECT_NE(values["wayland"], "0") << "Qt's Wayland client is loaded";
  EXPECT_EQ(values["xcb"], "0") << "and not its X11 platform";
}

// An output scaled by 2 (as a desktop at 200 %): the window is drawn at twice its size in pixels.
TEST_F(WaylandTest, AtAnOutputScaleOfTwo) {
  purgeUnderWeston("--scale=2", "vq_start \"$BINARY\"", VQ_BINARY_DIR "/wayland_test_scale_2.png");
  expectWindowOnOutput("2048x1536", 2);
}

TEST_F(WaylandTest, ThroughXWaylandWhenAsked) {
  requireTools({{"command -v Xwayland", "XWayland is not installed (scripts/install-deps installs xwayland)"}});
  if (IsSkipped()) return;
  purgeUnderWeston("--xwayland", "x=$(vq_xwayland) || exit 3\nvq_start env QT_QPA_PLATFORM=xcb DISPLAY=$x \"$BINARY\"",
                   VQ_BINARY_DIR "/wayland_test_xwayland.png");
  expectWindowOnOutput("1024x768", 1);
  EXPECT_EQ(values["wayland"], "0") << "Qt's Wayland client is not loaded";
  EXPECT_NE(values["xcb"], "0") << "its X11 platform is";
}

}  // namespace
