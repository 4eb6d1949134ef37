// Engine start-up: the sort arrays, the render settings, the DirectDraw device choice, and
// the fatal-error path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_driver.h"
#include "engine/ov_errorlog.h"
#include "engine/ov_fixed.h"
#include "platform/ddraw.h"
#include "platform/headless.h"
#include "platform/win32.h"
#include "shell/ov_shell.h"
#include "support/test_util.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;

// The main window as the shell makes it: DirectDraw's exclusive level needs one.
void MakeMainWindow() { ASSERT_NE(OV_CreateMainWindow(nullptr), 0); }

// Gives a GUID told apart by its first field alone, so Guid(10).Data1 is 10 and enumeration order
// can be checked by that field.
GUID Guid(uint32_t n) { return GUID{n, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}}; }

// A device entry carrying the given GUID; its first field is true, where the primary entry's is
// false.
PlDDrawDevice Device(const GUID& guid) { return {true, guid, "card", "card.drv"}; }

// The platform's device list: the primary display driver first with no GUID, then one entry per
// GUID in order, so Devices({a, b}) has three entries.
std::vector<PlDDrawDevice> Devices(const std::vector<GUID>& guids) {
  std::vector<PlDDrawDevice> list = {{false, {}, "Primary Display Driver", "display"}};
  for (const GUID& g : guids) list.push_back(Device(g));
  return list;
}

// Each setting is first moved off its start value, so the checks after OV_Init show that Init
// resets it rather than leaving it alone.
TEST(Startup, InitAllocatesResetsAndOpensDirectDrawExclusively) {
  MakeMainWindow();
  OV_SortMethod = 3;
  OV_FrontToBack = 1;
  OV_CopyTexturePalette = 0;
  OV_FirstTexture = 5;
  OV_AmbientLevel = 77;
  OV_WorldMatrix[3] = 9.0f;
  ASSERT_EQ(OV_Init(7500), 1);
  EXPECT_EQ(OV_MaxPolygons, 7500);
  ASSERT_NE(OV_SortOrder, nullptr);
  ASSERT_NE(OV_SortTempB, nullptr);
  OV_SortOrder[7499] = OV_SortKeys[7499] = OV_SortTempA[7499] = OV_SortTempB[7499] = 1;  // whole arrays
  EXPECT_EQ(OV_SortMethod, 1);
  EXPECT_EQ(OV_FrontToBack, 0);
  EXPECT_EQ(OV_CopyTexturePalette, 1);
  EXPECT_EQ(OV_FirstTexture, 0);
  EXPECT_EQ(OV_AmbientLevel, 0);
  EXPECT_EQ(OV_WorldMatrix[3], 0.0f);
  EXPECT_EQ(OV_PreViewMatrix[15], 1.0f);

  ASSERT_NE(OV_DirectDraw, nullptr);
  ASSERT_NE(OV_DirectDraw2, nullptr);
  const PlDisplayState st = PL_GetDisplayState();
  EXPECT_TRUE(st.created);
  EXPECT_FALSE(st.createdWithGuid);  // the primary display driver
  EXPECT_TRUE(st.exclusive);
  EXPECT_EQ(st.cooperativeFlags, 0x51u);
  EXPECT_EQ(st.cooperativeWindow, OV_MainWindow);
}

// The render settings before anything has run, and as OV_Init leaves them, are one set of
// values: a program that draws without OV_Init draws as one after it.
TEST(Startup, RenderSettingsStartAsInitLeavesThem) {
  // Gathers both 16-element matrices and the five integer settings into one vector so a single
  // comparison covers every setting.
  const auto settings = [] {
    std::vector<float> v(OV_PreViewMatrix, OV_PreViewMatrix + 16);
    v.insert(v.end(), OV_WorldMatrix, OV_WorldMatrix + 16);
    for (int32_t i : {OV_FrontToBack, OV_SortMethod, OV_CopyTexturePalette, OV_FirstTexture, OV_AmbientLevel})
      v.push_back(static_cast<float>(i));
    return v;
  };
  // The settings as they stand before this test's OV_Init call.
  const std::vector<float> start = settings();
  MakeMainWindow();
  ASSERT_EQ(OV_Init(16), 1);
  EXPECT_EQ(start, settings());
}

