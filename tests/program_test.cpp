// The built program on a virtual display (Xvfb): its window on the example product key, closed with its Close
// button; without a product key, the corruption message and exit code 0; without a display, one line and
// exit code 1. Every wait is bounded and the program is killed when a step fails.
#include "config/window_handles.h"
#include "prefix.h"
#include "resources/resource.h"
#include "support/display_fixture.h"

namespace {

using ProgramTest = DisplayTest;

// The program is started in the background, on the virtual display even where the tests run with the offscreen
// platform, and killed on any way out of the script; waits for windows are bounded by xdotool's --sync under
// timeout, and the wait for its exit kills it after 30 seconds.
const char* const StartProgram = "vq_start \"$BINARY\"\n";
const char* const WaitForExit = "vq_wait_exit 30; echo \"exit=$vq_exit\"\n";

TEST_F(ProgramTest, OpensItsWindowOnTheExampleKeyAndClosesWithItsButton) {
  makeFolder(onDriveD("Data"));
  makeFolder(onDriveD("archive"));
  CommandResult imported = RunCommand(VQ_BINARY_DIR "/tools/vqreg/vqreg import " VQ_SOURCE_DIR "/examples/product.reg");
  ASSERT_EQ(imported.status, 0) << imported.output;

  // The model's own geometry for the same key: the window's client area and the Close button's centre in it.
  open();
  RECT client, panel, close;
  GetClientRect(MainWindow, &client);
  GetWindowRect(PanelWindow, &panel);
  GetWindowRect(control(IDC_CLOSE), &close);
  int closeX = (close.left + close.right) / 2 - panel.left;
  int closeY = (close.top + close.bottom) / 2 - panel.top;

  // Qt's own options on the command line change nothing: the program's command line is not examined, so
  // the window still shows on the display rather than on Qt's offscreen platform.
  const std::string shot = VQ_BINARY_DIR "/program_test_window.png";
  std::string script = "SHOT='" + shot + "'\n" + "vq_start \"$BINARY\" -platform offscreen -style fusion\n" +
                       "wid=$(timeout 30 xdotool search --sync --onlyvisible --name "
                       "'^Velmora Q Data-File Cleaning\\.\\.\\.$' | head -1)\n"
                       "[ -n \"$wid\" ] || exit 3\n"
                       "echo \"name=$(xdotool getwindowname $wid)\"\n"
                       "eval \"$(xdotool getwindowgeometry --shell $wid)\"\n"
                       "echo \"X=$X\"; echo \"Y=$Y\"; echo \"WIDTH=$WIDTH\"; echo \"HEIGHT=$HEIGHT\"\n"
                       "echo \"hints=$(xprop -id $wid WM_NORMAL_HINTS | tr '\\n' ' ')\"\n"
                       // The view paints within moments; the screenshot is retaken until the window shows.
                       "for i in $(seq 50); do\n"
                       "  import -window root \"$SHOT\"\n"
                       "  mean=$(convert \"$SHOT\" -crop ${WIDTH}x${HEIGHT}+${X}+${Y} -format '%[fx:mean]' info:)\n"
                       "  awk \"BEGIN { exit !($mean > 0.5) }\" && break\n"
                       "  sleep 0.2\n"
                       "done\n"
                       "echo \"mean=$mean\"\n"
                       "echo \"shot=$(identify -format '%wx%h' \"$SHOT\")\"\n"
                       "xdotool mousemove --window $wid " +
                       std::to_string(closeX) + " " + std::to_string(closeY) + " click 1\n" + WaitForExit;
  auto values = runOnDisplay(script);

  EXPECT_EQ(values["name"], "Velmora Q Data-File Cleaning...");
  EXPECT_EQ(values["WIDTH"], std::to_string(client.right)) << "client width";
  EXPECT_EQ(values["HEIGHT"], std::to_string(client.bottom)) << "client height";
  // Placed as the program places it on a 1024 x 768 screen.
  EXPECT_EQ(values["X"], std::to_string((1024 - 456) / 2));
  EXPECT_EQ(values["Y"], std::to_string((768 - 480) / 2));
  std::string size = std::to_string(client.right) + " by " + std::to_string(client.bottom);
  EXPECT_NE(values["hints"].find("minimum size: " + size), std::string::npos) << "not resizable: " << values["hints"];
  EXPECT_NE(values["hints"].find("maximum size: " + size), std::string::npos) << "not resizable: " << values["hints"];
  EXPECT_EQ(values["shot"], "1024x768");
  EXPECT_GT(std::stod(values["mean"].empty() ? "0" : values["mean"]), 0.5) << "the window is painted";
  EXPECT_EQ(values["exit"], "0") << "closed by its Close button";
}

// Before the message, one line of the program's on standard error says where the key was looked for and how to
// import one (Qt may add lines of its own).
TEST_F(ProgramTest, WithoutAProductKeyShowsTheCorruptionMessageAndExitsWithZero) {
  const std::string errors = root() + "/program.err";
  std::string script = "vq_start \"$BINARY\" 2>'" + errors + "'\n" +
                       "wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Corruption$' | head -1)\n"
                       "[ -n \"$wid\" ] || exit 3\n"
                       "echo \"box=$wid\"\n"
                       "echo \"main=$(xdotool search --name '^Velmora Q' | head -1)\"\n"
                       // What the box says, read as an accessibility client reads it (the window dump).
                       "vq_wait id=65535 class Static 10\n"
                       "echo \"message=$(vq_get id=65535 text)\"\n"
                       "xdotool windowfocus --sync $wid key Return\n" +
                       WaitForExit;
  auto values = runOnDisplay(script);
  EXPECT_FALSE(values["box"].empty()) << "no window titled Corruption";
  EXPECT_EQ(values["main"], "") << "no main window before the message";
  EXPECT_EQ(values["message"], "Registry Entries For Velmora Q Corrupted. Please reinstall Velmora Q");
  EXPECT_EQ(values["exit"], "0");
  EXPECT_EQ(RunCommand("grep '^vqclean: ' '" + errors + "'").output,
            "vqclean: no product key HKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora\\Q in " + vq::HiveFile() +
                "; import one with \"vqreg import FILE.reg\", see vqclean(1)\n");
}

// A hive that is there but is not one gets a line of its own, not the hint to import a key: vqreg refuses to
// import into it (and leaves it as it is), so that hint would lead nowhere.
TEST_F(ProgramTest, WithAHiveThatIsNotOneSaysSoInsteadOfTheImportHint) {
  const std::string hive = vq::HiveFile(), errors = root() + "/program.err";
  const std::string content = "not a hive\n";
  writeFile(hive, content);
  // The line comes before the message box, which is left unanswered on the offscreen platform.
  CommandResult run = RunCommand("env QT_QPA_PLATFORM=offscreen " VQ_BINARY_DIR "/vqclean 2>'" + errors + "' & pid=$!\n"
                                 "for i in $(seq 300); do grep -q '^vqclean: ' '" + errors + "' && break; sleep 0.1; done\n"
                                 "kill -9 $pid; grep '^vqclean: ' '" + errors + "'");
  EXPECT_EQ(run.output, "vqclean: the hive " + hive +
                            " is not a registry hive, and vqreg will not overwrite it: move it aside, then import the "
                            "product key with \"vqreg import FILE.reg\"\n");
  CommandResult import = RunCommand(VQ_BINARY_DIR "/tools/vqreg/vqreg import " VQ_SOURCE_DIR "/examples/product.reg 2>&1");
  EXPECT_EQ(import.status, 3) << import.output;
  EXPECT_EQ(readFile(hive), content);
}

// --help and --version answer on standard output with 0, without a display and before anything else.
TEST_F(ProgramTest, AnswersHelpAndVersion) {
  const struct {
    const char* argument;
    const char* output;  // its first line
  } cases[] = {{"--help", "usage: vqclean [--help | --version]\n"}, {"--version", "vqclean " VQ_VERSION "\n"}};
  for (const auto& c : cases) {
    const std::string out = root() + "/out.txt", err = root() + "/err.txt";
    CommandResult run = RunCommand(std::string("env -u DISPLAY -u WAYLAND_DISPLAY " VQ_BINARY_DIR "/vqclean ") +
                                   c.argument + " >'" + out + "' 2>'" + err + "'");
    EXPECT_EQ(run.status, 0) << c.argument;
    EXPECT_EQ(RunCommand("head -n 1 '" + out + "'").output, c.output) << c.argument;
    EXPECT_EQ(RunCommand("cat '" + err + "'").output, "") << c.argument;
  }
}

// Without a display, X11 or Wayland, the program says so in one line, naming the variables it looked at, and
// ends with 1 before anything else: the product key, whose "Path #2" a start would drop (D:\\archive is missing), stays.
TEST_F(ProgramTest, WithoutADisplaySaysSoInOneLineAndDoesNothingElse) {
  makeFolder(onDriveD("Data"));
  const std::string vqreg = VQ_BINARY_DIR "/tools/vqreg/vqreg";
  ASSERT_EQ(RunCommand(vqreg + " import " VQ_SOURCE_DIR "/examples/product.reg").status, 0);
  CommandResult keyBefore = RunCommand(vqreg + " export 'HKLM\\Software\\Quorvane\\Velmora\\Q'");
  ASSERT_NE(keyBefore.output.find("Path #2"), std::string::npos) << keyBefore.output;

  struct NoDisplayCase {
    const char* name;
    const char* environment;  // for env(1): what is removed and set
    const char* line;         // the one line on standard error
  };
  const NoDisplayCase cases[] = {
      {"DISPLAY unset", "-u DISPLAY -u QT_QPA_PLATFORM",
       "vqclean: no display could be opened: the DISPLAY variable is not set"},
      {"DISPLAY empty", "-u QT_QPA_PLATFORM DISPLAY=", "vqclean: no display could be opened: the DISPLAY variable is not set"},
      {"no server on DISPLAY", "-u QT_QPA_PLATFORM DISPLAY=:1879",
       "vqclean: no display could be opened: DISPLAY is \":1879\""},
      {"X11 chosen by name", "QT_QPA_PLATFORM=xcb DISPLAY=:1879", "vqclean: no display could be opened: DISPLAY is \":1879\""},
      // In a Wayland session Qt tries the compositor first, then X11; the line names both.
      {"no compositor on WAYLAND_DISPLAY", "-u QT_QPA_PLATFORM -u DISPLAY WAYLAND_DISPLAY=vq-none XDG_RUNTIME_DIR=/nonexistent",
       "vqclean: no display could be opened: WAYLAND_DISPLAY is \"vq-none\" and the DISPLAY variable is not set"},
      {"Wayland session, no server either way",
       "-u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=/nonexistent/vq-none DISPLAY=:1879",
       "vqclean: no display could be opened: WAYLAND_DISPLAY is \"/nonexistent/vq-none\" and DISPLAY is \":1879\""},
      {"Wayland chosen by name", "QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR=/nonexistent",
       "vqclean: no display could be opened: the WAYLAND_DISPLAY variable is not set"},
  };
  for (const NoDisplayCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = root() + "/out.txt", err = root() + "/err.txt";
    CommandResult run = RunCommand(std::string("(timeout 30 env -u WAYLAND_DISPLAY ") + c.environment + " VQ_WINDOW_DUMP='" + windowDumpPath() +
                                   "' " VQ_BINARY_DIR "/vqclean >'" + out + "' 2>'" + err + "')");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(RunCommand("cat '" + err + "'").output, std::string(c.line) + "\n") << "exactly one line, nothing from Qt";
    EXPECT_EQ(RunCommand("cat '" + out + "'").output, "");
    EXPECT_FALSE(exists(windowDumpPath())) << "no window was made";
  }
  EXPECT_EQ(RunCommand(vqreg + " export 'HKLM\\Software\\Quorvane\\Velmora\\Q'").output, keyBefore.output)
      << "the product key was not loaded or pruned";
}

}  // namespace
