/*
 * Stands in for Direct3D in tests: each call on the objects it hands out is written as one text
 * line into RecordingD3D::log, and `failures` maps the start of a line to a result the call
 * returns instead of DD_OK. The constructor installs the recorder as the platform's Direct3D
 * provider and the destructor removes it. QueryDirect3D hands out one shared RecD3D, which creates
 * materials, viewports and devices, while QueryTexture makes textures. Every object made is passed
 * to Keep; reference counts are tracked and each Release is logged, but Release never deletes an
 * object.
 */
#include "support/recording_d3d.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The printf attribute lets the compiler check the arguments against the format.
std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* f, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, f);
  // Text longer than 255 characters is cut short; vsnprintf still ends it with a null.
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

const char* CmpName(DWORD v) {
  static const char* names[] = {"?", "NEVER", "LESS", "EQUAL", "LESSEQUAL", "GREATER", "NOTEQUAL", "GREATEREQUAL",
                                "ALWAYS"};
  // The table is indexed by the value itself, with "?" at 0; a value above 8 gives null, so the
  // caller prints the number.
  return v <= 8 ? names[v] : nullptr;
}

const char* BlendName(DWORD v) {
  static const char* names[] = {"?",        "ZERO",        "ONE",       "SRCCOLOR",     "INVSRCCOLOR", "SRCALPHA",
                                "INVSRCALPHA", "DESTALPHA", "INVDESTALPHA", "DESTCOLOR", "INVDESTCOLOR"};
  // Indexed by the blend value itself, as in CmpName; a value above 10 gives null and is printed
  // as a number.
  return v <= 10 ? names[v] : nullptr;
}

// The name of an enumerated state's value, or null for a number.
const char* ValueName(D3DRENDERSTATETYPE s, DWORD v) {
  // States without named values fall to the default and return null, so SetRenderState logs the
  // raw number.
  switch (s) {
    case D3DRENDERSTATE_SHADEMODE:
      return v == D3DSHADE_FLAT ? "FLAT" : v == D3DSHADE_GOURAUD ? "GOURAUD" : nullptr;
    case D3DRENDERSTATE_TEXTUREMAG:
    case D3DRENDERSTATE_TEXTUREMIN:
      return v == D3DFILTER_NEAREST ? "NEAREST" : v == D3DFILTER_LINEAR ? "LINEAR" : nullptr;
    case D3DRENDERSTATE_SRCBLEND:
    case D3DRENDERSTATE_DESTBLEND:
      return BlendName(v);
    case D3DRENDERSTATE_TEXTUREMAPBLEND:
      return v == D3DTBLEND_DECAL ? "DECAL" : v == D3DTBLEND_MODULATE ? "MODULATE"
           : v == D3DTBLEND_MODULATEALPHA ? "MODULATEALPHA" : nullptr;
    case D3DRENDERSTATE_CULLMODE:
      return v == D3DCULL_NONE ? "NONE" : v == D3DCULL_CW ? "CW" : v == D3DCULL_CCW ? "CCW" : nullptr;
    case D3DRENDERSTATE_ZFUNC:
    case D3DRENDERSTATE_ALPHAFUNC:
      return CmpName(v);
    default:
      return nullptr;
  }
}

}  // namespace

// Every recorded object: a count per interface and the recorder it writes to.
struct RecordingD3D::Object {
  // refs starts at 1 for the reference the creating call hands out.
  explicit Object(RecordingD3D* r, const char* n) : rec(r), name(n) {}
  virtual ~Object() = default;
  ULONG Up() { return ++refs; }
  // Logs "Release <name>" on every call, even at zero; the count never goes below zero and the
  // object is not freed.
  ULONG Down() {
    rec->Record(std::string("Release ") + name);
    return refs ? --refs : 0;
  }
  RecordingD3D* rec;
  const char* name;
  ULONG refs = 1;
};

