/*
 * These tests drive OVGFX_SetMode on the headless back end and read the resulting mode through
 * PL_GetDisplayState. They also cover the surfaces and palette a mode creates, and check that a
 * refused size changes nothing. The remaining tests cover page selection and flipping, a flip
 * refused while locked, and a shutdown that releases everything and can be called again.
 */
#include <gtest/gtest.h>

#include "display_test_util.h"
#include "engine/ov_driver.h"
#include "jix95/jix.h"
#include "platform/headless.h"

namespace {

using displaytest::Mode;
using displaytest::PixelAt;

// Only the 320 × 200 mode carries the standard VGA flag; 320 × 240 gets no flags.
TEST(SetMode, StandardVgaFlagOnlyFor320x200) {
  displaytest::StartSoftware();
  ASSERT_EQ(OVGFX_SetMode(320, 200, 60), 1);
  EXPECT_EQ(PL_GetDisplayState().modeFlags, DDSDM_STANDARDVGAMODE);
  EXPECT_EQ(PL_GetDisplayState().bits, 8);
  ASSERT_EQ(OVGFX_SetMode(320, 240, 60), 1);
  EXPECT_EQ(PL_GetDisplayState().modeFlags, 0u);
  EXPECT_EQ(PL_GetDisplayState().width, 320);
  EXPECT_EQ(PL_GetDisplayState().height, 240);
}

// The first 640 × 480 entry has 72 Hz. The set mode takes that entry's rate even though 60 was
// asked.
TEST(SetMode, FirstMatchingEntryGivesTheRefreshRate) {
  PL_SetDisplayModes({Mode(640, 480, 8, 72), Mode(640, 480, 8, 60)});
  displaytest::StartSoftware();
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  EXPECT_EQ(PL_GetDisplayState().refresh, 72);
  EXPECT_EQ(OV_ScreenPages, 2);
  EXPECT_EQ(OV_ScreenBits, 8);
  EXPECT_EQ(OV_CurrentPage, 0);
  EXPECT_NE(OV_PrimarySurface, nullptr);
  EXPECT_NE(OV_BackBuffer, nullptr);
  EXPECT_NE(jddpalette, nullptr);
}

TEST(SetMode, MissingSizeChangesNothing) {
  displaytest::StartSoftware();
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  jblock front = OV_PrimarySurface;
  // A size missing from the table is refused with −1 and leaves the current surfaces and display
  // untouched.
  EXPECT_EQ(OVGFX_SetMode(1024, 768, 60), -1);
  EXPECT_EQ(OV_PrimarySurface, front);
  EXPECT_EQ(PL_GetDisplayState().width, 640);
  // The screen still works after the refusal.
  OVGFX_SetActivePage(0);
  OVGFX_SetColor(9);
  OVGFX_Bar(0, 0, 3, 3);
  EXPECT_EQ(PixelAt(OV_PrimarySurface, 2, 2), 9);
}

TEST(SetMode, ASecondSetModeReplacesTheSurfaces) {
  displaytest::StartSoftware();
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  ASSERT_EQ(OVGFX_SetMode(800, 600, 60), 1);
  OVGFX_SetActivePage(1);
  // Selecting a page after the second mode set shows the new 800 × 600 size.
  EXPECT_EQ(jscreenwidth, 800);
  EXPECT_EQ(jscreenheight, 600);
}

TEST(Pages, FlipAlternatesAndKeepsBothPages) {
  displaytest::StartSoftware();
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  OVGFX_SetActivePage(2);  // any page other than 1 is the primary
  EXPECT_EQ(jcursurface, OV_PrimarySurface);
  OVGFX_SetColor(1);
  OVGFX_ClearScreen();
  OVGFX_SetActivePage(1);
  EXPECT_EQ(jcursurface, OV_BackBuffer);
  OVGFX_SetColor(2);
  OVGFX_ClearScreen();

  // Each flip swaps what the two surfaces hold. After the first, the primary shows the colour-2
  // page, the current page is 1 and drawing goes to the back buffer. The second flip brings back
  // page 0 and the primary.
  OVGFX_Flip(0);
  EXPECT_EQ(OV_CurrentPage, 1);
  EXPECT_EQ(jcursurface, OV_BackBuffer);
  EXPECT_EQ(PixelAt(OV_PrimarySurface, 10, 10), 2);  // the back page is now shown
  EXPECT_EQ(PixelAt(OV_BackBuffer, 10, 10), 1);
  OVGFX_Flip(1);
  EXPECT_EQ(OV_CurrentPage, 0);
  EXPECT_EQ(jcursurface, OV_PrimarySurface);
  EXPECT_EQ(PixelAt(OV_PrimarySurface, 10, 10), 1);
  EXPECT_EQ(PixelAt(OV_BackBuffer, 10, 10), 2);
}

TEST(Pages, FailedFlipKeepsThePage) {
  displaytest::StartSoftware();
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  OVGFX_SetActivePage(0);
  OVGFX_BeginDraw();  // a locked primary cannot flip
  OVGFX_Flip(0);
  OVGFX_EndDraw();
  // Since the flip failed, the page and the drawing surface stay as they were.
  EXPECT_EQ(OV_CurrentPage, 0);
  EXPECT_EQ(jcursurface, OV_PrimarySurface);
}

TEST(Shutdown, ReleasesSurfacesDirectDrawAndTriangleStore) {
  displaytest::StartSoftware(50);
  ASSERT_NE(OV_TriangleList, nullptr);
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  // Shutdown releases the surfaces and both DirectDraw objects and frees the triangle store,
  // leaving all four null.
  OV_ShutdownSoft();
  EXPECT_EQ(OV_PrimarySurface, nullptr);
  EXPECT_EQ(OV_DirectDraw2, nullptr);
  EXPECT_EQ(OV_DirectDraw, nullptr);
  EXPECT_EQ(OV_TriangleList, nullptr);
  OV_ShutdownSoft();  // twice is harmless
}

}  // namespace
