// DirectDraw surfaces: creation, lifetime, descriptions, locks, attachments, colour keys,
// and the interface objects behind IDirectDrawSurface and IDirectDrawSurface2.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/backend.h"
#include "platform/ddraw_impl.h"
#include "platform/headless.h"

namespace pldd {

// A null rect means the whole surface. Otherwise right and bottom are exclusive, and the rect must
// be non-empty and lie inside the surface. For example, at 640x480 the rect {0,0,640,480} passes,
// while right 641 or left equal to right fails.
bool CheckRect(const RECT* r, int width, int height, RECT* out) {
  if (!r) {
    *out = RECT{0, 0, width, height};
    return true;
  }
  if (r->left < 0 || r->top < 0 || r->right > width || r->bottom > height || r->left >= r->right ||
      r->top >= r->bottom)
    return false;
  *out = *r;
  return true;
}


// Checks run in a fixed order: a dead surface reports invalid before a lost one, and a lost one
// reports before a busy one.
HRESULT Usable(PlSurface* s) {
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  if (s->lost) return DDERR_SURFACELOST;
  if (s->locked) return DDERR_SURFACEBUSY;
  return DD_OK;
}

// Destroys the surface only when the references through both faces, the implicit references and
// the extra references all reach zero. The dead check keeps an already destroyed surface from
// being torn down twice.
void MaybeDestroy(PlSurface* s) {
  if (!s->dead && s->TotalRefs() == 0) Destroy(s);
}

void Destroy(PlSurface* s) {
  s->dead = true;
  if (s->image) PL_SurfaceImageGone(s);
  s->locked = false;
  // The subtraction is clamped, so videoUsed never wraps below zero.
  G().videoUsed -= std::min(G().videoUsed, s->videoBytes);
  s->videoBytes = 0;
  s->page.reset();
  if (s->palette) {
    // primaryUses is dropped before the release, while the palette is still reachable, so its
    // count of primary users stays matched.
    if (s->IsPrimary()) --s->palette->primaryUses;
    s->palette->Release();
    s->palette = nullptr;
  }
  // The attachment list is moved out first, so this surface has no attachments while its children
  // are torn down.
  std::vector<PlSurface::Attachment> attached;
  attached.swap(s->attached);
  for (const PlSurface::Attachment& a : attached) {
    // Implicit attachments, such as the back buffer made with a primary, die with this surface
    // whatever their counts. Explicit ones, such as a z-buffer added with AddAttached, only lose
    // the reference this surface held.
    if (a.implicit) {
      // Surfaces made with this one go with it, whoever still points at them.
      Destroy(a.surface);
    } else {
      if (a.surface->implicitRefs) --a.surface->implicitRefs;
      MaybeDestroy(a.surface);
    }
  }
  if (s->dd) {
    auto& list = s->dd->surfaces;
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
    // Losing the primary leaves nothing on screen, so the back end is told at once.
    if (s->dd->primary == s) {
      s->dd->primary = nullptr;
      PL_Backend().FrameChanged(true);
    }
  }
  PL_Bury(s);
}


// Counts a reference on the face it hands out; that reference belongs to the caller. The overload
// is picked by the pointer type of out.
void GiveFace(PlSurface* s, IDirectDrawSurface** out) {
  ++s->face1->refs;
  *out = s->face1;
}

void GiveFace(PlSurface* s, IDirectDrawSurface2** out) {
  ++s->face2->refs;
  *out = s->face2;
}

}  // namespace pldd

using namespace pldd;

namespace {

// IUnknown resolves to the first face. Interface IDs that are not DirectDraw surface ones go to
// the Direct3D query.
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
  return PL_D3DQuerySurface(s, iid, out);
}

// The caller must set dwSize. Everything else in the description is zeroed and refilled. A
// flipping primary always reports one back buffer.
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