namespace {

// Supplies the IUnknown methods for one interface on top of Object; `iid` is the interface the
// object answers to.
template <class Iface>
struct Rec : Iface, RecordingD3D::Object {
  Rec(RecordingD3D* r, const char* n, const GUID& i) : Object(r, n), iid(i) {}
  HRESULT QueryInterface(REFIID q, LPVOID* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Any other interface id goes to Other, which subclasses override; the default refuses it.
    if (!IsEqualGUID(q, iid) && !IsEqualGUID(q, IID_IUnknown)) return Other(q, out);
    // A successful query adds a reference, as COM requires of QueryInterface.
    Up();
    *out = static_cast<Iface*>(this);
    return DD_OK;
  }
  virtual HRESULT Other(REFIID, LPVOID*) { return E_NOINTERFACE; }
  ULONG AddRef() override { return Up(); }
  ULONG Release() override { return Down(); }
  GUID iid;
};

struct RecMaterial final : Rec<IDirect3DMaterial2> {
  // The handle is taken from the recorder's NextHandle when the material is created and is
  // returned by GetHandle.
  explicit RecMaterial(RecordingD3D* r) : Rec(r, "Material2", IID_IDirect3DMaterial2), handle(r->NextHandle()) {}
  HRESULT SetMaterial(LPD3DMATERIAL m) override {
    if (!m) return DDERR_INVALIDPARAMS;
    // Only the diffuse colour is logged; the other material fields do not reach the log.
    return rec->Record(Fmt("SetMaterial %g %g %g %g", m->diffuse.r, m->diffuse.g, m->diffuse.b, m->diffuse.a));
  }
  HRESULT GetHandle(LPDIRECT3DDEVICE2, D3DMATERIALHANDLE* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    const HRESULT hr = rec->Record(Fmt("GetHandle material %u", handle));
    *out = hr == DD_OK ? handle : 0;
    return hr;
  }
  DWORD handle;
};

struct RecViewport final : Rec<IDirect3DViewport2> {
  explicit RecViewport(RecordingD3D* r) : Rec(r, "Viewport2", IID_IDirect3DViewport2) {}
  HRESULT SetViewport(LPD3DVIEWPORT v) override {
    if (!v) return DDERR_INVALIDPARAMS;
    return rec->Record(Fmt("SetViewport %u %u %u %u %g %g %g %g %g %g", v->dwX, v->dwY, v->dwWidth, v->dwHeight,
                           v->dvScaleX, v->dvScaleY, v->dvMaxX, v->dvMaxY, v->dvMinZ, v->dvMaxZ));
  }
  HRESULT SetBackground(D3DMATERIALHANDLE h) override { return rec->Record(Fmt("SetBackground %u", h)); }
  HRESULT Clear(DWORD count, LPD3DRECT r, DWORD flags) override {
    // Without a rectangle only the count and flags are logged; otherwise only the first rectangle
    // is shown.
    if (!count || !r) return rec->Record(Fmt("Clear %u %u", count, flags));
    return rec->Record(Fmt("Clear %u %d %d %d %d %u", count, r->x1, r->y1, r->x2, r->y2, flags));
  }
};

struct RecTexture final : Rec<IDirect3DTexture> {
  explicit RecTexture(RecordingD3D* r) : Rec(r, "Texture", IID_IDirect3DTexture), handle(r->NextHandle()) {}
  HRESULT GetHandle(LPDIRECT3DDEVICE, D3DTEXTUREHANDLE* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    const HRESULT hr = rec->Record(Fmt("GetHandle texture %u", handle));
    *out = hr == DD_OK ? handle : 0;
    return hr;
  }
  HRESULT Load(LPDIRECT3DTEXTURE source) override {
    if (!source) return DDERR_INVALIDPARAMS;
    // A load fails first through a `failures` match, then while failingLoads counts down, then
    // when loadsLeft is 0; a negative loadsLeft allows any number. With failingLoads 1 and
    // loadsLeft 2, four loads give: fail, ok, ok, fail.
    HRESULT hr = rec->Record("Load");
    if (hr != DD_OK) return hr;
    if (rec->failingLoads > 0) {
      --rec->failingLoads;
      return DDERR_OUTOFVIDEOMEMORY;
    }
    if (rec->loadsLeft == 0) return DDERR_OUTOFVIDEOMEMORY;
    if (rec->loadsLeft > 0) --rec->loadsLeft;
    return DD_OK;
  }
  DWORD handle;
};

struct RecDevice;

// The IDirect3DDevice face of a RecDevice: every call goes to `device`, and its references are
// counted in the device's firstRefs.
struct RecDevice1 final : IDirect3DDevice {
  HRESULT QueryInterface(REFIID q, LPVOID* out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCaps(LPD3DDEVICEDESC hw, LPD3DDEVICEDESC hel) override;
  RecDevice* device = nullptr;
};

// The device: IDirect3DDevice2 here, its IDirect3DDevice through QueryInterface.
struct RecDevice final : Rec<IDirect3DDevice2> {
  RecDevice(RecordingD3D* r, const PlD3DDevice& d) : Rec(r, "Device2", IID_IDirect3DDevice2), desc(d) {
    first.device = this;
  }
  // Hands out the embedded first-version face for IID_IDirect3DDevice, counted apart from the
  // Device2 references.
  HRESULT Other(REFIID q, LPVOID* out) override {
    if (!IsEqualGUID(q, IID_IDirect3DDevice)) return E_NOINTERFACE;
    ++firstRefs;
    *out = static_cast<IDirect3DDevice*>(&first);
    return DD_OK;
  }
  HRESULT GetCaps(LPD3DDEVICEDESC hw, LPD3DDEVICEDESC hel) override {
    // Both descriptions must carry the D3DDEVICEDESC size, as callers of GetCaps set it.
    if (!hw || !hel || hw->dwSize != sizeof(D3DDEVICEDESC) || hel->dwSize != sizeof(D3DDEVICEDESC))
      return DDERR_INVALIDPARAMS;
    const HRESULT hr = rec->Record("GetCaps");
    if (hr == DD_OK) {
      *hw = desc.hardware;
      *hel = desc.emulation;
    }
    return hr;
  }
  HRESULT AddViewport(LPDIRECT3DVIEWPORT2 v) override { return v ? rec->Record("AddViewport") : DDERR_INVALIDPARAMS; }
  HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK cb, LPVOID ctx) override {
    if (!cb) return DDERR_INVALIDPARAMS;
    const HRESULT hr = rec->Record("EnumTextureFormats");
    if (hr != DD_OK) return hr;
    // The callback gets writable pointers, so it is given a copy and the recorder's formats stay
    // as they are.
    std::vector<DDSURFACEDESC> formats = rec->textureFormats;
    for (DDSURFACEDESC& f : formats)
      if (cb(&f, ctx) == D3DENUMRET_CANCEL) break;
    return DD_OK;
  }
  HRESULT BeginScene() override { return rec->Record("BeginScene"); }
  HRESULT EndScene() override { return rec->Record("EndScene"); }
  HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT2 v) override {
    return v ? rec->Record("SetCurrentViewport") : DDERR_INVALIDPARAMS;
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
    const char* value = ValueName(s, v);
    // Enumerated states are logged by name ("SetRenderState CULLMODE NONE"), the others with their
    // number.
    return rec->Record(value ? Fmt("SetRenderState %s %s", RecordingD3D::StateName(s), value)
                             : Fmt("SetRenderState %s %u", RecordingD3D::StateName(s), v));
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vt, LPVOID vertices, DWORD count, DWORD flags) override {
    if (!vertices) return DDERR_INVALIDPARAMS;
    const HRESULT hr = rec->Record(Fmt("DrawPrimitive %s %s %u %u", type == D3DPT_TRIANGLELIST ? "TRIANGLELIST" : "?",
                                       vt == D3DVT_TLVERTEX ? "TLVERTEX" : "?", count, flags));
    // Transformed-and-lit vertices are kept in rec->vertices for the test to check; `count`
    // vertices are read. Other vertex types are only logged.
    if (vt == D3DVT_TLVERTEX) {
      const auto* v = static_cast<const D3DTLVERTEX*>(vertices);
      rec->vertices.insert(rec->vertices.end(), v, v + count);
    }
    return hr;
  }
  PlD3DDevice desc;
  RecDevice1 first;
  ULONG firstRefs = 0;
};

