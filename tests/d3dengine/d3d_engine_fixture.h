// The engine's Direct3D driver started against a recording Direct3D (or the layer's own
// device), as the programs will start it once its installer is there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddraw/d3dgfx.h"
#include "ddraw/d3dtxtre.h"
#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_driver.h"
#include "engine/ov_errorlog.h"
#include "engine/ov_texture.h"
#include "jix95/jix.h"
#include "platform/ddraw.h"
#include "shell/ov_shell.h"
#include "support/test_util.h"

namespace d3dtest {

// The Direct3D bodies of the slots these tests reach, and the installer's settings.
inline void UseD3DSlots() {
  OVGFX_DriverTable& t = OVGFX_Driver;
  t.SetMode = OV_SetModeD3D;
  t.SetActivePage = OV_SetActivePage;
  t.BeginDraw = OV_BeginDraw;
  t.EndDraw = OV_EndDraw;
  t.ClearScreen = OV_D3D_ClearScreen;
  t.Flip = OV_Flip;
  t.SetClip = OV_SetClip;
  t.SetColor = OVGFX_D3DSetColor;
  t.Bar = OVGFX_D3DBar;
  t.Rectangle = OVGFX_D3DRectangle;
  t.Line = OVGFX_D3DLine;
  t.VLine = OVGFX_D3DVLine;
  t.HLine = OVGFX_D3DHLine;
  t.OutText = OVGFX_D3DOutText;
  t.MakeColor = OVGFX_D3DMakeColor;
  t.GetBlock = OVGFX_D3DGetBlock;
  t.PutBlock = OV_PutBlock;
  t.PutBlockPalette = OVGFX_D3DPutBlockPalette;
  t.AddTexture = OV_D3D_AddTexture;
  t.AllocTextures = OV_D3D_AllocTextures;
  t.FreeTextures = OV_D3D_FreeTextures;
  t.LoadTexture = OV_D3D_LoadTexture;
  t.DrawTexture = OVGFX_D3DDrawTexture;
  t.DrawTextureRect = OVGFX_D3DDrawTextureRect;
  t.ReleaseTexture = OV_D3D_ReleaseTexture;
  t.DownloadTexture = OV_D3D_DownloadTexture;
  t.SelectTexture = OV_D3D_SelectTexture;
  OV_FloatTexCoords = 1;
  OV_TexCoordMin = 0.01f;
  OV_TexCoordMax = 0.99f;
}

// Main window, OV_Init and the Direct3D detection; true when a device was found.
inline bool StartD3D() {
  OV_CreateMainWindow(nullptr);
  OV_RendererMode = 6;
  OV_HardwareMode = 1;
  OV_Init(50);
  if (OV_DetectD3D() != 6) return false;
  UseD3DSlots();
  return true;
}

// StartD3D the first time, the detection alone after it (for a table of recorders).
inline bool Detect() { return OV_DirectDraw2 ? OV_DetectD3D() == 6 : StartD3D(); }

// Start, set 640 x 480 and select the back buffer.
inline bool StartD3DMode(int textures = 32) {
  if (!StartD3D() || OVGFX_SetMode(640, 480, 60) != 1) return false;
  OVGFX_AllocTextures(textures);
  OVGFX_SetActivePage(1);
  return true;
}

// Forgets the recorded Direct3D objects before their recorder goes, so a next recorder's
// set-mode does not release them.
inline void ForgetRecordedObjects() {
  OV_BackgroundMaterial = nullptr;
  OV_D3DViewport = nullptr;
  OV_D3DDevice1Interface = nullptr;
  OV_D3DDeviceInterface = nullptr;
  OV_Direct3D = nullptr;
}

inline uint16_t Pixel565(jblock surface, int x, int y) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  if (FAILED(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) return 0xDEAD;
  uint16_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, 2);
  surface->Unlock(nullptr);
  return v;
}

inline void FillPage(jblock surface, uint16_t value) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  for (DWORD y = 0; y < d.dwHeight; ++y)
    for (DWORD x = 0; x < d.dwWidth; ++x)
      std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + 2 * x, &value, 2);
  surface->Unlock(nullptr);
}

// An 8-bit block of w x h filled by f(x, y).
template <class F>
jblock Block(int w, int h, F f) {
  jblock b = jnewblock(w, h);
  int32_t pitch = 0;
  uint8_t* p = jlockblock(b, &pitch);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[y * pitch + x] = static_cast<uint8_t>(f(x, y));
  junlockblock(b);
  return b;
}

// The trace log's lines without their time stamps.
inline std::vector<std::string> TraceLines(const std::string& file = "jix95.log") {
  std::vector<std::string> lines;
  std::string text = testutil::FileExists(file) ? testutil::ReadText(file) : "";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.size() >= 9 && line[2] == ':' && line[5] == ':') line = line.substr(9);
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The lines of `all` that appear in `wanted`, in their order, so a test can name the lines
// it is about and see their order.
inline std::vector<std::string> Only(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
  std::vector<std::string> out;
  for (const std::string& l : all)
    for (const std::string& w : wanted)
      if (l == w) {
        out.push_back(l);
        break;
      }
  return out;
}

}  // namespace d3dtest