// Only one lock at a time is allowed: a second lock before Unlock gets DDERR_SURFACEBUSY. The
// returned pointer is Row(top) plus left times bytesPerPixel. For example, a 16-bit surface locked
// at left 10 and top 3 gets Row(3) + 20.
HRESULT Lock(PlSurface* s, LPRECT rect, LPDDSURFACEDESC d, DWORD flags) {
  if (!d || d->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  if (s->lost) return DDERR_SURFACELOST;
  if (s->locked) return DDERR_SURFACEBUSY;
  if (PL_ShouldFail(PL_FAIL_LOCK)) return DDERR_GENERIC;
  RECT r;
  if (!CheckRect(rect, s->width, s->height, &r)) return DDERR_INVALIDRECT;
  const HRESULT hr = FillDesc(s, d);
  if (hr != DD_OK) return hr;
  PL_SurfaceToMemory(s);  // a lock sees everything drawn before it
  d->dwFlags |= DDSD_LPSURFACE;
  d->lpSurface = s->Row(r.top) + static_cast<size_t>(r.left) * static_cast<size_t>(s->bytesPerPixel);
  s->locked = true;
  // This is remembered so that Unlock skips marking the surface written after a read-only lock.
  s->lockedReadOnly = (flags & DDLOCK_READONLY) != 0;
  return DD_OK;
}

// Only a writable lock marks the pixels written.
HRESULT Unlock(PlSurface* s) {
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  if (!s->locked) return DDERR_NOTLOCKED;
  s->locked = false;
  if (!s->lockedReadOnly) PL_SurfaceWritten(s);
  FrameChanged(s, false);
  return DD_OK;
}

// Returns the first attachment whose caps include every requested bit. A request with no bits set
// matches the first attachment.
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

// Only a z-buffer of exactly the same size may be added, and never the surface itself or a
// duplicate. It is stored as explicit and holds one implicit reference, so destroying this surface
// releases the z-buffer instead of destroying it.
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

// Implicit attachments are skipped, so a flip chain's back buffer cannot be detached. Removing the
// last reference to z destroys it.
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

// Without DDCKEY_COLORSPACE the high value is set equal to the low one, making a single-colour
// key. A null key clears the key and stores zeros. The source flag is tested first, so passing
// both flags sets only the source key.
HRESULT SetColorKey(PlSurface* s, DWORD flags, LPDDCOLORKEY key) {
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  DDCOLORKEY k{};
  if (key) {
    k = *key;
    if (!(flags & DDCKEY_COLORSPACE)) k.dwColorSpaceHighValue = k.dwColorSpaceLowValue;
  }
  if (flags & DDCKEY_SRCBLT) {
    PL_SurfaceToMemory(s);  // triangles already given are drawn with the old key
    s->srcKeySet = key != nullptr;
    s->srcKey = k;
    PL_SurfaceWritten(s);  // a texture's keyed texels change
  } else if (flags & DDCKEY_DESTBLT) {
    s->destKeySet = key != nullptr;
    s->destKey = k;
  } else {
    return DDERR_INVALIDPARAMS;
  }
  return DD_OK;
}

// Uses the same order as SetColorKey: when both flags are passed, only the source key is read.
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

// Only palette-indexed formats take a palette, while null detaches from any format. The new
// palette is referenced before the old one is released, so setting the same palette again never
// drops its count to zero.
HRESULT SetPalette(PlSurface* s, PlPalette* p) {
  if (!Live(s) || (p && p->dead)) return DDERR_INVALIDOBJECT;
  if (p && !(s->format.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4)))
    return DDERR_INVALIDPIXELFORMAT;
  PL_SurfaceToMemory(s);
  if (p) p->AddRef();
  if (s->palette) {
    if (s->IsPrimary()) --s->palette->primaryUses;
    s->palette->Release();
  }
  s->palette = p;
  if (p && s->IsPrimary()) ++p->primaryUses;
  PL_SurfaceWritten(s);  // a palettised texture changes colour
  FrameChanged(s, false);
  return DD_OK;
}

// A surface that is not lost succeeds without the failure hook. Restoring clears the lost flag on
// every attached surface too.
HRESULT Restore(PlSurface* s) {
  if (!Live(s)) return DDERR_INVALIDOBJECT;
  if (!s->lost) return DD_OK;
  if (PL_ShouldFail(PL_FAIL_RESTORE)) return DDERR_WRONGMODE;
  s->lost = false;
  for (const PlSurface::Attachment& a : s->attached) a.surface->lost = false;  // the chain with it
  FrameChanged(s, false);
  return DD_OK;
}

