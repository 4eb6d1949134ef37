/*
 * Tests the graphics driver's slot table. At start slots 0 to 26 hold a default that prints an
 * error and exits with code 1, and the higher slots are empty yet report the same way rather than
 * calling through null. Assigning a function into OVGFX_Driver marks that slot set and routes
 * calls to it, and OVGFX_ResetDriver puts the default back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/ov_driver.h"

namespace {

// The run of spaces is part of the printed text and must match exactly.
const char kUnsetMessage[] =
    "OV ERROR: You tried to call a virtual procedure that hasn't been            initialized.\n";

// Death tests see only standard error; the report goes to standard output.
void StdoutToStderr() { dup2(STDERR_FILENO, STDOUT_FILENO); }

TEST(DriverTable, StartState) {
  for (int slot = 0; slot < OVGFX_SLOT_COUNT; ++slot)
    EXPECT_EQ(OVGFX_GetSlotState(slot), slot < 27 ? OVGFX_SLOT_DEFAULT : OVGFX_SLOT_EMPTY) << slot;
}

TEST(DriverTableDeathTest, DefaultSlotsReportAndExit) {
  EXPECT_EXIT((StdoutToStderr(), OVGFX_Bar(0, 0, 10, 10)), testing::ExitedWithCode(1),
              testing::HasSubstr(kUnsetMessage));
  EXPECT_EXIT((StdoutToStderr(), (void)OVGFX_SetMode(640, 480, 60)), testing::ExitedWithCode(1),
              testing::HasSubstr(kUnsetMessage));
  EXPECT_EXIT((StdoutToStderr(), (void)OVGFX_GetBlock(0, 0, 1, 1)), testing::ExitedWithCode(1),
              testing::HasSubstr(kUnsetMessage));
  EXPECT_EXIT((StdoutToStderr(), OVGFX_Spare()), testing::ExitedWithCode(1), testing::HasSubstr(kUnsetMessage));
}

TEST(DriverTableDeathTest, EmptySlotsReportInsteadOfJumpingThroughNull) {
  EXPECT_EXIT((StdoutToStderr(), OVGFX_SelectTexture(3)), testing::ExitedWithCode(1),
              testing::HasSubstr(kUnsetMessage));
  EXPECT_EXIT((StdoutToStderr(), (void)OVGFX_DownloadTexture(1, 0)), testing::ExitedWithCode(1),
              testing::HasSubstr(kUnsetMessage));
  EXPECT_EXIT((StdoutToStderr(), OVGFX_SetFogRange(1.0f, 2.0f)), testing::ExitedWithCode(1),
              testing::HasSubstr(kUnsetMessage));
}

int32_t g_width = 0;
int32_t FakeSetMode(int32_t w, int32_t, int32_t) {
  g_width = w;
  return 1;
}

TEST(DriverTable, InstalledSlotIsCalledAndResetRestores) {
  // Slot 0 is SetMode, as the state check shows.
  OVGFX_Driver.SetMode = FakeSetMode;
  EXPECT_EQ(OVGFX_GetSlotState(0), OVGFX_SLOT_SET);
  EXPECT_EQ(OVGFX_SetMode(800, 600, 60), 1);
  EXPECT_EQ(g_width, 800);
  // The reset puts the default back, so later tests in this process see slot 0 unset again.
  OVGFX_ResetDriver();
  EXPECT_EQ(OVGFX_GetSlotState(0), OVGFX_SLOT_DEFAULT);
}

}  // namespace