// The primary entry has no GUID and adds nothing, so of Guid(0) to Guid(11) the table keeps
// Guid(0) to Guid(10) at indices 0 to 10.
TEST(Startup, AtMostElevenDeviceGuidsAreKept) {
  MakeMainWindow();
  std::vector<GUID> twelve;
  for (uint32_t i = 0; i < 12; ++i) twelve.push_back(Guid(i));
  PL_SetDDrawDevices(Devices(twelve));
  ASSERT_EQ(OV_Init(50), 1);
  EXPECT_EQ(OV_DDrawDeviceCount, 11);
  EXPECT_EQ(OV_DDrawDevices[10].Data1, 10u);
  // The callback for a twelfth stops the enumeration and stores nothing.
  GUID extra = Guid(99);
  // Called directly with the table already full, the callback returns FALSE, which ends an
  // enumeration, and the count stays 11.
  EXPECT_EQ(OV_EnumDDrawCallback(&extra, nullptr, nullptr, nullptr), FALSE);
  EXPECT_EQ(OV_DDrawDeviceCount, 11);
}

// hardware goes into OV_HardwareMode, guids are the devices enumerated after the primary, withGuid
// says DirectDraw must be created with a specific GUID, and expected is that GUID.
struct DeviceCase {
  const char* name;
  uint8_t hardware;
  std::vector<GUID> guids;
  bool withGuid;
  GUID expected;
};

