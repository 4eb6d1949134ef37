// Small renders of the device compared with reviewed golden images (tests/fixtures/d3d).
#include <gtest/gtest.h>

#include <string>

#include "d3d_scene.h"
#include "support/rgb565_png.h"

namespace {

using d3dtest::Quad;
using d3dtest::Rgb565;
using d3dtest::Scene;
using d3dtest::To565;
using d3dtest::V;

void ExpectGolden(Scene& s, const char* name) {
  const std::string golden = std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/d3d/" + name + ".png";
  bool updated = false;
  EXPECT_TRUE(testutil::MatchesGolden565(golden, s.width, s.height, s.Pixels(), &updated));
  if (updated) GTEST_SKIP() << "golden rewritten: " << golden;
}

TEST(DeviceGolden, GouraudTriangle) {
  Scene s(32, 32);
  s.Clear(0, 0, 0);
  s.State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
  s.Draw({V(16, 2, 0.5f, 0xFFFF0000), V(29, 28, 0.5f, 0xFF00FF00), V(3, 24, 0.5f, 0xFF0000FF)});
  ExpectGolden(s, "gouraud_triangle");
}

// A 4 x 4 checker of red and yellow with two black texels, the key colour: nearest on the
// left, linear on the right, over a blue background that shows through the keyed texels.
TEST(DeviceGolden, TexturedQuadWithColourKeyNearestAndLinear) {
  Scene s(48, 24);
  s.Clear(0, 0, 1);
  const uint16_t R = To565(255, 0, 0), Y = To565(255, 255, 0), K = 0;
  const D3DTEXTUREHANDLE tex = s.Texture(4, 4, Rgb565(), {R, Y, R, Y,  //
                                                          Y, K, Y, R,  //
                                                          R, Y, K, Y,  //
                                                          Y, R, Y, R},
                                         0);
  s.State(D3DRENDERSTATE_TEXTUREHANDLE, tex);
  s.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
  s.State(D3DRENDERSTATE_COLORKEYENABLE, 1);
  s.State(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST);
  s.Draw(Quad(2, 2, 22, 22, 0.5f, 0xFFFFFFFF));
  s.State(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
  s.Draw(Quad(26, 2, 46, 22, 0.5f, 0xFFFFFFFF));
  ExpectGolden(s, "textured_key_nearest_linear");
}

// A white bar that the CPU writes into the locked page, then a half-transparent red quad
// blended over it by the device.
TEST(DeviceGolden, AlphaBlendedQuadOverABarDrawnByTheCpu) {
  Scene s(32, 32);
  s.Clear(0.25f, 0.25f, 0.25f);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(s.page->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  for (int y = 12; y < 20; ++y)
    for (int x = 0; x < 32; ++x) reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch)[x] = 0xFFFF;
  ASSERT_EQ(s.page->Unlock(nullptr), DD_OK);
  s.State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  s.State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  s.State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  s.Draw(Quad(4, 4, 28, 28, 0.5f, 0x80FF0000));
  ExpectGolden(s, "alpha_over_cpu_bar");
}

// A near green triangle drawn first, then a far red quad behind it: the quad shows only
// where the triangle is not. The same picture with either Z-buffer depth.
class DeviceGoldenZ : public ::testing::TestWithParam<DWORD> {};

TEST_P(DeviceGoldenZ, ZTestedPair) {
  Scene s(32, 32, GetParam());
  s.Clear(0, 0, 0);
  s.State(D3DRENDERSTATE_ZENABLE, 1);
  s.State(D3DRENDERSTATE_ZWRITEENABLE, 1);
  s.State(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
  s.Draw({V(16, 2, 0.3f, 0xFF00FF00), V(30, 29, 0.3f, 0xFF00FF00), V(2, 29, 0.3f, 0xFF00FF00)});
  s.Draw(Quad(6, 6, 26, 26, 0.7f, 0xFFFF0000));
  ExpectGolden(s, "z_tested_pair");
}

INSTANTIATE_TEST_SUITE_P(Depths, DeviceGoldenZ, ::testing::Values(16u, 24u));

}  // namespace
