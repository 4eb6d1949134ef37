// The layer's own Direct3D: IDirect3D2, the device (IDirect3DDevice2 and IDirect3DDevice),
// viewports, materials and textures, drawing through OpenGL into the surfaces' images.
//
// DrawPrimitive only collects triangles; they are drawn as one OpenGL draw when something
// needs the result or changes how they would look: a render state that changes, a Clear,
// EndScene, and every CPU access of a surface (Lock, Blt, Flip, screenshots) through
// PL_SurfaceToMemory.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/d3d_gl.h"

namespace {

// These are the counters added to by DrawPrimitive and Flush; they are read and reset only through
// the three PL_ functions at the end of the file.
PlD3DStats g_stats{};

// ---- The shader program ------------------------------------------------------------------

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;    // sx, sy, sz, rhw
layout(location = 1) in vec4 aColor;  // the vertex colour, BGRA bytes
layout(location = 2) in vec2 aUV;
uniform vec2 uSize;
out vec4 vColor;
flat out vec4 vFlat;
out vec2 vUV;
noperspective out vec2 vUVAffine;
void main() {
  // Pixel centres are at integer screen coordinates; OpenGL's are at half-integers.
  float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
  vec2 ndc = (aPos.xy + 0.5) * 2.0 / uSize - 1.0;
  gl_Position = vec4(ndc * w, (aPos.z * 2.0 - 1.0) * w, w);
  vColor = aColor;
  vFlat = aColor;
  vUV = aUV;
  vUVAffine = aUV;
}
)";

// Compare uses the D3DCMP numbering (1 never … 7 greater-equal), and any other value passes. The
// alpha test compares alpha rounded to 0..255: alpha 0.5 gives floor(127.5 + 0.5) = 128. The key
// mask is read with texelFetch on the wrapped coordinate: uv 1.25 on a 64-texel-wide mask gives
// fract 0.25, which is texel 16. uBlend values other than 1, 2 and 4 leave the vertex colour as it
// is.
const char* kFragmentShader = R"(#version 330 core
in vec4 vColor;
flat in vec4 vFlat;
in vec2 vUV;
noperspective in vec2 vUVAffine;
uniform bool uFlat, uTextured, uPerspective, uKey, uTexAlpha, uAlphaTest;
uniform int uBlend;      // 1 decal, 2 modulate, 4 modulate alpha
uniform int uAlphaFunc;  // D3DCMP_ values
uniform float uAlphaRef; // 0..255
uniform sampler2D uTex;
uniform sampler2D uMask;
out vec4 frag;
bool Compare(int f, float a, float r) {
  if (f == 1) return false;
  if (f == 2) return a < r;
  if (f == 3) return a == r;
  if (f == 4) return a <= r;
  if (f == 5) return a > r;
  if (f == 6) return a != r;
  if (f == 7) return a >= r;
  return true;
}
void main() {
  vec4 c = uFlat ? vFlat : vColor;
  if (uTextured) {
    vec2 uv = uPerspective ? vUV : vUVAffine;
    if (uKey) {
      // The key is a property of the texel the pixel falls in, whatever the filter.
      ivec2 size = textureSize(uMask, 0);
      ivec2 t = min(ivec2(floor(fract(uv) * vec2(size))), size - 1);
      if (texelFetch(uMask, t, 0).r > 0.5) discard;
    }
    vec4 t = texture(uTex, uv);
    // Decal takes the texture's colour; a texture without alpha keeps the vertex's alpha, which
    // is how the translucent setups pass the material's alpha to the blend.
    if (uBlend == 1) c = vec4(t.rgb, uTexAlpha ? t.a : c.a);
    else if (uBlend == 2) c = vec4(t.rgb * c.rgb, uTexAlpha ? t.a : c.a);
    else if (uBlend == 4) c = t * c;
  }
  if (uAlphaTest && !Compare(uAlphaFunc, floor(c.a * 255.0 + 0.5), uAlphaRef)) discard;
  frag = c;
}
)";

// These are the GL objects shared by every device, with uniform locations looked up once after
// linking.
struct Renderer {
  bool tried = false;
  GLuint program = 0, vao = 0, vbo = 0;
  GLint uSize, uFlat, uTextured, uPerspective, uKey, uTexAlpha, uAlphaTest, uBlend, uAlphaFunc, uAlphaRef, uTex,
      uMask;
};

// Returns the shader even when compiling fails; the failure then shows up as a failed link, which
// R checks.
GLuint Compile(GLenum kind, const char* text) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "Direct3D: shader does not compile: %s\n", log);
  }
  return s;
}

// The program and vertex layout, made once; null without OpenGL.
Renderer* R() {
  static Renderer& r = *new Renderer;  // outlives the exit handlers, as the registry does
  // Runs on every call, because another context may have been made current since the last one, and
  // every GL call below needs this one.
  if (!PL_GLMakeCurrent()) return nullptr;
  // tried is set before any work, so a failed compile or link is never retried: program stays 0
  // and R keeps answering null.
  if (!r.tried) {
    r.tried = true;
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader), fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // The shaders are only flagged here; they go away with the program they are attached to.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
      std::fprintf(stderr, "Direct3D: shader program does not link\n");
      glDeleteProgram(p);
      return nullptr;
    }
    r.program = p;
// Each field has the same name as its uniform, so #name gives the string to look up.
#define U(name) r.name = glGetUniformLocation(p, #name)
    U(uSize);
    U(uFlat);
    U(uTextured);
    U(uPerspective);
    U(uKey);
    U(uTexAlpha);
    U(uAlphaTest);
    U(uBlend);
    U(uAlphaFunc);
    U(uAlphaRef);
    U(uTex);
    U(uMask);
