// A small page with the layer's own Direct3D device on it, for the device tests: an
// off-screen RGB565 surface (with a Z-buffer when asked), the device, a viewport with a
// background material, and helpers for vertices, textures and reading the page.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d.h"
#include "platform/ddraw.h"

namespace d3dtest {

// Fields in D3DTLVERTEX order: screen x, y, z, rhw, colour, specular (0), texture u, v.
inline D3DTLVERTEX V(float x, float y, float z, D3DCOLOR color, float u = 0, float v = 0, float rhw = 1) {
  return D3DTLVERTEX{x, y, z, rhw, color, 0, u, v};
}

// Two triangles covering the pixels x0 .. x1 - 1, y0 .. y1 - 1, texture 0..1 across.
inline std::vector<D3DTLVERTEX> Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR color) {
  // Pixel centres are at integers: edges half a pixel before the first and after the last.
  const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
  // The two triangles share the diagonal from top-left to bottom-right. For example, Quad(0, 0, 4,
  // 4) spans -0.5 to 3.5 and covers pixels 0..3 in each direction.
  return {V(l, t, z, color, 0, 0), V(r, t, z, color, 1, 0), V(r, b, z, color, 1, 1),
          V(l, t, z, color, 0, 0), V(r, b, z, color, 1, 1), V(l, b, z, color, 0, 1)};
}

// Owns a reference to each object it creates and releases them when destroyed; copying is deleted
// so nothing is released twice.
struct Scene {
  IDirectDraw* dd1 = nullptr;
  IDirectDraw2* dd = nullptr;
  IDirect3D2* d3d = nullptr;
  IDirectDrawSurface* page = nullptr;
  IDirectDrawSurface* zbuffer = nullptr;
  IDirect3DDevice2* device = nullptr;
  IDirect3DDevice* device1 = nullptr;
  IDirect3DViewport2* viewport = nullptr;
  IDirect3DMaterial2* background = nullptr;
  // The page size in pixels, used by Clear, Pixels and Pixel.
  int width, height;
  std::vector<IUnknown*> held;  // textures and their surfaces, released with the scene

  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene() {
    // Released last-added first: the texture interfaces before the surfaces they were queried
    // from.
    for (auto it = held.rbegin(); it != held.rend(); ++it) (*it)->Release();
    // Released in reverse order of creation, so the device goes before its page and the page
    // before the DirectDraw objects; null members are skipped.
    IUnknown* made[] = {background, viewport, device1, device, zbuffer, page, d3d, dd, dd1};
    for (IUnknown* u : made)
      if (u) u->Release();
  }

  // For a test that releases the scene's own objects itself.
  void Disown() {
    dd1 = nullptr;
    dd = nullptr;
    d3d = nullptr;
    page = zbuffer = nullptr;
    device = nullptr;
    device1 = nullptr;
    viewport = nullptr;
    background = nullptr;
  }

