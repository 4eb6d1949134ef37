#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dinput.h"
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

// A drag that puts the mouse back at (204, 178) after every poll and adds up the offsets it
// sees: motion below a step of x a poll is kept until it makes a step, so a slow hand moves as
// far as a fast one, to either side.
TEST(ShellMouse, SlowMotionAddsUpThroughARecentringDrag) {
  struct Case {
    int dx, dy, polls;
  } cases[] = {
      {3, 0, 60}, {-3, 0, 60}, {1, 0, 40}, {-1, 0, 40}, {2, 0, 30}, {-2, 0, 30},
      {12, 0, 15}, {-12, 0, 15}, {5, 0, 12}, {0, 1, 20}, {0, -1, 20}, {3, -1, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.polls << " moves of " << c.dx << ", " << c.dy);
    StartShell(false);
    std::string script;
    for (int i = 0; i < c.polls; ++i) script += "mouse " + std::to_string(c.dx) + " " + std::to_string(c.dy) + " L\n";
    ASSERT_TRUE(PL_ScriptLoad(script.c_str()));
    OV_SetMousePosition(204, 178);
    int sumX = 0, sumY = 0;
    for (int i = 0; i < c.polls; ++i) {
      OV_ProcessMessages();
      EXPECT_EQ(OV_MouseX % 4, 0);
      sumX += OV_MouseX - 204;
      sumY += OV_MouseY - 178;
      OV_SetMousePosition(204, 178);
    }
    EXPECT_EQ(sumX, c.dx * c.polls);
    EXPECT_EQ(sumY, c.dy * c.polls);
    PL_ScriptClear();
    DestroyWindow(OV_MainWindow);
    UnregisterClassA("OVClass", nullptr);
    OV_ShutdownMouse();
    OV_QuitRequested = 0;
  }
}

// A button or key pressed and released between two polls (a tap, as a touchpad or a remote
// desktop sends it) is down at the next poll and up at the one after; so is a release and
// press of a held button the other way round. `click` and `key` make both changes in one step.
TEST(ShellMouse, APressAndReleaseWithinAPollAreSeen) {
  struct Case {
    const char* script;
    std::vector<int> buttons;  // OV_MouseButtons at each poll
    std::vector<int> escape;   // OV_KeyState[DIK_ESCAPE] at each poll
  } cases[] = {
      {"click L\nwait 2", {1, 0, 0}, {0, 0, 0}},
      {"click R\nwait", {2, 0}, {0, 0}},
      {"click LM\nwait", {5, 0}, {0, 0}},
      {"click L\nclick L\nwait 2", {1, 0, 1, 0}, {0, 0, 0, 0}},
      {"mouse 0 0 L\nclick L\nwait 2\nmouse 0 0 -", {1, 0, 1, 1, 0}, {0, 0, 0, 0, 0}},
      {"key ESCAPE\nwait 2", {0, 0, 0}, {0x80, 0, 0}},
      {"key ESCAPE\nkey ESCAPE\nwait 3", {0, 0, 0, 0, 0}, {0x80, 0, 0x80, 0, 0}},
      {"hold ESCAPE\nwait 2\nrelease ESCAPE\nwait", {0, 0, 0, 0}, {0x80, 0x80, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    StartShell(true);
    ASSERT_TRUE(PL_ScriptLoad(c.script));
    for (size_t i = 0; i < c.buttons.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "poll " << i + 1);
      OV_ProcessMessages();
      EXPECT_EQ(OV_MouseButtons, c.buttons[i]);
      EXPECT_EQ(OV_KeyState[DIK_ESCAPE], c.escape[i]);
    }
    PL_ScriptClear();
    OV_ShutdownKeyboard();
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
