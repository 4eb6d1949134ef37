// Direct3D of the platform layer: Direct3D 5-shaped interfaces and records for drawing
// transformed-and-lit triangles on a DirectDraw surface. The DirectDraw object gives
// IDirect3D2 through QueryInterface(IID_IDirect3D2); a DirectDraw texture surface gives
// IDirect3DTexture the same way. The layer's own device renders through OpenGL
// (platform/d3d_*.cpp); tests may put a Direct3D of their own in its place
// (PL_SetDirect3DProvider, below).
//
// Meanings as in Direct3D 5: screen x, y of a TLVERTEX have pixel centres at integer
// coordinates, z runs 0 (near) .. 1 (far), rhw is 1/w for perspective-correct colour and
// texture coordinates; texture coordinates wrap; a flat-shaded triangle takes the colour of
// its first vertex; colours are A << 24 | R << 16 | G << 8 | B.
#pragma once

#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/ddraw.h"
#include "platform/dxerrors.h"
#include "platform/wintypes.h"

struct IDirect3D2;
struct IDirect3DDevice;
struct IDirect3DDevice2;
struct IDirect3DViewport2;
struct IDirect3DMaterial2;
struct IDirect3DTexture;
using LPDIRECT3D2 = IDirect3D2*;
using LPDIRECT3DDEVICE = IDirect3DDevice*;
using LPDIRECT3DDEVICE2 = IDirect3DDevice2*;
using LPDIRECT3DVIEWPORT2 = IDirect3DViewport2*;
using LPDIRECT3DMATERIAL2 = IDirect3DMaterial2*;
using LPDIRECT3DTEXTURE = IDirect3DTexture*;
using REFCLSID = const GUID&;

extern const GUID IID_IDirect3D2;
extern const GUID IID_IDirect3DDevice;
extern const GUID IID_IDirect3DDevice2;
extern const GUID IID_IDirect3DViewport2;
extern const GUID IID_IDirect3DMaterial2;
extern const GUID IID_IDirect3DTexture;
// The devices EnumDevices reports: the hardware (OpenGL) device, the software emulation.
extern const GUID IID_IDirect3DHALDevice;
extern const GUID IID_IDirect3DRGBDevice;

// ---- Values -------------------------------------------------------------------------------

using D3DVALUE = float;
using D3DCOLOR = DWORD;  // A << 24 | R << 16 | G << 8 | B
using D3DMATERIALHANDLE = DWORD;
using D3DTEXTUREHANDLE = DWORD;  // 0 = no texture
using D3DCOLORMODEL = DWORD;

constexpr D3DCOLORMODEL D3DCOLOR_MONO = 1;
constexpr D3DCOLORMODEL D3DCOLOR_RGB = 2;

constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

