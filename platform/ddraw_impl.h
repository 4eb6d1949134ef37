// Inside the platform layer: the objects behind the DirectDraw interfaces, so that the
// Direct3D-style device can reach a surface's pages and add interfaces of its own to
// surfaces and to the DirectDraw object.
#pragma once

#include <memory>
#include <vector>

#include "platform/ddraw.h"
#include "platform/released.h"

struct PlSurface;
struct PlDDraw;
struct PlSurfaceImage;

// An interface of an object: its own count, a link to the object.
template <class Iface, class Object>
struct PlFace : Iface {
  Object* object = nullptr;
  ULONG refs = 0;
};

class PlPalette final : public IDirectDrawPalette, public PlReleased {
 public:
  bool StillHeld() const override { return refs != 0; }
  HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCaps(DWORD* caps) override;
  HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) override;
  HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) override;

  ULONG refs = 0;
  bool dead = false;  // released: every call fails (platform/released.h)
  DWORD caps = 0;
  int size = 256;
  PALETTEENTRY entries[256] = {};
  int primaryUses = 0;  // primary surfaces it is attached to
};

struct PlSurface final : PlReleased {
  ~PlSurface() override;  // with its interfaces
  bool StillHeld() const override { return TotalRefs() != 0; }

  PlDDraw* dd = nullptr;  // null once the DirectDraw object is gone
  PlFace<IDirectDrawSurface, PlSurface>* face1 = nullptr;
  PlFace<IDirectDrawSurface2, PlSurface>* face2 = nullptr;
  ULONG implicitRefs = 0;  // held by the surface it is attached to
  ULONG extraRefs = 0;     // held by interfaces that other parts of the layer add
  bool dead = false;       // released: every call fails (platform/released.h)

  DWORD caps = 0;
  int width = 0, height = 0, pitch = 0;
  int bytesPerPixel = 1;
  DDPIXELFORMAT format{};
  std::shared_ptr<std::vector<uint8_t>> page;  // Flip swaps these between front and back
  DWORD videoBytes = 0;  // video memory held

  bool locked = false;
  bool lost = false;
  bool srcKeySet = false, destKeySet = false;
  DDCOLORKEY srcKey{}, destKey{};
  PlPalette* palette = nullptr;
  bool lockedReadOnly = false;
  // The surface's OpenGL copy, once a Direct3D device used it (platform/d3d_surface.cpp).
  PlSurfaceImage* image = nullptr;

  struct Attachment {
    PlSurface* surface;
    bool implicit;  // created with this one (the back buffer of a primary)
  };
  std::vector<Attachment> attached;

  bool IsPrimary() const { return (caps & DDSCAPS_PRIMARYSURFACE) != 0; }
  uint8_t* Row(int y) const { return page->data() + static_cast<size_t>(y) * static_cast<size_t>(pitch); }
  ULONG TotalRefs() const;
};

struct PlDDraw final : PlReleased {
  ~PlDDraw() override;  // with its interfaces
  bool StillHeld() const override { return face1->refs + face2->refs + extraRefs != 0; }

  PlFace<IDirectDraw, PlDDraw>* face1 = nullptr;
  PlFace<IDirectDraw2, PlDDraw>* face2 = nullptr;
  ULONG extraRefs = 0;
  bool dead = false;  // released: every call fails (platform/released.h)
  bool exclusive = false;
  DWORD cooperativeFlags = 0;
  std::vector<PlSurface*> surfaces;
  PlSurface* primary = nullptr;
};