HRESULT RecDevice1::QueryInterface(REFIID q, LPVOID* out) { return device->QueryInterface(q, out); }
ULONG RecDevice1::AddRef() { return ++device->firstRefs; }
ULONG RecDevice1::Release() {
  device->rec->Record("Release Device");
  // Logged as "Release Device" so the old face's releases can be told from "Release Device2".
  return device->firstRefs ? --device->firstRefs : 0;
}
HRESULT RecDevice1::GetCaps(LPD3DDEVICEDESC hw, LPD3DDEVICEDESC hel) { return device->GetCaps(hw, hel); }

struct RecD3D final : Rec<IDirect3D2> {
  explicit RecD3D(RecordingD3D* r) : Rec(r, "Direct3D2", IID_IDirect3D2) {}
  HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK cb, LPVOID ctx) override {
    if (!cb) return DDERR_INVALIDPARAMS;
    const HRESULT hr = rec->Record("EnumDevices");
    if (hr != DD_OK) return hr;
    // A copy, for the same reason as in EnumTextureFormats.
    std::vector<PlD3DDevice> list = rec->devices;
    for (PlD3DDevice& d : list)
      if (cb(&d.guid, d.description.data(), d.name.data(), &d.hardware, &d.emulation, ctx) == D3DENUMRET_CANCEL)
        break;
    return DD_OK;
  }
  HRESULT CreateMaterial(LPDIRECT3DMATERIAL2* out, IUnknown*) override { return Make<RecMaterial>("CreateMaterial", out); }
  HRESULT CreateViewport(LPDIRECT3DVIEWPORT2* out, IUnknown*) override { return Make<RecViewport>("CreateViewport", out); }
  HRESULT CreateDevice(REFCLSID guid, LPDIRECTDRAWSURFACE surface, LPDIRECT3DDEVICE2* out) override {
    if (!out || !surface) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    const PlD3DDevice* found = nullptr;
    for (const PlD3DDevice& d : rec->devices)
      if (IsEqualGUID(d.guid, guid)) found = &d;
    // Only the last device with the GUID counts; an unknown GUID is logged as "CreateDevice ?" and
    // is refused only when no failure matched first.
    const HRESULT hr = rec->Record(std::string("CreateDevice ") + (found ? found->name : "?"));
    if (hr != DD_OK) return hr;
    if (!found) return DDERR_INVALIDPARAMS;
    auto* d = new RecDevice(rec, *found);
    rec->Keep(d);
    *out = d;
    return DD_OK;
  }
  template <class T, class Out>
  HRESULT Make(const char* line, Out** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    const HRESULT hr = rec->Record(line);
    if (hr != DD_OK) return hr;
    auto* o = new T(rec);
    rec->Keep(o);
    *out = o;
    return DD_OK;
  }
};