enum D3DPRIMITIVETYPE : DWORD {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

enum D3DVERTEXTYPE : DWORD {
  D3DVT_VERTEX = 1,
  D3DVT_LVERTEX = 2,
  D3DVT_TLVERTEX = 3,
};

// DrawPrimitive flags
constexpr DWORD D3DDP_WAIT = 0x00000001;
constexpr DWORD D3DDP_DONOTCLIP = 0x00000004;

// Viewport Clear flags
constexpr DWORD D3DCLEAR_TARGET = 0x00000001;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x00000002;

enum D3DRENDERSTATETYPE : DWORD {
  D3DRENDERSTATE_TEXTUREHANDLE = 1,        // D3DTEXTUREHANDLE; 0 = untextured
  D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,   // BOOL
  D3DRENDERSTATE_ZENABLE = 7,              // BOOL
  D3DRENDERSTATE_SHADEMODE = 9,            // D3DSHADEMODE
  D3DRENDERSTATE_ZWRITEENABLE = 14,        // BOOL
  D3DRENDERSTATE_ALPHATESTENABLE = 15,     // BOOL
  D3DRENDERSTATE_TEXTUREMAG = 17,          // D3DTEXTUREFILTER
  D3DRENDERSTATE_TEXTUREMIN = 18,          // D3DTEXTUREFILTER
  D3DRENDERSTATE_SRCBLEND = 19,            // D3DBLEND
  D3DRENDERSTATE_DESTBLEND = 20,           // D3DBLEND
  D3DRENDERSTATE_TEXTUREMAPBLEND = 21,     // D3DTEXTUREBLEND
  D3DRENDERSTATE_CULLMODE = 22,            // D3DCULL
  D3DRENDERSTATE_ZFUNC = 23,               // D3DCMPFUNC
  D3DRENDERSTATE_ALPHAREF = 24,            // 0..255
  D3DRENDERSTATE_ALPHAFUNC = 25,           // D3DCMPFUNC
  D3DRENDERSTATE_DITHERENABLE = 26,        // BOOL
  D3DRENDERSTATE_ALPHABLENDENABLE = 27,    // BOOL
  D3DRENDERSTATE_STIPPLEDALPHA = 33,       // BOOL
  D3DRENDERSTATE_COLORKEYENABLE = 41,      // BOOL: texels equal to the source colour key are not drawn
};

enum D3DSHADEMODE : DWORD {
  D3DSHADE_FLAT = 1,
  D3DSHADE_GOURAUD = 2,
};

enum D3DTEXTUREFILTER : DWORD {
  D3DFILTER_NEAREST = 1,
  D3DFILTER_LINEAR = 2,
};

enum D3DBLEND : DWORD {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
};

enum D3DTEXTUREBLEND : DWORD {
  D3DTBLEND_DECAL = 1,          // texel colour and alpha
  D3DTBLEND_MODULATE = 2,       // texel colour x vertex colour; alpha of the texel, else of the vertex
  D3DTBLEND_MODULATEALPHA = 4,  // texel colour and alpha x vertex colour and alpha
};

enum D3DCULL : DWORD {
  D3DCULL_NONE = 1,
  D3DCULL_CW = 2,   // clockwise on screen is culled
  D3DCULL_CCW = 3,  // counter-clockwise on screen is culled
};

enum D3DCMPFUNC : DWORD {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};

// ---- Device descriptions ------------------------------------------------------------------

// D3DDEVICEDESC.dwFlags: which fields are valid
constexpr DWORD D3DDD_COLORMODEL = 0x00000001;
constexpr DWORD D3DDD_DEVCAPS = 0x00000002;
constexpr DWORD D3DDD_TRICAPS = 0x00000010;
constexpr DWORD D3DDD_DEVICERENDERBITDEPTH = 0x00000080;
constexpr DWORD D3DDD_DEVICEZBUFFERBITDEPTH = 0x00000100;

// D3DDEVICEDESC.dwDevCaps
constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x00000001;
constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x00000040;
constexpr DWORD D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x00000200;
constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x00000400;

// D3DPRIMCAPS.dwRasterCaps
constexpr DWORD D3DPRASTERCAPS_DITHER = 0x00000001;
constexpr DWORD D3DPRASTERCAPS_ZTEST = 0x00000010;
constexpr DWORD D3DPRASTERCAPS_SUBPIXEL = 0x00000020;
constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = 0x00000080;
constexpr DWORD D3DPRASTERCAPS_FOGTABLE = 0x00000100;

// D3DPRIMCAPS.dwShadeCaps
constexpr DWORD D3DPSHADECAPS_COLORFLATRGB = 0x00000002;
constexpr DWORD D3DPSHADECAPS_COLORGOURAUDRGB = 0x00000008;
constexpr DWORD D3DPSHADECAPS_ALPHAFLATBLEND = 0x00001000;
constexpr DWORD D3DPSHADECAPS_ALPHAFLATSTIPPLED = 0x00002000;
constexpr DWORD D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x00004000;

// D3DPRIMCAPS.dwTextureCaps
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x00000004;
constexpr DWORD D3DPTEXTURECAPS_TRANSPARENCY = 0x00000008;

// D3DPRIMCAPS.dwTextureFilterCaps
constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x00000001;
constexpr DWORD D3DPTFILTERCAPS_LINEAR = 0x00000002;

// D3DPRIMCAPS.dwTextureBlendCaps
constexpr DWORD D3DPTBLENDCAPS_DECAL = 0x00000001;
constexpr DWORD D3DPTBLENDCAPS_MODULATE = 0x00000002;
constexpr DWORD D3DPTBLENDCAPS_MODULATEALPHA = 0x00000008;

// D3DPRIMCAPS.dwTextureAddressCaps
constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x00000001;

// D3DPRIMCAPS.dwZCmpCaps and dwAlphaCmpCaps: one bit per D3DCMPFUNC
constexpr DWORD D3DPCMPCAPS_ALL = 0x000000FF;
// D3DPRIMCAPS.dwSrcBlendCaps and dwDestBlendCaps: one bit per D3DBLEND, ZERO .. INVDESTCOLOR
constexpr DWORD D3DPBLENDCAPS_ALL = 0x000003FF;

struct D3DTRANSFORMCAPS {
  DWORD dwSize;
  DWORD dwCaps;
};

struct D3DLIGHTINGCAPS {
  DWORD dwSize;
  DWORD dwCaps;
  DWORD dwLightingModel;
  DWORD dwNumLights;
};

// What the device can do with one kind of primitive (lines or triangles).
struct D3DPRIMCAPS {
  DWORD dwSize;
  DWORD dwMiscCaps;
  DWORD dwRasterCaps;
  DWORD dwZCmpCaps;
  DWORD dwSrcBlendCaps;
  DWORD dwDestBlendCaps;
  DWORD dwAlphaCmpCaps;
  DWORD dwShadeCaps;
  DWORD dwTextureCaps;
  DWORD dwTextureFilterCaps;
  DWORD dwTextureBlendCaps;
  DWORD dwTextureAddressCaps;
  DWORD dwStippleWidth;
  DWORD dwStippleHeight;
};

// A device's description; the engine keeps it whole (204 bytes).
struct D3DDEVICEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  D3DCOLORMODEL dcmColorModel;  // 0 when the device has no such part (an emulation's hardware side)
  DWORD dwDevCaps;
  D3DTRANSFORMCAPS dtcTransformCaps;
  BOOL bClipping;
  D3DLIGHTINGCAPS dlcLightingCaps;
  D3DPRIMCAPS dpcLineCaps;
  D3DPRIMCAPS dpcTriCaps;
  DWORD dwDeviceRenderBitDepth;   // DDBD_ flags
  DWORD dwDeviceZBufferBitDepth;  // DDBD_ flags; 0 = no Z-buffer
  DWORD dwMaxBufferSize;
  DWORD dwMaxVertexCount;
  DWORD dwMinTextureWidth, dwMinTextureHeight;
  DWORD dwMaxTextureWidth, dwMaxTextureHeight;
  DWORD dwMinStippleWidth, dwMaxStippleWidth;
  DWORD dwMinStippleHeight, dwMaxStippleHeight;
};
using LPD3DDEVICEDESC = D3DDEVICEDESC*;
static_assert(sizeof(D3DDEVICEDESC) == 204);

