// Presentation: flips, and the front page as the back ends show it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/backend.h"
#include "platform/ddraw_impl.h"

namespace pldd {

void FrameChanged(PlSurface* s, bool urgent) {
  if (s && s->dd && s->dd->primary == s) PL_Backend().FrameChanged(urgent);
}

HRESULT Flip(PlSurface* s, PlSurface* target) {
  if (HRESULT hr = Usable(s); hr != DD_OK) return hr;
  if (!s->IsPrimary() || !(s->caps & DDSCAPS_FLIP)) return DDERR_NOTFLIPPABLE;
  PlSurface* back = nullptr;
  for (const PlSurface::Attachment& a : s->attached)
    if (a.surface->caps & DDSCAPS_BACKBUFFER) back = a.surface;
  if (!back) return DDERR_NOTFLIPPABLE;
  if (target && target != back) return DDERR_INVALIDPARAMS;
  if (HRESULT hr = Usable(back); hr != DD_OK) return hr;
  // The page shown is in memory; each page keeps its OpenGL copy with it.
  PL_SurfaceToMemory(back);
  std::swap(s->page, back->page);
  std::swap(s->image, back->image);
  PL_Backend().FrameChanged(true);
  return DD_OK;
}

}  // namespace pldd

using namespace pldd;

bool PL_FrontPageRGB(std::vector<uint8_t>& rgb, int& width, int& height) {
  PlSurface* s = nullptr;
  for (PlDDraw* dd : G().objects)
    if (dd->primary && (!s || dd->exclusive)) s = dd->primary;
  if (!Live(s) || !s->page) return false;
  PL_SurfaceToMemory(s);
  width = s->width;
  height = s->height;
  rgb.resize(static_cast<size_t>(width) * height * 3);
  uint8_t* out = rgb.data();
  const DDPIXELFORMAT& pf = s->format;
  if (s->bytesPerPixel == 1) {
    PALETTEENTRY pal[256];
    if (s->palette) {
      std::memcpy(pal, s->palette->entries, sizeof pal);
    } else {
      for (int i = 0; i < 256; ++i) pal[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = s->Row(y);
      for (int x = 0; x < width; ++x, out += 3) {
        const PALETTEENTRY& e = pal[row[x]];
        out[0] = e.peRed;
        out[1] = e.peGreen;
        out[2] = e.peBlue;
      }
    }
    return true;
  }
  // RGB formats: each channel widened from its mask to 8 bits. The masks are read once here,
  // not per pixel: this runs on every present and screenshot.
  const Channel red(pf.dwRBitMask), green(pf.dwGBitMask), blue(pf.dwBBitMask);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = s->Row(y);
    for (int x = 0; x < width; ++x, out += 3) {
      const DWORD v = ReadPixel(row + static_cast<size_t>(x) * s->bytesPerPixel, s->bytesPerPixel);
      out[0] = red.Widen(v);
      out[1] = green.Widen(v);
      out[2] = blue.Widen(v);
    }
  }
  return true;
}
