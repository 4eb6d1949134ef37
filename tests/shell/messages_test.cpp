#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "platform/ddraw.h"
#include "shell_test_util.h"

namespace {

std::vector<int> DrainRing() {
  std::vector<int> keys;
  while (OV_KeyHit()) keys.push_back(OV_GetKey());
  return keys;
}

TEST(ShellMessages, KeysReachTheRingOnlyWhileTheKeyboardIsReleased) {
  StartShell();
  EXPECT_EQ(OV_KeyboardAcquired, 1);
  ASSERT_TRUE(PL_ScriptLoad("key A\nkey ESCAPE\n"));
  OV_ProcessMessages();
  EXPECT_EQ(OV_KeyState[0x1E], 0x80);  // the DirectInput state has it instead
  EXPECT_TRUE(DrainRing().empty());
  OV_ProcessMessages();
  EXPECT_EQ(OV_KeyState[0x1E], 0);
  EXPECT_EQ(OV_KeyState[0x01], 0x80);

  OV_ShutdownKeyboard();
  ASSERT_TRUE(PL_ScriptLoad("key A\nkey B B\ntype z1\n"));
  for (int i = 0; i < 5; ++i) OV_ProcessMessages();
  EXPECT_EQ(DrainRing(), (std::vector<int>{'A', 'B', 'B', 'Z', '1'}));
}

// TINTBOX makes the keyboard again after each name entry: a device ends at its last
// Release, and so do the mouse and the DirectInput object.
TEST(ShellMessages, DevicesMadeAgainKeepNoMemory) {
  StartShell();
  auto held = [] { return mallinfo2().uordblks; };  // 0 under the sanitizers' allocator
  const size_t before = held();
  for (int i = 0; i < 100; ++i) {
    OV_ShutdownKeyboard();
    ASSERT_EQ(OV_InitKeyboard(), 1);
    OV_ShutdownMouse();
    ASSERT_EQ(OV_InitMouse(), 1);
  }
  EXPECT_LT(held(), before + 16384) << "a device is about 2 KB";
}

TEST(ShellMessages, AFailedAcquisitionFeedsTheRingAndIsRetried) {
  PL_InjectFailure(PL_FAIL_ACQUIRE_KEYBOARD, 1);
  StartShell();
  EXPECT_EQ(OV_KeyboardAcquired, 0);  // the result, not the attempt
  OV_PutKey(1);  // what the ring got meanwhile stays
  // A key held down: a tap from before the acquisition is not the device's.
  ASSERT_TRUE(PL_ScriptLoad("hold SPACE\n"));
  OV_ProcessMessages();  // the poll acquires again and still reads the state
  EXPECT_EQ(OV_KeyboardAcquired, 1);
  EXPECT_EQ(OV_KeyState[0x39], 0x80);
  EXPECT_EQ(DrainRing(), (std::vector<int>{1}));
}

TEST(ShellMessages, TheRingKeeps255KeysInOrderAndRefusesMore) {
  for (int i = 0; i < 255; ++i) ASSERT_EQ(OV_PutKey(i), 1);
  EXPECT_EQ(OV_PutKey(999), 0);  // full: refused, the waiting keys stay
  int32_t n = 0;
  while (OV_KeyHit()) {
    ASSERT_EQ(OV_GetKey(), n);
    ++n;
  }
  EXPECT_EQ(n, 255);
  EXPECT_EQ(OV_PutKey(0x1FF), 1);
  EXPECT_EQ(OV_GetKey(), 0xFF);  // the low byte
}

TEST(ShellMessages, CloseQueuesQAndLetsTheProgramEnd) {
  StartShell();
  OV_ShutdownKeyboard();
  ASSERT_TRUE(PL_ScriptLoad("close"));
  OV_ProcessMessages();
  EXPECT_FALSE(IsWindow(OV_MainWindow));
  EXPECT_EQ(OV_QuitRequested, 1);
  EXPECT_EQ(DrainRing(), (std::vector<int>{113}));
  OV_ProcessMessages();  // returns at once with the window gone
  EXPECT_EQ(OV_GetKey(), 27);  // a wait for a key ends instead of hanging
}

TEST(ShellMessages, DeactivationLosesSurfacesAndThePumpWaitsForReactivation) {
  StartShell();
  ASSERT_TRUE(PL_ScriptLoad("deactivate\nwait 3\nactivate\nwait\nmouse 8 0\n"));
  OV_ProcessMessages();
  EXPECT_EQ(OV_SurfacesLost, 1);
  EXPECT_EQ(OV_AppActive, 1);
  EXPECT_EQ(PL_ScriptPendingSteps(), 1);  // the waits were passed inside the pump
  EXPECT_EQ(OV_KeyboardAcquired, 1);      // acquired again on activation
  OV_ProcessMessages();
  EXPECT_EQ(OV_MouseX, 328);  // and the mouse moves again
  OV_SurfacesLost = 0;
  ASSERT_TRUE(PL_ScriptLoad("minimize\nactivate\n"));
  OV_ProcessMessages();
  EXPECT_EQ(OV_SurfacesLost, 1);
}

TEST(ShellMessages, DeactivatedExclusiveDisplayLosesItsPages) {
  StartShell();
  IDirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(OV_MainWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* primary = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
  ASSERT_TRUE(PL_ScriptLoad("deactivate\nactivate\n"));
  OV_ProcessMessages();
  EXPECT_EQ(OV_SurfacesLost, 1);
  EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(primary->Restore(), DD_OK);
}

TEST(ShellMessages, TheScreenSaverIsSwallowedOtherCommandsAreNot) {
  StartShell();
  EXPECT_NE(SendMessageA(OV_MainWindow, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
  EXPECT_TRUE(IsWindow(OV_MainWindow));
  SendMessageA(OV_MainWindow, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_EQ(OV_AppActive, 0);
  EXPECT_EQ(OV_SurfacesLost, 1);
  SendMessageA(OV_MainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(OV_MainWindow));
}

TEST(ShellMessages, AMissingMouseEndsTheWindowWithAMessage) {
  PL_InjectFailure(PL_FAIL_CREATEDEVICE_MOUSE, 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(OV_CreateMainWindow(nullptr), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Orvane 2.5: Unable to Create DirectInput Mouse Device"), std::string::npos) << err;
  EXPECT_FALSE(IsWindow(OV_MainWindow));
}

}  // namespace
