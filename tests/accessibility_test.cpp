// What a screen reader reads and does in the built program: its accessibility tree over AT-SPI on a session bus
// of its own, read as Orca reads it (role, name, states, actions), and a purge done through it alone: radio
// buttons chosen, Purge pressed, the message box read and answered, the status bar read, Close pressed.
#include <fstream>
#include <sstream>

#include "resources/resource.h"
#include "support/data_stamps.h"
#include "support/display_fixture.h"

namespace {

class AccessibilityTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (IsSkipped()) return;
    requireTools({ScreenReaderTools()});
  }

  // The lines of a tree that vq_tree wrote, without their indentation.
  std::vector<std::string> treeLines(const std::string& name) const {
    std::ifstream in(root() + "/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find_first_not_of(' ')));
    return lines;
  }
};

bool Holds(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

TEST_F(AccessibilityTest, EveryControlHasItsRoleAndNameAndAPurgeIsDoneThroughThemAlone) {
  makeFolder(onDriveD("Data"));
  makeFolder(onDriveD("archive"));
  writeProductKey({"D:\\Data", "D:\\archive"});
  dataFile("Data/Work/one.dat", TestInstalledVersion);

  const std::string tree = "vq_tree > '" + root() + "/";
  std::string script = std::string("export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1\n") +
                       "vq_start \"$BINARY\"\n"
                       "vq_main_window 30 || exit 3\n" +
                       tree + "start.txt' || exit 4\n"
                       "vq_press 'radio button' 'Previous version files' 10 || exit 5\n"
                       "vq_wait id=" + std::to_string(IDC_PREVIOUS) + " checked 1 10 || exit 6\n" +
                       tree + "previous.txt' || exit 4\n"
                       "vq_press 'radio button' 'All files' 10 || exit 5\n"
                       "vq_wait id=" + std::to_string(IDC_ALLFILES) + " checked 1 10 || exit 6\n"
                       "vq_press 'push button' Purge 10 || exit 7\n"
                       "vq_wait id=65535 class Static 10 || exit 8\n" +
                       tree + "box.txt' || exit 4\n"
                       "vq_press 'push button' No 10 || exit 9\n"
                       "vq_wait class=msctls_statusbar32 text 'Cleaning Completed' 60 || exit 10\n" +
                       tree + "done.txt' || exit 4\n"
                       "vq_press 'push button' Close 10 || exit 11\n"
                       "vq_wait_exit 30; echo \"exit=$vq_exit\"\n";
  auto values = runOnDisplay(script, "dbus-run-session --");
  ASSERT_EQ(values["exit"], "0") << "script status " << values["status"] << "\n" << RunCommand("cat '" + root() + "/script.err'").output;

  // role|name|states|actions, as the tool prints them. Names as Windows' accessibility gives them: a button by
  // its text, a row by its path, an edit box by the static text before it in tab order (the days box follows
  // the "Month(s)" label; the months box follows radio buttons, so it has none), the up-down arrows "More" and
  // "Less".
  struct Step {
    const char* file;
    std::vector<std::string> lines;
  };
  const Step steps[] = {
      {"start.txt",
       {"frame|Velmora Q Data-File Cleaning...|enabled|",
        "radio button|All files|checked,enabled|Press,SetFocus",
        "radio button|Previous version files|enabled|Press,SetFocus",
        "radio button|Purge all files|enabled|Press,SetFocus",
        "radio button|For last|checked|",
        "radio button|For last||",
        "panel|CleanType|enabled|",
        "text|Month(s)|editable|",
        "text||editable|",
        "label|Month(s)||",
        "label|Day(s)||",
        "spin button||enabled|",
        "push button|More||",
        "push button|Less||",
        "push button|Purge|enabled|Press,SetFocus",
        "push button|Stop||",
        "push button|Close|enabled|Press,SetFocus",
        "table cell|D:\\Data|checked,enabled|Toggle",
        "table cell|D:\\archive|checked,enabled|Toggle",
        "status bar||enabled|"}},
      {"previous.txt",
       {"radio button|All files|enabled|Press,SetFocus",
        "radio button|Previous version files|checked,enabled|Press,SetFocus"}},
      {"box.txt",
       {"alert|Delete Confirmation|enabled|",
        "label|Send all deleted files to Recycle Bin?|enabled|",
        "push button|Yes|enabled|Press,SetFocus",
        "push button|No|enabled|Press,SetFocus",
        "push button|Cancel|enabled|Press,SetFocus"}},
      {"done.txt", {"status bar|Cleaning Completed|enabled|", "radio button|All files|checked,enabled|Press,SetFocus"}},
  };
  for (const Step& step : steps) {
    std::vector<std::string> lines = treeLines(step.file);
    for (const std::string& wanted : step.lines) EXPECT_TRUE(Holds(lines, wanted)) << step.file << ": " << wanted << "\n" << Joined(lines);
  }
  EXPECT_FALSE(exists(onDriveD("Data/Work/one.dat"))) << "purged for good (No)";
}

}  // namespace