// Both interface faces point at one PlSurface, and each face keeps its own count. A release
// through either face reaches MaybeDestroy, which sums all counts.
template <class Iface, class SurfPtr>
class SurfaceFace : public PlFace<Iface, PlSurface> {
 public:
  HRESULT QueryInterface(REFIID iid, LPVOID* out) override { return QuerySurface(S(), iid, out); }
  ULONG AddRef() override { return ++this->refs; }
  // A release at zero references returns 0 instead of wrapping the count.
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
  // The face handed out matches the interface version of the caller's pointer.
  HRESULT GetAttachedSurface(LPDDSCAPS caps, SurfPtr* out) override {
    PlSurface* a = nullptr;
    const HRESULT hr = GetAttached(S(), caps, &a);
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
  PlSurface* S() const { return this->object; }
};

class SurfaceFace1 final : public SurfaceFace<IDirectDrawSurface, LPDIRECTDRAWSURFACE> {};

// Adds GetDDInterface, which returns the owning DirectDraw object's first face with a reference
// counted for the caller. PageLock and PageUnlock only check that the surface is live.
class SurfaceFace2 final : public SurfaceFace<IDirectDrawSurface2, LPDIRECTDRAWSURFACE2> {
 public:
  HRESULT GetDDInterface(LPVOID* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!Live(S()) || !S()->dd) return DDERR_INVALIDOBJECT;
    ++S()->dd->face1->refs;
    *out = static_cast<IDirectDraw*>(S()->dd->face1);
    return DD_OK;
  }
  HRESULT PageLock(DWORD) override { return Live(S()) ? DD_OK : DDERR_INVALIDOBJECT; }
  HRESULT PageUnlock(DWORD) override { return Live(S()) ? DD_OK : DDERR_INVALIDOBJECT; }
};

}  // namespace

// The faces were made with new in NewSurface, so they are deleted as their concrete types.
PlSurface::~PlSurface() {
  delete static_cast<SurfaceFace1*>(face1);
  delete static_cast<SurfaceFace2*>(face2);
}

namespace {

// Both faces get a back-pointer to the surface. The surface joins dd's list, so Destroy can remove
// it later.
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
  // The pitch is the row size rounded up to a multiple of 8, computed in 64 bits. For example,
  // width 13 at 3 bytes per pixel gives 39, rounded to 40, and 640 at 2 bytes stays 1280. Video
  // memory is charged before the page is made and refunded if making it throws.
  const int64_t rowBytes = static_cast<int64_t>(s->width) * s->bytesPerPixel;
  s->pitch = static_cast<int>((rowBytes + 7) & ~int64_t{7});
  const int64_t bytes = static_cast<int64_t>(s->pitch) * s->height;
  if (video) {
    if (bytes > static_cast<int64_t>(G().videoTotal - G().videoUsed)) return false;
    s->videoBytes = static_cast<DWORD>(bytes);
    G().videoUsed += s->videoBytes;
  }
  try {
    s->page = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(bytes), 0);
  } catch (...) {
    G().videoUsed -= s->videoBytes;
    s->videoBytes = 0;
    return false;
  }
  return true;
}

// Palette-indexed 8-bit and RGB formats of 8, 16, 24 and 32 bits are accepted, as are z-buffers of
// 16, 24 or 32 bits. Any other format fails. A 16-bit RGB format with no masks gets the standard
// 16-bit format.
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

ULONG PlSurface::TotalRefs() const { return face1->refs + face2->refs + implicitRefs + extraRefs; }

// The pointer must be a face made by NewSurface, since it is cast straight to PlFace.
PlSurface* PL_SurfaceOf(IDirectDrawSurface* s) {
  return s ? static_cast<PlFace<IDirectDrawSurface, PlSurface>*>(s)->object : nullptr;
}
PlSurface* PL_SurfaceOf(IDirectDrawSurface2* s) {
  return s ? static_cast<PlFace<IDirectDrawSurface2, PlSurface>*>(s)->object : nullptr;
}

