// The built program on a virtual display, driven from a shell script with tools/window-driver.sh.
#include "support/display_fixture.h"

#include <fstream>
#include <iostream>
#include <sstream>

// Runs a shell script against the built program on a virtual display and hands back its output as
// a map. runOnDisplay writes the script behind a prelude, runs it under a time limit and parses
// what it printed; the script, its error output and the display's files all go under root().
void DisplayTest::SetUp() {
#if defined(__SANITIZE_THREAD__)
  // Returns before the base SetUp, though gtest still calls TearDown afterwards.
  GTEST_SKIP() << "the real program under ThreadSanitizer";
#endif
  PanelTest::SetUp();
}

std::map<std::string, std::string> DisplayTest::runOnDisplay(const std::string& script, const std::string& around,
                                                             const std::string& screen) {
  std::string path = root() + "/script.sh";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before it is run.
  std::ofstream(path) << "set -u\n"
                      << "VQ_TOOLS='" VQ_SOURCE_DIR "/tools'\n"
                      << ". \"$VQ_TOOLS/window-driver.sh\"\n"
                      << "BINARY='" VQ_BINARY_DIR "/vqclean'\n"
                      << "export VQ_WINDOW_DUMP='" << windowDumpPath() << "'\n"
                      // Under AddressSanitizer, leaks inside third-party libraries at exit are not the program's.
                      << "export LSAN_OPTIONS=\"suppressions=" VQ_SOURCE_DIR
                         "/tests/support/third_party_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}\"\n"
                      << script;
  // `around` stays unquoted so that the shell splits it into a command and its arguments, and an
  // empty one vanishes.
  CommandResult result =
      RunCommand("timeout 120 '" VQ_SOURCE_DIR "/tools/virtual-display' '" + root() + "/display' " + screen + " " + around +
                 " sh '" + path + "' 2>'" + root() + "/script.err'");
  std::map<std::string, std::string> values;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    // Splitting at the first '=' keeps later ones in the value: "title=a=b" gives "a=b". A
    // repeated key keeps its last value.
    size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  // Stored after the parsing, so a "status=" line from the script cannot replace the exit status.
  values["status"] = std::to_string(result.status);
  // A script that failed leaves what it and the display's server said in the test's output.
  if (result.status != 0)
    std::cerr << "script status " << result.status << "; its error output:\n"
              << RunCommand("cat '" + root() + "/script.err' '" + root() + "/display/xvfb.log'").output;
  return values;
}

DisplayTest::Tool DisplayTest::ScreenReaderTools() {
  return {"command -v dbus-run-session && /usr/bin/python3 -c 'import pyatspi'",
          "dbus-run-session or Debian's python3-pyatspi is not installed (scripts/install-deps installs dbus and "
          "python3-pyatspi)"};
}

void DisplayTest::requireTools(const std::vector<Tool>& tools) {
  // GTEST_SKIP leaves only this function, at the first missing tool; a test body that calls it
  // must check IsSkipped() to stop as well.
  for (const Tool& tool : tools)
    if (RunCommand(tool.check + " >/dev/null 2>&1").status != 0) GTEST_SKIP() << tool.missing;
}
