/*
 * These tests check display-mode detection on the headless back end. A test gives the platform a
 * mode list, and start-up fills OV_DisplayModes, which ends at an entry whose inUse is −1. The
 * tests cover dropping modes that are not 8-bit or are mode X, sorting by area, the 255-entry cap,
 * retrying a failed enumeration, an empty list, and Direct3D detection leaving the table empty.
 */
#include <gtest/gtest.h>

#include "display_test_util.h"
#include "platform/d3d.h"
#include "platform/headless.h"

namespace {

using displaytest::Mode;

struct Listed {
  int w, h, refresh;
};

// Copies the entries up to the −1 terminator.
std::vector<Listed> Table() {
  std::vector<Listed> out;
  for (int i = 0; OV_DisplayModes[i].inUse != -1; ++i)
    out.push_back({OV_DisplayModes[i].width, OV_DisplayModes[i].height, OV_DisplayModes[i].refresh});
  return out;
}

TEST(ModeDetection, EightBitModesSortedByAreaModeXDropped) {
  // The 16-bit and mode X entries are dropped, leaving five. By area they run 320 × 200 = 64000,
  // 640 × 400 = 256000, the two 640 × 480 = 307200 in their given order, and then 800 × 600.
  PL_SetDisplayModes({Mode(800, 600), Mode(640, 480, 8, 60), Mode(320, 200), Mode(640, 400), Mode(640, 480, 16),
                      Mode(320, 240, 8, 60, true), Mode(640, 480, 8, 72)});
  displaytest::StartSoftware();
  const std::vector<Listed> t = Table();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].w, 320);
  EXPECT_EQ(t[0].h, 200);
  EXPECT_EQ(t[1].h, 400);
  EXPECT_EQ(t[2].w, 640);
  EXPECT_EQ(t[3].w, 640);
  EXPECT_EQ(t[4].w, 800);
  // Both 640 x 480 modes are listed; set-mode takes the first in table order.
  const OV_DisplayMode* first = OV_FindDisplayMode(640, 480);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, &OV_DisplayModes[2]);
  EXPECT_EQ(OV_DisplayModes[0].pages, 2);
  EXPECT_EQ(OV_DisplayModes[0].usable, 1);
  EXPECT_EQ(OV_DisplayModes[0].bits, 8);
  EXPECT_EQ(OV_DriverKind, 2);
}

TEST(ModeDetection, AtMost255Modes) {
  std::vector<PlDisplayMode> many;
  // There are 300 modes with widths 320 to 619. Only the first 255 are kept, and entry 255 holds
  // the terminator.
  for (int i = 0; i < 300; ++i) many.push_back(Mode(320 + i, 200));
  PL_SetDisplayModes(many);
  displaytest::StartSoftware();
  EXPECT_EQ(OV_DisplayModeCount(), 255);
  EXPECT_EQ(OV_DisplayModes[255].inUse, -1);
  EXPECT_EQ(OV_DisplayModes[254].width, 320 + 254);
}

TEST(ModeDetection, InvalidParametersRetriesWithoutFlags) {
  PL_InjectFailure(PL_FAIL_ENUMMODES_STANDARDVGA, 1);
  displaytest::StartSoftware();
  EXPECT_EQ(OV_DisplayModeCount(), 5);  // the default list's 8-bit modes
}

TEST(ModeDetection, EmptyListStillGivesTheKind) {
  PL_SetDisplayModes({});
  OV_CreateMainWindow(nullptr);
  OV_Init(0);
  // Detection still reports its kind with no modes, but setting any mode then fails with −1.
  EXPECT_EQ(OV_DetectDDraw1(), 1);
  EXPECT_EQ(OV_DisplayModeCount(), 0);
  EXPECT_EQ(OV_SetModeSoft(640, 480, 60), -1);
}

// Sorting by area keeps the first entry found among equals: the two 160000 entries stay in order,
// with refresh 2 before refresh 3.
TEST(ModeTable, SelectionSortKeepsFirstFoundMinimum) {
  OV_ClearDisplayModes();
  OV_AddDisplayMode(1, 800, 600, 8, 1, 1, 2);
  OV_AddDisplayMode(1, 400, 400, 8, 2, 1, 2);  // area 160000
  OV_AddDisplayMode(1, 320, 500, 8, 3, 1, 2);  // area 160000
  // The area of 0x1234 × 1 is 4660, the smallest, so this entry sorts first. Its byte fields keep
  // only their low 8 bits: 0x13C becomes 0x3C, 0x101 becomes 1 and 0x102 becomes 2.
  OV_AddDisplayMode(1, 0x1234, 1, 0x1FF, 0x13C, 0x101, 0x102);
  OV_SortDisplayModes();
  EXPECT_EQ(OV_DisplayModes[0].width, 0x1234);
  EXPECT_EQ(OV_DisplayModes[0].bits, 0xFF);      // low 8 bits
  EXPECT_EQ(OV_DisplayModes[0].refresh, 0x3C);
  EXPECT_EQ(OV_DisplayModes[0].usable, 1);
  EXPECT_EQ(OV_DisplayModes[0].pages, 2);
  EXPECT_EQ(OV_DisplayModes[1].refresh, 2);  // the first of the equal areas
  EXPECT_EQ(OV_DisplayModes[2].refresh, 3);
  EXPECT_EQ(OV_DisplayModes[3].width, 800);
}

TEST(Direct3DDetection, NoHardwareDeviceMeansSoftware) {
  PL_SetOpenGLDisabled(true);  // a machine on which no OpenGL context can be made
  OV_CreateMainWindow(nullptr);
  OV_Init(50);
  // A mode is added first so that the clearing by the failed detection can be seen.
  OV_AddDisplayMode(1, 640, 480, 16, 60, 1, 2);
  EXPECT_EQ(OV_DetectD3D(), 0);
  EXPECT_EQ(OV_DisplayModeCount(), 0);  // left empty for the software detection
}

}  // namespace
