// DirectDraw objects: creation, devices, display modes, cooperative levels, capabilities,
// and the test hooks on the display state.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/backend.h"
#include "platform/ddraw_impl.h"
#include "platform/headless.h"
#include "platform/win32.h"

// Interface identifiers: our own values, one family per interface.
#define PL_IID(name, n) const GUID name = {0x0A7E0000u + (n), 0x4F52, 0x5641, {0x4E, 0x45, 0x20, 0x32, 0x2E, 0x35, 0x00, 0x00}};
// Each identifier differs from the others only in its first field, the base plus n, so IsEqualGUID
// tells the interfaces apart.
PL_IID(IID_IUnknown, 0)
PL_IID(IID_IDirectDraw, 1)
PL_IID(IID_IDirectDraw2, 2)
PL_IID(IID_IDirectDrawSurface, 3)
PL_IID(IID_IDirectDrawSurface2, 4)
PL_IID(IID_IDirectDrawPalette, 5)
#undef PL_IID

namespace pldd {

// The Display is created on first use and never deleted.
Display& G() {
  static Display& d = *new Display;  // outlives the exit handlers that release surfaces
  return d;
}

// While no mode is set, or after a restore, the desktop mode is reported instead; with the
// defaults that is 640x480 at 16 bits.
int CurrentWidth() { return G().state.modeSet ? G().state.width : G().desktopWidth; }
int CurrentHeight() { return G().state.modeSet ? G().state.height : G().desktopHeight; }
int CurrentBits() { return G().state.modeSet ? G().state.bits : G().desktopBits; }

// 8 bits gives a palette-indexed format without masks and 16 bits gives RGB565. Any other value
// gets 8-8-8 masks but keeps its own bit count, so 32 reports 32 bits with 24 bits of mask.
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

// Only surfaces of this object with DDSCAPS_VIDEOMEMORY are marked lost; system-memory surfaces
// stay usable, and the pixels themselves are not touched.
void LoseVideoSurfaces(PlDDraw* dd) {
  for (PlSurface* s : dd->surfaces)
    if (s->caps & DDSCAPS_VIDEOMEMORY) s->lost = true;
}

}  // namespace pldd

using namespace pldd;

namespace {

// Works on a copy of the surface list so the loop does not depend on what Destroy does to
// dd->surfaces. Each surface's dd is cleared only after all of them are destroyed. An exclusive
// object that set a mode puts the desktop mode back as it goes, telling the back end urgently.
void DestroyDDraw(PlDDraw* dd) {
  dd->dead = true;
  // Its surfaces go with it; the interface objects stay so that stale pointers fail safely.
  std::vector<PlSurface*> surfaces = dd->surfaces;
  for (PlSurface* s : surfaces)
    if (!s->dead) Destroy(s);
  for (PlSurface* s : surfaces) s->dd = nullptr;
  dd->surfaces.clear();
  Display& g = G();
  if (dd->exclusive && g.state.modeSet) {
    g.state.modeSet = false;
    PL_Backend().DisplayModeChanged(g.desktopWidth, g.desktopHeight, g.desktopBits, true);
  }
  dd->exclusive = false;
  g.objects.erase(std::remove(g.objects.begin(), g.objects.end(), dd), g.objects.end());
  PL_Bury(dd);
}

// The sum is the one StillHeld uses; the dead check keeps a second call from destroying the object
// twice.
void MaybeDestroyDDraw(PlDDraw* dd) {
  if (!dd->dead && dd->face1->refs + dd->face2->refs + dd->extraRefs == 0) DestroyDDraw(dd);
}

// *out is cleared first so every failure leaves it null. IUnknown yields the version-1 face, and
// each success adds one to that face's own count. IIDs not handled here go to Direct3D, which
// answers E_NOINTERFACE for unknown ones.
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
  return PL_D3DQueryDDraw(dd, iid, out);
}

// The pitch here is simply width times bytes, so 640x480 at 16 bits reports 1280.
// DDSCAPS_STANDARDVGAMODE is set only for 8-bit 320x200, and only when the caller asked with
// DDEDM_STANDARDVGAMODES.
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

// A filter compares only the fields its dwFlags name: asking for width 640 alone yields 640x400
// and 640x480 at 8 bits and 640x480 at 16. Only DDENUMRET_CANCEL stops the loop, and DD_OK comes
// back even when nothing matched.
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

// A refresh of 0 matches any rate, and the first match in list order wins: 640,480,16 with refresh
// 0 finds the 60 Hz entry and records 60. The state is updated before this object's video-memory
// surfaces are lost and before the back end hears of the new size.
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

// restoreCalls counts every call by an exclusive object, even when no mode was set and nothing
// changes.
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

// DDSCL_EXCLUSIVE and DDSCL_FULLSCREEN must come together, so EXCLUSIVE alone is rejected; a
// non-exclusive level must name DDSCL_NORMAL. Only one object at a time may be exclusive, though
// the same object may ask again. Going back to normal does not restore a mode.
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

// Driver and emulation records get identical contents. Each non-null record must carry its size
// and is zeroed before filling; if the driver record is good and the emulation one is not, the
// driver record is already filled when the error returns.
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