TEST(Startup, DeviceChoice) {
  const GUID a = Guid(1), b = Guid(2), fx = OV_3DfxDDrawGuid;
  const DeviceCase cases[] = {
      {"hardware prefers the last 3Dfx device", 1, {a, fx, b, fx}, true, fx},
      {"hardware without 3Dfx takes the last device", 1, {a, b}, true, b},
      {"hardware with no device takes the primary", 1, {}, false, {}},
      {"software takes the primary", 0, {a, fx}, false, {}},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs in its own child process, so one case's device list and OV_Init do not carry
    // into the next; the child exits 0 when the created device matches and 2 otherwise.
    EXPECT_EXIT(
        {
          MakeMainWindow();
          PL_SetDDrawDevices(Devices(c.guids));
          OV_HardwareMode = c.hardware;
          OV_Init(50);
          const PlDisplayState st = PL_GetDisplayState();
          const bool ok = st.createdWithGuid == c.withGuid && (!c.withGuid || IsEqualGUID(st.createdGuid, c.expected));
          std::exit(ok ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
  }
  // Two equal GUIDs: the later one is found.
  OV_DDrawDeviceCount = 0;
  // After resetting the count the callback is fed the four GUIDs directly; fx sits at indices 1
  // and 3, the search returns 3, and an absent GUID gives -1.
  GUID list[] = {a, fx, b, fx};
  for (GUID& g : list) OV_EnumDDrawCallback(&g, nullptr, nullptr, nullptr);
  EXPECT_EQ(OV_FindDDrawDevice(fx), 3);
  EXPECT_EQ(OV_FindDDrawDevice(Guid(7)), -1);
}

// The exit list of the child shows what the fatal path left behind.
void ReportAtExit() {
  // Registered in the child so that when the fatal path calls exit it prints the display state and
  // whether OV_SortOrder is still held; the death test matches that line on standard error.
  std::atexit([] {
    const PlDisplayState st = PL_GetDisplayState();
    std::fprintf(stderr, "exit list ran: mode %s, %s, sort arrays %s, restores %d\n", st.modeSet ? "set" : "restored",
                 st.exclusive ? "exclusive" : "normal", OV_SortOrder ? "kept" : "freed", st.restoreCalls);
  });
}

// Each case makes one DirectDraw step fail inside a child; OV_Init must show a message box titled
// "init" with that step's text and exit with code 1.
TEST(StartupDeathTest, EachDirectDrawFailureIsFatal) {
  const struct {
    PlFailure failure;
    const char* message;
  } cases[] = {
      {PL_FAIL_DIRECTDRAWENUMERATE, "DirectDrawEnumerate Failed"},
      {PL_FAIL_DIRECTDRAWCREATE, "DirectDrawCreate Failed"},
      {PL_FAIL_QUERYINTERFACE, "Query Interface Failed"},
      {PL_FAIL_SETCOOPERATIVELEVEL_DDRAW, "SetCooperativeLevel Failed"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          MakeMainWindow();
          PL_InjectFailure(c.failure, 1);
          OV_Init(50);
        },
        testing::ExitedWithCode(1), HasSubstr(std::string("[message box] init: ") + c.message));
  }
}

// With no window and no OV_Init there is nothing to restore, and "restores 0" shows the fatal path
// calls no display restore.
TEST(StartupDeathTest, FatalErrorBeforeDirectDrawLeavesTheDisplayAlone) {
  EXPECT_EXIT(
      {
        ReportAtExit();
        OV_FatalError("Something broke", "OV_Test");
      },
      testing::ExitedWithCode(1),
      AllOf(HasSubstr("[message box] OV_Test: Something broke"), HasSubstr("restores 0")));
}

// The report is registered after the mode is set, yet the expected line reads restored, normal and
// freed, so the fatal path cleans up fully before calling exit.
TEST(StartupDeathTest, FatalErrorRestoresTheDisplayThenRunsTheExitList) {
  EXPECT_EXIT(
      {
        MakeMainWindow();
        OV_Init(50);
        OV_DirectDraw2->SetDisplayMode(640, 480, 8, 60, 0);
        ReportAtExit();
        OV_FatalError("Incorrect password", "LOVM_File_Open");
      },
      testing::ExitedWithCode(1),
      testing::ContainsRegex("\\[message box\\] LOVM_File_Open: Incorrect password(.|\n)*exit list ran: mode "
                             "restored, normal, sort arrays freed, restores 1"));
}

// The fatal path traces its steps only when tracing (bit value 2) is on.
TEST(StartupDeathTest, FatalErrorTracesOnlyWhenTracingIsOn) {
  const struct {
    uint8_t flags;
    bool traced;
  } cases[] = {{2, true}, {1, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // A fresh folder for each case, so a log left by the traced case cannot satisfy a later one.
    testutil::TempDir dir;
    testutil::ScopedChdir in(dir.path());
    EXPECT_EXIT(
        {
          MakeMainWindow();
          OV_Init(50);
          OV_DebugFlags = c.flags;
          OV_FatalError("Incorrect password", "LOVM_File_Open");
        },
        testing::ExitedWithCode(1), HasSubstr("[message box] LOVM_File_Open: Incorrect password"));
    // An absent log counts as empty, so the untraced cases pass whether or not the file was
    // created.
    const std::string log = testutil::FileExists(dir.file("jix95.log")) ? testutil::ReadText(dir.file("jix95.log")) : "";
    for (const char* step :
         {"Incorrect password LOVM_File_Open\n", "Restored display mode\n", "Reset cooperative level\n", "Shutting down Orvane\n"})
      EXPECT_EQ(log.find(step) != std::string::npos, c.traced) << step << log;
  }
}

TEST(Startup, FixedMulAndAmbient) {
  // In 16.16 fixed point 0x18000 is 1.5, and 1.5 times 1.5 is 2.25, which is 0x24000.
  EXPECT_EQ(OV_FixedMul(0x18000, 0x18000), 0x24000);
  // A tiny negative product comes out as 0, not -1.
  EXPECT_EQ(OV_FixedMul(-1, 0x8000), 0);
  EXPECT_EQ(OV_FixedMul(0x7FFFFFFF, 0x7FFFFFFF), -65536);  // the low 32 bits of 0x3FFFFFFF0000
  OV_SetAmbient(0.5f);
  // 0.5 gives 512, so the level scales by 1024; -0.0009 times 1024 is about -0.92, which becomes
  // 0.
  EXPECT_EQ(OV_AmbientLevel, 512);
  OV_SetAmbient(-0.0009f);
  EXPECT_EQ(OV_AmbientLevel, 0);  // truncated toward zero
}

// Every slot before a driver is installed: the missing-procedure report and exit code 1,
// the empty slots 27..33 included.
template <typename Result, typename... Args>
std::function<void()> CallWithZeros(Result (*slot)(Args...)) {
  // Calls the slot with a value-initialised argument of each parameter type, zero or null, and
  // drops the result; only the report and exit matter.
  return [slot] { (void)slot(Args{}...); };
}

TEST(DriverSlotsDeathTest, EverySlotReportsBeforeInstallation) {
  const std::function<void()> calls[] = {
#define OVGFX_CALLER(slot, name, result, params, args) CallWithZeros(&OVGFX_##name),
      OVGFX_SLOTS(OVGFX_CALLER)
#undef OVGFX_CALLER
  };
  // The array is built from the OVGFX_SLOTS list in slot order, and this size check ties it to
  // OVGFX_SLOT_COUNT so every slot gets one call.
  static_assert(std::size(calls) == OVGFX_SLOT_COUNT);
  for (int slot = 0; slot < OVGFX_SLOT_COUNT; ++slot) {
    SCOPED_TRACE(slot);
    // The report goes to standard output, which the matcher does not read, so the child points
    // standard output at standard error before calling the slot.
    EXPECT_EXIT((dup2(STDERR_FILENO, STDOUT_FILENO), calls[slot]()), testing::ExitedWithCode(1),
                HasSubstr("OV ERROR: You tried to call a virtual procedure that hasn't been            "
                          "initialized.\n"));
  }
}

}  // namespace
