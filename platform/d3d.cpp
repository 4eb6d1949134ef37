// Direct3D of the platform layer: interface identifiers, the devices it reports, and the
// way in for a Direct3D that tests provide.
#include "platform/d3d.h"

#include "platform/ddraw_impl.h"
#include "platform/d3d_impl.h"

// Interface identifiers: our own values, one family per interface.
#define PL_D3D_IID(name, n) \
  const GUID name = {0x0A7E0100u + (n), 0x4F52, 0x5641, {0x4E, 0x45, 0x20, 0x33, 0x44, 0x35, 0x00, 0x00}};
// The identifiers differ only in their first field, 0x0A7E0100 plus n. IID_IDirect3DHALDevice,
// with n = 16, is 0x0A7E0110.
PL_D3D_IID(IID_IDirect3D2, 0)
PL_D3D_IID(IID_IDirect3DDevice, 1)
PL_D3D_IID(IID_IDirect3DDevice2, 2)
PL_D3D_IID(IID_IDirect3DViewport2, 3)
PL_D3D_IID(IID_IDirect3DMaterial2, 4)
PL_D3D_IID(IID_IDirect3DTexture, 5)
PL_D3D_IID(IID_IDirect3DHALDevice, 16)
PL_D3D_IID(IID_IDirect3DRGBDevice, 17)
#undef PL_D3D_IID

namespace {

// devicesSet tells a list never built apart from one set deliberately empty. A null provider means
// the layer's OpenGL path answers the queries.
struct D3DState {
  PlDirect3DProvider* provider = nullptr;
  bool devicesSet = false;
  std::vector<PlD3DDevice> devices;
};

// This is a function-local static, built on its first call whatever order the other statics are
// initialised in.
D3DState& S() {
  static D3DState s;
  return s;
}

// What the OpenGL device draws: RGB colour, Gouraud and flat shading, Z-buffers of 16 and
// 24 bits, perspective-correct, wrapped, filtered and colour-keyed textures, alpha blending.
D3DDEVICEDESC RgbDescription(bool withZ) {
  D3DDEVICEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRICAPS | D3DDD_DEVICERENDERBITDEPTH |
              D3DDD_DEVICEZBUFFERBITDEPTH;
  d.dcmColorModel = D3DCOLOR_RGB;
  d.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                D3DDEVCAPS_DRAWPRIMTLVERTEX;
  D3DPRIMCAPS c{};
  c.dwSize = sizeof c;
  c.dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SUBPIXEL;
  c.dwZCmpCaps = D3DPCMPCAPS_ALL;
  c.dwSrcBlendCaps = D3DPBLENDCAPS_ALL;
  c.dwDestBlendCaps = D3DPBLENDCAPS_ALL;
  c.dwAlphaCmpCaps = D3DPCMPCAPS_ALL;
  c.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_ALPHAFLATBLEND |
                  D3DPSHADECAPS_ALPHAGOURAUDBLEND;
  c.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                    D3DPTEXTURECAPS_TRANSPARENCY;
  c.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR;
  c.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_MODULATEALPHA;
  c.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP;
  // Lines and triangles share one caps record.
  d.dpcLineCaps = c;
  d.dpcTriCaps = c;
  d.dwDeviceRenderBitDepth = DDBD_16;
  // Only 16-bit rendering is reported, matching the RGB565 surfaces that CreateDevice takes. Z
  // depths 16 and 24 are reported when withZ is set, which both callers here do.
  d.dwDeviceZBufferBitDepth = withZ ? DDBD_16 | DDBD_24 : 0;
  d.dwMaxBufferSize = 0;
  d.dwMaxVertexCount = 65535;
  d.dwMinTextureWidth = d.dwMinTextureHeight = 1;
  d.dwMaxTextureWidth = d.dwMaxTextureHeight = 2048;
  return d;
}

// Only dwSize is set, and the zero dcmColorModel marks that part as absent.
D3DDEVICEDESC EmptyDescription() {
  D3DDEVICEDESC d{};
  d.dwSize = sizeof d;
  return d;
}

}  // namespace

std::vector<PlD3DDevice> PL_DefaultD3DDevices(bool withHardware) {
  std::vector<PlD3DDevice> list;
  // The HAL device comes first when present. With withHardware false, the list holds only the
  // emulation device.
  if (withHardware)
    list.push_back({IID_IDirect3DHALDevice, "Direct3D HAL over OpenGL", "Direct3D HAL", RgbDescription(true),
                    EmptyDescription()});
  // The emulation device has no hardware part: the engine looks for RGB hardware and skips it.
  list.push_back({IID_IDirect3DRGBDevice, "Direct3D RGB software emulation", "RGB Emulation", EmptyDescription(),
                  RgbDescription(true)});
  return list;
}

// An empty list stays in force because devicesSet is true.
void PL_SetD3DDevices(const std::vector<PlD3DDevice>& devices) {
  S().devices = devices;
  S().devicesSet = true;
}

void PL_ResetD3DDevices() {
  S().devices.clear();
  S().devicesSet = false;
}

const std::vector<PlD3DDevice>& PL_D3DDevices() {
  if (!S().devicesSet) {
    // First use probes OpenGL and builds the default list. PL_ResetD3DDevices makes the next call
    // probe again.
    S().devices = PL_DefaultD3DDevices(PL_OpenGLAvailable());
    S().devicesSet = true;
  }
  return S().devices;
}

// The provider is only stored, not owned. Null returns queries to the OpenGL path.
void PL_SetDirect3DProvider(PlDirect3DProvider* provider) { S().provider = provider; }

HRESULT PL_D3DQueryDDraw(PlDDraw* dd, REFIID iid, LPVOID* out) {
  // Any other identifier returns E_NOINTERFACE without writing *out.
  if (!IsEqualGUID(iid, IID_IDirect3D2)) return E_NOINTERFACE;
  if (S().provider) {
    LPDIRECT3D2 d3d = nullptr;
    // The provider gets the object's LPDIRECTDRAW face. *out takes whatever it left in d3d, which
    // is null if it wrote nothing, even on failure.
    const HRESULT hr = S().provider->QueryDirect3D(dd->face1, &d3d);
    *out = d3d;
    return hr;
  }
  return PL_GLQueryDirect3D(dd, out);
}

HRESULT PL_D3DQuerySurface(PlSurface* surface, REFIID iid, LPVOID* out) {
  // Texture queries follow the same pattern, handing over the surface's face1.
  if (!IsEqualGUID(iid, IID_IDirect3DTexture)) return E_NOINTERFACE;
  if (S().provider) {
    LPDIRECT3DTEXTURE t = nullptr;
    const HRESULT hr = S().provider->QueryTexture(surface->face1, &t);
    *out = t;
    return hr;
  }
  return PL_GLQueryTexture(surface, out);
}
