// The engine's Direct3D driver on the layer's own device (OpenGL): detection, set-mode, the
// 2D slots, a texture blit and the texture slots' eviction with a real video-memory budget.
#include <string>

#include "d3d_engine_fixture.h"
#include "engine/ov_viewport.h"
#include "support/rgb565_png.h"

namespace {

using d3dtest::Block;

// The top-left w x h pixels of a 16-bit page.
std::vector<uint16_t> Crop(jblock page, int w, int h) {
  std::vector<uint16_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(d3dtest::Pixel565(page, x, y));
  return out;
}

TEST(Direct3DOnTheDevice, DetectionFindsItAndSetModeBuildsOnIt) {
  ASSERT_TRUE(PL_OpenGLAvailable()) << PL_OpenGLFailure();
  ASSERT_TRUE(d3dtest::StartD3D());
  EXPECT_EQ(OV_D3DDeviceCount, 1);  // the emulation device is skipped
  EXPECT_EQ(OV_D3DDevices[0].zBuffer, 1);
  EXPECT_EQ(OV_D3DDevices[0].perspective, 1);
  ASSERT_GT(OV_DisplayModeCount(), 0);
  EXPECT_EQ(OV_DisplayModes[0].bits, 16);
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  EXPECT_NE(OV_D3DDeviceInterface, nullptr);
  DDSURFACEDESC d;
  ASSERT_EQ(OV_GetSurfaceDesc(&d, OV_ZBuffer), DD_OK);
  EXPECT_EQ(d.dwZBufferBitDepth, 24u);
  EXPECT_EQ(OV_D3DBilinear, 1);
  EXPECT_EQ(OV_D3DAlphaBlend, 1);
  ASSERT_GE(OV_TextureFormat16, 0);
  EXPECT_EQ(OV_TextureFormats[OV_TextureFormat16].greenBits, 6);
  EXPECT_GE(OV_TextureFormatP8, 0);
  OV_ShutdownD3D();
  EXPECT_EQ(OV_DirectDraw2, nullptr);
}

// The clear, bars, a rectangle, a line and text from the CPU, two texture blits (colour-keyed
// and opaque) from the device, then a bar over both in mid-scene: the lock sees the
// triangles drawn before it.
TEST(Direct3DOnTheDevice, TwoDimensionalSlotsAndBlitsDrawThroughIt) {
  ASSERT_TRUE(d3dtest::StartD3DMode());
  OV_CurrentViewport.x1 = 0;
  OV_CurrentViewport.y1 = 0;
  OV_CurrentViewport.x2 = 95;
  OV_CurrentViewport.y2 = 63;
  OVGFX_SetColor(OVGFX_MakeColor(0, 0, 24));
  OVGFX_ClearScreen();
  OVGFX_SetColor(OVGFX_MakeColor(63, 0, 0));
  OVGFX_Bar(4, 4, 43, 27);
  OVGFX_SetColor(OVGFX_MakeColor(0, 63, 0));
  OVGFX_Rectangle(48, 4, 91, 27);
  OVGFX_SetColor(OVGFX_MakeColor(63, 63, 63));
  OVGFX_Line(4, 30, 91, 31);
  OV_TextColor(OVGFX_MakeColor(63, 63, 0));
  OV_TextMode(0);
  OVGFX_OutText(54, 12, nullptr, "Ov");

  std::memset(OV_Palette, 0, sizeof OV_Palette);
  OV_Palette[3] = 63, OV_Palette[4] = 63;  // 1 yellow
  OV_Palette[7] = 63, OV_Palette[8] = 63;  // 2 cyan
  const int32_t t = OVGFX_AddTexture("CHECK", Block(8, 8, [](int x, int y) { return (x / 2 + y / 2) % 3; }));
  ASSERT_EQ(t, 0);
  OVGFX_SetActivePage(1);  // the texture load left no drawing page
  OV_D3DDeviceInterface->BeginScene();
  OV_D3DDeviceInterface->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST);
  OV_D3DDeviceInterface->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST);
  OVGFX_DrawTextureRect(4, 34, 35, 59, t, 1);
  OVGFX_DrawTextureRect(40, 34, 71, 59, t, 0);
  OVGFX_SetColor(OVGFX_MakeColor(63, 32, 0));
  OVGFX_Bar(30, 44, 45, 49);
  OV_D3DDeviceInterface->EndScene();

  const std::string golden = std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/d3d/engine_2d_slots.png";
  bool updated = false;
  EXPECT_TRUE(testutil::MatchesGolden565(golden, 96, 64, Crop(OV_BackBuffer, 96, 64), &updated));
  if (updated) GTEST_SKIP() << "golden rewritten: " << golden;
}

TEST(Direct3DOnTheDevice, SelectEvictsTheOldestCopyWhenVideoMemoryIsFull) {
  ASSERT_TRUE(d3dtest::StartD3DMode());
  DDSCAPS caps{DDSCAPS_TEXTURE};
  DWORD total = 0, free = 0;
  ASSERT_EQ(OV_DirectDraw2->GetAvailableVidMem(&caps, &total, &free), DD_OK);
  PL_SetVideoMemory(total - free + 2 * 64 * 64 * 2);  // room for two 64 x 64 copies
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(OVGFX_AddTexture(("T" + std::to_string(i)).c_str(), Block(64, 64, [](int, int) { return 1; })), i);
  EXPECT_EQ(OV_Textures[0].resident, 1);
  EXPECT_EQ(OV_Textures[1].resident, 1);
  EXPECT_EQ(OV_Textures[2].resident, 0);  // no room at its first download
  OV_Textures[0].lastUsed = 10;
  OV_Textures[1].lastUsed = 7;
  OV_FrameStamp = 11;
  OVGFX_SelectTexture(2);
  EXPECT_EQ(OV_Textures[2].resident, 1);
  EXPECT_EQ(OV_Textures[1].resident, 0);  // frame 7 went
  EXPECT_EQ(OV_Textures[0].resident, 1);
  EXPECT_EQ(OV_Textures[2].lastUsed, 11u);
}

}  // namespace
