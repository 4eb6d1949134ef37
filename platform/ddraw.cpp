// DirectDraw in memory: the objects behind the interfaces of platform/ddraw.h.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>

#include "platform/backend.h"
#include "platform/ddraw_impl.h"
#include "platform/headless.h"
#include "platform/win32.h"

// Interface identifiers: our own values, one family per interface.
#define PL_IID(name, n) const GUID name = {0x0A7E0000u + (n), 0x4F52, 0x5641, {0x4E, 0x45, 0x20, 0x32, 0x2E, 0x35, 0x00, 0x00}};
// Each identifier here shares every field but the first, which is a fixed base plus the number
// given. QuerySurface, QueryDDraw and PlPalette::QueryInterface tell the interfaces apart only by
// exact IsEqualGUID comparison against these values.
PL_IID(IID_IUnknown, 0)
PL_IID(IID_IDirectDraw, 1)
PL_IID(IID_IDirectDraw2, 2)
PL_IID(IID_IDirectDrawSurface, 3)
PL_IID(IID_IDirectDrawSurface2, 4)
PL_IID(IID_IDirectDrawPalette, 5)
#undef PL_IID

PlSurfaceQuery PL_SurfaceQueryExtension = nullptr;
// QueryDDraw hands any interface identifier it does not know itself to this hook, as QuerySurface
// does with PL_SurfaceQueryExtension; while a hook is null, those queries answer E_NOINTERFACE.
PlDDrawQuery PL_DDrawQueryExtension = nullptr;

