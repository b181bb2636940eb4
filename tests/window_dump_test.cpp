// The window dump on the opened program without a view: each control's line with its state and place, list
// rows and combo items, and the file named by VQ_WINDOW_DUMP written whole and only when the description changed.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "automation.h"
#include "config/window_handles.h"
#include "resources/resource.h"
#include "support/panel_fixture.h"
#include "window_dump.h"

namespace {

// Opens the panel on a product key with two existing folders and compares vq::DescribeWindows with
// lines built from the live controls, so the expected places follow the layout and not fixed
// numbers. One test changes a tick, a rule and the status text and then checks a single
// description; the other follows the dump file through no file, first write, no change and change.
// SetUp needs the key and folders in place before open(), and TearDown clears the variable because
// it belongs to the whole process.
class WindowDumpTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    writeProductKey({"D:\\Data", "D:\\archive"});
    makeFolder(onDriveD("Data"));
    makeFolder(onDriveD("archive"));
    open();
  }
  void TearDown() override {
    unsetenv("VQ_WINDOW_DUMP");
    PanelTest::TearDown();
  }

  // The position fields of a control: its rectangle in the main window's client area, which the panel fills
  // from its top-left corner.
  std::string placeOf(int id) const {
    // Both rectangles are in screen coordinates, so the panel's corner is subtracted: a panel at
    // 287,170 and a control at 297,190 would give x=10 y=20.
    RECT panel, rect;
    GetWindowRect(PanelWindow, &panel);
    GetWindowRect(control(id), &rect);
    return "x=" + std::to_string(rect.left - panel.left) + " y=" + std::to_string(rect.top - panel.top) +
           " w=" + std::to_string(rect.right - rect.left) + " h=" + std::to_string(rect.bottom - rect.top);
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(WindowDumpTest, DescribesEachControlWithItsStateAndPlace) {
  HWND list = control(IDC_PATHLIST);
  // The row order is not assumed. The row is found by its text, and with two rows the other one is
  // 1 - archive.
  int archive = -1;
  for (int row = 0; row < 2; row++) {
    char text[MAX_PATH] = {};
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    if (std::string(text) == "D:\\archive") archive = row;
  }
  ASSERT_NE(archive, -1);
  // Both rows start ticked, so one toggle gives the dump a row in each state.
  ASSERT_TRUE(vq::ToggleListCheck(list, archive));
  ASSERT_TRUE(click(IDC_PURGEALL));
  // A raw newline would break the one line each control has, so the dump must show it as \x0A.
  SetWindowTextA(StatusBar, "line\none");
  const std::string dump = vq::DescribeWindows();

  // Lines are matched as substrings, so a case may leave out fields it does not fix. Leading
  // spaces show depth: two for a child of the main window, four for a panel control, six for a row
  // or item.
  struct Case {
    const char* what;
    std::string line;
  } cases[] = {
      {"main window, first", "id=0 class="},
      {"status bar, control characters escaped", "  id=0 class=msctls_statusbar32 x=0 y="},
      {"status bar text", " text=line\\x0Aone\n"},
      {"Purge", "    id=1195 class=Button " + placeOf(IDC_PURGE) + " visible=1 enabled=1 checked=0 text=Purge\n"},
      {"Stop, disabled", "    id=4 class=Button " + placeOf(IDC_STOP) + " visible=1 enabled=0 checked=0 text=Stop\n"},
      {"chosen rule", "    id=1092 class=Button " + placeOf(IDC_PURGEALL) + " visible=1 enabled=1 checked=1 text=Purge all files\n"},
      {"unticked row, no geometry without a view",
       "      row=" + std::to_string(archive) + " ticked=0 selected=0 text=D:\\archive\n"},
      {"ticked row", "      row=" + std::to_string(1 - archive) + " ticked=1 selected=0 text=D:\\Data\n"},
      {"combo box", " visible=1 enabled=1 selection=0 text=Not accessed\n      item=0 selected=1 text=Not accessed\n"
                    "      item=1 selected=0 text=Not modified\n"},
      {"progress bar", " low=0 high=0 pos=0 text=Progress2\n"},
      {"months spinner", " low=1 high=12 pos=1 text=\n"},
  };
  for (const Case& c : cases) EXPECT_NE(dump.find(c.line), std::string::npos) << c.what << ": " << c.line << "\nin\n" << dump;
  EXPECT_EQ(dump.rfind("id=0 class=", 0), 0u) << "the main window's line comes first, unindented\n" << dump;
}

TEST_F(WindowDumpTest, WritesTheNamedFileWholeAndOnlyWhenTheDescriptionChanged) {
  const std::string path = root() + "/windows.txt";
  vq::DumpWindowsIfChanged();
  EXPECT_FALSE(exists(path)) << "nothing is written without VQ_WINDOW_DUMP";

  setenv("VQ_WINDOW_DUMP", path.c_str(), 1);
  vq::DumpWindowsIfChanged();
  EXPECT_EQ(read(path), vq::DescribeWindows());
  EXPECT_FALSE(exists(path + ".tmp")) << "the temporary file is renamed into place";

  // The marker would vanish if the next call wrote again. The unnamed stream closes at the end of
  // this statement, so the text is in the file by then.
  std::ofstream(path) << "left alone";
  vq::DumpWindowsIfChanged();
  EXPECT_EQ(read(path), "left alone") << "unchanged windows are not written again";

  ASSERT_TRUE(click(IDC_PREVIOUS));
  vq::DumpWindowsIfChanged();
  EXPECT_EQ(read(path), vq::DescribeWindows());
  EXPECT_NE(read(path).find("checked=1 text=Previous version files\n"), std::string::npos) << read(path);
}

}  // namespace