PlD3DDevice Device(const char* name, const GUID& guid, bool hardware) {
  // Starts from the platform's default description (0 for the hardware device, 1 for emulation)
  // and gives it the test's GUID and name.
  PlD3DDevice d = PL_DefaultD3DDevices(true)[hardware ? 0 : 1];
  d.guid = guid;
  d.name = name;
  d.description = std::string(name) + " (recording)";
  return d;
}

}  // namespace

RecordingD3D::RecordingD3D() {
  devices = {Device("HAL", IID_IDirect3DHALDevice, true), Device("Emulation", IID_IDirect3DRGBDevice, false)};
  // 16-bit RGB 5-6-5, 16-bit 1-5-5-5 with an alpha bit, and 8-bit palette-indexed, offered in this
  // order by EnumTextureFormats.
  textureFormats = {Format(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0),
                    Format(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000),
                    Format(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0)};
  PL_SetDirect3DProvider(this);
}

RecordingD3D::~RecordingD3D() { PL_SetDirect3DProvider(nullptr); }

void RecordingD3D::Keep(Object* o) { objects_.emplace_back(o); }

// The line is logged before `failures` is checked, so failed calls still appear; the first
// matching prefix in the map's order decides the result.
HRESULT RecordingD3D::Record(const std::string& line) {
  log.push_back(line);
  for (const auto& [start, result] : failures)
    if (line.compare(0, start.size(), start) == 0) return result;
  return DD_OK;
}