// Does nothing if memory is already charged. Otherwise it charges pitch times height, the same
// size Allocate uses.
bool PL_TakeVideoMemory(PlSurface* s) {
  if (s->videoBytes) return true;
  const DWORD bytes = static_cast<DWORD>(static_cast<int64_t>(s->pitch) * s->height);
  if (bytes > G().videoTotal - G().videoUsed) return false;
  s->videoBytes = bytes;
  G().videoUsed += bytes;
  return true;
}

// Ignores a null surface and a surface with no extra references. Dropping the last reference can
// destroy the surface.
void PL_SurfaceReleaseExtra(PlSurface* s) {
  if (!s || !s->extraRefs) return;
  --s->extraRefs;
  MaybeDestroy(s);
}

// Without DDSD_CAPS, the surface is an offscreen plain one.
HRESULT PL_CreateSurface(PlDDraw* dd, const DDSURFACEDESC& desc, PlSurface** out) {
  *out = nullptr;
  if (!dd || dd->dead) return DDERR_INVALIDOBJECT;
  if (desc.dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  if (PL_ShouldFail(PL_FAIL_CREATESURFACE)) return DDERR_OUTOFMEMORY;
  DWORD caps = (desc.dwFlags & DDSD_CAPS) ? desc.ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;

  // A primary takes its size and format from the current mode, so the caller may not give them. A
  // flip chain needs COMPLEX, a back-buffer count of exactly 1, and exclusive mode.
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
    const int bits = CurrentBits();
    // On failure, Destroy also takes the half-made surface back off dd's list.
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
    // The 3D-device cap is carried to both pages so either can be drawn to.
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
      // The back buffer is implicit and holds one implicit reference, so it lives as long as the
      // front and dies with it.
      front->attached.push_back({back, true});
      ++back->implicitRefs;
    }
    dd->primary = front;
    PL_Backend().FrameChanged(true);
    *out = front;
    return DD_OK;
  }

  if (!(desc.dwFlags & DDSD_WIDTH) || !(desc.dwFlags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
  if (desc.dwWidth == 0 || desc.dwHeight == 0) return DDERR_INVALIDPARAMS;
  if (desc.dwWidth > static_cast<DWORD>(kMaxSide)) return DDERR_TOOBIGWIDTH;
  if (desc.dwHeight > static_cast<DWORD>(kMaxSide)) return DDERR_TOOBIGHEIGHT;
  if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;

  DDPIXELFORMAT pf{};
  int bytes = 0;
  // The depth comes from DDSD_ZBUFFERBITDEPTH first, then from a z-buffer pixel format. Any other
  // depth fails.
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
    // Without a pixel format, the surface takes the current display mode's format.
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
  // With neither memory flag, video memory is tried first, with system memory as the fallback.
  if (!video && !(caps & DDSCAPS_SYSTEMMEMORY)) {
    video = Allocate(s, true);
    if (!video && !Allocate(s, false)) {
      Destroy(s);
      return DDERR_OUTOFMEMORY;
    }
  } else if (!Allocate(s, video && !(caps & DDSCAPS_ALLOCONLOAD))) {
    // A video-memory texture made for loading takes its video memory when it is loaded
    // (PL_TakeVideoMemory), so that a full card shows at Load, not here.
    Destroy(s);
    // The error says which memory ran out.
    return video ? DDERR_OUTOFVIDEOMEMORY : DDERR_OUTOFMEMORY;
  }
  // The caps report where the page actually went. For example, a request with neither flag that
  // fit in video memory gets VIDEOMEMORY and LOCALVIDMEM.
  s->caps = caps | (video ? DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM : DDSCAPS_SYSTEMMEMORY);
  // A source key given at creation is stored as is, without the high-value copying SetColorKey
  // does.
  if (desc.dwFlags & DDSD_CKSRCBLT) {
    s->srcKeySet = true;
    s->srcKey = desc.ddckCKSrcBlt;
  }
  *out = s;
  return DD_OK;
}