  // Failures are recorded with EXPECT and construction continues. Without a device it stops early,
  // leaving the viewport and material null for the destructor to skip.
  Scene(int w, int h, DWORD zBits = 0) : width(w), height(h) {
    EXPECT_TRUE(PL_OpenGLAvailable()) << PL_OpenGLFailure();
    EXPECT_EQ(DirectDrawCreate(nullptr, &dd1, nullptr), DD_OK);
    EXPECT_EQ(dd1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd)), DD_OK);
    EXPECT_EQ(dd->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&d3d)), DD_OK);
    // A 16-bit RGB565 page that the device can render into.
    DDSURFACEDESC d = Desc(w, h, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
    d.dwFlags |= DDSD_PIXELFORMAT;
    d.ddpfPixelFormat = Format16(0xF800, 0x07E0, 0x001F, 0);
    EXPECT_EQ(dd->CreateSurface(&d, &page, nullptr), DD_OK);
    if (zBits) {
      DDSURFACEDESC z = Desc(w, h, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY);
      z.dwFlags |= DDSD_ZBUFFERBITDEPTH;
      z.dwZBufferBitDepth = zBits;
      EXPECT_EQ(dd->CreateSurface(&z, &zbuffer, nullptr), DD_OK);
      // The Z-buffer must be attached to the page before CreateDevice so the device can use it.
      EXPECT_EQ(page->AddAttachedSurface(zbuffer), DD_OK);
    }
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, page, &device), DD_OK);
    if (!device) return;
    EXPECT_EQ(device->QueryInterface(IID_IDirect3DDevice, reinterpret_cast<void**>(&device1)), DD_OK);
    EXPECT_EQ(d3d->CreateViewport(&viewport, nullptr), DD_OK);
    EXPECT_EQ(device->AddViewport(viewport), DD_OK);
    // The viewport covers the whole page.
    D3DVIEWPORT vp{sizeof(D3DVIEWPORT), 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), w * 0.5f, h * 0.5f,
                   1, 1, 0, 0};
    EXPECT_EQ(viewport->SetViewport(&vp), DD_OK);
    EXPECT_EQ(device->SetCurrentViewport(viewport), DD_OK);
    EXPECT_EQ(d3d->CreateMaterial(&background, nullptr), DD_OK);
  }

  static DDSURFACEDESC Desc(int w, int h, DWORD caps) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    d.ddsCaps.dwCaps = caps;
    return d;
  }
  static DDPIXELFORMAT Format16(DWORD r, DWORD g, DWORD b, DWORD a) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    // DDPF_ALPHAPIXELS is set only when an alpha mask is given.
    pf.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
    pf.dwRGBBitCount = 16;
    pf.dwRBitMask = r;
    pf.dwGBitMask = g;
    pf.dwBBitMask = b;
    pf.dwRGBAlphaBitMask = a;
    return pf;
  }

  // Clears the whole page to the colour (0..1 channels) and the Z-buffer to far.
  void Clear(float r, float g, float b) {
    // The colour goes in as the diffuse part of the background material, which the viewport clear
    // fills with.
    D3DMATERIAL m{};
    m.dwSize = sizeof m;
    m.diffuse = {r, g, b, 0};
    m.dwRampSize = 1;
    ASSERT_EQ(background->SetMaterial(&m), DD_OK);
    D3DMATERIALHANDLE h = 0;
    // The handle belongs to this device, so it is fetched again on each clear.
    ASSERT_EQ(background->GetHandle(device, &h), DD_OK);
    ASSERT_EQ(viewport->SetBackground(h), DD_OK);
    D3DRECT rect{0, 0, width, height};
    // The Z-buffer is cleared only when one was attached.
    ASSERT_EQ(viewport->Clear(1, &rect, D3DCLEAR_TARGET | (zbuffer ? D3DCLEAR_ZBUFFER : 0)), DD_OK);
  }

  void Draw(std::vector<D3DTLVERTEX> v) {
    // Vertices go three at a time; a leftover of one or two is ignored.
    for (size_t i = 0; i + 3 <= v.size(); i += 3)
      ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, &v[i], 3, D3DDP_DONOTCLIP), DD_OK);
  }

  void State(D3DRENDERSTATETYPE s, DWORD v) { ASSERT_EQ(device->SetRenderState(s, v), DD_OK); }

  // The page as the CPU sees it through a lock.
  std::vector<uint16_t> Pixels() {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    std::vector<uint16_t> out;
    // A read-only lock, so the page is not treated as written by the CPU.
    EXPECT_EQ(page->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    if (!d.lpSurface) return out;
    for (int y = 0; y < height; ++y) {
      // Rows are copied one at a time because lPitch may exceed width times 2; the result is
      // packed at `width` pixels per row.
      const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(d.lpSurface) + y * d.lPitch);
      out.insert(out.end(), row, row + width);
    }
    page->Unlock(nullptr);
    return out;
  }
  // Reads the whole page for each pixel, so every call also runs the read-back path.
  uint16_t Pixel(int x, int y) { return Pixels()[static_cast<size_t>(y) * width + x]; }

  // A video-memory texture loaded from a system-memory one with these 16-bit texels (or
  // 8-bit indices through the palette when `palette` is given), keyed on colour `key` when
  // it is not -1; its handle on the device.
  D3DTEXTUREHANDLE Texture(int w, int h, const DDPIXELFORMAT& pf, const std::vector<uint16_t>& texels, long key = -1,
                           const PALETTEENTRY* palette = nullptr) {
    IDirectDrawSurface* src = MakeTexture(w, h, pf, DDSCAPS_SYSTEMMEMORY, palette);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(src->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch;
        const uint16_t t = texels[static_cast<size_t>(y) * w + x];
        // For 8-bit formats only the low byte of each value is stored, as a palette index.
        if (pf.dwRGBBitCount == 8) p[x] = static_cast<uint8_t>(t);
        else reinterpret_cast<uint16_t*>(p)[x] = t;
      }
    src->Unlock(nullptr);
    // The destination gets its memory only at Load. A palettized one gets an all-zero palette of
    // its own rather than the source's.
    IDirectDrawSurface* dst = MakeTexture(w, h, pf, DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD, palette ? Zeros() : nullptr);
    if (key >= 0) {
      // The low and high ends of the key are the same single colour.
      DDCOLORKEY k{static_cast<DWORD>(key), static_cast<DWORD>(key)};
      EXPECT_EQ(dst->SetColorKey(DDCKEY_SRCBLT, &k), DD_OK);
    }
    IDirect3DTexture* s = TextureOf(src);
    IDirect3DTexture* t = TextureOf(dst);
    // The two surfaces and both texture interfaces stay held until the scene is destroyed, so the
    // handle remains valid.
    held.insert(held.end(), {src, dst, s, t});
    EXPECT_EQ(t->Load(s), DD_OK);
    D3DTEXTUREHANDLE handle = 0;
    // The handle comes from the IDirect3DDevice interface, which is the one this texture call
    // takes.
    EXPECT_EQ(t->GetHandle(device1, &handle), DD_OK);
    return handle;
  }
  IDirectDrawSurface* MakeTexture(int w, int h, const DDPIXELFORMAT& pf, DWORD memory, const PALETTEENTRY* palette) {
    DDSURFACEDESC d = Desc(w, h, DDSCAPS_TEXTURE | memory);
    d.dwFlags |= DDSD_PIXELFORMAT;
    d.ddpfPixelFormat = pf;
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    if (s && palette) {
      IDirectDrawPalette* p = nullptr;
      // The palette is made from the given 256 entries and attached to the new surface.
      EXPECT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, const_cast<PALETTEENTRY*>(palette), &p, nullptr),
                DD_OK);
      EXPECT_EQ(s->SetPalette(p), DD_OK);
      // Following COM rules, SetPalette keeps its own reference, so the local one is dropped.
      p->Release();
    }
    return s;
  }
  static IDirect3DTexture* TextureOf(IDirectDrawSurface* s) {
    IDirect3DTexture* t = nullptr;
    // The returned interface carries a reference the caller must release or place in `held`.
    EXPECT_EQ(s->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&t)), DD_OK);
    return t;
  }
  static const PALETTEENTRY* Zeros() {
    // One shared block of 256 zero entries, static so the pointer stays valid.
    static PALETTEENTRY none[256] = {};
    return none;
  }
};

inline DDPIXELFORMAT Rgb565() { return Scene::Format16(0xF800, 0x07E0, 0x001F, 0); }
// Keeps the top 5, 6 and 5 bits of each channel. For example, To565(255, 0, 0) = 31 << 11 = 0xF800
// and To565(0, 0, 255) = 0x001F.
inline uint16_t To565(int r, int g, int b) { return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }

}  // namespace d3dtest
