// The built program at 1x, 1.5x and 2x (QT_SCALE_FACTOR) on a virtual display: its window grows by the factor
// and keeps its layout in dialog units, its texts fit their controls, and clicks aimed at controls from the
// window dump land on them (a list row's tick box, radio buttons); a screenshot at each scale.
#include "config/window_handles.h"
#include "resources/resource.h"
#include "support/display_fixture.h"

namespace {

using ScaleTest = DisplayTest;

TEST_F(ScaleTest, TheWindowGrowsByTheFactorAndClicksLandOnTheirControls) {
  makeFolder(onDriveD("Data"));
  makeFolder(onDriveD("archive"));
  writeProductKey({"D:\\Data", "D:\\archive"});
  open();
  RECT client;
  GetClientRect(MainWindow, &client);

  for (const char* factor : {"1", "1.5", "2"}) {
    SCOPED_TRACE(std::string("scale ") + factor);
    const double f = std::stod(factor);
    const std::string shot = root() + "/scale-" + factor + ".png";
    const std::string id = "id=";
    std::string script = std::string("export QT_SCALE_FACTOR=") + factor + "\n" +
                         "vq_start \"$BINARY\"\n"
                         "vq_main_window 30 || exit 3\n"
                         "eval \"$(xdotool getwindowgeometry --shell $vq_wid)\"\n"
                         "echo \"WIDTH=$WIDTH\"; echo \"HEIGHT=$HEIGHT\"\n"
                         "row=$(vq_row 'D:\\Data')\n"
                         "vq_click row=$row && vq_wait row=$row ticked 0 5 || exit 4\n"
                         "vq_click " + id + std::to_string(IDC_PREVIOUS) + " && vq_wait " + id +
                         std::to_string(IDC_PREVIOUS) + " checked 1 5 || exit 5\n"
                         "vq_click " + id + std::to_string(IDC_PURGEALL) + " && vq_wait " + id +
                         std::to_string(IDC_PURGEALL) + " checked 1 5 || exit 6\n"
                         "vq_click " + id + std::to_string(IDC_FORLAST_DAYS) + " && vq_wait " + id +
                         std::to_string(IDC_FORLAST_DAYS) + " checked 1 5 || exit 7\n"
                         "echo \"other=$(vq_get row=$(( 1 - row )) ticked)\"\n"
                         "vq_shot '" + shot + "' || exit 8\n"
                         "echo \"shot=$(identify -format '%wx%h' '" + shot + "')\"\n"
                         "vq_click id=1000\nvq_wait_exit 30; echo \"exit=$vq_exit\"\n";
    auto values = runOnDisplay(script, "", "2048x1536x24");
    EXPECT_EQ(values["exit"], "0") << "script status " << values["status"];
    // The client area in screen pixels: the model's, times the factor.
    const std::string size = std::to_string(static_cast<int>(client.right * f)) + "x" + std::to_string(static_cast<int>(client.bottom * f));
    EXPECT_EQ(values["WIDTH"] + "x" + values["HEIGHT"], size);
    EXPECT_EQ(values["shot"], size);
    EXPECT_EQ(values["other"], "1") << "the other row keeps its tick";

    // The texts fit their controls as the view draws them at this scale.
    CommandResult fit = RunCommand(std::string("QT_SCALE_FACTOR=") + factor + " " VQ_BINARY_DIR
                                   "/tests/view_test --gtest_filter=ViewTest.TextsFitTheirControls 2>&1");
    EXPECT_EQ(fit.status, 0) << fit.output;
    EXPECT_NE(fit.output.find(std::string("scale ") + factor + "\n"), std::string::npos) << fit.output;
  }
}

}  // namespace
