// The path list of the opened panel: rows sorted ignoring case with the entries in the same order, every row
// ticked at start, and each tick or untick reaching the entry's selected bit.
#include <vector>

#include "automation.h"
#include "config/request.h"
#include "resources/resource.h"
#include "support/hive_fixture.h"
#include "support/panel_fixture.h"
#include "ui/path_list.h"

namespace {

class PathListTest : public PanelTest {
 protected:
  HWND list() const { return control(IDC_PATHLIST); }
  int rowCount() const { return (int)SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0); }
  std::string rowText(int row) const {
    char text[MAX_PATH] = {};
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list(), LVM_GETITEMTEXTA, (WPARAM)row, (LPARAM)&item);
    return text;
  }
  UINT image(int row) const {
    return (UINT)SendMessageA(list(), LVM_GETITEMSTATE, (WPARAM)row, LVIS_STATEIMAGEMASK) >> 12;
  }
  bool selected(int row) const { return (CurrentRequest.entries[row].flags & PathSelected) != 0; }
  void setImage(int row, UINT index) {
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(index);
    SendMessageA(list(), LVM_SETITEMSTATE, (WPARAM)row, (LPARAM)&item);
  }
};

// "Path #0" is counted by validation but never loaded, so loading leaves one entry empty.
TEST_F(PathListTest, RowsSortIgnoringCaseWithTheEmptyEntryFirstAndEveryRowTicked) {
  for (const char* folder : {"Data", "archive", "beta", "data2"}) makeFolder(onDriveD(folder));
  writeProductKey({"D:\\Data", "D:\\archive", "D:\\data2", "D:\\beta"});
  SetHiveText(TestProductKey, "Path #0", "D:\\beta");
  open();

  const std::vector<std::string> expected = {"", "D:\\archive", "D:\\beta", "D:\\Data", "D:\\data2"};
  ASSERT_EQ(CurrentRequest.entryCount, (LONG)expected.size());
  ASSERT_EQ(rowCount(), (int)expected.size());
  for (int row = 0; row < rowCount(); row++) {
    EXPECT_EQ(rowText(row), expected[row]) << "row " << row;
    EXPECT_STREQ(CurrentRequest.entries[row].path, expected[row].c_str()) << "entry " << row;
    EXPECT_EQ(image(row), 2u) << "row " << row << " ticked";
    EXPECT_TRUE(selected(row)) << "entry " << row << " selected";
  }

  DWORD style = (DWORD)SendMessageA(list(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  EXPECT_EQ(style & (LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT), (DWORD)(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT));
  RECT client;
  GetClientRect(list(), &client);
  EXPECT_EQ(SendMessageA(list(), LVM_GETCOLUMNWIDTH, 0, 0), client.right - client.left) << "one column, full width";
  EXPECT_EQ(SendMessageA(list(), LVM_GETCOLUMNWIDTH, 1, 0), 0) << "no second column";
}

TEST_F(PathListTest, TicksChangeTheSelectedBitsOfTheirOwnEntries) {
  for (const char* folder : {"Data", "archive", "Spare"}) makeFolder(onDriveD(folder));
  writeProductKey({"D:\\Data", "D:\\archive", "D:\\Spare"});
  open();
  ASSERT_EQ(rowCount(), 3);  // D:\archive, D:\Data, D:\Spare

  ASSERT_TRUE(vq::ToggleListCheck(list(), 1));
  EXPECT_EQ(image(1), 1u);
  EXPECT_FALSE(selected(1)) << "unticked D:\\Data";
  EXPECT_TRUE(selected(0)) << "D:\\archive untouched";
  EXPECT_TRUE(selected(2)) << "D:\\Spare untouched";

  ASSERT_TRUE(vq::ToggleListCheck(list(), 1));
  EXPECT_TRUE(selected(1)) << "ticked again";

  // A row without a check box image yet counts as ticked.
  ASSERT_TRUE(vq::ToggleListCheck(list(), 2));
  ASSERT_FALSE(selected(2));
  setImage(2, 0);
  EXPECT_TRUE(selected(2)) << "image 0";

  // A selection change that leaves the image alone keeps the bit.
  ASSERT_TRUE(vq::ToggleListCheck(list(), 0));
  ASSERT_TRUE(vq::SelectListRow(list(), 0));
  EXPECT_FALSE(selected(0)) << "selecting an unticked row";
}

// Windows sends LVN_ITEMCHANGED with item -1 for changes to every row; no entry lies outside the list.
TEST_F(PathListTest, NotificationsForNoRowChangeNoEntry) {
  makeFolder(onDriveD("Data"));
  writeProductKey({"D:\\Data"});
  open();
  ASSERT_TRUE(vq::ToggleListCheck(list(), 0));
  ASSERT_FALSE(selected(0));
  for (int item : {-1, 1, 1000}) {
    OnPathItemChanged(list(), item);
    EXPECT_FALSE(selected(0)) << "item " << item;
  }
  EXPECT_EQ(CurrentRequest.entries[1].flags, 0u) << "the spare entry after the list";
}

}  // namespace
