/*
 * These tests cover driver selection when no Direct3D device is present. Each case runs the
 * tintbox or shared chooser with a requested renderer mode, then checks the final mode, the state
 * of every driver slot and the exit handler. Handlers go to Record rather than the real exit list,
 * so they can be counted. The last two tests check that capacity 0 gives no triangle store, and
 * run a whole program in a child process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "display_test_util.h"
#include "platform/d3d.h"
#include "render/ov_facepipe.h"
#include "engine/ov_driver.h"

namespace {

// Collects each handler passed to the exit registration and reports success with 0.
std::vector<void (*)()> g_registered;
int Record(void (*handler)()) {
  g_registered.push_back(handler);
  return 0;
}

struct SelectionCase {
  bool tintbox;
  int32_t asked;
  bool installed;
  bool exitHandler;
  int32_t finalMode;
};

TEST(DriverSelection, MatrixWithoutDirect3D) {
  PL_SetOpenGLDisabled(true);  // only the emulation device, which the detection skips
  // Mode 6 falls back to the software driver, mode 2. Mode 7 installs nothing and stays 7. Mode 1
  // registers no exit handler only under the tintbox chooser.
  const SelectionCase cases[] = {
      {true, 0, true, true, 2},   {true, 1, true, false, 1},    {true, 2, true, true, 2},
      {true, 6, true, true, 2},    {true, 7, false, false, 7},   {false, 0, true, true, 2},
      {false, 1, true, true, 1},   {false, 2, true, true, 2},    {false, 6, true, true, 2},
      {false, 7, false, false, 7},
  };
  PL_SetOpenGLDisabled(true);  // a machine without a Direct3D device
  OV_CreateMainWindow(nullptr);
  OV_Init(10);
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(std::string(c.tintbox ? "tintbox" : "shared") + " mode " + std::to_string(c.asked));
    // Each case installs a driver afresh, as a program does once: the list goes with it.
    struct TriangleListGoes {
      ~TriangleListGoes() {
        std::free(OV_TriangleList);
        OV_TriangleList = nullptr;
      }
    } triangleListGoes;
    OVGFX_ResetDriver();
    g_registered.clear();
    OV_RegisterExitHandler = Record;
    OV_RendererMode = c.asked;
    OV_HardwareMode = 1;
    if (c.tintbox)
      choosedriver_tintbox();
    else
      choosedriver_shared();
    EXPECT_EQ(OV_RendererMode, c.finalMode);
    for (int slot = 0; slot < OVGFX_SLOT_COUNT; ++slot) {
      // An install sets every slot below 30 except 25. Otherwise slots 0 to 26 are at their
      // default and those from 27 up are empty; slot 25 always stays at its default.
      const bool softSlot = slot != 25 && slot < 30;
      const OVGFX_SlotState expected = !c.installed || !softSlot
                                           ? (slot < 27 ? OVGFX_SLOT_DEFAULT : OVGFX_SLOT_EMPTY)
                                           : OVGFX_SLOT_SET;
      EXPECT_EQ(OVGFX_GetSlotState(slot), expected) << "slot " << slot;
    }
    EXPECT_EQ(OVGFX_GetSlotState(25), OVGFX_SLOT_DEFAULT);
    if (c.exitHandler) {
      ASSERT_EQ(g_registered.size(), 1u);
      EXPECT_EQ(g_registered[0], &OV_ExitSoft);
    } else {
      EXPECT_TRUE(g_registered.empty());
    }
    if (c.installed) {
      // A software install clears both flags, even though the hardware mode was set to 1 before
      // the call.
      EXPECT_EQ(OV_FloatTexCoords, 0);
      EXPECT_EQ(OV_HardwareMode, 0);
    }
  }
}

// With capacity 0 the chooser allocates no triangle store.
TEST(DriverSelection, NoCapacityNoTriangleStore) {
  OV_CreateMainWindow(nullptr);
  OV_Init(0);
  OV_RendererMode = 2;
  choosedriver_shared();
  EXPECT_EQ(OV_TriangleList, nullptr);
}

// Exit code 3 marks a failed mode set and 4 a wrong pixel. Corner (0, 479) lies off every shape
// drawn, so after the flip the primary must show the colour-2 clear of page 1.
TEST(DriverSelection, WholeProgramStartDrawFlipShutdown) {
  // The order a program keeps: window, engine, driver, mode; draw on both pages; flip; exit.
  EXPECT_EXIT(
      {
        displaytest::StartSoftware(7500);
        if (OVGFX_SetMode(640, 480, 60) != 1) std::exit(3);
        for (int page = 0; page <= 1; ++page) {
          OVGFX_SetActivePage(page);
          OVGFX_SetColor(static_cast<uint32_t>(page + 1));
          OVGFX_ClearScreen();
          OVGFX_SetClip(0, 0, 639, 479);
          OVGFX_Bar(10, 10, 20, 20);
          OVGFX_Rectangle(30, 30, 40, 40);
          OVGFX_Line(0, 0, 639, 479);
          OVGFX_HLine(0, 639, 100);
          OVGFX_VLine(100, 0, 479);
          OVGFX_OutText(50, 50, nullptr, "Orvane");
        }
        OVGFX_Flip(1);
        if (displaytest::PixelAt(OV_PrimarySurface, 0, 479) != 2) std::exit(4);
        std::exit(0);  // the exit list runs the software shutdown
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
