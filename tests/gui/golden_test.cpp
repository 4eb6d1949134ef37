// One small screen of the widgets under the cursor, per driver, as a reviewed golden image.
#include "gui_fixture.h"
#include "platform/png.h"
#include "support/rgb_golden.h"
#include "support/test_util.h"

namespace {

using guitest::Driver;

class GuiGolden : public guitest::GuiTest {};

// Page 0 is cleared to the text colour, then drawn in order: a bevel box given with swapped
// corners, an accent line, a line whose percent sign arrives through %s, two buttons, and the
// cursor at 136,52, inside the crop.
TEST_P(GuiGolden, BoxButtonsTextAndCursor) {
  OVGFX_SetActivePage(0);
  OVGFX_SetColor(gui_color_text);
  OVGFX_ClearScreen();
  GUI_BevelBox(189, 109, 10, 10);
  OV_TextColor(gui_color_accent);
  GUI_PrintAt(20, 16, "Material %d", 7);
  OV_TextColor(gui_color_text);
  GUI_PrintAt(20, 34, "%s", "Save 100% of it?");
  GUI_Button(20, 80, 80, 100, "Yes");
  GUI_Button(120, 80, 180, 100, "No");
  OV_SetMousePosition(136, 52);
  GUI_CursorShowHook();

  testutil::TempDir dir;
  const std::string shot = dir.file("screen.png");
  ASSERT_TRUE(PL_SaveScreenshot(shot.c_str()));
  int w = 0, h = 0;
  std::vector<uint8_t> screen;
  ASSERT_TRUE(PL_ReadPNG(shot.c_str(), w, h, screen));
  ASSERT_EQ(w, 640);
  constexpr int kW = 200, kH = 120;
  std::vector<uint8_t> crop;
  // Each row y copies bytes y*w*3 up to (y*w+kW)*3 of the 3-byte RGB shot, so row 2 takes bytes
  // 3840..4440 and the crop is the top-left 200x120.
  for (int y = 0; y < kH; ++y)
    crop.insert(crop.end(), screen.begin() + (y * w) * 3, screen.begin() + (y * w + kW) * 3);
  const std::string golden = std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/gui/screen_" +
                             (GetParam() == Driver::Software ? "software" : "direct3d") + ".png";
  bool updated = false;
  EXPECT_TRUE(testutil::MatchesGoldenRgb(golden, kW, kH, crop, &updated));
  // A rewritten golden image ends the test as skipped, naming the file.
  if (updated) GTEST_SKIP() << "golden image rewritten: " << golden;
}

INSTANTIATE_TEST_SUITE_P(Drivers, GuiGolden, testing::Values(Driver::Software, Driver::Direct3D), guitest::DriverName);

}  // namespace