// ---- Records ------------------------------------------------------------------------------

struct D3DTLVERTEX {
  D3DVALUE sx, sy;  // screen position, pixel centres at integers
  D3DVALUE sz;      // depth, 0 near .. 1 far
  D3DVALUE rhw;     // 1 / w
  D3DCOLOR color;
  D3DCOLOR specular;
  D3DVALUE tu, tv;
};
using LPD3DTLVERTEX = D3DTLVERTEX*;
static_assert(sizeof(D3DTLVERTEX) == 32);

struct D3DCOLORVALUE {
  D3DVALUE r, g, b, a;  // 0 .. 1
};

struct D3DMATERIAL {
  DWORD dwSize;
  D3DCOLORVALUE diffuse;
  D3DCOLORVALUE ambient;
  D3DCOLORVALUE specular;
  D3DCOLORVALUE emissive;
  D3DVALUE power;
  D3DTEXTUREHANDLE hTexture;
  DWORD dwRampSize;
};
using LPD3DMATERIAL = D3DMATERIAL*;
static_assert(sizeof(D3DMATERIAL) == 80);

struct D3DVIEWPORT {
  DWORD dwSize;
  DWORD dwX, dwY;
  DWORD dwWidth, dwHeight;
  D3DVALUE dvScaleX, dvScaleY;
  D3DVALUE dvMaxX, dvMaxY;
  D3DVALUE dvMinZ, dvMaxZ;
};
using LPD3DVIEWPORT = D3DVIEWPORT*;
static_assert(sizeof(D3DVIEWPORT) == 44);

