// The built program on a virtual display (Xvfb): its window on the example product key, closed with its Close
// button; and, without a product key, the corruption message and exit code 0. Every wait is bounded and the
// program is killed when a step fails.
#include "resources/resource.h"
#include "support/display_fixture.h"
#include "ui/handles.h"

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

  const std::string shot = VQ_BINARY_DIR "/program_test_window.png";
  std::string script = "SHOT='" + shot + "'\n" + StartProgram +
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

TEST_F(ProgramTest, WithoutAProductKeyShowsTheCorruptionMessageAndExitsWithZero) {
  std::string script = std::string(StartProgram) +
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
}

}  // namespace
