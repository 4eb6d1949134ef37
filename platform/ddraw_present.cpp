// Presentation: flips, and the front page as the back ends show it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/backend.h"
#include "platform/ddraw_impl.h"

namespace {

// One colour channel of an RGB format, widened to 8 bits: a channel of 8 bits or more keeps
// its top 8; a narrower one repeats its bits until they fill 8 (5 bits abcde -> abcdeabc).
struct Channel {
  explicit Channel(DWORD m) : mask(m) {
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
    if (bits < 8) {
      repeats = (8 + bits - 1) / bits;
      drop = repeats * bits - 8;
    }
  }
  uint8_t Widen(DWORD v) const {
    if (!mask) return 0;
    const DWORD c = (v & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(c >> (bits - 8));
    DWORD wide = 0;
    for (int i = 0; i < repeats; ++i) wide = (wide << bits) | c;
    return static_cast<uint8_t>(wide >> drop);
  }
  DWORD mask;
  int shift = 0, bits = 0, repeats = 0, drop = 0;
};

}  // namespace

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
  std::swap(s->page, back->page);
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
