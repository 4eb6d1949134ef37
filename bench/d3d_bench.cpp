// The Direct3D device (OpenGL; llvmpipe on a machine without a GPU) beside the software
// driver's rasterizers for like work at 640 x 480:
// - Fill: two layers of 32 x 32 textured Gouraud quads covering the page, the far layer
//   drawn second and Z-tested away; the device clears colour and Z, draws 1,200 one-triangle
//   DrawPrimitive calls and locks the page (so that the pixels are in memory, as a flip needs
//   them). The software figure draws the same triangles, perspective textured with Gouraud
//   shade, into an 8-bit page after a memset clear; it has no Z-buffer (the software driver
//   sorts instead), so it writes every pixel of both layers. Counter "pixels/s": the pixels
//   of both layers per second.
// - LockAfterDraw: one small triangle, then Lock and Unlock of the page: on the device that
//   is a draw and a read-back of the whole page; the software figure draws the triangle into
//   the 8-bit page and locks an 8-bit DirectDraw surface.
// All figures are wall-clock time: llvmpipe draws on threads of its own.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ddraw/ovglobal.h"
#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "render/ov_raster.h"

namespace {

constexpr int kW = 640, kH = 480, kTile = 32;
constexpr int64_t kPixelsPerFrame = 2LL * kW * kH;

DDSURFACEDESC Desc(int w, int h, DWORD caps) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = static_cast<DWORD>(w);
  d.dwHeight = static_cast<DWORD>(h);
  d.ddsCaps.dwCaps = caps;
  return d;
}

DDPIXELFORMAT Format(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b) {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof pf;
  pf.dwFlags = flags;
  pf.dwRGBBitCount = bits;
  pf.dwRBitMask = r;
  pf.dwGBitMask = g;
  pf.dwBBitMask = b;
  return pf;
}

IDirectDrawSurface* Surface(IDirectDraw2* dd, int w, int h, DWORD caps, const DDPIXELFORMAT& pf) {
  DDSURFACEDESC d = Desc(w, h, caps);
  d.dwFlags |= DDSD_PIXELFORMAT;
  d.ddpfPixelFormat = pf;
  IDirectDrawSurface* s = nullptr;
  dd->CreateSurface(&d, &s, nullptr);
  return s;
}

void LockUnlock(IDirectDrawSurface* s) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
  benchmark::DoNotOptimize(d.lpSurface);
  s->Unlock(nullptr);
}

// The device on a 640 x 480 RGB565 page with a 16-bit Z-buffer and a 64 x 64 texture.
struct Device {
  IDirectDraw2* dd = nullptr;
  IDirectDrawSurface* page = nullptr;
  IDirect3DDevice2* device = nullptr;
  IDirect3DViewport2* viewport = nullptr;
  bool ok = false;

  Device() {
    IDirectDraw* dd1 = nullptr;
    if (DirectDrawCreate(nullptr, &dd1, nullptr) != DD_OK) return;
    dd1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd));
    IDirect3D2* d3d = nullptr;
    if (dd->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&d3d)) != DD_OK) return;
    const DDPIXELFORMAT rgb565 = Format(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F);
    page = Surface(dd, kW, kH, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, rgb565);
    DDSURFACEDESC z = Desc(kW, kH, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY);
    z.dwFlags |= DDSD_ZBUFFERBITDEPTH;
    z.dwZBufferBitDepth = 16;
    IDirectDrawSurface* zbuffer = nullptr;
    dd->CreateSurface(&z, &zbuffer, nullptr);
    if (!page || !zbuffer || page->AddAttachedSurface(zbuffer) != DD_OK) return;
    if (d3d->CreateDevice(IID_IDirect3DHALDevice, page, &device) != DD_OK) return;
    IDirect3DDevice* device1 = nullptr;
    device->QueryInterface(IID_IDirect3DDevice, reinterpret_cast<void**>(&device1));
    d3d->CreateViewport(&viewport, nullptr);
    device->AddViewport(viewport);
    D3DVIEWPORT vp{sizeof(D3DVIEWPORT), 0, 0, kW, kH, kW * 0.5f, kH * 0.5f, 1, 1, 0, 0};
    viewport->SetViewport(&vp);
    device->SetCurrentViewport(viewport);
    IDirect3DMaterial2* background = nullptr;
    d3d->CreateMaterial(&background, nullptr);
    D3DMATERIAL m{};
    m.dwSize = sizeof m;
    m.dwRampSize = 1;
    background->SetMaterial(&m);
    D3DMATERIALHANDLE bh = 0;
    background->GetHandle(device, &bh);
    viewport->SetBackground(bh);

    IDirectDrawSurface* src = Surface(dd, 64, 64, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, rgb565);
    IDirectDrawSurface* tex = Surface(dd, 64, 64, DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD, rgb565);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    src->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch)[x] =
            static_cast<uint16_t>((x * 977) ^ (y * 131));
    src->Unlock(nullptr);
    IDirect3DTexture *s = nullptr, *t = nullptr;
    src->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&s));
    tex->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&t));
    if (t->Load(s) != DD_OK) return;
    D3DTEXTUREHANDLE h = 0;
    t->GetHandle(device1, &h);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, h);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    ok = true;
  }

  void Clear() {
    D3DRECT r{0, 0, kW, kH};
    viewport->Clear(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  }
};

Device& TheDevice() {
  static Device d;
  return d;
}

D3DTLVERTEX TL(float x, float y, float z, D3DCOLOR c, float u, float v) { return {x, y, z, 1.0f, c, 0, u, v}; }

