// The software cursor on one and two pages, its limits and its hooks.
#include "gui_fixture.h"

namespace {

using guitest::Driver;
using guitest::FillPattern;
using guitest::ReadPage;

// Both pages are filled with a pattern before each test, so any pixel the cursor leaves behind
// shows up in a page comparison.
class Cursor : public guitest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FillPattern(0);
    FillPattern(1);
  }
  // The cursor image's pixels that are not transparent, as drawn at x, y on `page`.
  int CursorPixelsAt(const guitest::Page& page, const guitest::Page& under, int x, int y) {
    int n = 0;
    // Transparent cursor pixels leave the page equal to `under`, so this counts only the drawn
    // part of the image.
    for (int dy = 0; dy < gui_cursor_height; ++dy)
      for (int dx = 0; dx < gui_cursor_width; ++dx) n += page.at(x + dx, y + dy) != under.at(x + dx, y + dy);
    return n;
  }
  // Pixels that differ outside the cursor's rectangle at x, y.
  int DifferencesOutside(const guitest::Page& a, const guitest::Page& b, int x, int y) {
    int n = 0;
    for (int py = 0; py < 480; ++py)
      for (int px = 0; px < 640; ++px) {
        const bool inside = px >= x && px < x + gui_cursor_width && py >= y && py < y + gui_cursor_height;
        n += !inside && a.at(px, py) != b.at(px, py);
      }
    return n;
  }
};

TEST_P(Cursor, LimitsKeepA16x16CursorOnTheScreen) {
  gui_cursor_width = gui_cursor_height = 16;
  GUI_MouseResetHook();
  EXPECT_EQ(OV_MouseLimits[0], 0);
  EXPECT_EQ(OV_MouseLimits[1], 0);
  EXPECT_EQ(OV_MouseLimits[2], 621);
  EXPECT_EQ(OV_MouseLimits[3], 461);
  // Each OV_ProcessMessages call handles one scripted move, so the first call clamps to the upper
  // limits and the second to 0, 0.
  Script("mouse 5000 5000\nmouse -9000 -9000\nend none");
  OV_ProcessMessages();
  EXPECT_EQ(OV_MouseX, 620);  // 621 rounded down to a multiple of 4
  EXPECT_EQ(OV_MouseY, 461);
  OV_ProcessMessages();
  EXPECT_EQ(OV_MouseX, 0);
  EXPECT_EQ(OV_MouseY, 0);
}

TEST_P(Cursor, ShowTwiceHideOnceRestoresBothPages) {
  const auto front = ReadPage(0), back = ReadPage(1);
  OV_SetMousePosition(100, 80);
  GUI_CursorShowHook();
  // A second show does not nest: one hide is enough to clear gui_cursor_visible and put both pages
  // back.
  GUI_CursorShowHook();
  const auto shownFront = ReadPage(0), shownBack = ReadPage(1);
  EXPECT_GT(CursorPixelsAt(shownFront, front, 100, 80), 20);
  // The arrow's outline and fill in the GUI's colours; black stays transparent.
  for (const auto* p : {&shownFront, &shownBack}) {
    EXPECT_EQ(p->at(100, 80), Shown(gui_color_text));
    EXPECT_EQ(p->at(101, 82), Shown(gui_color_highlight));
  }
  // These pixels are black in the cursor image, so the page shows through unchanged.
  EXPECT_EQ(shownFront.at(101, 80), front.at(101, 80));
  EXPECT_EQ(shownBack.at(111, 80), back.at(111, 80));
  EXPECT_EQ(DifferencesOutside(shownFront, front, 100, 80), 0);
  EXPECT_EQ(DifferencesOutside(shownBack, back, 100, 80), 0);
  EXPECT_GT(CursorPixelsAt(shownBack, back, 100, 80), 20);
  GUI_CursorHideHook();
  EXPECT_EQ(gui_cursor_visible, 0);
  EXPECT_TRUE(ReadPage(0) == front);
  EXPECT_TRUE(ReadPage(1) == back);
  // Hiding frees the saved copies of what lay under the cursor on both pages.
  EXPECT_EQ(gui_cursor_saved[0], nullptr);
  EXPECT_EQ(gui_cursor_saved[1], nullptr);
}

TEST_P(Cursor, AMoveToTheSamePlaceDrawsNothingAndAMoveRedrawsBothPages) {
  const auto front = ReadPage(0), back = ReadPage(1);
  OV_SetMousePosition(200, 100);
  GUI_CursorShowHook();
  const auto shown = ReadPage(0);
  jblock savedFront = gui_cursor_saved[0];
  GUI_CursorMoveHook();
  // A move to the unchanged position saves nothing new and draws nothing.
  EXPECT_EQ(gui_cursor_saved[0], savedFront);  // nothing saved again
  EXPECT_TRUE(ReadPage(0) == shown);

  Script("mouse 40 12\nend none");
  OV_ProcessMessages();
  GUI_CursorMoveHook();
  // The scripted move is relative: 200 + 40 and 100 + 12.
  EXPECT_EQ(gui_cursor_x, 240);
  EXPECT_EQ(gui_cursor_y, 112);
  const auto movedFront = ReadPage(0), movedBack = ReadPage(1);
  EXPECT_EQ(CursorPixelsAt(movedFront, front, 200, 100), 0);  // the old place is restored
  EXPECT_GT(CursorPixelsAt(movedFront, front, 240, 112), 20);
  EXPECT_GT(CursorPixelsAt(movedBack, back, 240, 112), 20);
  GUI_CursorHideHook();
  EXPECT_TRUE(ReadPage(0) == front);
  EXPECT_TRUE(ReadPage(1) == back);
}