// The two copies of a surface, its memory and its OpenGL image (platform/d3d_surface.cpp).
// Before the CPU reads or writes the memory: PL_SurfaceToMemory (draws what the devices
// still hold, reads the image back when it is newer); after it wrote: PL_SurfaceWritten.
extern bool PL_D3DPending;  // some device holds triangles not drawn yet
void PL_SurfaceSyncMemory(PlSurface* s);
inline void PL_SurfaceToMemory(PlSurface* s) {
  if (PL_D3DPending || s->image) PL_SurfaceSyncMemory(s);
}
void PL_SurfaceMarkWritten(PlSurface* s);
inline void PL_SurfaceWritten(PlSurface* s) {
  if (s->image) PL_SurfaceMarkWritten(s);
}
// The surface goes: its image with it.
void PL_SurfaceImageGone(PlSurface* s);
// Releases one extra reference of the DirectDraw object (held by its Direct3D).
void PL_DDrawReleaseExtra(PlDDraw* dd);

// Direct3D's interfaces of the DirectDraw object (IDirect3D2) and of a surface
// (IDirect3DTexture), from platform/d3d*.cpp; E_NOINTERFACE for IIDs they do not know.
HRESULT PL_D3DQueryDDraw(PlDDraw* dd, REFIID iid, LPVOID* out);
HRESULT PL_D3DQuerySurface(PlSurface* surface, REFIID iid, LPVOID* out);

// The object behind an interface pointer of this layer (null for null).
PlSurface* PL_SurfaceOf(IDirectDrawSurface* s);
PlSurface* PL_SurfaceOf(IDirectDrawSurface2* s);
PlDDraw* PL_DDrawOf(IDirectDraw* d);
PlDDraw* PL_DDrawOf(IDirectDraw2* d);
// Gives a video-memory surface made with DDSCAPS_ALLOCONLOAD its share of video memory
// (true when it has it); the share goes back when the surface goes.
bool PL_TakeVideoMemory(PlSurface* s);
// Releases one extra reference; the surface goes when nothing holds it any more.
void PL_SurfaceReleaseExtra(PlSurface* s);
// Creates a surface as CreateSurface would (the result has no counted interface yet).
HRESULT PL_CreateSurface(PlDDraw* dd, const DDSURFACEDESC& desc, PlSurface** out);

// ---- Shared by the DirectDraw files (objects and modes, surfaces, blits, palettes, presentation)
namespace pldd {

constexpr int kMaxSide = 16384;

struct Display {
  std::vector<PlDisplayMode> modes = PL_DefaultDisplayModes();
  std::vector<PlDDrawDevice> devices;
  DWORD videoTotal = 32u << 20;  // room for the 16-bit pages, a Z-buffer and many textures
  DWORD videoUsed = 0;
  std::vector<PlDDraw*> objects;
  PlDisplayState state{};  // `created`, `exclusive` and the current size: see PL_GetDisplayState
  // The mode the desktop runs in while no mode is set.
  int desktopWidth = 640, desktopHeight = 480, desktopBits = 16;
};
Display& G();

int CurrentWidth();
int CurrentHeight();
int CurrentBits();
DDPIXELFORMAT FormatForBits(int bits);

// A pixel of 1 to 4 bytes, little-endian.
inline DWORD ReadPixel(const uint8_t* p, int bytes) {
  DWORD v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<DWORD>(p[i]) << (8 * i);
  return v;
}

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

inline bool Live(const PlSurface* s) { return s && !s->dead; }
// Unusable surfaces: dead, lost or locked.
HRESULT Usable(PlSurface* s);
// A rectangle of the surface, or the whole surface for none.
bool CheckRect(const RECT* r, int width, int height, RECT* out);
// Tells the back end when the surface is the primary.
void FrameChanged(PlSurface* s, bool urgent);
void Destroy(PlSurface* s);
void MaybeDestroy(PlSurface* s);
void GiveFace(PlSurface* s, IDirectDrawSurface** out);
void GiveFace(PlSurface* s, IDirectDrawSurface2** out);

HRESULT Blt(PlSurface* d, LPRECT destRect, PlSurface* src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx);
HRESULT BltFast(PlSurface* d, DWORD x, DWORD y, PlSurface* src, LPRECT srcRect, DWORD trans);
HRESULT Flip(PlSurface* s, PlSurface* target);
HRESULT CreatePalette(PlDDraw* dd, DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out);

}  // namespace pldd
