// Inside the platform layer: the objects behind the DirectDraw interfaces, so that the
// Direct3D-style device (a later part of this layer) can reach a surface's pages and add
// interfaces of its own to surfaces and to the DirectDraw object.
#pragma once

#include <memory>
#include <vector>

#include "platform/ddraw.h"

struct PlSurface;
struct PlDDraw;

// An interface of an object: its own count, a link to the object.
template <class Iface, class Object>
struct PlFace : Iface {
  Object* object = nullptr;
  ULONG refs = 0;
};

class PlPalette final : public IDirectDrawPalette {
 public:
  HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCaps(DWORD* caps) override;
  HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) override;
  HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) override;

  ULONG refs = 0;
  DWORD caps = 0;
  int size = 256;
  PALETTEENTRY entries[256] = {};
  int primaryUses = 0;  // primary surfaces it is attached to
};

struct PlSurface {
  PlDDraw* dd = nullptr;  // null once the DirectDraw object is gone
  PlFace<IDirectDrawSurface, PlSurface>* face1 = nullptr;  // kept a while after the surface dies
  PlFace<IDirectDrawSurface2, PlSurface>* face2 = nullptr;
  ULONG implicitRefs = 0;  // held by the surface it is attached to
  ULONG extraRefs = 0;     // held by interfaces that other parts of the layer add
  bool dead = false;       // released: every call fails, the object itself is kept a while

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

  struct Attachment {
    PlSurface* surface;
    bool implicit;  // created with this one (the back buffer of a primary)
  };
  std::vector<Attachment> attached;

  bool IsPrimary() const { return (caps & DDSCAPS_PRIMARYSURFACE) != 0; }
  uint8_t* Row(int y) const { return page->data() + static_cast<size_t>(y) * static_cast<size_t>(pitch); }
  ULONG TotalRefs() const;
};

struct PlDDraw {
  PlFace<IDirectDraw, PlDDraw>* face1 = nullptr;
  PlFace<IDirectDraw2, PlDDraw>* face2 = nullptr;
  ULONG extraRefs = 0;
  bool dead = false;
  bool exclusive = false;
  DWORD cooperativeFlags = 0;
  std::vector<PlSurface*> surfaces;
  PlSurface* primary = nullptr;
};

// Extension points: further interfaces of a surface or of the DirectDraw object
// (IDirect3DTexture, IDirect3D2). Return E_NOINTERFACE for IIDs they do not know.
using PlSurfaceQuery = HRESULT (*)(PlSurface* surface, REFIID iid, LPVOID* out);
using PlDDrawQuery = HRESULT (*)(PlDDraw* dd, REFIID iid, LPVOID* out);
extern PlSurfaceQuery PL_SurfaceQueryExtension;
extern PlDDrawQuery PL_DDrawQueryExtension;

// The object behind an interface pointer of this layer (null for null).
PlSurface* PL_SurfaceOf(IDirectDrawSurface* s);
PlSurface* PL_SurfaceOf(IDirectDrawSurface2* s);
PlDDraw* PL_DDrawOf(IDirectDraw* d);
PlDDraw* PL_DDrawOf(IDirectDraw2* d);
// Releases one extra reference; the surface goes when nothing holds it any more.
void PL_SurfaceReleaseExtra(PlSurface* s);
// Creates a surface as CreateSurface would (the result has no counted interface yet).
HRESULT PL_CreateSurface(PlDDraw* dd, const DDSURFACEDESC& desc, PlSurface** out);
