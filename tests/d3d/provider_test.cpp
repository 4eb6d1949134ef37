// The way in for a Direct3D of the tests' own, and the device lists the layer reports.
#include <gtest/gtest.h>

#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "support/recording_d3d.h"

namespace {

// Creates the DirectDraw object, queries IDirectDraw2 from it and releases the first interface, so
// the caller holds only the reference that QueryInterface added. Failures are reported with EXPECT
// and do not stop the test.
IDirectDraw2* OpenDDraw() {
  IDirectDraw* dd1 = nullptr;
  EXPECT_EQ(DirectDrawCreate(nullptr, &dd1, nullptr), DD_OK);
  IDirectDraw2* dd = nullptr;
  EXPECT_EQ(dd1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd)), DD_OK);
  dd1->Release();
  return dd;
}

// Only caps, width and height are set, with no pixel format. The test then queries
// IDirect3DTexture from this system-memory surface and also creates the device on it.
IDirectDrawSurface* Texture(IDirectDraw2* dd, DWORD w, DWORD h) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = w;
  d.dwHeight = h;
  d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  IDirectDrawSurface* s = nullptr;
  EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
  return s;
}

// EnumDevices callback that appends each device's name, plus " rgb" when its hardware description
// uses the RGB colour model and " -" otherwise. For example, "HAL rgb" and "Emulation -".
// Returning D3DENUMRET_OK keeps the enumeration going.
HRESULT CountDevice(GUID*, LPSTR, LPSTR name, LPD3DDEVICEDESC hw, LPD3DDEVICEDESC, LPVOID ctx) {
  auto* names = static_cast<std::vector<std::string>*>(ctx);
  names->push_back(std::string(name) + (hw->dcmColorModel == D3DCOLOR_RGB ? " rgb" : " -"));
  return D3DENUMRET_OK;
}

// While `rec` lives, the Direct3D calls reach the recorder, which logs each one in order. The
// final EXPECT compares that whole log, so every call here is part of the expected sequence.
TEST(Direct3DProvider, RecordingDirect3DAnswersTheDirectDrawQueriesInCallOrder) {
  RecordingD3D rec;
  IDirectDraw2* dd = OpenDDraw();
  IDirect3D2* d3d = nullptr;
  ASSERT_EQ(dd->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&d3d)), DD_OK);
  std::vector<std::string> names;
  ASSERT_EQ(d3d->EnumDevices(CountDevice, &names), DD_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"HAL rgb", "Emulation -"}));

  IDirectDrawSurface* surface = Texture(dd, 64, 32);
  IDirect3DTexture* tex = nullptr;
  ASSERT_EQ(surface->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&tex)), DD_OK);
  IDirect3DDevice2* dev = nullptr;
  // Logged as "CreateDevice HAL".
  ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, surface, &dev), DD_OK);
  IDirect3DDevice* dev1 = nullptr;
  ASSERT_EQ(dev->QueryInterface(IID_IDirect3DDevice, reinterpret_cast<void**>(&dev1)), DD_OK);
  D3DTEXTUREHANDLE h = 0;
  // The recorder hands out 1 for this first texture handle, and that value reappears in the
  // TEXTUREHANDLE line of the log.
  ASSERT_EQ(tex->GetHandle(dev1, &h), DD_OK);
  EXPECT_NE(h, 0u);
  dev->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
  dev->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, h);
  D3DTLVERTEX v[3] = {};
  // The log line ends with the vertex count and then the flags value passed here.
  dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v, 3, D3DDP_DONOTCLIP);
  // A name in `failures` makes that recorded call return the given code, and the out pointer stays
  // null.
  rec.failures["CreateViewport"] = DDERR_OUTOFMEMORY;
  IDirect3DViewport2* vp = nullptr;
  EXPECT_EQ(d3d->CreateViewport(&vp, nullptr), DDERR_OUTOFMEMORY);
  EXPECT_EQ(vp, nullptr);
  // Only dev1 is released, which gives the single "Release Device" entry at the end of the log.
  dev1->Release();

  EXPECT_EQ(rec.log, (std::vector<std::string>{
                         "QueryDirect3D", "EnumDevices", "QueryTexture 64x32", "CreateDevice HAL",
                         "GetHandle texture 1", "SetRenderState ZFUNC LESSEQUAL", "SetRenderState TEXTUREHANDLE 1",
                         "DrawPrimitive TRIANGLELIST TLVERTEX 3 4", "CreateViewport", "Release Device"}));
  // The recorder keeps the vertices of each draw as well as the log line.
  EXPECT_EQ(rec.vertices.size(), 3u);
}

// PL_DefaultD3DDevices builds the device list from a flag, so the list can be produced with or
// without the hardware device regardless of the machine. With the flag set, the HAL device comes
// first.
TEST(Direct3DProvider, DeviceListsAreInjectable) {
  // Without OpenGL the layer reports only the emulation device, which has no hardware part.
  const std::vector<PlD3DDevice> none = PL_DefaultD3DDevices(false);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].hardware.dcmColorModel, 0u);
  const std::vector<PlD3DDevice> both = PL_DefaultD3DDevices(true);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].hardware.dcmColorModel, D3DCOLOR_RGB);
  EXPECT_EQ(both[0].hardware.dwDeviceZBufferBitDepth, DDBD_16 | DDBD_24);
  EXPECT_TRUE(both[0].hardware.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE);
  EXPECT_TRUE(both[0].hardware.dpcTriCaps.dwShadeCaps & D3DPSHADECAPS_ALPHAFLATBLEND);
  EXPECT_TRUE(both[0].hardware.dpcTriCaps.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEAR);
}

}  // namespace
