// The Direct3D installer and the Direct3D branch of both driver selections, with a recording
// Direct3D that offers a hardware device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ddraw/d3dface.h"
#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_driver.h"
#include "render/ov_facepipe.h"
#include "shell/ov_shell.h"
#include "support/recording_d3d.h"

namespace {

// Stands in for OV_RegisterExitHandler: it keeps each handler it is given, in order, and always
// returns 0.
std::vector<void (*)()> g_registered;
int Record(void (*handler)()) {
  g_registered.push_back(handler);
  return 0;
}

// Asked modes 0 and 6 both end in mode 6 with OV_ShutdownD3D, and 2 keeps software with
// OV_ExitSoft. For mode 1, tintbox registers nothing while shared registers OV_ExitSoft.
TEST(D3DInstall, SelectionWithADirect3DDevice) {
  struct Case {
    bool tintbox;
    int32_t asked;
    int32_t finalMode;
    void (*shutdown)();  // null: none registered
  };
  const Case cases[] = {
      {true, 0, 6, OV_ShutdownD3D},  {true, 6, 6, OV_ShutdownD3D},  {true, 2, 2, OV_ExitSoft},  {true, 1, 1, nullptr},
      {false, 0, 6, OV_ShutdownD3D}, {false, 6, 6, OV_ShutdownD3D}, {false, 2, 2, OV_ExitSoft}, {false, 1, 1, OV_ExitSoft},
  };
  RecordingD3D rec;
  OV_CreateMainWindow(nullptr);
  // A capacity of 20 lets the Direct3D install allocate a queue; with 0, as in NoCapacityNoQueue,
  // none is made.
  OV_Init(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tintbox ? "tintbox" : "shared") + " mode " + std::to_string(c.asked));
    // Each case installs a driver afresh, as a program does once: the list goes with it.
    struct TriangleListGoes {
      ~TriangleListGoes() {
        std::free(OV_TriangleList);
        OV_TriangleList = nullptr;
      }
    } triangleListGoes;
    // Everything the installer writes is reset before each case, so one case's driver or handlers
    // cannot satisfy the next.
    OVGFX_ResetDriver();
    OV_D3DQueue = nullptr;
    OV_SortMethod = 1;
    g_registered.clear();
    OV_RegisterExitHandler = Record;
    OV_RendererMode = c.asked;
    OV_HardwareMode = c.asked == 6;
    if (c.tintbox)
      choosedriver_tintbox();
    else
      choosedriver_shared();
    EXPECT_EQ(OV_RendererMode, c.finalMode);
    if (c.shutdown) {
      ASSERT_EQ(g_registered.size(), 1u);
      EXPECT_EQ(g_registered[0], c.shutdown);
    } else {
      EXPECT_TRUE(g_registered.empty());
    }
    // Only the Direct3D install is checked further.
    if (c.finalMode != 6) continue;
    // Every slot is set by the install except 25, which keeps its default.
    for (int slot = 0; slot < OVGFX_SLOT_COUNT; ++slot)
      EXPECT_EQ(OVGFX_GetSlotState(slot), slot == 25 ? OVGFX_SLOT_DEFAULT : OVGFX_SLOT_SET) << "slot " << slot;
    EXPECT_EQ(OVGFX_Driver.AddFaces, OV_D3D_AddFaces);
    EXPECT_EQ(OVGFX_Driver.RenderList, OV_D3D_RenderList);
    EXPECT_EQ(OVGFX_Driver.SetFogColor, OV_D3D_SetFogColor);
    EXPECT_EQ(OVGFX_StubZero(), 0);
    EXPECT_EQ(OV_FloatTexCoords, 1);
    EXPECT_FLOAT_EQ(OV_TexCoordMin, 0.01f);
    EXPECT_FLOAT_EQ(OV_TexCoordMax, 0.99f);
    EXPECT_EQ(OV_HardwareMode, 1);
    EXPECT_EQ(OV_SortMethod, 3);
    EXPECT_EQ(OV_D3D_MethodSetup[70], OV_D3D_SetupLightmap);
    EXPECT_EQ(OV_D3D_MethodDeferred[68], 1);
    EXPECT_NE(OV_D3DQueue, nullptr);
    // Each case's install allocates its own queue, so it is freed here. The pointer is cleared
    // after the loop so later tests do not see it.
    std::free(OV_D3DQueue);
  }
  OV_D3DQueue = nullptr;
}

TEST(D3DInstall, NoCapacityNoQueue) {
  RecordingD3D rec;
  OV_CreateMainWindow(nullptr);
  OV_Init(0);
  OV_RendererMode = 6;
  OV_HardwareMode = 1;
  OV_RegisterExitHandler = Record;
  choosedriver_shared();
  EXPECT_EQ(OV_RendererMode, 6);
  // Mode 6 stays installed even though no queue was allocated.
  EXPECT_EQ(OV_D3DQueue, nullptr);
}

TEST(D3DInstall, NoDeviceFallsBackToSoftware) {
  RecordingD3D rec;
  // With no device offered, the tintbox selection falls back to mode 2 and the software driver.
  rec.devices.clear();
  OV_CreateMainWindow(nullptr);
  OV_Init(10);
  OV_RendererMode = 6;
  OV_RegisterExitHandler = Record;
  choosedriver_tintbox();
  EXPECT_EQ(OV_RendererMode, 2);
  ASSERT_EQ(g_registered.size(), 1u);
  EXPECT_EQ(g_registered[0], &OV_ExitSoft);
  EXPECT_EQ(OVGFX_Driver.AddFaces, OV_SoftAddFaces);
}

}  // namespace