// An empty prefix matches every line.
std::vector<std::string> RecordingD3D::Lines(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& l : log)
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}

int RecordingD3D::Count(const std::string& prefix) const { return static_cast<int>(Lines(prefix).size()); }

HRESULT RecordingD3D::QueryDirect3D(LPDIRECTDRAW, LPDIRECT3D2* out) {
  *out = nullptr;
  const HRESULT hr = Record("QueryDirect3D");
  if (hr != DD_OK) return hr;
  // One RecD3D is made on the first call; later calls add a reference to it and return the same
  // object.
  if (!d3d_) {
    auto* d = new RecD3D(this);
    Keep(d);
    d3d_ = d;
  } else {
    d3d_->AddRef();
  }
  *out = d3d_;
  return DD_OK;
}

HRESULT RecordingD3D::QueryTexture(LPDIRECTDRAWSURFACE surface, LPDIRECT3DTEXTURE* out) {
  *out = nullptr;
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  // The surface's size is read only for the log line; a surface that cannot describe itself is
  // refused before anything is logged.
  if (!surface || surface->GetSurfaceDesc(&d) != DD_OK) return DDERR_INVALIDOBJECT;
  const HRESULT hr = Record(Fmt("QueryTexture %ux%u", d.dwWidth, d.dwHeight));
  if (hr != DD_OK) return hr;
  auto* t = new RecTexture(this);
  Keep(t);
  *out = t;
  return DD_OK;
}

DDSURFACEDESC RecordingD3D::Format(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
  return PL_D3DTextureFormat(flags, bits, r, g, b, a);
}

// States not listed here are logged as "?".
const char* RecordingD3D::StateName(D3DRENDERSTATETYPE s) {
  switch (s) {
    case D3DRENDERSTATE_TEXTUREHANDLE: return "TEXTUREHANDLE";
    case D3DRENDERSTATE_TEXTUREPERSPECTIVE: return "TEXTUREPERSPECTIVE";
    case D3DRENDERSTATE_ZENABLE: return "ZENABLE";
    case D3DRENDERSTATE_SHADEMODE: return "SHADEMODE";
    case D3DRENDERSTATE_ZWRITEENABLE: return "ZWRITEENABLE";
    case D3DRENDERSTATE_ALPHATESTENABLE: return "ALPHATESTENABLE";
    case D3DRENDERSTATE_TEXTUREMAG: return "TEXTUREMAG";
    case D3DRENDERSTATE_TEXTUREMIN: return "TEXTUREMIN";
    case D3DRENDERSTATE_SRCBLEND: return "SRCBLEND";
    case D3DRENDERSTATE_DESTBLEND: return "DESTBLEND";
    case D3DRENDERSTATE_TEXTUREMAPBLEND: return "TEXTUREMAPBLEND";
    case D3DRENDERSTATE_CULLMODE: return "CULLMODE";
    case D3DRENDERSTATE_ZFUNC: return "ZFUNC";
    case D3DRENDERSTATE_ALPHAREF: return "ALPHAREF";
    case D3DRENDERSTATE_ALPHAFUNC: return "ALPHAFUNC";
    case D3DRENDERSTATE_DITHERENABLE: return "DITHERENABLE";
    case D3DRENDERSTATE_ALPHABLENDENABLE: return "ALPHABLENDENABLE";
    case D3DRENDERSTATE_STIPPLEDALPHA: return "STIPPLEDALPHA";
    case D3DRENDERSTATE_COLORKEYENABLE: return "COLORKEYENABLE";
  }
  return "?";
}
