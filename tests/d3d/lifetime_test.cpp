// Objects of the layer's Direct3D end through Release in any order; the DirectDraw object
// lives while its Direct3D does, and the page while a device draws on it.
#include <gtest/gtest.h>

#include "d3d_scene.h"

namespace {

using d3dtest::Quad;
using d3dtest::Scene;

// The order in which the engine's shutdown releases what its set-mode made.
TEST(DeviceLifetime, ShutdownOrderReleasesEverythingAndTheDisplayObjectGoesLast) {
  Scene s(16, 16, 16);
  s.Clear(0, 0, 0);
  const D3DTEXTUREHANDLE tex = s.Texture(4, 4, d3dtest::Rgb565(), std::vector<uint16_t>(16, 0xFFFF));
  s.State(D3DRENDERSTATE_TEXTUREHANDLE, tex);
  s.Draw(Quad(0, 0, 8, 8, 0.5f, ~0u));  // still collected when the releases begin
  s.dd1->Release();
  EXPECT_EQ(s.background->Release(), 0u);
  EXPECT_EQ(s.device1->Release(), 0u);
  EXPECT_EQ(s.device->Release(), 0u);
  EXPECT_EQ(s.zbuffer->Release(), 0u);
  EXPECT_EQ(s.page->Release(), 0u);
  EXPECT_TRUE(PL_GetDisplayState().created) << "Direct3D still holds the DirectDraw object";
  EXPECT_EQ(s.d3d->Release(), 0u);
  EXPECT_TRUE(PL_GetDisplayState().created);
  EXPECT_EQ(s.dd->Release(), 0u);
  EXPECT_FALSE(PL_GetDisplayState().created);
  // The viewport was held by the device too; its last reference ends it.
  EXPECT_EQ(s.viewport->Release(), 0u);
  s.Disown();
}

TEST(DeviceLifetime, APageLivesWhileItsDeviceDoesAndATextureWhileItsInterfaceIsHeld) {
  Scene s(8, 8);
  s.Clear(0, 0, 0);
  EXPECT_EQ(s.page->Release(), 0u);  // the device still draws on it
  s.page = nullptr;
  s.Draw(Quad(0, 0, 4, 4, 0.5f, 0xFFFF0000));
  s.device->EndScene();
  IDirectDrawSurface* tex = s.MakeTexture(2, 2, d3dtest::Rgb565(), DDSCAPS_SYSTEMMEMORY, nullptr);
  IDirect3DTexture* t = Scene::TextureOf(tex);
  EXPECT_EQ(tex->Release(), 0u);
  D3DTEXTUREHANDLE h = 0;
  EXPECT_EQ(t->GetHandle(s.device1, &h), DD_OK);
  s.State(D3DRENDERSTATE_TEXTUREHANDLE, h);
  s.Draw(Quad(4, 4, 8, 8, 0.5f, ~0u));
  EXPECT_EQ(t->Release(), 0u);  // the surface goes now; the triangle was drawn before
  s.State(D3DRENDERSTATE_TEXTUREHANDLE, 0);
  EXPECT_EQ(s.device1->Release(), 0u);
  EXPECT_EQ(s.device->Release(), 0u);
  s.device1 = nullptr;
  s.device = nullptr;
}

}  // namespace