TEST_P(Cursor, AfterAFlipEachPageIsRestoredFromItsOwnCopy) {
  // Different pictures on the two pages, so a copy put back on the wrong page shows.
  OVGFX_SetActivePage(1);
  OVGFX_SetColor(gui_color_accent);
  OVGFX_Bar(0, 0, 639, 479);
  const auto front = ReadPage(0), back = ReadPage(1);
  OV_SetMousePosition(300, 200);
  GUI_CursorShowHook();
  // After the flip, each page's saved copy must go back to that page, which is now displayed in
  // the other position.
  OVGFX_Flip(1);
  ASSERT_EQ(OV_CurrentPage, 1);
  EXPECT_TRUE(ReadPage(0).bytes != front.bytes);  // the pages changed places
  GUI_CursorHideHook();
  EXPECT_TRUE(ReadPage(0) == back);
  EXPECT_TRUE(ReadPage(1) == front);
  // And the move after a flip: shown on the flipped pages, moved, hidden.
  GUI_CursorShowHook();
  Script("mouse 8 8\nend none");
  OV_ProcessMessages();
  GUI_CursorMoveHook();
  OVGFX_Flip(1);
  GUI_CursorHideHook();
  EXPECT_TRUE(ReadPage(0) == front);
  EXPECT_TRUE(ReadPage(1) == back);
}

TEST_P(Cursor, EveryDrawingPathLeavesTheDisplayedPageActive) {
  OV_SetMousePosition(300, 200);
  GUI_CursorShowHook();
  // After each hook, the drawing surface is the displayed one, even when page 1 was made active
  // just before the call.
  EXPECT_EQ(jcursurface, OV_PrimarySurface);
  Script("mouse 8 8\nend none");
  OV_ProcessMessages();
  OVGFX_SetActivePage(1);
  GUI_CursorMoveHook();
  EXPECT_EQ(jcursurface, OV_PrimarySurface);
  OVGFX_SetActivePage(1);
  GUI_CursorHideHook();
  EXPECT_EQ(jcursurface, OV_PrimarySurface);
}

TEST_P(Cursor, AHiddenCursorIsNeitherMovedNorDrawn) {
  const auto front = ReadPage(0);
  Script("mouse 8 8\nend none");
  OV_ProcessMessages();
  // The cursor was never shown, so neither the move nor the hide may draw.
  GUI_CursorMoveHook();
  EXPECT_TRUE(ReadPage(0) == front);
  GUI_CursorHideHook();
  EXPECT_TRUE(ReadPage(0) == front);
}

// Every Cursor test runs once with the software driver and once with Direct3D.
INSTANTIATE_TEST_SUITE_P(Drivers, Cursor, testing::Values(Driver::Software, Driver::Direct3D), guitest::DriverName);

// One video page: only the displayed page is touched.
class OnePageCursor : public Cursor {
 protected:
  void BeforeGuiStart() override {
    // This runs before the GUI starts, so the 640x480 mode it picks offers only one page.
    for (OV_DisplayMode& m : OV_DisplayModes)
      if (m.width == 640 && m.height == 480) m.pages = 1;
  }
};

TEST_P(OnePageCursor, OnlyTheDisplayedPageIsTouched) {
  ASSERT_EQ(OV_ScreenPages, 1);
  const auto front = ReadPage(0), back = ReadPage(1);
  OV_SetMousePosition(100, 100);
  GUI_CursorShowHook();
  EXPECT_GT(CursorPixelsAt(ReadPage(0), front, 100, 100), 20);
  Script("mouse 20 0\nend none");
  OV_ProcessMessages();
  GUI_CursorMoveHook();
  EXPECT_TRUE(ReadPage(1) == back);
  GUI_CursorHideHook();
  EXPECT_TRUE(ReadPage(0) == front);
  EXPECT_TRUE(ReadPage(1) == back);
}

INSTANTIATE_TEST_SUITE_P(Drivers, OnePageCursor, testing::Values(Driver::Software, Driver::Direct3D), guitest::DriverName);

TEST(CursorStart, ShowingBeforeAnImageIsLoadedDoesNothing) {
  // No cursor image has been loaded yet, so showing the cursor must leave it hidden.
  GUI_FillHooks();
  GUI_CursorShowHook();
  EXPECT_EQ(gui_cursor_visible, 0);
}

}  // namespace