#undef U
    glGenVertexArrays(1, &r.vao);
    glGenBuffers(1, &r.vbo);
    glBindVertexArray(r.vao);
    glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
    // The stride is the application's own vertex layout, so batches are uploaded unchanged.
    // Attribute 0 takes sx, sy, sz and rhw. In the shader, w = 1/rhw scales the position so that
    // interpolation is perspective-correct. On a 640-wide target, sx 0 gives x = 0.5 × 2 / 640 − 1
    // = −0.9984, the centre of the first column. z in 0..1 becomes −1..1.
    const GLsizei stride = sizeof(D3DTLVERTEX);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(D3DTLVERTEX, sx)));
    glEnableVertexAttribArray(1);
    // Passing GL_BGRA as the size reads the colour bytes, stored B, G, R, A in memory, into the
    // shader's rgba in the right order, normalised to 0..1.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(D3DTLVERTEX, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(D3DTLVERTEX, tu)));
    glUseProgram(p);
    // The colour texture is on unit 0 and the key mask on unit 1, matching the binds in
    // ApplyStates.
    glUniform1i(r.uTex, 0);
    glUniform1i(r.uMask, 1);
    // Direct3D's flat shading takes the first vertex; rasterisation is not dithered, so that
    // a render is the same on every run.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glDisable(GL_DITHER);
    glFrontFace(GL_CCW);
  }
  // The answer is null when the link failed; then R, and so CreateDevice and Flush, fail.
  return r.program ? &r : nullptr;
}

