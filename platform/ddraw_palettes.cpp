// DirectDraw palettes.
#include <cstring>

#include "platform/backend.h"
#include "platform/ddraw_impl.h"
#include "platform/headless.h"

namespace pldd {

// Takes 256 entries when DDPCAPS_8BIT is set and 16 when DDPCAPS_4BIT is set. The 8-bit flag is
// tested first, so passing both gives 256. The caller's array must hold at least that many
// entries. The new palette starts with one reference, which belongs to the caller.
HRESULT CreatePalette(PlDDraw* dd, DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  // The output is cleared before any check, so the caller sees null on every failure path.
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
  auto* p = new PlPalette;
  p->caps = flags;
  p->size = size;
  std::memcpy(p->entries, entries, static_cast<size_t>(size) * sizeof(PALETTEENTRY));
  p->refs = 1;
  *out = p;
  return DD_OK;
}


}  // namespace pldd

HRESULT PlPalette::QueryInterface(REFIID iid, LPVOID* out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (dead) return DDERR_INVALIDOBJECT;
  if (!IsEqualGUID(iid, IID_IDirectDrawPalette) && !IsEqualGUID(iid, IID_IUnknown)) return E_NOINTERFACE;
  AddRef();
  *out = static_cast<IDirectDrawPalette*>(this);
  return DD_OK;
}
// A dead palette takes no new references and reports 0.
ULONG PlPalette::AddRef() { return dead ? 0 : ++refs; }
// A surface holds a reference to the palette it shows: the last release is the last user.
ULONG PlPalette::Release() {
  // A release at zero references returns 0 instead of wrapping the unsigned count.
  if (!refs) return 0;
  const ULONG left = --refs;
  // The last release marks the palette dead before burying it, so later calls through stale
  // pointers get DDERR_INVALIDOBJECT.
  if (!left) {
    dead = true;
    PL_Bury(this);
  }
  return left;
}

HRESULT PlPalette::GetCaps(DWORD* out) {
  if (dead) return DDERR_INVALIDOBJECT;
  if (!out) return DDERR_INVALIDPARAMS;
  *out = caps;
  return DD_OK;
}

HRESULT PlPalette::GetEntries(DWORD, DWORD base, DWORD count, LPPALETTEENTRY out) {
  if (dead) return DDERR_INVALIDOBJECT;
  // The bound is written as count <= size - base, so base + count cannot overflow. For example,
  // with size 16 and base 10, a count of 6 passes and a count of 7 is rejected. A count of 0 with
  // a valid base copies nothing.
  if (!out || base >= static_cast<DWORD>(size) || count > static_cast<DWORD>(size) - base)
    return DDERR_INVALIDPARAMS;
  std::memcpy(out, entries + base, count * sizeof(PALETTEENTRY));
  return DD_OK;
}

HRESULT PlPalette::SetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY in) {
  if (dead) return DDERR_INVALIDOBJECT;
  if (!in || start >= static_cast<DWORD>(size) || count > static_cast<DWORD>(size) - start)
    return DDERR_INVALIDPARAMS;
  std::memcpy(entries + start, in, count * sizeof(PALETTEENTRY));
  // primaryUses counts the primary surfaces that show this palette.
  if (primaryUses) PL_Backend().FrameChanged(false);  // a palette change recolours the screen
  return DD_OK;
}