namespace {

// The upper bound on a created surface's width and height, and on BltFast's x and y. With both at
// most 16384, BltFast's x plus the source width stays well inside a LONG.
constexpr int kMaxSide = 16384;

// The one display shared by every DirectDraw object in the process, reached only through G(). The
// mode list, the device list, the video memory budget and the set mode live here, not in any
// object.
struct Display {
  // PL_SetDisplayModes replaces this list; SetMode only accepts an exact entry from it, and
  // EnumModes reports it in this order.
  std::vector<PlDisplayMode> modes = PL_DefaultDisplayModes();
  // Empty by default: DirectDrawEnumerateA then reports one primary driver with no GUID, and
  // DirectDrawCreate accepts only a null or special GUID.
  std::vector<PlDDrawDevice> devices;
  // The video memory budget, 8 MiB to start. Allocate charges each video surface's bytes to
  // videoUsed, Destroy refunds them, and GetCaps and GetAvailableVidMem report total minus used as
  // free.
  DWORD videoTotal = 8u << 20;
  DWORD videoUsed = 0;
  // The DirectDraw objects not yet destroyed. It decides whether another object already holds
  // exclusive mode, which primary PL_FrontPageRGB shows, and the created and exclusive flags of
  // PL_GetDisplayState.
  std::vector<PlDDraw*> objects;
  PlDisplayState state{};  // `created`, `exclusive` and the current size: see PL_GetDisplayState
  // The mode the desktop runs in while no mode is set.
  int desktopWidth = 640, desktopHeight = 480, desktopBits = 16;
};

// A function-local static, so the display is built on the first call from whichever path reaches
// it first.
Display& G() {
  static Display d;
  return d;
}

// The set mode while one is set, else the desktop mode: before any SetDisplayMode these give 640,
// 480 and 16.
int CurrentWidth() { return G().state.modeSet ? G().state.width : G().desktopWidth; }
int CurrentHeight() { return G().state.modeSet ? G().state.height : G().desktopHeight; }
int CurrentBits() { return G().state.modeSet ? G().state.bits : G().desktopBits; }

// Only 8 and 16 get their own layouts (palettised, and 5-6-5 RGB). Any other count keeps its
// dwRGBBitCount but gets 8-8-8 masks, so 24 and 32 both describe red in 0xFF0000.
DDPIXELFORMAT FormatForBits(int bits) {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof(DDPIXELFORMAT);
  pf.dwRGBBitCount = static_cast<DWORD>(bits);
  if (bits == 8) {
    pf.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  } else if (bits == 16) {
    pf.dwFlags = DDPF_RGB;
    pf.dwRBitMask = 0xF800;
    pf.dwGBitMask = 0x07E0;
    pf.dwBBitMask = 0x001F;
  } else {
    pf.dwFlags = DDPF_RGB;
    pf.dwRBitMask = 0xFF0000;
    pf.dwGBitMask = 0x00FF00;
    pf.dwBBitMask = 0x0000FF;
  }
  return pf;
}

// Little-endian, as the page stores pixels: the bytes 0x1F, 0xF8 at 2 bytes per pixel read as
// 0xF81F. bytes must be 1 to 4.
DWORD ReadPixel(const uint8_t* p, int bytes) {
  DWORD v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<DWORD>(p[i]) << (8 * i);
  return v;
}

// Writes the low `bytes` bytes of v, lowest first; at 2 bytes per pixel 0x12345678 stores 0x78,
// 0x56 and the rest is dropped.
void WritePixel(uint8_t* p, int bytes, DWORD v) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A rectangle of the surface, or the whole surface for none.
bool CheckRect(const RECT* r, int width, int height, RECT* out) {
  // No rectangle means the whole surface.
  if (!r) {
    *out = RECT{0, 0, width, height};
    return true;
  }
  // right and bottom are exclusive and the rectangle must not be empty: on a 640x480 surface
  // {0,0,640,480} passes, while {0,0,641,480} or one with left equal to right fails.
  if (r->left < 0 || r->top < 0 || r->right > width || r->bottom > height || r->left >= r->right ||
      r->top >= r->bottom)
    return false;
  *out = *r;
  return true;
}

// One colour channel of an RGB format, widened to 8 bits: a channel of 8 bits or more keeps
// its top 8; a narrower one repeats its bits until they fill 8 (5 bits abcde -> abcdeabc).
struct Channel {
  // shift is the position of the mask's lowest set bit and bits the length of the run of ones
  // above it. For 0x07E0 that gives shift 5 and bits 6, then repeats (8+5)/6 = 2 and drop 2*6-8 =
  // 4; a 5-bit mask gives repeats 2, drop 2; a 1-bit mask gives repeats 8, drop 0.
  explicit Channel(DWORD m) : mask(m) {
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
    if (bits < 8) {
      repeats = (8 + bits - 1) / bits;
      drop = repeats * bits - 8;
    }
  }
  // Green 0x20 in a 5-6-5 pixel: c is 100000 binary, two repeats make 100000100000 (2080), and
  // 2080 >> 4 is 130; the full 111111 widens to 255. A channel of 10 bits just drops its 2 low
  // bits. An empty mask always gives 0.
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

// Null and destroyed surfaces both fail; a destroyed one is still readable because Bury keeps its
// object.
bool Live(const PlSurface* s) { return s && !s->dead; }

// Only a change to the surface its DirectDraw object shows as primary reaches the back end.
// Drawing on a back buffer sends nothing until Flip.
void FrameChanged(PlSurface* s, bool urgent) {
  if (s && s->dd && s->dd->primary == s) PL_Backend().FrameChanged(urgent);
}

// ---- Palettes ----------------------------------------------------------------------------

PlPalette* NewPalette() { return new PlPalette; }

// ---- Surfaces ----------------------------------------------------------------------------

void Destroy(PlSurface* s);
// Declared ahead because Bury is defined after the face classes, whose complete types it needs to
// delete them.
void Bury(PlSurface* s);

// The dead test keeps a surface from being destroyed twice when several release paths reach it.
void MaybeDestroy(PlSurface* s) {
  if (!s->dead && s->TotalRefs() == 0) Destroy(s);
}

// The dead flag is set first, so that any MaybeDestroy reached during the steps below leaves this
// surface alone; the object itself is not freed here but handed to Bury.
void Destroy(PlSurface* s) {
  s->dead = true;
  s->locked = false;
  // The refund never takes videoUsed below zero.
  G().videoUsed -= std::min(G().videoUsed, s->videoBytes);
  s->videoBytes = 0;
  s->page.reset();
  if (s->palette) {
    // Keeps primaryUses equal to the number of primaries using the palette, as SetPalette does, so
    // SetEntries knows whether the screen needs redrawing.
    if (s->IsPrimary()) --s->palette->primaryUses;
    s->palette->Release();
    s->palette = nullptr;
  }
  // The list is swapped out before walking it, so that nested Destroy and MaybeDestroy calls see
  // this surface with nothing attached.
  std::vector<PlSurface::Attachment> attached;
  attached.swap(s->attached);
  for (const PlSurface::Attachment& a : attached) {
    // An implicit attachment (the back buffer made with a flipping primary) is destroyed outright
    // even if the program still holds it. An explicit one (a z-buffer from AddAttached) only loses
    // the hold it got from the attachment and goes only when nothing else holds it.
    if (a.implicit) {
      // Surfaces made with this one go with it, whoever still points at them.
      Destroy(a.surface);
    } else {
      if (a.surface->implicitRefs) --a.surface->implicitRefs;
      MaybeDestroy(a.surface);
    }
  }
  // Leaves the owner's surface list; if it was the shown primary, the object no longer has one and
  // the back end is told at once.
  if (s->dd) {
    auto& list = s->dd->surfaces;
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
    if (s->dd->primary == s) {
      s->dd->primary = nullptr;
      PL_Backend().FrameChanged(true);
    }
  }
  Bury(s);
}

// IUnknown answers with the version 1 interface. Every success adds one reference to the face
// given out; identifiers not known here go to the extension hook.
HRESULT QuerySurface(PlSurface* s, REFIID iid, LPVOID* out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  if (IsEqualGUID(iid, IID_IDirectDrawSurface) || IsEqualGUID(iid, IID_IUnknown)) {
    ++s->face1->refs;
    *out = static_cast<IDirectDrawSurface*>(s->face1);
    return DD_OK;
  }
  if (IsEqualGUID(iid, IID_IDirectDrawSurface2)) {
    ++s->face2->refs;
    *out = static_cast<IDirectDrawSurface2*>(s->face2);
    return DD_OK;
  }
  if (PL_SurfaceQueryExtension) return PL_SurfaceQueryExtension(s, iid, out);
  return E_NOINTERFACE;
}

// The whole structure is cleared, so a caller's fields other than dwSize are lost. A flipping
// primary always reports one back buffer, the only count PL_CreateSurface accepts.
HRESULT FillDesc(PlSurface* s, LPDDSURFACEDESC d) {
  if (!d || d->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  std::memset(d, 0, sizeof *d);
  d->dwSize = sizeof(DDSURFACEDESC);
  d->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  d->dwWidth = static_cast<DWORD>(s->width);
  d->dwHeight = static_cast<DWORD>(s->height);
  d->lPitch = s->pitch;
  d->ddpfPixelFormat = s->format;
  d->ddsCaps.dwCaps = s->caps;
  if (s->IsPrimary() && (s->caps & DDSCAPS_FLIP)) {
    d->dwFlags |= DDSD_BACKBUFFERCOUNT;
    d->dwBackBufferCount = 1;
  }
  if (s->caps & DDSCAPS_ZBUFFER) {
    d->dwFlags |= DDSD_ZBUFFERBITDEPTH;
    d->dwZBufferBitDepth = s->format.dwZBufferBitDepth;
  }
  if (s->srcKeySet) {
    d->dwFlags |= DDSD_CKSRCBLT;
    d->ddckCKSrcBlt = s->srcKey;
  }
  if (s->destKeySet) {
    d->dwFlags |= DDSD_CKDESTBLT;
    d->ddckCKDestBlt = s->destKey;
  }
  return DD_OK;
}

// Checks run in order: size, live, lost, already locked, injected failure, rectangle. One lock at
// a time per surface, with or without a rectangle. lpSurface points at the rectangle's top-left
// pixel: for left 10 at 2 bytes per pixel, 20 bytes into row top; rows still step by the whole
// surface's pitch. Flags are ignored.
HRESULT Lock(PlSurface* s, LPRECT rect, LPDDSURFACEDESC d, DWORD) {
  if (!d || d->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  if (s->lost) return DDERR_SURFACELOST;
  if (s->locked) return DDERR_SURFACEBUSY;
  if (PL_ShouldFail(PL_FAIL_LOCK)) return DDERR_GENERIC;
  RECT r;
  if (!CheckRect(rect, s->width, s->height, &r)) return DDERR_INVALIDRECT;
  const HRESULT hr = FillDesc(s, d);
  if (hr != DD_OK) return hr;
  d->dwFlags |= DDSD_LPSURFACE;
  d->lpSurface = s->Row(r.top) + static_cast<size_t>(r.left) * static_cast<size_t>(s->bytesPerPixel);
  s->locked = true;
  return DD_OK;
}

// The pointer passed to Unlock is ignored; only the primary's back end hears of the change, and
// not urgently.
HRESULT Unlock(PlSurface* s) {
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  if (!s->locked) return DDERR_NOTLOCKED;
  s->locked = false;
  FrameChanged(s, false);
  return DD_OK;
}

// The common gate for Blt and Flip: a destroyed, lost or locked surface takes no part.
HRESULT Usable(PlSurface* s) {
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  if (s->lost) return DDERR_SURFACELOST;
  if (s->locked) return DDERR_SURFACEBUSY;
  return DD_OK;
}

// The rectangle must already be checked. At 1 byte per pixel only the value's low byte is used;
// wider pixels get their low bytes little-endian, so 0xF800 at 2 bytes stores 0x00, 0xF8 in each
// pixel. A depth fill writes the same way.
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

// The destination is checked first because a fill needs no source. A copy requires only equal
// bytes per pixel, not equal formats: the bytes are moved as they are, so a 5-5-5 source lands
// unconverted in a 5-6-5 destination.
HRESULT Blt(PlSurface* d, LPRECT destRect, PlSurface* src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) {
  if (HRESULT hr = Usable(d); hr != DD_OK) return hr;
  RECT dr;
  if (!CheckRect(destRect, d->width, d->height, &dr)) return DDERR_INVALIDRECT;
  if (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) {
    if (!fx || fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
    // A depth fill takes its value from dwFillDepth, a colour fill from dwFillColor; both go
    // through the same byte writer.
    const HRESULT hr = Fill(d, dr, (flags & DDBLT_DEPTHFILL) ? fx->dwFillDepth : fx->dwFillColor);
    FrameChanged(d, false);
    return hr;
  }
  if (!src) return DDERR_INVALIDPARAMS;
  if (HRESULT hr = Usable(src); hr != DD_OK) return hr;
  RECT sr;
  if (!CheckRect(srcRect, src->width, src->height, &sr)) return DDERR_INVALIDRECT;
  if (src->bytesPerPixel != d->bytesPerPixel) return DDERR_INVALIDPIXELFORMAT;

  bool keyed = false;
  DDCOLORKEY key{};
  // An override key in the DDBLTFX wins over the source surface's own key; DDBLT_KEYSRC on a
  // surface with no source key fails with DDERR_NOCOLORKEY.
  if (flags & DDBLT_KEYSRCOVERRIDE) {
    if (!fx || fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
    keyed = true;
    key = fx->ddckSrcColorkey;
  } else if (flags & DDBLT_KEYSRC) {
    if (!src->srcKeySet) return DDERR_NOCOLORKEY;
    keyed = true;
    key = src->srcKey;
  }

  const int bpp = d->bytesPerPixel;
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  const size_t rowBytes = static_cast<size_t>(sw) * bpp;
  // A blit within one surface may overlap itself: it reads a copy of the source rows, so that
  // the result is exact. Between two surfaces the source rows are read where they are.
  std::vector<uint8_t> copy;
  // The copy holds only the source rectangle, rowBytes per row, so sourceRow indexes rows from 0
  // whether it reads the copy or the surface.
  if (src == d) {
    copy.resize(rowBytes * sh);
    for (int y = 0; y < sh; ++y)
      std::memcpy(&copy[static_cast<size_t>(y) * rowBytes], src->Row(sr.top + y) + static_cast<size_t>(sr.left) * bpp,
                  rowBytes);
  }
  // Row y of the source rectangle, counted from sr.top, at its left edge.
  auto sourceRow = [&](int y) -> const uint8_t* {
    if (!copy.empty()) return &copy[static_cast<size_t>(y) * rowBytes];
    return src->Row(sr.top + y) + static_cast<size_t>(sr.left) * bpp;
  };
  for (int y = 0; y < dh; ++y) {
    // Different sizes stretch to the nearest source pixel.
    const int syy = static_cast<int>(static_cast<int64_t>(y) * sh / dh);
    const uint8_t* srow = sourceRow(syy);
    uint8_t* drow = d->Row(dr.top + y) + static_cast<size_t>(dr.left) * bpp;
    // Without a key and with equal widths each row is one memcpy; the height may still differ,
    // repeating or skipping rows.
    if (!keyed && sw == dw) {
      std::memcpy(drow, srow, static_cast<size_t>(dw) * bpp);
      continue;
    }
    for (int x = 0; x < dw; ++x) {
      // Columns map the same way as rows when the widths differ.
      const int sxx = sw == dw ? x : static_cast<int>(static_cast<int64_t>(x) * sw / dw);
      const uint8_t* sp = srow + static_cast<size_t>(sxx) * bpp;
      if (keyed) {
        const DWORD v = ReadPixel(sp, bpp);
        // A source pixel whose raw value lies in the key's inclusive range leaves the destination
        // pixel as it was; with a key of 0 on a 16-bit surface, only 0x0000 is transparent.
        if (v >= key.dwColorSpaceLowValue && v <= key.dwColorSpaceHighValue) continue;
      }
      std::memcpy(drow + static_cast<size_t>(x) * bpp, sp, static_cast<size_t>(bpp));
    }
  }
  // Only a primary destination notifies the back end.
  FrameChanged(d, false);
  return DD_OK;
}

// The destination rectangle is the source's size placed at x, y, so BltFast never stretches;
// whether it fits the destination is left to Blt's CheckRect, which answers DDERR_INVALIDRECT when
// it overruns. A dead source gives DDERR_INVALIDPARAMS here, and only the source colour key flag
// is carried over.
HRESULT BltFast(PlSurface* d, DWORD x, DWORD y, PlSurface* src, LPRECT srcRect, DWORD trans) {
  if (!Live(src)) return DDERR_INVALIDPARAMS;
  RECT sr;
  if (!CheckRect(srcRect, src->width, src->height, &sr)) return DDERR_INVALIDRECT;
  if (x > static_cast<DWORD>(kMaxSide) || y > static_cast<DWORD>(kMaxSide)) return DDERR_INVALIDRECT;
  RECT dr{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + (sr.right - sr.left),
          static_cast<LONG>(y) + (sr.bottom - sr.top)};
  return Blt(d, &dr, src, &sr, (trans & DDBLTFAST_SRCCOLORKEY) ? DDBLT_KEYSRC : 0, nullptr);
}

// Only a flipping primary flips, with its back buffer as the only allowed target. The two surfaces
// swap their pages, so the drawn back page becomes the shown one and the old front page becomes
// the back buffer's memory, with no copying. Neither may be locked or lost. The back end is told
// at once; the flags are ignored.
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

// Returns the first attached surface whose caps include every requested bit, so empty caps match
// the first attachment. Only direct attachments are searched; the reference is added by the
// caller.
HRESULT GetAttached(PlSurface* s, LPDDSCAPS caps, PlSurface** out) {
  if (!caps || !out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  for (const PlSurface::Attachment& a : s->attached) {
    if ((a.surface->caps & caps->dwCaps) == caps->dwCaps) {
      *out = a.surface;
      return DD_OK;
    }
  }
  return DDERR_NOTFOUND;
}

// Only a z-buffer of the same size, not the surface itself and not twice. The attachment counts as
// a hold through implicitRefs, so the z-buffer survives the program releasing its own interface
// while attached.
HRESULT AddAttached(PlSurface* s, PlSurface* z) {
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  if (!Live(z)) return DDERR_INVALIDPARAMS;
  if (!(z->caps & DDSCAPS_ZBUFFER) || z == s) return DDERR_CANNOTATTACHSURFACE;
  for (const PlSurface::Attachment& a : s->attached)
    if (a.surface == z) return DDERR_SURFACEALREADYATTACHED;
  if (z->width != s->width || z->height != s->height) return DDERR_CANNOTATTACHSURFACE;
  s->attached.push_back({z, false});
  ++z->implicitRefs;
  return DD_OK;
}

// Only an explicit attachment can be removed; asking for the back buffer of a flipping primary
// answers DDERR_SURFACENOTATTACHED. Once removed, the z-buffer is destroyed if nothing else holds
// it. Flags are ignored.
HRESULT DeleteAttached(PlSurface* s, PlSurface* z) {
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  for (auto it = s->attached.begin(); it != s->attached.end(); ++it) {
    if (it->surface != z || it->implicit) continue;
    s->attached.erase(it);
    if (z->implicitRefs) --z->implicitRefs;
    MaybeDestroy(z);
    return DD_OK;
  }
  return DDERR_SURFACENOTATTACHED;
}

// Without DDCKEY_COLORSPACE the range collapses to the low value, a single colour. A null key
// clears the key and zeroes it. With both DDCKEY_SRCBLT and DDCKEY_DESTBLT, only the source key is
// set; with neither, the call fails.
HRESULT SetColorKey(PlSurface* s, DWORD flags, LPDDCOLORKEY key) {
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  DDCOLORKEY k{};
  if (key) {
    k = *key;
    if (!(flags & DDCKEY_COLORSPACE)) k.dwColorSpaceHighValue = k.dwColorSpaceLowValue;
  }
  if (flags & DDCKEY_SRCBLT) {
    s->srcKeySet = key != nullptr;
    s->srcKey = k;
  } else if (flags & DDCKEY_DESTBLT) {
    s->destKeySet = key != nullptr;
    s->destKey = k;
  } else {
    return DDERR_INVALIDPARAMS;
  }
  return DD_OK;
}

// The same precedence as SetColorKey: the source key is returned when both flags are given.
HRESULT GetColorKey(PlSurface* s, DWORD flags, LPDDCOLORKEY key) {
  if (!key) return DDERR_INVALIDPARAMS;
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  if (flags & DDCKEY_SRCBLT) {
    if (!s->srcKeySet) return DDERR_NOCOLORKEY;
    *key = s->srcKey;
  } else if (flags & DDCKEY_DESTBLT) {
    if (!s->destKeySet) return DDERR_NOCOLORKEY;
    *key = s->destKey;
  } else {
    return DDERR_INVALIDPARAMS;
  }
  return DD_OK;
}

// A palette can only be set on a palettised surface, but null detaches from any surface. The new
// palette gains its reference before the old one is released, so setting the same palette again
// keeps its count unchanged, and primaryUses follows the move.
HRESULT SetPalette(PlSurface* s, PlPalette* p) {
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  if (p && !(s->format.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4)))
    return DDERR_INVALIDPIXELFORMAT;
  if (p) p->AddRef();
  if (s->palette) {
    if (s->IsPrimary()) --s->palette->primaryUses;
    s->palette->Release();
  }
  s->palette = p;
  if (p && s->IsPrimary()) ++p->primaryUses;
  FrameChanged(s, false);
  return DD_OK;
}

// A surface that is not lost returns at once, before the injected failure is consulted. Only the
// lost flag is cleared, on the surface and its direct attachments; the page's pixels are as they
// were before the loss.
HRESULT Restore(PlSurface* s) {
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  if (!s->lost) return DD_OK;
  if (PL_ShouldFail(PL_FAIL_RESTORE)) return DDERR_WRONGMODE;
  s->lost = false;
  for (const PlSurface::Attachment& a : s->attached) a.surface->lost = false;  // the chain with it
  FrameChanged(s, false);
  return DD_OK;
}

// Hands out the interface matching the out pointer's type and adds one reference to it, as
// QueryInterface does; the two specialisations let CreateSurface and both versions of
// GetAttachedSurface share it.
template <class Out>
void GiveFace(PlSurface* s, Out** out);
template <>
void GiveFace(PlSurface* s, IDirectDrawSurface** out) {
  ++s->face1->refs;
  *out = s->face1;
}
template <>
void GiveFace(PlSurface* s, IDirectDrawSurface2** out) {
  ++s->face2->refs;
  *out = s->face2;
}

// One template serves both interface versions; SurfPtr is the surface pointer type that version
// passes. Each method forwards to the functions above on the one PlSurface the face belongs to, so
// both faces see and change the same state.
template <class Iface, class SurfPtr>
class SurfaceFace : public PlFace<Iface, PlSurface> {
 public:
  HRESULT QueryInterface(REFIID iid, LPVOID* out) override { return QuerySurface(S(), iid, out); }
  ULONG AddRef() override { return ++this->refs; }
  // A Release at zero changes nothing, so an extra call cannot wrap the count. After each
  // decrement the surface goes only when all its counts (both faces, attachments and the layer's
  // own holds) are zero; the face objects themselves stay with the buried surface.
  ULONG Release() override {
    if (this->refs == 0) return 0;
    const ULONG left = --this->refs;
    MaybeDestroy(S());
    return left;
  }
  HRESULT AddAttachedSurface(SurfPtr z) override { return AddAttached(S(), PL_SurfaceOf(z)); }
  HRESULT Blt(LPRECT dr, SurfPtr src, LPRECT sr, DWORD flags, LPDDBLTFX fx) override {
    return ::Blt(S(), dr, PL_SurfaceOf(src), sr, flags, fx);
  }
  HRESULT BltFast(DWORD x, DWORD y, SurfPtr src, LPRECT sr, DWORD trans) override {
    return ::BltFast(S(), x, y, PL_SurfaceOf(src), sr, trans);
  }
  HRESULT DeleteAttachedSurface(DWORD, SurfPtr z) override { return DeleteAttached(S(), PL_SurfaceOf(z)); }
  HRESULT Flip(SurfPtr target, DWORD) override { return ::Flip(S(), PL_SurfaceOf(target)); }
  HRESULT GetAttachedSurface(LPDDSCAPS caps, SurfPtr* out) override {
    PlSurface* a = nullptr;
    const HRESULT hr = GetAttached(S(), caps, &a);
    // A reference is given only when a surface was found.
    if (hr == DD_OK) GiveFace(a, out);
    return hr;
  }
  HRESULT GetCaps(LPDDSCAPS caps) override {
    if (!caps) return DDERR_INVALIDPARAMS;
    if (!Live(S())) return DDERR_INVALIDOBJECT;
    caps->dwCaps = S()->caps;
    return DD_OK;
  }
  HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override { return ::GetColorKey(S(), flags, key); }
  HRESULT GetPalette(LPDIRECTDRAWPALETTE* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!Live(S())) return DDERR_INVALIDOBJECT;
    if (!S()->palette) return DDERR_NOPALETTEATTACHED;
    S()->palette->AddRef();
    *out = S()->palette;
    return DD_OK;
  }
  HRESULT GetPixelFormat(LPDDPIXELFORMAT pf) override {
    if (!pf || pf->dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPARAMS;
    if (!Live(S())) return DDERR_INVALIDOBJECT;
    *pf = S()->format;
    return DD_OK;
  }
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC d) override { return FillDesc(S(), d); }
  HRESULT IsLost() override {
    if (!Live(S())) return DDERR_INVALIDOBJECT;
    return S()->lost ? DDERR_SURFACELOST : DD_OK;
  }
  HRESULT Lock(LPRECT r, LPDDSURFACEDESC d, DWORD flags, HANDLE) override { return ::Lock(S(), r, d, flags); }
  HRESULT Restore() override { return ::Restore(S()); }
  HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override { return ::SetColorKey(S(), flags, key); }
  HRESULT SetPalette(LPDIRECTDRAWPALETTE p) override {
    return ::SetPalette(S(), static_cast<PlPalette*>(p));
  }
  HRESULT Unlock(LPVOID) override { return ::Unlock(S()); }

 protected:
  // The PlSurface this face stands for, set by NewSurface.
  PlSurface* S() const { return this->object; }
};

// Version 1 adds nothing to the shared methods.
class SurfaceFace1 final : public SurfaceFace<IDirectDrawSurface, LPDIRECTDRAWSURFACE> {};

class SurfaceFace2 final : public SurfaceFace<IDirectDrawSurface2, LPDIRECTDRAWSURFACE2> {
 public:
  // Answers with the owner's version 1 interface and one new reference. After the owner is
  // destroyed, dd is null and the call fails.
  HRESULT GetDDInterface(LPVOID* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!Live(S()) || !S()->dd) return DDERR_INVALIDOBJECT;
    ++S()->dd->face1->refs;
    *out = static_cast<IDirectDraw*>(S()->dd->face1);
    return DD_OK;
  }
  // Page locking has no effect here; the result only says whether the surface is still live.
  HRESULT PageLock(DWORD) override { return Live(S()) ? DD_OK : DDERR_INVALIDOBJECT; }
  HRESULT PageUnlock(DWORD) override { return Live(S()) ? DD_OK : DDERR_INVALIDOBJECT; }
};

// A released surface stays as a dead object, so that a stale pointer to it fails safely, but
// only among the most recent ones: a program that makes and frees blocks all the time would
// otherwise keep every one it ever made. An old one that something still holds is kept.
constexpr size_t kKeptDeadSurfaces = 64;

// A surface already in the queue is not added again, so it cannot be deleted twice. Once more than
// 64 are kept, the oldest leaves the queue: freed with its two faces if nothing holds it,
// otherwise left allocated and never revisited. The casts make delete run the concrete face
// classes' destructors.
void Bury(PlSurface* s) {
  static auto& dead = *new std::deque<PlSurface*>;  // outlives the exit list, as the objects do
  if (std::find(dead.begin(), dead.end(), s) != dead.end()) return;
  dead.push_back(s);
  while (dead.size() > kKeptDeadSurfaces) {
    PlSurface* old = dead.front();
    dead.pop_front();
    if (old->TotalRefs() != 0) continue;
    delete static_cast<SurfaceFace1*>(old->face1);
    delete static_cast<SurfaceFace2*>(old->face2);
    delete old;
  }
}

// Both faces start with no references; the caller gives the first with GiveFace. Listing the
// surface in dd->surfaces lets DestroyDDraw and LoseVideoSurfaces reach it.
PlSurface* NewSurface(PlDDraw* dd) {
  auto* s = new PlSurface;
  s->dd = dd;
  s->face1 = new SurfaceFace1;
  s->face1->object = s;
  s->face2 = new SurfaceFace2;
  s->face2->object = s;
  if (dd) dd->surfaces.push_back(s);
  return s;
}

// Gives the surface its page; false when there is no room.
bool Allocate(PlSurface* s, bool video) {
  // Rows are padded to a multiple of 8 bytes: 3 pixels at 2 bytes is 6 bytes, pitch 8; 641 pixels
  // at 1 byte gives pitch 648.
  const int64_t rowBytes = static_cast<int64_t>(s->width) * s->bytesPerPixel;
  s->pitch = static_cast<int>((rowBytes + 7) & ~int64_t{7});
  const int64_t bytes = static_cast<int64_t>(s->pitch) * s->height;
  // A video surface must fit what is left of the budget: at 8 MiB, a 640x480 16-bit page of 614400
  // bytes fits 13 times.
  if (video) {
    if (bytes > static_cast<int64_t>(G().videoTotal - G().videoUsed)) return false;
    s->videoBytes = static_cast<DWORD>(bytes);
    G().videoUsed += s->videoBytes;
  }
  try {
    s->page = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(bytes), 0);
  } catch (...) {
    // Takes back only what this call charged; a system memory surface has videoBytes 0, so nothing
    // changes.
    G().videoUsed -= s->videoBytes;
    s->videoBytes = 0;
    return false;
  }
  return true;
}

// Palettised is tested first, then z-buffer, then RGB; any other format fails. An 8-bit palettised
// format is rebuilt from FormatForBits, a 16-bit RGB one without masks becomes 5-6-5, and every
// other RGB format keeps the caller's masks as given.
bool FormatFromDesc(const DDPIXELFORMAT& pf, DDPIXELFORMAT* out, int* bytes) {
  if (pf.dwSize != sizeof(DDPIXELFORMAT)) return false;
  if (pf.dwFlags & DDPF_PALETTEINDEXED8) {
    if (pf.dwRGBBitCount != 8) return false;
    *out = FormatForBits(8);
    *bytes = 1;
    return true;
  }
  if (pf.dwFlags & DDPF_ZBUFFER) {
    if (pf.dwZBufferBitDepth != 16 && pf.dwZBufferBitDepth != 24 && pf.dwZBufferBitDepth != 32) return false;
    *out = pf;
    *bytes = static_cast<int>(pf.dwZBufferBitDepth / 8);
    return true;
  }
  if (pf.dwFlags & DDPF_RGB) {
    const DWORD b = pf.dwRGBBitCount;
    if (b != 8 && b != 16 && b != 24 && b != 32) return false;
    *out = pf;
    if (b == 16 && !pf.dwRBitMask && !pf.dwGBitMask && !pf.dwBBitMask) *out = FormatForBits(16);
    *bytes = static_cast<int>(b / 8);
    return true;
  }
  return false;
}

}  // namespace

// The surface lives while any of its four counts is non-zero.
ULONG PlSurface::TotalRefs() const { return face1->refs + face2->refs + implicitRefs + extraRefs; }

// Null maps to null; otherwise the PlSurface is read from the face behind the interface pointer.
PlSurface* PL_SurfaceOf(IDirectDrawSurface* s) {
  return s ? static_cast<PlFace<IDirectDrawSurface, PlSurface>*>(s)->object : nullptr;
}
PlSurface* PL_SurfaceOf(IDirectDrawSurface2* s) {
  return s ? static_cast<PlFace<IDirectDrawSurface2, PlSurface>*>(s)->object : nullptr;
}

// Drops one of the layer's own holds on the surface and destroys it if that was the last reference
// of any kind; does nothing on null or when none is held.
void PL_SurfaceReleaseExtra(PlSurface* s) {
  if (!s || !s->extraRefs) return;
  --s->extraRefs;
  MaybeDestroy(s);
}

// Two paths: the primary, sized and formatted from the current mode, and every other surface,
// sized by the caller. The surface is returned with no interface references; CreateSurfaceFace
// gives the first.
HRESULT PL_CreateSurface(PlDDraw* dd, const DDSURFACEDESC& desc, PlSurface** out) {
  *out = nullptr;
  if (!dd || dd->dead) return DDERR_INVALIDOBJECT;
  if (desc.dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  if (PL_ShouldFail(PL_FAIL_CREATESURFACE)) return DDERR_OUTOFMEMORY;
  // No caps given means an offscreen plain surface.
  DWORD caps = (desc.dwFlags & DDSD_CAPS) ? desc.ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;

  // A primary needs a cooperative level, takes no size or format, and one object has at most one.
  // A flipping primary must also be complex, ask for exactly one back buffer and hold exclusive
  // mode.
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    if (!dd->cooperativeFlags) return DDERR_NOCOOPERATIVELEVELSET;
    if (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
    if (dd->primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    const bool flip = (caps & DDSCAPS_FLIP) != 0;
    if (flip) {
      if (!(caps & DDSCAPS_COMPLEX) || !(desc.dwFlags & DDSD_BACKBUFFERCOUNT)) return DDERR_INVALIDCAPS;
      if (desc.dwBackBufferCount != 1) return DDERR_UNSUPPORTED;
      if (!dd->exclusive) return DDERR_NOEXCLUSIVEMODE;
    }
    // 16 bits gives 2 bytes per pixel, 8 gives 1.
    const int bits = CurrentBits();
    auto make = [&](DWORD surfaceCaps) -> PlSurface* {
      PlSurface* s = NewSurface(dd);
      s->caps = surfaceCaps | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
      s->width = CurrentWidth();
      s->height = CurrentHeight();
      s->format = FormatForBits(bits);
      s->bytesPerPixel = bits / 8;
      if (!Allocate(s, true)) {
        Destroy(s);
        return nullptr;
      }
      return s;
    };
    // Of the requested caps, only DDSCAPS_3DDEVICE is carried to the front and back surfaces; the
    // rest are set here.
    const DWORD keep = caps & DDSCAPS_3DDEVICE;
    PlSurface* front = make(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | keep |
                            (flip ? DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0));
    if (!front) return DDERR_OUTOFVIDEOMEMORY;
    if (flip) {
      PlSurface* back = make(DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | keep);
      if (!back) {
        Destroy(front);
        return DDERR_OUTOFVIDEOMEMORY;
      }
      // Attached implicitly: the back buffer is destroyed with the front, and its implicitRefs of
      // 1 keeps it from going when the program releases its own interface to it.
      front->attached.push_back({back, true});
      ++back->implicitRefs;
    }
    // The object now shows this surface, and the back end is told at once.
    dd->primary = front;
    PL_Backend().FrameChanged(true);
    *out = front;
    return DD_OK;
  }

  // An ordinary surface needs a width and a height between 1 and 16384, and may not ask for both
  // system and video memory.
  if (!(desc.dwFlags & DDSD_WIDTH) || !(desc.dwFlags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
  if (desc.dwWidth == 0 || desc.dwHeight == 0) return DDERR_INVALIDPARAMS;
  if (desc.dwWidth > static_cast<DWORD>(kMaxSide)) return DDERR_TOOBIGWIDTH;
  if (desc.dwHeight > static_cast<DWORD>(kMaxSide)) return DDERR_TOOBIGHEIGHT;
  if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;

  DDPIXELFORMAT pf{};
  int bytes = 0;
  // For a z-buffer an explicit bit depth wins over one in the pixel format; only 16, 24 or 32 bits
  // are accepted.
  if (caps & DDSCAPS_ZBUFFER) {
    DWORD depth = 0;
    if (desc.dwFlags & DDSD_ZBUFFERBITDEPTH)
      depth = desc.dwZBufferBitDepth;
    else if ((desc.dwFlags & DDSD_PIXELFORMAT) && (desc.ddpfPixelFormat.dwFlags & DDPF_ZBUFFER))
      depth = desc.ddpfPixelFormat.dwZBufferBitDepth;
    if (depth != 16 && depth != 24 && depth != 32) return DDERR_INVALIDPIXELFORMAT;
    pf.dwSize = sizeof pf;
    pf.dwFlags = DDPF_ZBUFFER;
    pf.dwZBufferBitDepth = depth;
    bytes = static_cast<int>(depth / 8);
  } else if (desc.dwFlags & DDSD_PIXELFORMAT) {
    if (!FormatFromDesc(desc.ddpfPixelFormat, &pf, &bytes)) return DDERR_INVALIDPIXELFORMAT;
  } else {
    // No format given means the current mode's format.
    pf = FormatForBits(CurrentBits());
    bytes = CurrentBits() / 8;
  }

  PlSurface* s = NewSurface(dd);
  s->width = static_cast<int>(desc.dwWidth);
  s->height = static_cast<int>(desc.dwHeight);
  s->format = pf;
  s->bytesPerPixel = bytes;
  // Video memory when asked for, or when neither is asked and it fits (as a card would).
  bool video = (caps & DDSCAPS_VIDEOMEMORY) != 0;
  // Asking for neither memory tries video first and falls back to system memory, failing only when
  // both fail.
  if (!video && !(caps & DDSCAPS_SYSTEMMEMORY)) {
    video = Allocate(s, true);
    if (!video && !Allocate(s, false)) {
      Destroy(s);
      return DDERR_OUTOFMEMORY;
    }
  } else if (!Allocate(s, video)) {
    Destroy(s);
    return video ? DDERR_OUTOFVIDEOMEMORY : DDERR_OUTOFMEMORY;
  }
  // The caps report where the page actually went: with the budget full, a surface that asked for
  // neither is reported as system memory.
  s->caps = caps | (video ? DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM : DDSCAPS_SYSTEMMEMORY);
  // A source colour key can be given at creation, taken as it is without collapsing the range.
  if (desc.dwFlags & DDSD_CKSRCBLT) {
    s->srcKeySet = true;
    s->srcKey = desc.ddckCKSrcBlt;
  }
  *out = s;
  return DD_OK;
}

// ---- Palettes --------------------------------------------------------------------------------

HRESULT PlPalette::QueryInterface(REFIID iid, LPVOID* out) {
  // Answers for the palette and IUnknown alike, adding one reference.
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (!IsEqualGUID(iid, IID_IDirectDrawPalette) && !IsEqualGUID(iid, IID_IUnknown)) return E_NOINTERFACE;
  AddRef();
  *out = static_cast<IDirectDrawPalette*>(this);
  return DD_OK;
}
ULONG PlPalette::AddRef() { return ++refs; }
ULONG PlPalette::Release() { return refs ? --refs : 0; }  // kept: surfaces may still point at it

// Returns the flags given to CreatePalette.
HRESULT PlPalette::GetCaps(DWORD* out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = caps;
  return DD_OK;
}

// The count is checked against size minus base, so it cannot overflow: with 256 entries, base 250
// allows at most 6. A count of 0 is accepted; the flags are ignored.
HRESULT PlPalette::GetEntries(DWORD, DWORD base, DWORD count, LPPALETTEENTRY out) {
  if (!out || base >= static_cast<DWORD>(size) || count > static_cast<DWORD>(size) - base)
    return DDERR_INVALIDPARAMS;
  std::memcpy(out, entries + base, count * sizeof(PALETTEENTRY));
  return DD_OK;
}

// The same bounds as GetEntries; the back end redraws only while a primary uses the palette.
HRESULT PlPalette::SetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY in) {
  if (!in || start >= static_cast<DWORD>(size) || count > static_cast<DWORD>(size) - start)
    return DDERR_INVALIDPARAMS;
  std::memcpy(entries + start, in, count * sizeof(PALETTEENTRY));
  if (primaryUses) PL_Backend().FrameChanged(false);  // a palette change recolours the screen
  return DD_OK;
}

// ---- DirectDraw objects ------------------------------------------------------------------------

namespace {

// The surface list is copied because Destroy erases from it. Owner pointers are then cleared on
// every surface, the desktop mode comes back only if this object was exclusive with a mode set,
// and leaving the object list frees exclusive mode for another object. The PlDDraw itself is kept.
void DestroyDDraw(PlDDraw* dd) {
  dd->dead = true;
  // Its surfaces go with it; the interface objects stay so that stale pointers fail safely.
  std::vector<PlSurface*> surfaces = dd->surfaces;
  for (PlSurface* s : surfaces)
    if (!s->dead) Destroy(s);
  // Already dead surfaces are included, so none still points at this object.
  for (PlSurface* s : surfaces) s->dd = nullptr;
  dd->surfaces.clear();
  Display& g = G();
  if (dd->exclusive && g.state.modeSet) {
    g.state.modeSet = false;
    PL_Backend().DisplayModeChanged(g.desktopWidth, g.desktopHeight, g.desktopBits, true);
  }
  dd->exclusive = false;
  g.objects.erase(std::remove(g.objects.begin(), g.objects.end(), dd), g.objects.end());
}

// Only the object's own interfaces and extra holds count: releasing the last of them destroys its
// surfaces even while the program still holds them.
void MaybeDestroyDDraw(PlDDraw* dd) {
  if (!dd->dead && dd->face1->refs + dd->face2->refs + dd->extraRefs == 0) DestroyDDraw(dd);
}

// IUnknown answers with the version 1 interface; each success adds a reference, and unknown
// identifiers go to the extension hook.
HRESULT QueryDDraw(PlDDraw* dd, REFIID iid, LPVOID* out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (dd->dead) return DDERR_INVALIDOBJECT;
  if (PL_ShouldFail(PL_FAIL_QUERYINTERFACE)) return E_NOINTERFACE;
  if (IsEqualGUID(iid, IID_IDirectDraw) || IsEqualGUID(iid, IID_IUnknown)) {
    ++dd->face1->refs;
    *out = static_cast<IDirectDraw*>(dd->face1);
    return DD_OK;
  }
  if (IsEqualGUID(iid, IID_IDirectDraw2)) {
    ++dd->face2->refs;
    *out = static_cast<IDirectDraw2*>(dd->face2);
    return DD_OK;
  }
  if (PL_DDrawQueryExtension) return PL_DDrawQueryExtension(dd, iid, out);
  return E_NOINTERFACE;
}

// The pitch is width times bytes per pixel with no padding, unlike Allocate's 8-byte rounding:
// 800x600 at 16 bits reports 1600. Only 320x200 at 8 bits is flagged as a standard VGA mode, and
// only when the caller asks for those.
DDSURFACEDESC ModeDesc(const PlDisplayMode& m, DWORD enumFlags) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE | DDSD_CAPS;
  d.dwWidth = static_cast<DWORD>(m.width);
  d.dwHeight = static_cast<DWORD>(m.height);
  d.lPitch = m.width * (m.bits / 8);
  d.dwRefreshRate = static_cast<DWORD>(m.refresh);
  d.ddpfPixelFormat = FormatForBits(m.bits);
  if (m.modeX) d.ddsCaps.dwCaps |= DDSCAPS_MODEX;
  if ((enumFlags & DDEDM_STANDARDVGAMODES) && m.bits == 8 && m.width == 320 && m.height == 200)
    d.ddsCaps.dwCaps |= DDSCAPS_STANDARDVGAMODE;
  return d;
}

// A filter tests only the fields its flags name, and for the pixel format only the bit count. The
// injected failure applies only to requests for standard VGA modes; a callback answering
// DDENUMRET_CANCEL ends the walk.
HRESULT EnumModes(PlDDraw* dd, DWORD flags, LPDDSURFACEDESC filter, LPVOID ctx, LPDDENUMMODESCALLBACK cb) {
  if (dd->dead) return DDERR_INVALIDOBJECT;
  if (!cb) return DDERR_INVALIDPARAMS;
  if (filter && filter->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  if ((flags & DDEDM_STANDARDVGAMODES) && PL_ShouldFail(PL_FAIL_ENUMMODES_STANDARDVGA))
    return DDERR_INVALIDPARAMS;
  const std::vector<PlDisplayMode> modes = G().modes;  // a callback may change the list
  for (const PlDisplayMode& m : modes) {
    if (filter) {
      if ((filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != static_cast<DWORD>(m.width)) continue;
      if ((filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != static_cast<DWORD>(m.height)) continue;
      if ((filter->dwFlags & DDSD_PIXELFORMAT) &&
          filter->ddpfPixelFormat.dwRGBBitCount != static_cast<DWORD>(m.bits))
        continue;
      if ((filter->dwFlags & DDSD_REFRESHRATE) && filter->dwRefreshRate != static_cast<DWORD>(m.refresh))
        continue;
    }
    DDSURFACEDESC d = ModeDesc(m, flags);
    if (cb(&d, ctx) == DDENUMRET_CANCEL) break;
  }
  return DD_OK;
}

// Only this object's video surfaces are lost; system memory surfaces keep working.
void LoseVideoSurfaces(PlDDraw* dd) {
  for (PlSurface* s : dd->surfaces)
    if (s->caps & DDSCAPS_VIDEOMEMORY) s->lost = true;
}

// Needs exclusive mode and an exact width, height and bits from the list; a refresh of 0 takes the
// first matching entry. Every call records the mode and loses video surfaces, the primary
// included, even when the mode is unchanged.
HRESULT SetMode(PlDDraw* dd, DWORD width, DWORD height, DWORD bits, DWORD refresh, DWORD flags) {
  if (dd->dead) return DDERR_INVALIDOBJECT;
  if (!dd->exclusive) return DDERR_NOEXCLUSIVEMODE;
  if (PL_ShouldFail(PL_FAIL_SETDISPLAYMODE)) return DDERR_UNSUPPORTED;
  const PlDisplayMode* found = nullptr;
  for (const PlDisplayMode& m : G().modes) {
    if (static_cast<DWORD>(m.width) == width && static_cast<DWORD>(m.height) == height &&
        static_cast<DWORD>(m.bits) == bits && (refresh == 0 || static_cast<DWORD>(m.refresh) == refresh)) {
      found = &m;
      break;
    }
  }
  if (!found) return DDERR_INVALIDMODE;
  PlDisplayState& st = G().state;
  st.width = found->width;
  st.height = found->height;
  st.bits = found->bits;
  st.refresh = found->refresh;
  st.modeFlags = flags;
  st.modeSet = true;
  ++st.setModeCalls;
  LoseVideoSurfaces(dd);  // a mode change loses what the card held
  PL_Backend().DisplayModeChanged(found->width, found->height, found->bits, false);
  return DD_OK;
}

// The call is counted even when no mode is set; only a set mode is undone, losing video surfaces
// and restoring the desktop.
HRESULT RestoreMode(PlDDraw* dd) {
  if (dd->dead) return DDERR_INVALIDOBJECT;
  if (!dd->exclusive) return DDERR_NOEXCLUSIVEMODE;
  PlDisplayState& st = G().state;
  ++st.restoreCalls;
  if (st.modeSet) {
    st.modeSet = false;
    LoseVideoSurfaces(dd);
    PL_Backend().DisplayModeChanged(G().desktopWidth, G().desktopHeight, G().desktopBits, true);
  }
  return DD_OK;
}

// DDSCL_EXCLUSIVE and DDSCL_FULLSCREEN must come together and need a real window; without them
// DDSCL_NORMAL is required. Only one object may be exclusive. The shared state records the last
// call's flags and window, whichever object made it.
HRESULT SetCooperative(PlDDraw* dd, HWND window, DWORD flags) {
  if (dd->dead) return DDERR_INVALIDOBJECT;
  if (PL_ShouldFail(PL_FAIL_SETCOOPERATIVELEVEL_DDRAW)) return DDERR_GENERIC;
  const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  const bool full = (flags & DDSCL_FULLSCREEN) != 0;
  if (exclusive != full) return DDERR_INVALIDPARAMS;
  if (exclusive && !IsWindow(window)) return DDERR_INVALIDPARAMS;
  if (!exclusive && !(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
  if (exclusive) {
    for (PlDDraw* o : G().objects)
      if (o != dd && o->exclusive) return DDERR_EXCLUSIVEMODEALREADYSET;
  }
  dd->exclusive = exclusive;
  dd->cooperativeFlags = flags;
  PlDisplayState& st = G().state;
  st.cooperativeFlags = flags;
  st.cooperativeWindow = window;
  return DD_OK;
}

// Both structures get the same capabilities, and each given one must have the exact size; a
// wrong-sized second structure fails after the first was already filled.
HRESULT GetCaps(PlDDraw* dd, LPDDCAPS driver, LPDDCAPS hel) {
  if (dd->dead) return DDERR_INVALIDOBJECT;
  if (!driver && !hel) return DDERR_INVALIDPARAMS;
  for (LPDDCAPS c : {driver, hel}) {
    if (!c) continue;
    if (c->dwSize != sizeof(DDCAPS)) return DDERR_INVALIDPARAMS;
    std::memset(c, 0, sizeof *c);
    c->dwSize = sizeof(DDCAPS);
    c->dwCaps = DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_PALETTE | DDCAPS_BLTCOLORFILL;
    c->dwCKeyCaps = DDCKEYCAPS_SRCBLT;
    c->dwPalCaps = DDPCAPS_8BIT | DDPCAPS_PRIMARYSURFACE;
    c->dwZBufferBitDepths = DDBD_16 | DDBD_24 | DDBD_32;
    c->dwVidMemTotal = G().videoTotal;
    c->dwVidMemFree = G().videoTotal - G().videoUsed;
    c->ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER |
                        DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PALETTE | DDSCAPS_PRIMARYSURFACE |
                        DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ZBUFFER;
  }
  return DD_OK;
}

// Without a set mode this reports the desktop mode at 60 Hz.
HRESULT GetMode(PlDDraw* dd, LPDDSURFACEDESC d) {
  if (dd->dead) return DDERR_INVALIDOBJECT;
  if (!d || d->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  const PlDisplayMode m{CurrentWidth(), CurrentHeight(), CurrentBits(),
                        G().state.modeSet ? G().state.refresh : 60, false};
  *d = ModeDesc(m, 0);
  return DD_OK;
}

// DDPCAPS_8BIT is tested before DDPCAPS_4BIT and fixes how many entries are copied from the
// caller: 256 or 16. The palette starts with one reference and belongs to no DirectDraw object, so
// it outlives the one that made it.
HRESULT CreatePalette(PlDDraw* dd, DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (dd->dead) return DDERR_INVALIDOBJECT;
  if (!entries) return DDERR_INVALIDPARAMS;
  int size;
  if (flags & DDPCAPS_8BIT)
    size = 256;
  else if (flags & DDPCAPS_4BIT)
    size = 16;
  else
    return DDERR_INVALIDPARAMS;
  if (PL_ShouldFail(PL_FAIL_CREATEPALETTE)) return DDERR_OUTOFMEMORY;
  PlPalette* p = NewPalette();
  p->caps = flags;
  p->size = size;
  std::memcpy(p->entries, entries, static_cast<size_t>(size) * sizeof(PALETTEENTRY));
  p->refs = 1;
  *out = p;
  return DD_OK;
}

// The new surface's first reference is given on its version 1 interface.
HRESULT CreateSurfaceFace(PlDDraw* dd, LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out) {
  if (!out || !desc) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  PlSurface* s = nullptr;
  const HRESULT hr = PL_CreateSurface(dd, *desc, &s);
  if (hr != DD_OK) return hr;
  GiveFace(s, out);
  return DD_OK;
}

// Both interface versions forward to the functions above on one PlDDraw; Release ignores calls at
// zero and then checks whether the object has lost its last reference.
template <class Iface>
class DDrawFace : public PlFace<Iface, PlDDraw> {
 public:
  HRESULT QueryInterface(REFIID iid, LPVOID* out) override { return QueryDDraw(D(), iid, out); }
  ULONG AddRef() override { return ++this->refs; }
  ULONG Release() override {
    if (this->refs == 0) return 0;
    const ULONG left = --this->refs;
    MaybeDestroyDDraw(D());
    return left;
  }
  HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out, IUnknown*) override {
    return ::CreatePalette(D(), flags, entries, out);
  }
  HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out, IUnknown*) override {
    return CreateSurfaceFace(D(), desc, out);
  }
  HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, LPVOID ctx, LPDDENUMMODESCALLBACK cb) override {
    return EnumModes(D(), flags, filter, ctx, cb);
  }
  // FlipToGDISurface and WaitForVerticalBlank return at once for a live object.
  HRESULT FlipToGDISurface() override { return D()->dead ? DDERR_INVALIDOBJECT : DD_OK; }
  HRESULT GetCaps(LPDDCAPS driver, LPDDCAPS hel) override { return ::GetCaps(D(), driver, hel); }
  HRESULT GetDisplayMode(LPDDSURFACEDESC d) override { return GetMode(D(), d); }
  HRESULT RestoreDisplayMode() override { return RestoreMode(D()); }
  HRESULT SetCooperativeLevel(HWND w, DWORD flags) override { return SetCooperative(D(), w, flags); }
  HRESULT WaitForVerticalBlank(DWORD, HANDLE) override { return D()->dead ? DDERR_INVALIDOBJECT : DD_OK; }

 protected:
  PlDDraw* D() const { return this->object; }
};

class DDrawFace1 final : public DDrawFace<IDirectDraw> {
 public:
  // The version 1 call has no refresh, so 0 matches any refresh, and no flags.
  HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD bits) override { return SetMode(D(), w, h, bits, 0, 0); }
};

class DDrawFace2 final : public DDrawFace<IDirectDraw2> {
 public:
  HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD bits, DWORD refresh, DWORD flags) override {
    return SetMode(D(), w, h, bits, refresh, flags);
  }
  // The caps are ignored; either pointer may be null, not both, and the figures match GetCaps.
  HRESULT GetAvailableVidMem(LPDDSCAPS, DWORD* total, DWORD* free) override {
    if (D()->dead) return DDERR_INVALIDOBJECT;
    if (!total && !free) return DDERR_INVALIDPARAMS;
    if (total) *total = G().videoTotal;
    if (free) *free = G().videoTotal - G().videoUsed;
    return DD_OK;
  }
};

}  // namespace

// Null maps to null; otherwise the PlDDraw is read from the face behind the interface pointer.
PlDDraw* PL_DDrawOf(IDirectDraw* d) { return d ? static_cast<PlFace<IDirectDraw, PlDDraw>*>(d)->object : nullptr; }
PlDDraw* PL_DDrawOf(IDirectDraw2* d) { return d ? static_cast<PlFace<IDirectDraw2, PlDDraw>*>(d)->object : nullptr; }

// ---- Entry points ------------------------------------------------------------------------------

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context) {
  // The callback works on a copy, so it may change the device list. An empty list is reported as
  // one primary driver with no GUID; a callback returning false stops the walk.
  if (!callback) return DDERR_INVALIDPARAMS;
  if (PL_ShouldFail(PL_FAIL_DIRECTDRAWENUMERATE)) return DDERR_GENERIC;
  std::vector<PlDDrawDevice> devices = G().devices;
  if (devices.empty()) devices.push_back({false, {}, "Primary Display Driver", "display"});
  for (PlDDrawDevice& d : devices) {
    if (!callback(d.hasGuid ? &d.guid : nullptr, d.description.data(), d.name.data(), context)) break;
  }
  return DD_OK;
}

// A known device GUID is required unless the GUID is null or one of the two special values. The
// object starts with one reference on its version 1 interface; the version 2 interface has none
// until queried.
HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown*) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  // The special values are recognised by pointer, not by content.
  const bool special = guid == DDCREATE_HARDWAREONLY || guid == DDCREATE_EMULATIONONLY;
  if (guid && !special) {
    bool known = false;
    for (const PlDDrawDevice& d : G().devices) known |= d.hasGuid && IsEqualGUID(d.guid, *guid);
    if (!known) return DDERR_INVALIDDIRECTDRAWGUID;
  }
  if (PL_ShouldFail(PL_FAIL_DIRECTDRAWCREATE)) return DDERR_NODIRECTDRAWHW;
  auto* dd = new PlDDraw;
  dd->face1 = new DDrawFace1;
  dd->face1->object = dd;
  dd->face2 = new DDrawFace2;
  dd->face2->object = dd;
  dd->face1->refs = 1;
  G().objects.push_back(dd);
  PlDisplayState& st = G().state;
  st.createdWithGuid = guid && !special;
  st.createdGuid = st.createdWithGuid ? *guid : GUID{};
  *out = dd->face1;
  return DD_OK;
}

// ---- Test hooks and the back ends' view ------------------------------------------------------

std::vector<PlDisplayMode> PL_DefaultDisplayModes() {
  // Seven modes, all at 60 Hz, none of them mode X; 8 and 16 bits only.
  return {{320, 200, 8, 60, false}, {320, 240, 8, 60, false}, {640, 400, 8, 60, false},
          {640, 480, 8, 60, false}, {800, 600, 8, 60, false}, {640, 480, 16, 60, false},
          {800, 600, 16, 60, false}};
}

// Replaces the list; a mode already set is not checked against it.
void PL_SetDisplayModes(const std::vector<PlDisplayMode>& modes) { G().modes = modes; }
void PL_SetDDrawDevices(const std::vector<PlDDrawDevice>& devices) { G().devices = devices; }
// The total never drops below what is in use: with 2 MiB used, asking for 1 MiB sets 2 MiB and
// leaves none free.
void PL_SetVideoMemory(DWORD bytes) { G().videoTotal = std::max(bytes, G().videoUsed); }

PlDisplayState PL_GetDisplayState() {
  PlDisplayState st = G().state;
  // Whether an object exists and whether one is exclusive come from the live objects, so
  // that one object's calls never hide the state of another.
  st.created = !G().objects.empty();
  st.exclusive = false;
  for (const PlDDraw* dd : G().objects) st.exclusive |= dd->exclusive;
  // The size and bits are the current ones, the desktop's while no mode is set.
  st.width = CurrentWidth();
  st.height = CurrentHeight();
  st.bits = CurrentBits();
  return st;
}

// Only objects in exclusive mode lose their video surfaces.
void PL_LoseSurfaces() {
  for (PlDDraw* dd : G().objects)
    if (dd->exclusive) LoseVideoSurfaces(dd);
}

// Losing focus loses the exclusive objects' video surfaces.
void PL_DDrawOnDeactivate() { PL_LoseSurfaces(); }

// Shows the primary of any object, preferring the last exclusive object's. The output is packed
// RGB, 3 bytes per pixel, top row first; false when no live primary with a page exists.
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
    // Without a palette, index i shows as grey (i, i, i).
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
      // Pixels read little-endian: a 24-bit pixel stored as 0x10, 0x20, 0x30 reads as 0x302010,
      // giving red 0x30, green 0x20, blue 0x10; a 5-6-5 value of 0xFFFF gives white.
      const DWORD v = ReadPixel(row + static_cast<size_t>(x) * s->bytesPerPixel, s->bytesPerPixel);
      out[0] = red.Widen(v);
      out[1] = green.Widen(v);
      out[2] = blue.Widen(v);
    }
  }
  return true;
}
