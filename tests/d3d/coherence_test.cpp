// The page that the CPU and the device share: one copy current at a time, copies made only
// when the other one is newer, triangles collected into few draws, and video memory that
// runs out.
#include <gtest/gtest.h>

#include "d3d_scene.h"
#include "platform/backend.h"
#include "platform/win32.h"

namespace {

using d3dtest::Quad;
using d3dtest::Scene;
using d3dtest::To565;
using d3dtest::V;

// Locks the whole page and writes one 16-bit pixel. Rows are lPitch bytes apart, which may be more
// than the width times 2.
void WritePixel(Scene& s, int x, int y, uint16_t value) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  ASSERT_EQ(s.page->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch)[x] = value;
  ASSERT_EQ(s.page->Unlock(nullptr), DD_OK);
}

TEST(DeviceCoherence, ALockInMidSceneSeesEveryEarlierTriangleAndTheCpuPixelsStay) {
  Scene s(16, 8);
  s.Clear(0, 0, 0);
  ASSERT_EQ(s.device->BeginScene(), DD_OK);
  s.Draw(Quad(0, 0, 4, 4, 0.5f, 0xFFFF0000));
  // Reading a pixel locks the page in mid-scene, so the first quad must already be on it.
  EXPECT_EQ(s.Pixel(1, 1), To565(255, 0, 0));  // drawn before the lock
  WritePixel(s, 10, 6, 0x1234);                 // the CPU writes between draws
  s.Draw(Quad(8, 0, 12, 4, 0.5f, 0xFF00FF00));
  ASSERT_EQ(s.device->EndScene(), DD_OK);
  EXPECT_EQ(s.Pixel(1, 1), To565(255, 0, 0));
  EXPECT_EQ(s.Pixel(9, 1), To565(0, 255, 0));
  // The CPU's pixel outside both quads survives the second draw and EndScene.
  EXPECT_EQ(s.Pixel(10, 6), 0x1234);
}

TEST(DeviceCoherence, CopiesAreMadeOnlyWhenTheOtherCopyIsNewer) {
  Scene s(16, 8);
  s.Clear(0, 0, 0);
  s.Draw(Quad(0, 0, 4, 4, 0.5f, 0xFFFF0000));
  // The counters are reset after the setup drawing, so only the copies made below are counted.
  PL_ResetD3DStats();
  s.Pixels();
  s.Pixels();  // nothing drawn since: no second read-back
  EXPECT_EQ(PL_GetD3DStats().readbacks, 1u);
  // The page was only read since the last read-back, so the device copy is still current and
  // nothing is uploaded before the draw.
  s.Draw(Quad(4, 0, 8, 4, 0.5f, 0xFFFF0000));  // the memory was only read: no upload
  s.Pixels();
  EXPECT_EQ(PL_GetD3DStats().uploads, 0u);
  // The draw made the device copy newer, so the next read fetches it again: the second read-back.
  EXPECT_EQ(PL_GetD3DStats().readbacks, 2u);
  WritePixel(s, 15, 7, 0xFFFF);  // written: the next draw uploads once
  s.Draw(Quad(8, 0, 10, 4, 0.5f, 0xFFFF0000));
  // One upload covers both draws; the second finds the device copy current.
  s.Draw(Quad(10, 0, 12, 4, 0.5f, 0xFFFF0000));
  s.Pixels();
  EXPECT_EQ(PL_GetD3DStats().uploads, 1u);
  EXPECT_EQ(s.Pixel(15, 7), 0xFFFF);
  // A clear of the whole page needs no upload of what the CPU wrote before it.
  WritePixel(s, 15, 7, 0x0001);
  s.Clear(0, 0, 1);
  // The count stays at 1: the clear overwrites the whole page, so the CPU pixel is dropped rather
  // than uploaded.
  EXPECT_EQ(PL_GetD3DStats().uploads, 1u);
  EXPECT_EQ(s.Pixel(15, 7), To565(0, 0, 255));
}

