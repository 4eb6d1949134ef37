// DirectDraw blits: colour and depth fills, copies with stretching and source colour keys.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ddraw_impl.h"

namespace {

// Stores v little-endian in the given number of bytes, lowest byte first: 0x1234 in two bytes
// writes 0x34 then 0x12, the order ReadPixel reads back.
void WritePixel(uint8_t* p, int bytes, DWORD v) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Expects r already clipped to the surface by CheckRect; an 8-bit surface keeps only the low byte
// of value, so 0x1FF fills with 0xFF.
HRESULT Fill(PlSurface* d, const RECT& r, DWORD value) {
  const int bpp = d->bytesPerPixel;
  for (LONG y = r.top; y < r.bottom; ++y) {
    uint8_t* p = d->Row(y) + static_cast<size_t>(r.left) * bpp;
    if (bpp == 1) {
      std::memset(p, static_cast<int>(value & 0xFF), static_cast<size_t>(r.right - r.left));
    } else {
      for (LONG x = r.left; x < r.right; ++x, p += bpp) WritePixel(p, bpp, value);
    }
  }
  return DD_OK;
}

}  // namespace

namespace pldd {

HRESULT Blt(PlSurface* d, LPRECT destRect, PlSurface* src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) {
  // A dead, lost or locked destination is refused before anything is read or written; a null
  // destRect stands for the whole surface.
  if (HRESULT hr = Usable(d); hr != DD_OK) return hr;
  RECT dr;
  if (!CheckRect(destRect, d->width, d->height, &dr)) return DDERR_INVALIDRECT;
  // Fills ignore the source and any keys; the fill word is the same either way, since dwFillDepth
  // and dwFillColor share one union.
  if (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) {
    if (!fx || fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
    // Keeps the memory protocol of ddraw_impl.h: sync the memory before the CPU touches pixels,
    // mark it written afterwards.
    PL_SurfaceToMemory(d);
    const HRESULT hr = Fill(d, dr, (flags & DDBLT_DEPTHFILL) ? fx->dwFillDepth : fx->dwFillColor);
    PL_SurfaceWritten(d);
    FrameChanged(d, false);
    return hr;
  }
  if (!src) return DDERR_INVALIDPARAMS;
  if (HRESULT hr = Usable(src); hr != DD_OK) return hr;
  RECT sr;
  if (!CheckRect(srcRect, src->width, src->height, &sr)) return DDERR_INVALIDRECT;
  // No pixel-format conversion happens, so only equal pixel sizes copy; an 8-bit source into a
  // 16-bit destination fails.
  if (src->bytesPerPixel != d->bytesPerPixel) return DDERR_INVALIDPIXELFORMAT;

  bool keyed = false;
  DDCOLORKEY key{};
  // An override key in fx wins over the source's own key; DDBLT_KEYSRC with no key set on the
  // source gives DDERR_NOCOLORKEY.
  if (flags & DDBLT_KEYSRCOVERRIDE) {
    if (!fx || fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
    keyed = true;
    key = fx->ddckSrcColorkey;
  } else if (flags & DDBLT_KEYSRC) {
    if (!src->srcKeySet) return DDERR_NOCOLORKEY;
    keyed = true;
    key = src->srcKey;
  }

  PL_SurfaceToMemory(src);
  PL_SurfaceToMemory(d);
  const int bpp = d->bytesPerPixel;
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  const size_t rowBytes = static_cast<size_t>(sw) * bpp;
  // A blit within one surface may overlap itself: it reads a copy of the source rows, so that
  // the result is exact. Between two surfaces the source rows are read where they are.
  std::vector<uint8_t> copy;
  if (src == d) {
    copy.resize(rowBytes * sh);
    for (int y = 0; y < sh; ++y)
      std::memcpy(&copy[static_cast<size_t>(y) * rowBytes], src->Row(sr.top + y) + static_cast<size_t>(sr.left) * bpp,
                  rowBytes);
  }
  auto sourceRow = [&](int y) -> const uint8_t* {
    if (!copy.empty()) return &copy[static_cast<size_t>(y) * rowBytes];
    return src->Row(sr.top + y) + static_cast<size_t>(sr.left) * bpp;
  };
  for (int y = 0; y < dh; ++y) {
    // Different sizes stretch to the nearest source pixel.
    const int syy = static_cast<int>(static_cast<int64_t>(y) * sh / dh);
    const uint8_t* srow = sourceRow(syy);
    uint8_t* drow = d->Row(dr.top + y) + static_cast<size_t>(dr.left) * bpp;
    // Unkeyed rows of equal width copy with one memcpy; keyed or horizontally stretched rows go
    // pixel by pixel.
    if (!keyed && sw == dw) {
      std::memcpy(drow, srow, static_cast<size_t>(dw) * bpp);
      continue;
    }
    for (int x = 0; x < dw; ++x) {
      const int sxx = sw == dw ? x : static_cast<int>(static_cast<int64_t>(x) * sw / dw);
      const uint8_t* sp = srow + static_cast<size_t>(sxx) * bpp;
      if (keyed) {
        const DWORD v = ReadPixel(sp, bpp);
        // The key is an inclusive range: with low 0 and high 0, only pixels of value 0 are
        // skipped, and the destination pixel stays as it was.
        if (v >= key.dwColorSpaceLowValue && v <= key.dwColorSpaceHighValue) continue;
      }
      std::memcpy(drow + static_cast<size_t>(x) * bpp, sp, static_cast<size_t>(bpp));
    }
  }
  PL_SurfaceWritten(d);
  FrameChanged(d, false);
  return DD_OK;
}

HRESULT BltFast(PlSurface* d, DWORD x, DWORD y, PlSurface* src, LPRECT srcRect, DWORD trans) {
  // Only the source is checked here; Blt then checks the destination and rejects a rectangle
  // running past its edge with DDERR_INVALIDRECT.
  if (!Live(src)) return DDERR_INVALIDPARAMS;
  RECT sr;
  if (!CheckRect(srcRect, src->width, src->height, &sr)) return DDERR_INVALIDRECT;
  // Bounds x and y so the LONG corners stay small; a 32x16 source at (100,50) becomes the
  // rectangle 100,50 to 132,66.
  if (x > static_cast<DWORD>(kMaxSide) || y > static_cast<DWORD>(kMaxSide)) return DDERR_INVALIDRECT;
  RECT dr{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + (sr.right - sr.left),
          static_cast<LONG>(y) + (sr.bottom - sr.top)};
  // DDBLTFAST_SRCCOLORKEY uses the source's own key through DDBLT_KEYSRC; no fx is passed and no
  // destination key is applied.
  return Blt(d, &dr, src, &sr, (trans & DDBLTFAST_SRCCOLORKEY) ? DDBLT_KEYSRC : 0, nullptr);
}

}  // namespace pldd