// D3DCMP_ALWAYS and any unknown value map to GL_ALWAYS.
GLenum CmpToGL(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// D3DBLEND_ONE and any factor not listed map to GL_ONE.
GLenum BlendToGL(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

// ---- Handles -----------------------------------------------------------------------------

class Material;
class Device;

// One counter, next, numbers both texture and material handles, so a value is given out only once
// across both kinds; the first handle is 1, and 0 means none. devices lists every living Device,
// for PL_D3DFlushAll and RecomputePending.
struct Registry {
  DWORD next = 0;
  std::map<DWORD, PlSurface*> textures;
  std::map<DWORD, Material*> materials;
  std::vector<Device*> devices;
};

// Never destroyed: the engine's Direct3D shutdown runs from the exit list, after static
// objects made later than its registration are already gone, and still releases objects.
Registry& Reg() {
  static Registry& r = *new Registry;
  return r;
}

void RecomputePending();

// ---- Materials ---------------------------------------------------------------------------

// Each of the Direct3D objects below is dead once its count reaches 0: kept (PL_Bury), every
// call of it fails and its releases answer 0.
class Material final : public IDirect3DMaterial2, public PlReleased {
 public:
  // The object counts as held while its count is not 0.
  bool StillHeld() const override { return refs_ != 0; }
  HRESULT QueryInterface(REFIID iid, LPVOID* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (refs_ == 0) return DDERR_INVALIDOBJECT;
    if (!IsEqualGUID(iid, IID_IDirect3DMaterial2) && !IsEqualGUID(iid, IID_IUnknown)) return E_NOINTERFACE;
    ++refs_;
    *out = static_cast<IDirect3DMaterial2*>(this);
    return DD_OK;
  }
  // A dead material answers 0 and stays dead.
  ULONG AddRef() override { return refs_ == 0 ? 0 : ++refs_; }
  ULONG Release() override {
    if (refs_ == 0) return 0;
    if (--refs_ > 0) return refs_;
    // Removing the handle means later SetBackground calls reject it and BackgroundColor no longer
    // finds it.
    if (handle_) Reg().materials.erase(handle_);
    handle_ = 0;
    PL_Bury(this);
    return 0;
  }
  HRESULT SetMaterial(LPD3DMATERIAL m) override {
    if (refs_ == 0) return DDERR_INVALIDOBJECT;
    // The application's structure size must match exactly.
    if (!m || m->dwSize != sizeof(D3DMATERIAL)) return DDERR_INVALIDPARAMS;
    data = *m;
    return DD_OK;
  }
  HRESULT GetHandle(LPDIRECT3DDEVICE2 device, D3DMATERIALHANDLE* out) override {
    if (refs_ == 0) return DDERR_INVALIDOBJECT;
    if (!device || !out) return DDERR_INVALIDPARAMS;
    // The handle is made on the first request and the same one is given for every device; the
    // device is only checked for null.
    if (!handle_) {
      handle_ = ++Reg().next;
      Reg().materials[handle_] = this;
    }
    *out = handle_;
    return DD_OK;
  }
  // Only diffuse is used, by BackgroundColor when a viewport clears.
  D3DMATERIAL data{};

 private:
  ~Material() = default;
  // Creation counts as the first reference.
  ULONG refs_ = 1;
  DWORD handle_ = 0;
};

// ---- Viewports ---------------------------------------------------------------------------

class Viewport final : public IDirect3DViewport2, public PlReleased {
 public:
  bool StillHeld() const override { return refs_ != 0; }
  // Device::AddViewport uses this to refuse released viewports.
  bool Dead() const { return refs_ == 0; }
  HRESULT QueryInterface(REFIID iid, LPVOID* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (Dead()) return DDERR_INVALIDOBJECT;
    if (!IsEqualGUID(iid, IID_IDirect3DViewport2) && !IsEqualGUID(iid, IID_IUnknown)) return E_NOINTERFACE;
    ++refs_;
    *out = static_cast<IDirect3DViewport2*>(this);
    return DD_OK;
  }
  ULONG AddRef() override { return Dead() ? 0 : ++refs_; }
  ULONG Release() override;
  HRESULT SetViewport(LPD3DVIEWPORT v) override {
    if (Dead()) return DDERR_INVALIDOBJECT;
    if (!v || v->dwSize != sizeof(D3DVIEWPORT)) return DDERR_INVALIDPARAMS;
    data = *v;
    return DD_OK;
  }
  HRESULT SetBackground(D3DMATERIALHANDLE h) override {
    if (Dead()) return DDERR_INVALIDOBJECT;
    // 0 clears the background; a nonzero handle must name a living material. If that material is
    // released later, clears simply go black.
    if (h && !Reg().materials.count(h)) return DDERR_INVALIDPARAMS;
    background = h;
    return DD_OK;
  }
  HRESULT Clear(DWORD count, LPD3DRECT rects, DWORD flags) override;

  D3DVIEWPORT data{};
  D3DMATERIALHANDLE background = 0;
  // Set by AddViewport and cleared by DropViewport; Clear fails while it is null.
  Device* device = nullptr;  // the device it was added to

 private:
  ~Viewport() = default;
  ULONG refs_ = 1;
};

// ---- The device --------------------------------------------------------------------------

class Device;

// The IDirect3DDevice face of a Device. Its count is refs1_, kept apart from the IDirect3DDevice2
// count. Every call forwards to the device.
class DeviceFace1 final : public IDirect3DDevice {
 public:
  HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCaps(LPD3DDEVICEDESC hw, LPD3DDEVICEDESC hel) override;
  Device* device = nullptr;
};

// SetRenderState rejects any state number from here up; rs_ has this many entries.
constexpr int kStates = 64;

class Device final : public IDirect3DDevice2, public PlReleased {
 public:
  // The device lives while either interface has a count.
  bool StillHeld() const override { return refs1_ + refs2_ != 0; }
  Device(PlSurface* target, const PlD3DDevice& desc) : target_(target), desc_(desc) {
    first_.device = this;
    // The device holds its target surface until MaybeDestroy gives the count back through
    // PL_SurfaceReleaseExtra.
    ++target_->extraRefs;
    // Direct3D's defaults: the depth test is on when the surface has a Z-buffer.
    rs_[D3DRENDERSTATE_ZENABLE] = ZBuffer() ? 1 : 0;
    // States not set here start at 0.
    rs_[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    rs_[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    rs_[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    rs_[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    rs_[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
    rs_[D3DRENDERSTATE_TEXTUREMIN] = D3DFILTER_NEAREST;
    rs_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    rs_[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    rs_[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    rs_[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Registering the device lets PL_D3DFlushAll and RecomputePending reach it.
    Reg().devices.push_back(this);
  }

  HRESULT QueryInterface(REFIID iid, LPVOID* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (dead_) return DDERR_INVALIDOBJECT;
    if (IsEqualGUID(iid, IID_IDirect3DDevice2) || IsEqualGUID(iid, IID_IUnknown)) {
      // IUnknown is answered with the IDirect3DDevice2 face and its count.
      ++refs2_;
      *out = static_cast<IDirect3DDevice2*>(this);
      return DD_OK;
    }
    if (IsEqualGUID(iid, IID_IDirect3DDevice)) {
      ++refs1_;
      *out = static_cast<IDirect3DDevice*>(&first_);
      return DD_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return dead_ ? 0 : ++refs2_; }
  ULONG Release() override {
    if (refs2_ == 0) return 0;
    // The count is read before MaybeDestroy, which may bury the object.
    const ULONG left = --refs2_;
    MaybeDestroy();
    return left;
  }
  ULONG AddRef1() { return dead_ ? 0 : ++refs1_; }
  ULONG Release1() {
    if (refs1_ == 0) return 0;
    const ULONG left = --refs1_;
    MaybeDestroy();
    return left;
  }

  HRESULT GetCaps(LPD3DDEVICEDESC hw, LPD3DDEVICEDESC hel) override {
    if (dead_) return DDERR_INVALIDOBJECT;
    if (!hw || !hel || hw->dwSize != sizeof(D3DDEVICEDESC) || hel->dwSize != sizeof(D3DDEVICEDESC))
      return DDERR_INVALIDPARAMS;
    *hw = desc_.hardware;
    *hel = desc_.emulation;
    return DD_OK;
  }
  HRESULT AddViewport(LPDIRECT3DVIEWPORT2 v) override {
    if (dead_) return DDERR_INVALIDOBJECT;
    if (!v) return DDERR_INVALIDPARAMS;
    auto* vp = static_cast<Viewport*>(v);
    if (vp->Dead()) return DDERR_INVALIDOBJECT;
    // Adding a viewport twice is a no-op and takes no second reference.
    if (vp->device == this) return DD_OK;
    // A viewport belongs to one device at a time, so it is first removed from the previous
    // device's list.
    if (vp->device) vp->device->DropViewport(vp);
    vp->device = this;
    // The device's reference is given back in MaybeDestroy.
    vp->AddRef();  // the device holds its viewports
    viewports_.push_back(vp);
    return DD_OK;
  }
  HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK cb, LPVOID ctx) override;
  HRESULT BeginScene() override {
    if (dead_) return DDERR_INVALIDOBJECT;
    inScene_ = true;
    return DD_OK;
  }
  HRESULT EndScene() override {
    if (dead_) return DDERR_INVALIDOBJECT;
    // Flushing here makes the scene's triangles reach the surface before the application presents
    // or reads it.
    Flush();
    inScene_ = false;
    return DD_OK;
  }
  HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT2 v) override {
    if (dead_) return DDERR_INVALIDOBJECT;
    auto* vp = static_cast<Viewport*>(v);
    // Only a viewport added to this device can become current.
    if (!vp || vp->device != this) return DDERR_INVALIDPARAMS;
    current_ = vp;
    return DD_OK;
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
    if (dead_) return DDERR_INVALIDOBJECT;
    if (static_cast<DWORD>(s) >= static_cast<DWORD>(kStates)) return DDERR_INVALIDPARAMS;
    // An unchanged value keeps the batch. A changed one first draws the batch, because ApplyStates
    // reads rs_ only at flush time and the old triangles must keep the old states.
    if (rs_[s] == v) return DD_OK;
    Flush();
    rs_[s] = v;
    return DD_OK;
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vt, LPVOID vertices, DWORD count, DWORD) override {
    if (dead_) return DDERR_INVALIDOBJECT;
    // Only pre-transformed, lit triangle lists are drawn.
    if (type != D3DPT_TRIANGLELIST || vt != D3DVT_TLVERTEX || !vertices) return DDERR_INVALIDPARAMS;
    // Every accepted call is counted, even one that adds no triangle.
    ++g_stats.primitives;
    // Vertices of an unfinished last triangle are dropped: a count of 8 keeps 6, which is 2
    // triangles.
    const DWORD n = count - count % 3;
    if (n == 0) return DD_OK;
    const auto* v = static_cast<const D3DTLVERTEX*>(vertices);
    batch_.insert(batch_.end(), v, v + n);
    g_stats.triangles += n / 3;
    // This tells the CPU-access paths that some device has triangles waiting.
    PL_D3DPending = true;
    return DD_OK;
  }

  // Draws the collected triangles.
  void Flush();
  bool HasBatch() const { return !batch_.empty(); }
  HRESULT Clear(const Viewport* vp, DWORD count, LPD3DRECT rects, DWORD flags);
  // Only unlinks the viewport; giving back the device's reference is left to the caller.
  void DropViewport(Viewport* vp) {
    viewports_.erase(std::remove(viewports_.begin(), viewports_.end(), vp), viewports_.end());
    if (current_ == vp) current_ = nullptr;
    vp->device = nullptr;
  }

 private:
  ~Device() = default;
  void MaybeDestroy();
  // Returns the first attached surface with the Z-buffer cap that is still live, or null.
  PlSurface* ZBuffer() const {
    for (const PlSurface::Attachment& a : target_->attached)
      if ((a.surface->caps & DDSCAPS_ZBUFFER) && pldd::Live(a.surface)) return a.surface;
    return nullptr;
  }
  bool Bind();
  void ApplyStates(Renderer* r);

  PlSurface* target_;
  PlD3DDevice desc_;
  DeviceFace1 first_;
  // The device starts with the one IDirect3DDevice2 reference that CreateDevice hands out.
  ULONG refs1_ = 0, refs2_ = 1;
  // Indexed by render state number.
  DWORD rs_[kStates] = {};
  // Triangles waiting to be drawn, in submission order; the size is always a multiple of 3.
  std::vector<D3DTLVERTEX> batch_;
  std::vector<Viewport*> viewports_;
  Viewport* current_ = nullptr;
  bool inScene_ = false;
  bool dead_ = false;
  // attached_ is the colour texture now on the framebuffer, so that it is re-attached only when
  // the surface's image changes.
  GLuint fbo_ = 0, depth_ = 0, attached_ = 0;
  // These describe the current depth renderbuffer, so that it is rebuilt only when the Z-buffer's
  // depth or the target's size changes.
  int depthBits_ = 0, depthWidth_ = 0, depthHeight_ = 0;
};

HRESULT DeviceFace1::QueryInterface(REFIID iid, LPVOID* out) { return device->QueryInterface(iid, out); }
ULONG DeviceFace1::AddRef() { return device->AddRef1(); }
ULONG DeviceFace1::Release() { return device->Release1(); }
HRESULT DeviceFace1::GetCaps(LPD3DDEVICEDESC hw, LPD3DDEVICEDESC hel) { return device->GetCaps(hw, hel); }

// The order matters. The batch is drawn while the target is still held. The viewports are unlinked
// and released. The device leaves the registry before RecomputePending, so the flag reflects only
// the remaining devices. GL objects are deleted only when the context can be made current. The
// target is released last, after this object is buried.
void Device::MaybeDestroy() {
  if (refs1_ + refs2_ != 0) return;
  Flush();
  // A copy is needed because DropViewport edits viewports_ during the loop.
  std::vector<Viewport*> vps = viewports_;
  for (Viewport* vp : vps) {
    DropViewport(vp);
    vp->Release();
  }
  auto& list = Reg().devices;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  RecomputePending();
  if (PL_GLMakeCurrent()) {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
  }
  fbo_ = depth_ = 0;
  // Swapping with empty vectors frees their memory, not just their contents.
  std::vector<D3DTLVERTEX>().swap(batch_);
  std::vector<Viewport*>().swap(viewports_);
  dead_ = true;
  PlSurface* t = target_;
  target_ = nullptr;
  PL_Bury(this);
  PL_SurfaceReleaseExtra(t);
}

ULONG Viewport::Release() {
  if (refs_ == 0) return 0;
  if (--refs_ > 0) return refs_;
  if (device) device->DropViewport(this);
  PL_Bury(this);
  return 0;
}

HRESULT Viewport::Clear(DWORD count, LPD3DRECT rects, DWORD flags) {
  // A viewport not added to any device, or removed from one, cannot clear.
  if (!device) return DDERR_INVALIDOBJECT;
  if (count && !rects) return DDERR_INVALIDPARAMS;
  return device->Clear(this, count, rects, flags);
}

HRESULT Device::EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK cb, LPVOID ctx) {
  if (dead_) return DDERR_INVALIDOBJECT;
  if (!cb) return DDERR_INVALIDPARAMS;
  // The offered formats are RGB565, ARGB1555 and 8-bit palette-indexed; the callback can stop the
  // list with D3DENUMRET_CANCEL.
  DDSURFACEDESC formats[] = {PL_D3DTextureFormat(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0),
                             PL_D3DTextureFormat(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000),
                             PL_D3DTextureFormat(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0)};
  for (DDSURFACEDESC& f : formats)
    if (cb(&f, ctx) == D3DENUMRET_CANCEL) break;
  return DD_OK;
}

// Points the device's framebuffer at the target's GL image and a matching depth buffer. It fails
// when the surface gives no drawable image. The framebuffer is made once and kept.
bool Device::Bind() {
  PlSurfaceImage* im = PL_SurfaceImageForDraw(target_, true);
  if (!im) return false;
  if (!fbo_) glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  if (attached_ != im->color) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, im->color, 0);
    attached_ = im->color;
  }
  // The depth buffer is the Z-buffer attached to the surface, at its depth.
  const PlSurface* z = ZBuffer();
  const int bits = z ? static_cast<int>(z->format.dwZBufferBitDepth) : 0;
  // The buffer is rebuilt when the depth changes, or when there is depth and the target's size
  // changed. A 16-bit Z-buffer gets GL_DEPTH_COMPONENT16, and any other nonzero depth gets 24
  // bits.
  if (bits != depthBits_ || (bits && (depthWidth_ != target_->width || depthHeight_ != target_->height))) {
    if (!depth_) glGenRenderbuffers(1, &depth_);
    if (bits) {
      glBindRenderbuffer(GL_RENDERBUFFER, depth_);
      glRenderbufferStorage(GL_RENDERBUFFER, bits == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, target_->width,
                            target_->height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
      // A new depth buffer starts far.
      glDepthMask(GL_TRUE);
      glClearDepth(1.0);
      glClear(GL_DEPTH_BUFFER_BIT);
    } else {
      // Without a Z-buffer the depth attachment is removed, and depthBits_ of 0 turns the depth
      // test off in ApplyStates.
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    depthBits_ = bits;
    depthWidth_ = target_->width;
    depthHeight_ = target_->height;
  }
  // Drawing always covers the whole target, since the vertices are already in screen pixels.
  glViewport(0, 0, target_->width, target_->height);
  return true;
}

void Device::ApplyStates(Renderer* r) {
  // The depth test needs both an attached depth buffer and ZENABLE.
  const bool z = depthBits_ && rs_[D3DRENDERSTATE_ZENABLE];
  if (z) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CmpToGL(rs_[D3DRENDERSTATE_ZFUNC]));
    glDepthMask(rs_[D3DRENDERSTATE_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  if (rs_[D3DRENDERSTATE_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    glBlendFunc(BlendToGL(rs_[D3DRENDERSTATE_SRCBLEND]), BlendToGL(rs_[D3DRENDERSTATE_DESTBLEND]));
  } else {
    glDisable(GL_BLEND);
  }
  // Screen y grows downwards here and upwards in OpenGL's window, which turns every winding
  // round: a triangle clockwise on the screen is counter-clockwise (front) for OpenGL.
  const DWORD cull = rs_[D3DRENDERSTATE_CULLMODE];
  // The default D3DCULL_CCW culls triangles that are counter-clockwise on screen, which are
  // OpenGL's back faces. D3DCULL_CW culls front faces. Any other value culls nothing.
  if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
    glEnable(GL_CULL_FACE);
    glCullFace(cull == D3DCULL_CW ? GL_FRONT : GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }

  PlSurfaceImage* tex = nullptr;
  // A handle of 0, or one no longer registered (its surface gone), draws untextured.
  if (const DWORD h = rs_[D3DRENDERSTATE_TEXTUREHANDLE]) {
    auto it = Reg().textures.find(h);
    if (it != Reg().textures.end()) tex = PL_SurfaceImageForDraw(it->second, false);
  }
  glUniform2f(r->uSize, static_cast<float>(target_->width), static_cast<float>(target_->height));
  glUniform1i(r->uFlat, rs_[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT);
  glUniform1i(r->uTextured, tex != nullptr);
  glUniform1i(r->uPerspective, rs_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0);
  // Keying needs the colour-key state on and a texture image that has a key.
  glUniform1i(r->uKey, tex && tex->keyed && rs_[D3DRENDERSTATE_COLORKEYENABLE]);
  glUniform1i(r->uTexAlpha, tex && tex->hasAlpha);
  // The value is passed as it is; the shader acts only on 1, 2 and 4.
  glUniform1i(r->uBlend, static_cast<GLint>(rs_[D3DRENDERSTATE_TEXTUREMAPBLEND]));
  glUniform1i(r->uAlphaTest, rs_[D3DRENDERSTATE_ALPHATESTENABLE] != 0);
  glUniform1i(r->uAlphaFunc, static_cast<GLint>(rs_[D3DRENDERSTATE_ALPHAFUNC]));
  // Only the low byte of the reference is used, matching the shader's 0..255 alpha.
  glUniform1f(r->uAlphaRef, static_cast<float>(rs_[D3DRENDERSTATE_ALPHAREF] & 0xFF));
  if (tex) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, tex->mask);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex->color);
    // Only D3DFILTER_LINEAR gives linear sampling; every other mode, mipmapped ones included,
    // samples the nearest texel.
    const auto filter = [](DWORD f) { return f == D3DFILTER_LINEAR ? GL_LINEAR : GL_NEAREST; };
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter(rs_[D3DRENDERSTATE_TEXTUREMAG]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter(rs_[D3DRENDERSTATE_TEXTUREMIN]));
    // Repeat wrapping matches the fract() the shader uses for the key lookup.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
}

// The batch is taken out and the pending flag recomputed before any GL call. If OpenGL or the
// target's image is missing, the triangles are dropped rather than kept for later.
void Device::Flush() {
  if (batch_.empty()) return;
  std::vector<D3DTLVERTEX> vertices;
  vertices.swap(batch_);
  RecomputePending();
  Renderer* r = R();
  if (!r || !Bind()) return;
  glUseProgram(r->program);
  glBindVertexArray(r->vao);
  ApplyStates(r);
  glBindBuffer(GL_ARRAY_BUFFER, r->vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(D3DTLVERTEX)), vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  ++g_stats.drawCalls;
  // This tells the surface code that the target's GL image has been drawn to.
  PL_SurfaceImageDrawn(target_);
}

// The background's colour as the page stores it, so that a clear gives the same RGB565
// pixel as the CPU's conversion of the same colour: each channel rounded to 8 bits, then
// its top bits.
void BackgroundColor(D3DMATERIALHANDLE h, float rgb[3]) {
  // No material, or an unknown one, clears to black.
  rgb[0] = rgb[1] = rgb[2] = 0.0f;
  auto it = Reg().materials.find(h);
  if (it == Reg().materials.end()) return;
  const D3DCOLORVALUE& d = it->second->data.diffuse;
  const float channel[3] = {d.r, d.g, d.b};
  const int bits[3] = {5, 6, 5};
  for (int i = 0; i < 3; ++i) {
    // A channel of 0.5 gives lround(127.5) = 128. In 5 bits that is 128 >> 3 = 16, and 16/31 ≈
    // 0.516 writes 16 back. Green keeps 6 bits: 128 >> 2 = 32, giving 32/63.
    const int c8 = static_cast<int>(std::lround(std::clamp(channel[i], 0.0f, 1.0f) * 255.0f));
    const int top = c8 >> (8 - bits[i]);
    rgb[i] = static_cast<float>(top) / static_cast<float>((1 << bits[i]) - 1);
  }
}

HRESULT Device::Clear(const Viewport* vp, DWORD count, LPD3DRECT rects, DWORD flags) {
  // Flushing first puts earlier triangles under the clear, not over it.
  Flush();
  const bool color = (flags & D3DCLEAR_TARGET) != 0, depth = (flags & D3DCLEAR_ZBUFFER) != 0;
  // With no rectangles or no flags nothing is cleared, but the flush has already happened.
  if (!count || (!color && !depth)) return DD_OK;
  // A clear of the whole page needs nothing of what the memory holds.
  for (DWORD i = 0; color && i < count; ++i) {
    const D3DRECT& c = rects[i];
    if (c.x1 <= 0 && c.y1 <= 0 && c.x2 >= target_->width && c.y2 >= target_->height && target_->image) {
      // Only colour clears are checked, and the first covering rectangle is enough.
      target_->image->state = PlSurfaceImage::kSame;
      break;
    }
  }
  // Without OpenGL or a drawable image the clear fails as DDERR_GENERIC.
  if (!R() || !Bind()) return DDERR_GENERIC;
  float rgb[3];
  BackgroundColor(vp->background, rgb);
  glClearColor(rgb[0], rgb[1], rgb[2], 1.0f);
  glClearDepth(1.0);
  // The depth mask is forced on because glClear obeys it; ApplyStates sets it again before a draw
  // that tests depth.
  glDepthMask(GL_TRUE);
  glEnable(GL_SCISSOR_TEST);
  // Depth is cleared only when a depth buffer is attached; a mask of 0 skips every rectangle.
  const GLbitfield mask = (color ? GL_COLOR_BUFFER_BIT : 0) | (depth && depthBits_ ? GL_DEPTH_BUFFER_BIT : 0);
  for (DWORD i = 0; i < count; ++i) {
    // Rectangles are clipped to the target: (−10, 0, 700, 480) on 640×480 becomes (0, 0, 640,
    // 480). No flip is needed, since the vertex shader also puts screen row 0 at OpenGL's row 0.
    const LONG x1 = std::max<LONG>(rects[i].x1, 0), y1 = std::max<LONG>(rects[i].y1, 0);
    const LONG x2 = std::min<LONG>(rects[i].x2, target_->width), y2 = std::min<LONG>(rects[i].y2, target_->height);
    if (x2 <= x1 || y2 <= y1 || !mask) continue;
    glScissor(x1, y1, x2 - x1, y2 - y1);
    glClear(mask);
  }
  glDisable(GL_SCISSOR_TEST);
  // A depth-only clear leaves the colour image as it was.
  if (color) PL_SurfaceImageDrawn(target_);
  return DD_OK;
}

// The flag is true exactly when some registered device still has triangles waiting.
void RecomputePending() {
  PL_D3DPending = false;
  for (const Device* d : Reg().devices) PL_D3DPending |= d->HasBatch();
}

// ---- Textures ----------------------------------------------------------------------------

}  // namespace

// The IDirect3DTexture of one surface. While the interface is held, so is the surface.
class PlD3DTexture final : public IDirect3DTexture, public PlReleased {
 public:
  // The object starts with no count; PL_GLQueryTexture adds the first.
  explicit PlD3DTexture(PlSurface* s) : surface(s) {}
  // Dead once both the surface and the last count are gone.
  bool StillHeld() const override { return refs != 0; }
  HRESULT QueryInterface(REFIID iid, LPVOID* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Once the surface is gone, the object answers every call with DDERR_INVALIDOBJECT.
    if (!surface) return DDERR_INVALIDOBJECT;
    if (IsEqualGUID(iid, IID_IDirect3DTexture) || IsEqualGUID(iid, IID_IUnknown)) {
      AddRef();
      *out = static_cast<IDirect3DTexture*>(this);
      return DD_OK;
    }
    // Other interfaces are answered by the surface itself.
    return surface->face1->QueryInterface(iid, out);
  }
  ULONG AddRef() override {
    // Once the surface is gone and no count remains, the object is dead.
    if (!surface && refs == 0) return 0;
    // The first count takes an extra count on the surface, which keeps the surface alive while the
    // interface is held.
    if (refs++ == 0 && surface) ++surface->extraRefs;
    return refs;
  }
  ULONG Release() override {
    if (refs == 0) return 0;
    if (--refs > 0) return refs;
    // The surface may go now, and this object with it.
    PlSurface* s = surface;
    if (s) PL_SurfaceReleaseExtra(s);
    else PL_Bury(this);
    return 0;
  }
  HRESULT GetHandle(LPDIRECT3DDEVICE device, D3DTEXTUREHANDLE* out) override {
    if (!device || !out) return DDERR_INVALIDPARAMS;
    if (!surface) return DDERR_INVALIDOBJECT;
    // The handle is made once and kept while the surface lives; the device is only checked for
    // null.
    if (!handle) {
      handle = ++Reg().next;
      Reg().textures[handle] = surface;
    }
    *out = handle;
    return DD_OK;
  }
  HRESULT Load(LPDIRECT3DTEXTURE source) override;

  PlSurface* surface;  // null once the surface is gone
  ULONG refs = 0;
  DWORD handle = 0;
};

HRESULT PlD3DTexture::Load(LPDIRECT3DTEXTURE source) {
  if (!source) return DDERR_INVALIDPARAMS;
  PlSurface* src = static_cast<PlD3DTexture*>(source)->surface;
  PlSurface* dst = surface;
  if (!pldd::Live(src) || !pldd::Live(dst)) return DDERR_INVALIDOBJECT;
  // Sizes and pixel widths must match, since rows are copied byte for byte without conversion.
  if (src->width != dst->width || src->height != dst->height || src->bytesPerPixel != dst->bytesPerPixel)
    return DDERR_INVALIDPARAMS;
  if (src->locked || dst->locked) return DDERR_SURFACEBUSY;
  // A video-memory destination must get video memory before it can take the load.
  if ((dst->caps & DDSCAPS_VIDEOMEMORY) && !PL_TakeVideoMemory(dst)) return DDERR_OUTOFVIDEOMEMORY;
  // Loading a texture onto itself passes every check and does nothing.
  if (src == dst) return DD_OK;
  // Both surfaces are brought to memory first, which draws any waiting triangles, so the copy sees
  // their current pixels.
  PL_SurfaceToMemory(src);
  PL_SurfaceToMemory(dst);
  const size_t row = static_cast<size_t>(src->width) * src->bytesPerPixel;
  for (int y = 0; y < src->height; ++y) std::memcpy(dst->Row(y), src->Row(y), row);
  // The palette is copied only when both surfaces have one.
  if (src->palette && dst->palette) std::memcpy(dst->palette->entries, src->palette->entries, sizeof src->palette->entries);
  // This marks the copied memory as newer than the destination's GL image.
  PL_SurfaceImageOf(dst)->state = PlSurfaceImage::kMemoryNewer;
  return DD_OK;
}

// Called when a surface's image goes away. Removing the handle makes render states that name it
// draw untextured, and the interface then fails its calls.
void PL_D3DTextureGone(PlSurface* s, PlSurfaceImage* im) {
  (void)s;
  PlD3DTexture* t = im->texture;
  if (!t) return;
  if (t->handle) Reg().textures.erase(t->handle);
  t->handle = 0;
  t->surface = nullptr;
  if (t->refs == 0) PL_Bury(t);  // else the last Release ends it
}

// Only texture surfaces have this interface. Each image has one PlD3DTexture, made on the first
// query, and every query adds a count.
HRESULT PL_GLQueryTexture(PlSurface* s, LPVOID* out) {
  if (!(s->caps & DDSCAPS_TEXTURE)) return E_NOINTERFACE;
  PlSurfaceImage* im = PL_SurfaceImageOf(s);
  if (!im->texture) im->texture = new PlD3DTexture(s);
  im->texture->AddRef();
  *out = static_cast<IDirect3DTexture*>(im->texture);
  return DD_OK;
}

// ---- Direct3D ----------------------------------------------------------------------------

namespace {

// There is one object per DirectDraw object, found through Objects. It holds an extra count on the
// DirectDraw object until its own count reaches 0.
class Direct3D final : public IDirect3D2, public PlReleased {
 public:
  explicit Direct3D(PlDDraw* dd) : dd_(dd) { ++dd_->extraRefs; }
  bool StillHeld() const override { return refs_ != 0; }
  HRESULT QueryInterface(REFIID iid, LPVOID* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!dd_) return DDERR_INVALIDOBJECT;
    if (IsEqualGUID(iid, IID_IDirect3D2) || IsEqualGUID(iid, IID_IUnknown)) {
      AddRef();
      *out = static_cast<IDirect3D2*>(this);
      return DD_OK;
    }
    // Other interfaces are answered by the DirectDraw object.
    return dd_->face1->QueryInterface(iid, out);
  }
  ULONG AddRef() override { return dd_ ? ++refs_ : 0; }
  ULONG Release() override;
  HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK cb, LPVOID ctx) override {
    if (!dd_) return DDERR_INVALIDOBJECT;
    if (!cb) return DDERR_INVALIDPARAMS;
    std::vector<PlD3DDevice> list = PL_D3DDevices();  // a callback may change the list
    for (PlD3DDevice& d : list)
      if (cb(&d.guid, d.description.data(), d.name.data(), &d.hardware, &d.emulation, ctx) == D3DENUMRET_CANCEL)
        break;
    return DD_OK;
  }
  HRESULT CreateMaterial(LPDIRECT3DMATERIAL2* out, IUnknown*) override {
    if (!dd_) return DDERR_INVALIDOBJECT;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = new Material;
    return DD_OK;
  }
  HRESULT CreateViewport(LPDIRECT3DVIEWPORT2* out, IUnknown*) override {
    if (!dd_) return DDERR_INVALIDOBJECT;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = new Viewport;
    return DD_OK;
  }
  HRESULT CreateDevice(REFCLSID guid, LPDIRECTDRAWSURFACE surface, LPDIRECT3DDEVICE2* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!dd_) return DDERR_INVALIDOBJECT;
    PlSurface* s = PL_SurfaceOf(surface);
    if (!pldd::Live(s)) return DDERR_INVALIDPARAMS;
    const PlD3DDevice* found = nullptr;
    // If several devices share the GUID, the last match is used.
    for (const PlD3DDevice& d : PL_D3DDevices())
      if (IsEqualGUID(d.guid, guid)) found = &d;
    if (!found) return DDERR_INVALIDPARAMS;
    // Only a device with a hardware part draws, and only with OpenGL.
    if (found->hardware.dcmColorModel != D3DCOLOR_RGB || !R()) return DDERR_UNSUPPORTED;
    if (!(s->caps & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
    // The surface must give a drawable GL image.
    if (!PL_SurfaceImageForDraw(s, true)) return DDERR_INVALIDPIXELFORMAT;
    *out = new Device(s, *found);
    return DD_OK;
  }

 private:
  ~Direct3D() = default;
  PlDDraw* dd_;
  ULONG refs_ = 1;
};

// Maps each DirectDraw object to its one living Direct3D object.
std::map<PlDDraw*, Direct3D*>& Objects() {
  static std::map<PlDDraw*, Direct3D*> m;
  return m;
}

ULONG Direct3D::Release() {
  if (refs_ == 0) return 0;
  if (--refs_ > 0) return refs_;
  // The entry goes before the object is buried, so the next query makes a new one.
  Objects().erase(dd_);
  PlDDraw* dd = dd_;
  dd_ = nullptr;
  PL_Bury(this);
  PL_DDrawReleaseExtra(dd);
  return 0;
}

}  // namespace

HRESULT PL_GLQueryDirect3D(PlDDraw* dd, LPVOID* out) {
  // A reference into the map, so a new object is stored under dd by the assignment.
  Direct3D*& d = Objects()[dd];
  if (d) {
    d->AddRef();
  } else {
    d = new Direct3D(dd);
  }
  *out = static_cast<IDirect3D2*>(d);
  return DD_OK;
}

// Draws every device's waiting triangles; devices with an empty batch return at once.
void PL_D3DFlushAll() {
  const std::vector<Device*> devices = Reg().devices;
  for (Device* d : devices) d->Flush();
  // Every batch has been taken by now, either drawn or dropped, so nothing is pending.
  PL_D3DPending = false;
}

// Builds a texture-caps surface description from a pixel format: for example, masks 0x7C00,
// 0x03E0, 0x001F and 0x8000 at 16 bits describe ARGB1555.
DDSURFACEDESC PL_D3DTextureFormat(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
  d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  d.ddpfPixelFormat.dwFlags = flags;
  d.ddpfPixelFormat.dwRGBBitCount = bits;
  d.ddpfPixelFormat.dwRBitMask = r;
  d.ddpfPixelFormat.dwGBitMask = g;
  d.ddpfPixelFormat.dwBBitMask = b;
  d.ddpfPixelFormat.dwRGBAlphaBitMask = a;
  return d;
}

// Gives a reference to the live counters, so callers can change them in place.
PlD3DStats& PL_D3DStatsRef() { return g_stats; }
// Returns a copy, unaffected by later drawing.
PlD3DStats PL_GetD3DStats() { return g_stats; }
void PL_ResetD3DStats() { g_stats = {}; }
