#include <gtest/gtest.h>

#include <string>

#include "shell_test_util.h"

namespace {

TEST(ShellMouse, ScriptedMotionIsClampedRoundedAndKeepsSlowMotion) {
  struct Case {
    const char* script;
    int polls;
    int x, y, buttons;
  } cases[] = {
      {"mouse 380 0", 1, 636, 240, 0},     // clamped to 639, then a multiple of 4
      {"mouse 0 500", 1, 320, 479, 0},     // y clamped, not rounded
      {"mouse -1000 -1000 L", 1, 0, 0, 1},
      {"mouse 1 0\nmouse 1 0\nmouse 1 0\nmouse 1 0", 4, 324, 240, 0},  // slow motion moves
      {"mouse 2 0\nmouse 3 0", 2, 324, 240, 0},
      {"mouse -1 0\nmouse -1 0\nmouse -1 0\nmouse -1 0", 4, 316, 240, 0},  // -1 moves 1, not 4
      {"mouse -1 0\nmouse 1 0", 2, 320, 240, 0},
      {"mouse 0 0 LR", 1, 320, 240, 3},
      {"mouse 0 0 M", 1, 320, 240, 4},
      {"mouse 0 0 L\nwait\nmouse 0 0 -", 2, 320, 240, 1},  // buttons held across steps
      {"mouse 2000000 -2000000", 1, 636, 0, 0},  // no 16-bit wrap before the clamp
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    StartShell(false);
    ASSERT_TRUE(PL_ScriptLoad(c.script));
    for (int i = 0; i < c.polls; ++i) OV_ProcessMessages();
    EXPECT_EQ(OV_MouseX, c.x);
    EXPECT_EQ(OV_MouseY, c.y);
    EXPECT_EQ(OV_MouseButtons, c.buttons);
    PL_ScriptClear();
    OV_SetMousePosition(320, 240);
    OV_MouseButtons = 0;
    DestroyWindow(OV_MainWindow);
    UnregisterClassA("OVClass", nullptr);
    OV_ShutdownMouse();
    OV_QuitRequested = 0;
  }
}

TEST(ShellMouse, LimitsApplyAtTheNextPollEvenWhileInactive) {
  StartShell(false);
  OV_SetMouseLimits(0, 0, 621, 479);
  ASSERT_TRUE(PL_ScriptLoad("mouse 400 0"));
  OV_ProcessMessages();
  EXPECT_EQ(OV_MouseX, 620);
  OV_AppActive = 0;  // the device is not read; the clamp still applies
  OV_SetMouseLimits(0, 0, 500, 100);
  OV_ReadMouse();
  EXPECT_EQ(OV_MouseX, 500);
  EXPECT_EQ(OV_MouseY, 100);
  OV_AppActive = 1;
  // A position the program writes is taken over by the next poll.
  OV_MouseX = 40;
  ASSERT_TRUE(PL_ScriptLoad("mouse 1 0\nmouse 3 0"));
  OV_ProcessMessages();
  OV_ProcessMessages();
  EXPECT_EQ(OV_MouseX, 44);
}

TEST(ShellMouse, WaitMouseReleaseReturnsOnReleaseAndAtTheEndOfTheScript) {
  StartShell(false);
  ASSERT_TRUE(PL_ScriptLoad("mouse 0 0 L\nwait 2\nmouse 0 0 -\nmouse 0 0 R\n"));
  OV_ProcessMessages();
  OV_WaitMouseRelease();
  EXPECT_EQ(PL_ScriptPendingSteps(), 1);
  OV_ProcessMessages();
  EXPECT_EQ(OV_MouseButtons, 2);
  OV_WaitMouseRelease();  // the script has ended: nothing is held any more
  EXPECT_EQ(OV_MouseButtons, 0);
}

}  // namespace
