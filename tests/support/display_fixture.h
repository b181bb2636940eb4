// The built program on a virtual display (Xvfb), driven from a shell script the way a person would, with the
// functions of tools/window-driver.sh.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/panel_fixture.h"

// Under ThreadSanitizer the real program is not tested: Qt and the X libraries are not built for it, so it
// reports their locking and may not come up at all. The program's own threads are checked in process by the
// run, Stop and Close tests.
class DisplayTest : public PanelTest {
 protected:
  void SetUp() override;
  // Runs the script, within two minutes, on a virtual display of its own (tools/virtual-display: Xvfb picks a
  // free display, so that tests run at the same moment never share one), 1024 x 768 unless told. The script has
  // the driver's functions, $BINARY (the built program) and $VQ_WINDOW_DUMP (windowDumpPath()); the sandbox's
  // prefix and Trash home are in its environment. Its "key=value" output lines are returned, and its exit
  // status as "status"; what it wrote to its error output is in root()/script.err. `around` is a command
  // line that runs the script (dbus-run-session -- for a session bus of its own); `screen` Xvfb's screen.
  std::map<std::string, std::string> runOnDisplay(const std::string& script, const std::string& around = "",
                                                  const std::string& screen = "1024x768x24");
  std::string windowDumpPath() const { return root() + "/windows.txt"; }

  // A tool a test needs: a shell command that succeeds when it is there, and what installs it.
  struct Tool {
    std::string check;
    std::string missing;
  };
  // The screen-reader automation (tools/accessibility.py): a session bus and AT-SPI's Python bindings.
  static Tool ScreenReaderTools();
  // Skips the test, naming what scripts/install-deps would install, when one of the tools is absent.
  void requireTools(const std::vector<Tool>& tools);
};