// A rectangle of Clear: x2 and y2 are exclusive.
struct D3DRECT {
  LONG x1, y1, x2, y2;
};
using LPD3DRECT = D3DRECT*;

// ---- Callbacks ----------------------------------------------------------------------------

// One call per device: its GUID, description, name, the hardware part's description and the
// emulation part's; D3DENUMRET_CANCEL stops.
using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(GUID* guid, LPSTR description, LPSTR name, LPD3DDEVICEDESC hardware,
                                             LPD3DDEVICEDESC emulation, LPVOID context);
// One call per texture format the device accepts (a description whose ddpfPixelFormat holds
// the format); D3DENUMRET_CANCEL stops.
using LPD3DENUMTEXTUREFORMATSCALLBACK = HRESULT (*)(LPDDSURFACEDESC desc, LPVOID context);

// ---- Interfaces ---------------------------------------------------------------------------

struct IDirect3DMaterial2 : IUnknown {
  virtual HRESULT SetMaterial(LPD3DMATERIAL material) = 0;
  // The material's handle on that device (the same handle for as long as the material lives).
  virtual HRESULT GetHandle(LPDIRECT3DDEVICE2 device, D3DMATERIALHANDLE* out) = 0;

 protected:
  ~IDirect3DMaterial2() = default;
};

struct IDirect3DViewport2 : IUnknown {
  virtual HRESULT SetViewport(LPD3DVIEWPORT viewport) = 0;
  // The background material that Clear with D3DCLEAR_TARGET fills with (its diffuse colour).
  virtual HRESULT SetBackground(D3DMATERIALHANDLE material) = 0;
  // Clears the rectangles of the device's render target (D3DCLEAR_TARGET) and Z-buffer
  // (D3DCLEAR_ZBUFFER, to the far value); the viewport must be added to a device.
  virtual HRESULT Clear(DWORD count, LPD3DRECT rects, DWORD flags) = 0;

 protected:
  ~IDirect3DViewport2() = default;
};

// The Direct3D side of a DirectDraw texture surface, from QueryInterface(IID_IDirect3DTexture).
struct IDirect3DTexture : IUnknown {
  // The texture's handle on that device, for D3DRENDERSTATE_TEXTUREHANDLE.
  virtual HRESULT GetHandle(LPDIRECT3DDEVICE device, D3DTEXTUREHANDLE* out) = 0;
  // Copies the source texture's texels (and palette) into this one. Fails
  // (DDERR_OUTOFVIDEOMEMORY) when this is a video-memory texture and the copy does not fit.
  virtual HRESULT Load(LPDIRECT3DTEXTURE source) = 0;

 protected:
  ~IDirect3DTexture() = default;
};

struct IDirect3DDevice : IUnknown {
  virtual HRESULT GetCaps(LPD3DDEVICEDESC hardware, LPD3DDEVICEDESC emulation) = 0;

 protected:
  ~IDirect3DDevice() = default;
};

struct IDirect3DDevice2 : IUnknown {
  virtual HRESULT GetCaps(LPD3DDEVICEDESC hardware, LPD3DDEVICEDESC emulation) = 0;
  virtual HRESULT AddViewport(LPDIRECT3DVIEWPORT2 viewport) = 0;
  virtual HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, LPVOID context) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT2 viewport) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  // D3DPT_TRIANGLELIST of D3DVT_TLVERTEX (count a multiple of 3). The layer's device collects
  // the triangles and draws them together when a state changes, at Clear and EndScene, and
  // whenever the CPU reaches a surface (Lock, Blt, Flip, screenshots); a draw outside
  // BeginScene .. EndScene is drawn all the same.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, LPVOID vertices, DWORD count,
                                DWORD flags) = 0;

 protected:
  ~IDirect3DDevice2() = default;
};