TEST(DeviceCoherence, BltAndScreenshotsReadWhatTheDeviceDrew) {
  Scene s(8, 8);
  s.Clear(0, 0, 0);
  s.Draw(Quad(0, 0, 8, 8, 0.5f, 0xFF00FF00));
  DDSURFACEDESC d = Scene::Desc(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
  d.dwFlags |= DDSD_PIXELFORMAT;
  d.ddpfPixelFormat = d3dtest::Rgb565();
  IDirectDrawSurface* copy = nullptr;
  ASSERT_EQ(s.dd->CreateSurface(&d, &copy, nullptr), DD_OK);
  // The source of this blit is the page the device drew on, so its triangles must be read back
  // first.
  ASSERT_EQ(copy->Blt(nullptr, s.page, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  DDSURFACEDESC l{};
  l.dwSize = sizeof l;
  ASSERT_EQ(copy->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
  // The copy's first row is assumed packed, so index 9 is row 1, column 1 of an 8-pixel-wide
  // surface.
  EXPECT_EQ(static_cast<uint16_t*>(l.lpSurface)[9], To565(0, 255, 0));
  copy->Unlock(nullptr);
  copy->Release();
  // A blit into the page lands under later triangles.
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  // 0x001F is pure blue in RGB565.
  fx.dwFillColor = 0x001F;
  RECT r{0, 0, 8, 4};
  ASSERT_EQ(s.page->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  s.Draw(Quad(0, 0, 2, 2, 0.5f, 0xFFFF0000));
  // The fill covered the top half, and the red quad drawn after it only covers 0..1, so (5,1)
  // keeps the fill.
  EXPECT_EQ(s.Pixel(5, 1), 0x001F);
  EXPECT_EQ(s.Pixel(1, 1), To565(255, 0, 0));
  // The bottom half keeps the green drawn before the fill.
  EXPECT_EQ(s.Pixel(5, 6), To565(0, 255, 0));
}

// A window procedure that handles nothing itself, for the test window.
LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

TEST(DeviceCoherence, AFlipShowsTheDrawnBackBufferAsTheScreenshotSeesIt) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "D3DTest";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "D3DTest", "t", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  IDirectDraw* dd1 = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd1, nullptr), DD_OK);
  IDirectDraw2* dd = nullptr;
  ASSERT_EQ(dd1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd)), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(w, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.dwBackBufferCount = 1;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  IDirectDrawSurface* front = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  IDirectDrawSurface* back = nullptr;
  ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
  IDirect3D2* d3d = nullptr;
  ASSERT_EQ(dd->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&d3d)), DD_OK);
  IDirect3DDevice2* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, back, &dev), DD_OK);
  for (int frame = 0; frame < 3; ++frame) {
    // Frames alternate red and blue, so a stale or unflipped buffer would show the wrong colour on
    // odd or even frames.
    const D3DCOLOR c = frame % 2 ? 0xFF0000FF : 0xFFFF0000;
    std::vector<D3DTLVERTEX> q = Quad(0, 0, 320, 480, 0.5f, c);
    ASSERT_EQ(dev->BeginScene(), DD_OK);
    // Each triangle is sent with its own call, three vertices at a time.
    for (size_t i = 0; i < q.size(); i += 3) dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, &q[i], 3, 0);
    ASSERT_EQ(dev->EndScene(), DD_OK);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    // The screenshot is 3 bytes per pixel, row after row of 640 pixels.
    ASSERT_TRUE(PL_FrontPageRGB(rgb, width, height));
    ASSERT_EQ(width, 640);
    // Pixel (10,100) lies in the drawn left half.
    const uint8_t* left = &rgb[(100 * 640 + 10) * 3];
    EXPECT_EQ(left[0], frame % 2 ? 0 : 255) << "frame " << frame;
    EXPECT_EQ(left[2], frame % 2 ? 255 : 0) << "frame " << frame;
    const uint8_t* right = &rgb[(100 * 640 + 600) * 3];
    // Pixel (600,100) lies in the right half, which no frame draws, and must stay black.
    EXPECT_EQ(right[0] + right[1] + right[2], 0) << "frame " << frame;
  }
  dev->Release();
  d3d->Release();
  back->Release();
  front->Release();
  dd->Release();
  dd1->Release();
}

TEST(DeviceBatching, SevenThousandFiveHundredOneTriangleCallsCostOneDraw) {
  Scene s(64, 64);
  s.Clear(0, 0, 0);
  PL_ResetD3DStats();
  ASSERT_EQ(s.device->BeginScene(), DD_OK);
  for (int i = 0; i < 7500; ++i) {
    // Positions wrap every 64 columns and rows, so all triangles fall inside the 64 x 64 page.
    const float x = static_cast<float>(i % 64), y = static_cast<float>(i / 64 % 64);
    D3DTLVERTEX v[3] = {V(x, y, 0.5f, 0xFFFFFFFF), V(x + 1, y, 0.5f, 0xFFFFFFFF), V(x, y + 1, 0.5f, 0xFFFFFFFF)};
    ASSERT_EQ(s.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v, 3, D3DDP_DONOTCLIP), DD_OK);
    s.State(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);  // set again, unchanged: no flush
  }
  ASSERT_EQ(s.device->EndScene(), DD_OK);
  EXPECT_EQ(PL_GetD3DStats().primitives, 7500u);
  EXPECT_EQ(PL_GetD3DStats().triangles, 7500u);
  // All 7500 single-triangle calls reach the device as one draw call.
  EXPECT_EQ(PL_GetD3DStats().drawCalls, 1u);
  // A state that changes ends a batch.
  PL_ResetD3DStats();
  for (int i = 0; i < 10; ++i) {
    s.Draw({V(0, 0, 0.5f, ~0u), V(4, 0, 0.5f, ~0u), V(0, 4, 0.5f, ~0u)});
    // The shade mode alternates, so every call changes the state and each triangle becomes its own
    // batch.
    s.State(D3DRENDERSTATE_SHADEMODE, i % 2 ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
  }
  // Reading the page flushes the last batch, making 10 draw calls in all.
  s.Pixels();
  EXPECT_EQ(PL_GetD3DStats().drawCalls, 10u);
}