// Both layers of tiles as one-triangle lists: near (z 0.3) first, far (z 0.7) second.
std::vector<D3DTLVERTEX> Tiles() {
  std::vector<D3DTLVERTEX> v;
  for (const float z : {0.3f, 0.7f})
    for (int y = 0; y < kH; y += kTile)
      for (int x = 0; x < kW; x += kTile) {
        const float l = x - 0.5f, t = y - 0.5f, r = l + kTile, b = t + kTile;
        const D3DCOLOR c = 0xFF000000u | static_cast<D3DCOLOR>((x * 255 / kW) << 16 | (y * 255 / kH) << 8 | 0x80);
        for (const D3DTLVERTEX& p : {TL(l, t, z, c, 0, 0), TL(r, t, z, 0xFFFFFFFF, 1, 0), TL(r, b, z, c, 1, 1),
                                     TL(l, t, z, c, 0, 0), TL(r, b, z, c, 1, 1), TL(l, b, z, 0xFF404040, 0, 1)})
          v.push_back(p);
      }
  return v;
}

void DeviceFill(benchmark::State& state) {
  Device& d = TheDevice();
  if (!d.ok) {
    state.SkipWithError("no Direct3D device (no OpenGL)");
    return;
  }
  std::vector<D3DTLVERTEX> v = Tiles();
  PL_ResetD3DStats();
  for (auto _ : state) {
    d.Clear();
    d.device->BeginScene();
    for (size_t i = 0; i < v.size(); i += 3)
      d.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, &v[i], 3, D3DDP_DONOTCLIP);
    d.device->EndScene();
    LockUnlock(d.page);
  }
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(kPixelsPerFrame * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws/frame"] =
      static_cast<double>(PL_GetD3DStats().drawCalls) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(DeviceFill)->Name("Fill/device/textured_gouraud_z")->Unit(benchmark::kMillisecond)->UseRealTime();

// The software side: the same triangles on an 8-bit page with a 64 x 64 texture and a
// 256-row shade table.
struct Soft {
  std::vector<uint8_t> page = std::vector<uint8_t>(kW * kH, 0);
  std::vector<uint8_t> texture = std::vector<uint8_t>(64 * 64);
  std::vector<uint8_t> table = std::vector<uint8_t>(256 * 256);
  OV_TexImage image{};
  std::vector<OV_Triangle> tris;
  Soft() {
    for (int i = 0; i < 64 * 64; ++i) texture[i] = static_cast<uint8_t>((i * 7) ^ (i >> 6));
    for (int i = 0; i < 256 * 256; ++i) table[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    image = {texture.data(), 64, 64, 64};
    const std::vector<D3DTLVERTEX> v = Tiles();
    for (size_t i = 0; i < v.size(); i += 3) {
      OV_Triangle t{};
      for (int k = 0; k < 3; ++k) {
        const D3DTLVERTEX& p = v[i + k];
        t.v[k].x = static_cast<int32_t>((p.sx + 0.5f) * 65536);
        t.v[k].y = static_cast<int32_t>((p.sy + 0.5f) * 65536);
        t.v[k].u = static_cast<int32_t>(p.tu * 63 * 65536);
        t.v[k].v = static_cast<int32_t>(p.tv * 63 * 65536);
        t.v[k].shade = static_cast<int32_t>(((p.color >> 16) & 0xFF) / 8 * 65536);
        t.v[k].invZ = p.rhw;
      }
      tris.push_back(t);
    }
  }
  void Target() {
    OV_SetRasterTarget(page.data(), kW, kW, kH);
    OV_SetRasterClip(0, 0, kW - 1, kH - 1);
    OV_FrontToBack = 0;
    OV_TextureMode = 0;
  }
};

void SoftFill(benchmark::State& state) {
  Soft s;
  s.Target();
  for (auto _ : state) {
    std::memset(s.page.data(), 0, s.page.size());
    for (OV_Triangle& t : s.tris) OV_TriPGouraudTextured(&t, &s.image, s.table.data(), 256);
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(kPixelsPerFrame * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(SoftFill)->Name("Fill/software/textured_gouraud_sorted")->Unit(benchmark::kMillisecond)->UseRealTime();

void DeviceLockAfterDraw(benchmark::State& state) {
  Device& d = TheDevice();
  if (!d.ok) {
    state.SkipWithError("no Direct3D device (no OpenGL)");
    return;
  }
  D3DTLVERTEX v[3] = {TL(10, 10, 0.1f, ~0u, 0, 0), TL(20, 10, 0.1f, ~0u, 1, 0), TL(10, 20, 0.1f, ~0u, 0, 1)};
  for (auto _ : state) {
    d.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v, 3, D3DDP_DONOTCLIP);
    LockUnlock(d.page);
  }
}
BENCHMARK(DeviceLockAfterDraw)->Name("LockAfterDraw/device")->Unit(benchmark::kMicrosecond)->UseRealTime();

void SoftLockAfterDraw(benchmark::State& state) {
  Soft s;
  s.Target();
  IDirectDraw* dd1 = nullptr;
  DirectDrawCreate(nullptr, &dd1, nullptr);
  IDirectDraw2* dd = nullptr;
  dd1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd));
  IDirectDrawSurface* page =
      Surface(dd, kW, kH, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, Format(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0));
  OV_Triangle t = s.tris[0];
  t.v[1].x = t.v[0].x + (10 << 16);
  t.v[2].y = t.v[0].y + (10 << 16);
  for (auto _ : state) {
    OV_TriPGouraudTextured(&t, &s.image, s.table.data(), 256);
    LockUnlock(page);
  }
}
BENCHMARK(SoftLockAfterDraw)->Name("LockAfterDraw/software")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