// Without a set mode this describes the desktop at 60 Hz; modeX is always reported false here.
HRESULT GetMode(PlDDraw* dd, LPDDSURFACEDESC d) {
  if (dd->dead) return DDERR_INVALIDOBJECT;
  if (!d || d->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  const PlDisplayMode m{CurrentWidth(), CurrentHeight(), CurrentBits(),
                        G().state.modeSet ? G().state.refresh : 60, false};
  *d = ModeDesc(m, 0);
  return DD_OK;
}

// The description is checked by PL_CreateSurface; on success GiveFace hands the caller a counted
// version-1 interface.
HRESULT CreateSurfaceFace(PlDDraw* dd, LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* out) {
  if (!out || !desc) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  PlSurface* s = nullptr;
  const HRESULT hr = PL_CreateSurface(dd, *desc, &s);
  if (hr != DD_OK) return hr;
  GiveFace(s, out);
  return DD_OK;
}

// Both interface versions share this code and forward to the same PlDDraw, each face keeping its
// own count.
template <class Iface>
class DDrawFace : public PlFace<Iface, PlDDraw> {
 public:
  HRESULT QueryInterface(REFIID iid, LPVOID* out) override { return QueryDDraw(D(), iid, out); }
  ULONG AddRef() override { return ++this->refs; }
  // A Release at count zero changes nothing and returns 0. Otherwise the object is destroyed once
  // both faces and the extra references reach zero, while the face objects stay behind for stale
  // pointers.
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
  // Nothing is flipped or waited for: both calls only check that the object is alive.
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
  // Version 1 has no refresh or flags, so 0 is passed and any refresh rate matches.
  HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD bits) override { return SetMode(D(), w, h, bits, 0, 0); }
};

class DDrawFace2 final : public DDrawFace<IDirectDraw2> {
 public:
  HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD bits, DWORD refresh, DWORD flags) override {
    return SetMode(D(), w, h, bits, refresh, flags);
  }
  // The caps filter is ignored; the totals are shared by every DirectDraw object, not counted per
  // object.
  HRESULT GetAvailableVidMem(LPDDSCAPS, DWORD* total, DWORD* free) override {
    if (D()->dead) return DDERR_INVALIDOBJECT;
    if (!total && !free) return DDERR_INVALIDPARAMS;
    if (total) *total = G().videoTotal;
    if (free) *free = G().videoTotal - G().videoUsed;
    return DD_OK;
  }
};

}  // namespace

// Deletes the faces as the concrete types DirectDrawCreate made them.
PlDDraw::~PlDDraw() {
  delete static_cast<DDrawFace1*>(face1);
  delete static_cast<DDrawFace2*>(face2);
}

// Does nothing for null or when no extra reference is held, so the count never drops below zero.
void PL_DDrawReleaseExtra(PlDDraw* dd) {
  if (!dd || !dd->extraRefs) return;
  --dd->extraRefs;
  MaybeDestroyDDraw(dd);
}

// Relies on the pointer being an interface this layer handed out, since it is cast straight to its
// face.
PlDDraw* PL_DDrawOf(IDirectDraw* d) { return d ? static_cast<PlFace<IDirectDraw, PlDDraw>*>(d)->object : nullptr; }
PlDDraw* PL_DDrawOf(IDirectDraw2* d) { return d ? static_cast<PlFace<IDirectDraw2, PlDDraw>*>(d)->object : nullptr; }

// ---- Entry points ------------------------------------------------------------------------------

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context) {
  // Works on a copy so the callback's writable description and name pointers never reach the
  // configured list. With no devices configured, one entry stands for the primary driver without a
  // GUID.
  if (!callback) return DDERR_INVALIDPARAMS;
  if (PL_ShouldFail(PL_FAIL_DIRECTDRAWENUMERATE)) return DDERR_GENERIC;
  std::vector<PlDDrawDevice> devices = G().devices;
  if (devices.empty()) devices.push_back({false, {}, "Primary Display Driver", "display"});
  for (PlDDrawDevice& d : devices) {
    if (!callback(d.hasGuid ? &d.guid : nullptr, d.description.data(), d.name.data(), context)) break;
  }
  return DD_OK;
}

HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown*) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  // The two special values are accepted without lookup and recorded as no GUID. Any other non-null
  // GUID must match a configured device that has one, so with the default empty list every real
  // GUID fails.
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
  // Only the version-1 face starts counted; the version-2 face stays at 0 until QueryInterface
  // hands it out. The new object is not exclusive until SetCooperativeLevel.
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
  // All seven modes are at 60 Hz and none is reported as Mode X.
  return {{320, 200, 8, 60, false}, {320, 240, 8, 60, false}, {640, 400, 8, 60, false},
          {640, 480, 8, 60, false}, {800, 600, 8, 60, false}, {640, 480, 16, 60, false},
          {800, 600, 16, 60, false}};
}

void PL_SetDisplayModes(const std::vector<PlDisplayMode>& modes) { G().modes = modes; }
void PL_SetDDrawDevices(const std::vector<PlDDrawDevice>& devices) { G().devices = devices; }
// The total never drops below what is in use: with 10 MB used, asking for 8 MB leaves 10 MB, so
// total minus used cannot wrap around.
void PL_SetVideoMemory(DWORD bytes) { G().videoTotal = std::max(bytes, G().videoUsed); }

PlDisplayState PL_GetDisplayState() {
  PlDisplayState st = G().state;
  // Whether an object exists and whether one is exclusive come from the live objects, so
  // that one object's calls never hide the state of another.
  st.created = !G().objects.empty();
  st.exclusive = false;
  for (const PlDDraw* dd : G().objects) st.exclusive |= dd->exclusive;
  // Taken from the Current functions, so the desktop size shows whenever no mode is set.
  st.width = CurrentWidth();
  st.height = CurrentHeight();
  st.bits = CurrentBits();
  return st;
}

// Only exclusive objects lose anything; surfaces of normal-level objects stay usable.
void PL_LoseSurfaces() {
  for (PlDDraw* dd : G().objects)
    if (dd->exclusive) LoseVideoSurfaces(dd);
}

// A window deactivation has the same effect as the test hook.
void PL_DDrawOnDeactivate() { PL_LoseSurfaces(); }