// Video-memory textures take their memory at Load: with a small budget the third of three
// 64 x 64 textures does not fit until one of the others goes.
TEST(DeviceBudget, LoadsFailWhenVideoMemoryIsFullAndSucceedAfterARelease) {
  Scene s(16, 16);
  DWORD total = 0, free = 0;
  ASSERT_EQ(s.dd->GetAvailableVidMem(nullptr, &total, &free), DD_OK);
  // The budget is what is already in use plus room for exactly two 64 x 64 16-bit textures (8192
  // bytes each) and 100 bytes to spare.
  PL_SetVideoMemory(total - free + 2 * 64 * 64 * 2 + 100);
  // The source lives in system memory; the two successful loads below show it takes nothing from
  // the budget.
  IDirectDrawSurface* src = s.MakeTexture(64, 64, d3dtest::Rgb565(), DDSCAPS_SYSTEMMEMORY, nullptr);
  IDirect3DTexture* source = Scene::TextureOf(src);
  std::vector<IDirectDrawSurface*> video;
  std::vector<IDirect3DTexture*> textures;
  for (int i = 0; i < 3; ++i) {
    video.push_back(s.MakeTexture(64, 64, d3dtest::Rgb565(), DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD, nullptr));
    ASSERT_NE(video.back(), nullptr) << "an ALLOCONLOAD texture is made without its memory";
    textures.push_back(Scene::TextureOf(video.back()));
  }
  EXPECT_EQ(textures[0]->Load(source), DD_OK);
  EXPECT_EQ(textures[1]->Load(source), DD_OK);
  EXPECT_EQ(textures[2]->Load(source), DDERR_OUTOFVIDEOMEMORY);
  // Loading again into a texture that already has its memory needs no new memory.
  EXPECT_EQ(textures[0]->Load(source), DD_OK) << "a loaded texture keeps its memory";
  textures[0]->Release();
  video[0]->Release();
  // Releasing both the texture interface and its surface gives the memory back for the third load.
  EXPECT_EQ(textures[2]->Load(source), DD_OK);
  for (int i = 1; i < 3; ++i) {
    textures[i]->Release();
    video[i]->Release();
  }
  source->Release();
  src->Release();
}

TEST(DeviceWithoutOpenGL, OnlyTheEmulationDeviceIsReportedAndNoDeviceIsMade) {
  // With OpenGL disabled there must be a reason to report, so the failure text is not empty.
  PL_SetOpenGLDisabled(true);
  EXPECT_FALSE(PL_OpenGLAvailable());
  EXPECT_STRNE(PL_OpenGLFailure(), "");
  IDirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  IDirect3D2* d3d = nullptr;
  ASSERT_EQ(dd->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&d3d)), DD_OK);
  std::vector<std::string> found;
  ASSERT_EQ(d3d->EnumDevices(
                [](GUID*, LPSTR, LPSTR name, LPD3DDEVICEDESC hw, LPD3DDEVICEDESC, LPVOID ctx) -> HRESULT {
                  // A device whose hardware description has a nonzero colour model is marked "
                  // hardware".
                  static_cast<std::vector<std::string>*>(ctx)->push_back(std::string(name) +
                                                                          (hw->dcmColorModel ? " hardware" : ""));
                  return D3DENUMRET_OK;
                },
                &found),
            DD_OK);
  // Only one device is enumerated, and it is not a hardware one.
  EXPECT_EQ(found, std::vector<std::string>{"RGB Emulation"});
  DDSURFACEDESC d = Scene::Desc(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
  d.dwFlags |= DDSD_PIXELFORMAT;
  d.ddpfPixelFormat = d3dtest::Rgb565();
  IDirectDrawSurface* page = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &page, nullptr), DD_OK);
  IDirect3DDevice2* dev = nullptr;
  // Even the emulation device is refused, and the out pointer stays null.
  EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, page, &dev), DDERR_UNSUPPORTED);
  EXPECT_EQ(dev, nullptr);
  page->Release();
  d3d->Release();
  dd->Release();
}

}  // namespace