struct IDirect3D2 : IUnknown {
  virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) = 0;
  virtual HRESULT CreateMaterial(LPDIRECT3DMATERIAL2* out, IUnknown* outer) = 0;
  virtual HRESULT CreateViewport(LPDIRECT3DVIEWPORT2* out, IUnknown* outer) = 0;
  // A device of the enumerated GUID drawing on the surface (RGB565, made with
  // DDSCAPS_3DDEVICE); a Z-buffer attached to the surface is its depth buffer. Only a device
  // with a hardware part draws: the emulation device gives DDERR_UNSUPPORTED.
  virtual HRESULT CreateDevice(REFCLSID device, LPDIRECTDRAWSURFACE surface, LPDIRECT3DDEVICE2* out) = 0;

 protected:
  ~IDirect3D2() = default;
};

// A texture format as EnumTextureFormats describes it: caps DDSCAPS_TEXTURE and this pixel
// format (flags DDPF_RGB, with DDPF_ALPHAPIXELS or DDPF_PALETTEINDEXED8; bits and masks).
DDSURFACEDESC PL_D3DTextureFormat(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a);

// ---- Test hooks ---------------------------------------------------------------------------

// A Direct3D in place of the layer's own: the DirectDraw object's QueryInterface
// (IID_IDirect3D2) and a surface's QueryInterface(IID_IDirect3DTexture) ask it. Both return
// a counted interface, or E_NOINTERFACE. Null restores the layer's own.
struct PlDirect3DProvider {
  virtual HRESULT QueryDirect3D(LPDIRECTDRAW dd, LPDIRECT3D2* out) = 0;
  virtual HRESULT QueryTexture(LPDIRECTDRAWSURFACE surface, LPDIRECT3DTEXTURE* out) = 0;

 protected:
  ~PlDirect3DProvider() = default;
};
void PL_SetDirect3DProvider(PlDirect3DProvider* provider);

// A device as the layer's EnumDevices reports it.
struct PlD3DDevice {
  GUID guid;
  std::string description;
  std::string name;
  D3DDEVICEDESC hardware;
  D3DDEVICEDESC emulation;
};
// The layer's devices: the OpenGL hardware device when an OpenGL context can be made, then
// the software emulation device (no hardware colour model), which draws nothing.
std::vector<PlD3DDevice> PL_DefaultD3DDevices(bool withHardware);
// Replaces what EnumDevices reports (an empty list reports nothing); PL_ResetD3DDevices
// goes back to the devices of this machine.
void PL_SetD3DDevices(const std::vector<PlD3DDevice>& devices);
void PL_ResetD3DDevices();
// Behaves as a machine on which no OpenGL context can be made (before the first query).
void PL_SetOpenGLDisabled(bool disabled);
// Whether the layer could make its OpenGL context (it tries once, on first use); when not,
// why (empty while it could), and the OpenGL renderer's name when it could.
bool PL_OpenGLAvailable();
const char* PL_OpenGLFailure();
const char* PL_OpenGLRenderer();

// Video memory is DirectDraw's (PL_SetVideoMemory, platform/ddraw.h): a texture surface made
// with DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD takes its share at its first Load, which
// fails with DDERR_OUTOFVIDEOMEMORY when the share does not fit.

// What the layer's device has done, for tests and benchmarks.
struct PlD3DStats {
  uint64_t drawCalls;     // OpenGL draws (a batch of DrawPrimitive calls is one)
  uint64_t primitives;    // DrawPrimitive calls
  uint64_t triangles;
  uint64_t uploads;       // surface memory copied to its OpenGL image
  uint64_t readbacks;     // OpenGL image copied back to surface memory
};
PlD3DStats PL_GetD3DStats();
void PL_ResetD3DStats();
