/*
 * Prepares each face for the Direct3D driver according to its render method. A setup first sends
 * the current material's device states through SetStates, then fills colour, alpha and texture
 * coordinates of the three OV_CurTransformed vertices. Device states are written once per run of
 * faces that share a material, tracked by OV_LastStateMaterial, while vertex data is written for
 * every face. Lit setups sum light into the OV_Lit* globals, starting from the ambient colour, and
 * OV_D3DMethodRows maps render method numbers to these setups.
 */
#include "ddraw/d3dsetup.h"

#include "ddraw/d3dface.h"
#include "ddraw/ovhrdwre.h"
#include "engine/ov_camera.h"
#include "engine/ov_driver.h"
#include "engine/ov_face_state.h"
#include "engine/ov_lighting.h"
#include "engine/ov_lights.h"
#include "platform/d3d.h"

float OV_LitRed = 0.0f, OV_LitGreen = 0.0f, OV_LitBlue = 0.0f;
float OV_D3DAmbientRed = 0.0f, OV_D3DAmbientGreen = 0.0f, OV_D3DAmbientBlue = 0.0f;

namespace {

// Every state write passes here, so without a device interface the setups still fill vertices but
// change no state.
void State(D3DRENDERSTATETYPE state, DWORD value) {
  if (OV_D3DDeviceInterface) OV_D3DDeviceInterface->SetRenderState(state, value);
}

// ---- State groups ---------------------------------------------------------------------

void BlendOff() {
  // With neither OV_D3DAlphaBlend nor OV_D3DAlphaStippled set, nothing is sent; with both set,
  // only blending is turned off.
  if (OV_D3DAlphaBlend) State(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  else if (OV_D3DAlphaStippled) State(D3DRENDERSTATE_STIPPLEDALPHA, 0);
}

// Source-over blending: the result is texel x alpha plus destination x (1 - alpha).
void SourceAlphaBlend() {
  State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// Passes pixels with alpha 1 or more, so only alpha 0 is discarded.
void AlphaTestOn() {
  State(D3DRENDERSTATE_ALPHATESTENABLE, 1);
  State(D3DRENDERSTATE_ALPHAREF, 1);
  State(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

// Colour keying is switched on in every branch. Blending and the alpha test are added only when
// OV_D3DAlphaBlend is set, and when only stippling is available the stipple is turned off.
void ColorKeyOn() {
  if (OV_D3DAlphaBlend) {
    State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    SourceAlphaBlend();
    AlphaTestOn();
  } else if (OV_D3DAlphaStippled) {
    State(D3DRENDERSTATE_STIPPLEDALPHA, 0);
  }
  State(D3DRENDERSTATE_COLORKEYENABLE, 1);
}

void TextureBlend(D3DTEXTUREBLEND blend) { State(D3DRENDERSTATE_TEXTUREMAPBLEND, blend); }
void ShadeMode(D3DSHADEMODE mode) { State(D3DRENDERSTATE_SHADEMODE, mode); }

// Handle 0 drops the texture. The alpha test, colour key and blend that textured rows may have
// left on are all turned off.
void OpaqueUntextured() {
  State(D3DRENDERSTATE_TEXTUREHANDLE, 0);
  State(D3DRENDERSTATE_ALPHATESTENABLE, 0);
  State(D3DRENDERSTATE_COLORKEYENABLE, 0);
  BlendOff();
}

// The three opaque textured rows: blend, shade mode, then colour key and alpha test off.
void OpaqueModulated(D3DSHADEMODE mode) {
  TextureBlend(D3DTBLEND_MODULATE);
  ShadeMode(mode);
  State(D3DRENDERSTATE_COLORKEYENABLE, 0);
  State(D3DRENDERSTATE_ALPHATESTENABLE, 0);
  BlendOff();
}

void Keyed(D3DTEXTUREBLEND blend, D3DSHADEMODE mode) {
  TextureBlend(blend);
  ShadeMode(mode);
  ColorKeyOn();
}

// The common frame: states only when asked and only on a change of material (pointer
// comparison); textured rows select the material's texture and ask for perspective first.
bool StatesDue() { return OV_D3DSetStates == 1 && OV_CurMaterial && OV_CurMaterial != OV_LastStateMaterial; }

// Textured rows select the material's texture before the row's own states. OV_LastStateMaterial is
// set only after all states are sent. Because the check is by material alone, a state changed
// elsewhere between two faces of one material is not sent again.
template <class States>
void SetStates(bool textured, States states) {
  if (!StatesDue()) return;
  if (textured) {
    OVGFX_SelectTexture(OV_CurMaterial->texture);
    State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
  }
  states();
  OV_LastStateMaterial = OV_CurMaterial;
}

// Without a material or a face mapping array, the setups leave the vertices untouched.
bool VerticesDue() { return OV_D3DComputeVertices == 1 && OV_CurMaterial && OV_D3DFaceMapping; }

// The face mapping array holds nine values per face: u of corners 0..2, then v at 3..5, then shade
// at 6..8.
float FaceU(int k) { return OV_D3DFaceMapping[k].real(); }
float FaceV(int k) { return OV_D3DFaceMapping[3 + k].real(); }
float Shade(int k) { return OV_D3DFaceMapping[6 + k].real(); }

void SetColor(OV_TransformedVertex* t, float r, float g, float b) {
  t->r = r;
  t->g = g;
  t->b = b;
}

// Values above 255 become 255 and values below 1 become 1, so a lit colour is never fully black;
// e.g. 300 gives 255 and 0.4 gives 1.
void ClampLit() {
  for (float* c : {&OV_LitRed, &OV_LitGreen, &OV_LitBlue}) {
    if (*c > 255.0f) *c = 255.0f;
    if (*c < 1.0f) *c = 1.0f;
  }
}

// Lit += material colour x shade, clamped, when the shade is positive.
void AddShade(float shade) {
  // The negated test also returns on NaN, which a plain shade <= 0 test would let through.
  if (!(shade > 0.0f)) return;
  const OV_Material* m = OV_CurMaterial;
  OV_LitRed += m->r * shade;
  OV_LitGreen += m->g * shade;
  OV_LitBlue += m->b * shade;
  ClampLit();
}

// OV_OneSided is 0 for faces with OV_FACE_BACK. OV_D3D_VertexLight reads it, so it is set before
// any vertex of the face is lit.
void SetOneSided() { OV_OneSided = (OV_CurFace->flags & OV_FACE_BACK) ? 0 : 1; }

// ---- Colour, alpha and texture-coordinate rules ----------------------------------------

void FlatShade() {
  const OV_Material* m = OV_CurMaterial;
  const float s = Shade(0);
  OV_LitRed = m->r * s;
  OV_LitGreen = m->g * s;
  OV_LitBlue = m->b * s;
  for (OV_TransformedVertex* t : OV_CurTransformed) SetColor(t, OV_LitRed, OV_LitGreen, OV_LitBlue);
}

// Each corner gets the material colour times its own shade, unclamped; OV_Lit* is not touched.
void CornerShades() {
  const OV_Material* m = OV_CurMaterial;
  for (int k = 0; k < 3; ++k) {
    const float s = Shade(k);
    SetColor(OV_CurTransformed[k], m->r * s, m->g * s, m->b * s);
  }
}

// The face is lit once from its normal, corner 0's shade is added and clamped, and all three
// vertices share the result.
void LitFlat() {
  SetOneSided();
  OV_D3D_FaceLight(OV_CurFace);
  AddShade(Shade(0));
  for (OV_TransformedVertex* t : OV_CurTransformed) SetColor(t, OV_LitRed, OV_LitGreen, OV_LitBlue);
}

// keyFirst: the key names the material before lighting, so a shared vertex keeps the
// colour (shade included) of the first face of the material; otherwise a vertex with a
// shade of its own is marked as this face's alone (-1).
void LitGouraud(bool keyFirst) {
  SetOneSided();
  const int16_t key = static_cast<int16_t>(OV_CurMaterialNumber);
  for (int k = 0; k < 3; ++k) {
    OV_TransformedVertex* t = OV_CurTransformed[k];
    // A vertex whose key already equals the material number keeps the colour an earlier face gave
    // it and is not relit.
    if (static_cast<int32_t>(t->cacheKey) == static_cast<int32_t>(OV_CurMaterialNumber)) continue;
    if (keyFirst) t->cacheKey = key;
    OV_D3D_VertexLight(OV_CurVertex[k], t);
    const float s = Shade(k);
    AddShade(s);
    SetColor(t, OV_LitRed, OV_LitGreen, OV_LitBlue);
    // A vertex with a positive shade gets -1, which matches no non-negative material number, so
    // the next face relights it; an unshaded vertex is keyed and reused.
    if (!keyFirst) t->cacheKey = s > 0.0f ? int16_t{-1} : key;
  }
}

// White vertex colour leaves the texel unchanged under modulation.
void White() {
  for (OV_TransformedVertex* t : OV_CurTransformed) SetColor(t, 255.0f, 255.0f, 255.0f);
}

void Alpha(float a) {
  for (OV_TransformedVertex* t : OV_CurTransformed) t->alpha = a;
}

constexpr float kEnvScale = 0.000488f;

// Plain materials copy the face's u and v for each corner. Environment-mapped ones take two of the
// vertex's r coordinates, chosen by environmentAxis, centred on 0.5 with v flipped; e.g. axis 0
// with rz 512 and ry 0 gives u about 0.75 and v 0.5.
void Mapping() {
  const OV_Material* m = OV_CurMaterial;
  for (int k = 0; k < 3; ++k) {
    OV_TransformedVertex* t = OV_CurTransformed[k];
    if (!m->environmentMap) {
      t->u = FaceU(k);
      t->v = FaceV(k);
      continue;
    }
    const OV_Vertex* v = OV_CurVertex[k];
    switch (m->environmentAxis) {
      case 0: t->u = 0.5f + kEnvScale * v->rz, t->v = 0.5f - kEnvScale * v->ry; break;
      case 1: t->u = 0.5f + kEnvScale * v->rx, t->v = 0.5f - kEnvScale * v->rz; break;
      case 2: t->u = 0.5f + kEnvScale * v->rx, t->v = 0.5f - kEnvScale * v->ry; break;
      default: break;  // no mapping for other axes: the coordinates stay as they are
    }
  }
}

// One light pass; the side rule of directional lights is the caller's.
void Light(int32_t nx, int32_t ny, int32_t nz, bool oneSided, const OV_TransformedVertex* at) {
  // Starts from the ambient colour, so with no light on the result is the ambient colour clamped
  // to 1..255.
  OV_LitRed = OV_D3DAmbientRed;
  OV_LitGreen = OV_D3DAmbientGreen;
  OV_LitBlue = OV_D3DAmbientBlue;
  const OV_Material* m = OV_CurMaterial;
  const OV_LightList& list = OV_ActiveLights;
  // A null light array, a count of zero or less, or a null material skips every light.
  const int32_t count = (list.lights && list.count > 0 && m) ? list.count : 0;
  for (int32_t i = 0; i < count; ++i) {
    const OV_Light& light = list.lights[i];
    if (!light.on) continue;
    float s;
    // Type 0 uses the normal through OV_DirectionalLevel, times the light's intensity. Any other
    // type needs a transformed position and is skipped when OV_PointLightAmount returns false.
    if (light.type == 0) {
      s = static_cast<float>(OV_DirectionalLevel(nx, ny, nz, light, oneSided)) * light.intensity;
    } else if (!at || !OV_PointLightAmount(light, *at, &s)) {
      continue;
    }
    // Each light adds light colour x material colour x s per channel before the final clamp; e.g.
    // light red 1, material red 200 and s 0.5 add 100.
    OV_LitRed += light.r * m->r * s;
    OV_LitGreen += light.g * m->g * s;
    OV_LitBlue += light.b * m->b * s;
  }
  ClampLit();
}

}  // namespace

void OV_D3D_FaceLight(const OV_Face* face) {
  // Point lights are measured from corner 0, and the side rule comes from the face's own flag, not
  // from OV_OneSided.
  Light(face->nx, face->ny, face->nz, !(face->flags & OV_FACE_BACK), OV_CurTransformed[0]);
}

void OV_D3D_VertexLight(const OV_Vertex* vertex, const OV_TransformedVertex* transformed) {
  Light(vertex->nx, vertex->ny, vertex->nz, OV_OneSided != 0, transformed);
}

// ---- The seventeen setups ---------------------------------------------------------------

void OV_D3D_SetupCFlat() {
  SetStates(false, OpaqueUntextured);
  // Colours only: no lighting and no texture coordinates.
  if (VerticesDue()) FlatShade();
}

void OV_D3D_SetupFlat() {
  SetStates(false, OpaqueUntextured);
  if (VerticesDue()) LitFlat();
}

// The Gouraud rows select Gouraud shading: without it they would draw in whatever shade
// mode the previous textured material left.
void OV_D3D_SetupCGouraud() {
  SetStates(false, [] {
    OpaqueUntextured();
    ShadeMode(D3DSHADE_GOURAUD);
  });
  if (VerticesDue()) CornerShades();
}

void OV_D3D_SetupGouraud() {
  SetStates(false, [] {
    OpaqueUntextured();
    ShadeMode(D3DSHADE_GOURAUD);
  });
  if (VerticesDue()) LitGouraud(true);
}

void OV_D3D_SetupTextured() {
  SetStates(true, [] {
    // Decal shows texels as they are, so only texture coordinates are written. ALPHAFUNC ALWAYS
    // undoes the compare that AlphaTestOn leaves.
    TextureBlend(D3DTBLEND_DECAL);
    State(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    State(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
    State(D3DRENDERSTATE_COLORKEYENABLE, 0);
    BlendOff();
  });
  if (VerticesDue()) Mapping();
}

void OV_D3D_SetupXTextured() {
  // Decal with colour key: alpha and coordinates are written, vertex colours are not.
  SetStates(true, [] { Keyed(D3DTBLEND_DECAL, D3DSHADE_FLAT); });
  if (!VerticesDue()) return;
  Alpha(255.0f);
  Mapping();
}

void OV_D3D_SetupCFlatTextured() {
  SetStates(true, [] {
    TextureBlend(D3DTBLEND_MODULATE);
    ShadeMode(D3DSHADE_FLAT);
    State(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    State(D3DRENDERSTATE_COLORKEYENABLE, 0);
    BlendOff();
  });
  if (!VerticesDue()) return;
  FlatShade();
  Mapping();
}

// The colour-keyed rows all give their vertices alpha 255: the alpha test (ALPHAREF 1)
// would otherwise drop a vertex that no setup has given an alpha.
void OV_D3D_SetupXCFlatTextured() {
  SetStates(true, [] { Keyed(D3DTBLEND_MODULATE, D3DSHADE_FLAT); });
  if (!VerticesDue()) return;
  FlatShade();
  Alpha(255.0f);
  Mapping();
}

void OV_D3D_SetupFlatTextured() {
  SetStates(true, [] { OpaqueModulated(D3DSHADE_FLAT); });
  if (!VerticesDue()) return;
  LitFlat();
  Mapping();
}

void OV_D3D_SetupXFlatTextured() {
  SetStates(true, [] { Keyed(D3DTBLEND_MODULATE, D3DSHADE_FLAT); });
  if (!VerticesDue()) return;
  LitFlat();
  Alpha(255.0f);
  Mapping();
}

void OV_D3D_SetupCGouraudTextured() {
  SetStates(true, [] { OpaqueModulated(D3DSHADE_GOURAUD); });
  if (!VerticesDue()) return;
  CornerShades();
  Mapping();
}

void OV_D3D_SetupXCGouraudTextured() {
  SetStates(true, [] { Keyed(D3DTBLEND_MODULATE, D3DSHADE_GOURAUD); });
  if (!VerticesDue()) return;
  CornerShades();
  Alpha(255.0f);
  Mapping();
}

void OV_D3D_SetupGouraudTextured() {
  SetStates(true, [] {
    OpaqueModulated(D3DSHADE_GOURAUD);
    // With both transparency flags set, BlendOff turns off only blending; this line turns off
    // stippling as well.
    if (OV_D3DAlphaStippled) State(D3DRENDERSTATE_STIPPLEDALPHA, 0);
  });
  if (!VerticesDue()) return;
  // Shaded corners are keyed -1 and relit for each face.
  LitGouraud(false);
  Mapping();
}

void OV_D3D_SetupXGouraudTextured() {
  SetStates(true, [] { Keyed(D3DTBLEND_MODULATEALPHA, D3DSHADE_GOURAUD); });
  if (!VerticesDue()) return;
  LitGouraud(true);
  Alpha(255.0f);
  Mapping();
}

void OV_D3D_SetupTranslucent() {
  SetStates(true, [] {
    TextureBlend(D3DTBLEND_DECAL);
    ShadeMode(D3DSHADE_FLAT);
    // With blending, the material's a in the vertex alpha sets the transparency through
    // source-over blend; with only stippling, the stipple pattern is used. Colours are not written
    // under decal.
    if (OV_D3DAlphaBlend) {
      State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
      State(D3DRENDERSTATE_ALPHATESTENABLE, 0);
      SourceAlphaBlend();
      State(D3DRENDERSTATE_COLORKEYENABLE, 0);
    } else if (OV_D3DAlphaStippled) {
      State(D3DRENDERSTATE_STIPPLEDALPHA, 1);
    }
  });
  if (!VerticesDue()) return;
  Alpha(OV_CurMaterial->a);
  Mapping();
}

void OV_D3D_SetupXTranslucent() {
  SetStates(true, [] {
    ShadeMode(D3DSHADE_FLAT);
    State(D3DRENDERSTATE_COLORKEYENABLE, 1);
    if (OV_D3DAlphaBlend) {
      // MODULATEALPHA multiplies texel by vertex colour and alpha, so white vertices keep the
      // texel colours while the material's a scales transparency; keyed texels are dropped by the
      // colour key.
      TextureBlend(D3DTBLEND_MODULATEALPHA);
      State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
      SourceAlphaBlend();
      AlphaTestOn();
    } else if (OV_D3DAlphaStippled) {
      TextureBlend(D3DTBLEND_DECAL);
      State(D3DRENDERSTATE_STIPPLEDALPHA, 1);
    }
  });
  if (!VerticesDue()) return;
  White();
  Alpha(OV_CurMaterial->a);
  Mapping();
}

void OV_D3D_SetupLightmap() {
  SetStates(true, [] {
    ShadeMode(D3DSHADE_FLAT);
    TextureBlend(D3DTBLEND_DECAL);
    // Blending here adds source x alpha to the destination, so the map can only brighten what is
    // already drawn; the material's a sets by how much.
    if (OV_D3DAlphaBlend) {
      State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
      State(D3DRENDERSTATE_ALPHATESTENABLE, 0);
      State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
      State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    } else if (OV_D3DAlphaStippled) {
      State(D3DRENDERSTATE_STIPPLEDALPHA, 1);
    }
    State(D3DRENDERSTATE_COLORKEYENABLE, 0);
  });
  if (!VerticesDue()) return;
  White();
  Alpha(OV_CurMaterial->a);
  Mapping();
}

// ---- Methods to setups -------------------------------------------------------------------

namespace {
constexpr OV_D3DMethodRow Row(int32_t method, OV_D3DSetup setup, int32_t deferred) { return {method, setup, deferred}; }
}  // namespace

// Row k holds method k + 1. Deferred is 1 for every colour-keyed, translucent and lightmap setup,
// and also for method 68, which uses the flat setup. Methods 1 and 2 share one setup, as do
// several others.
const OV_D3DMethodRow OV_D3DMethodRows[OV_D3D_METHOD_ROWS] = {
    Row(1, OV_D3D_SetupCFlat, 0),
    Row(2, OV_D3D_SetupCFlat, 0),
    Row(3, OV_D3D_SetupFlat, 0),
    Row(4, OV_D3D_SetupCGouraud, 0),
    Row(5, OV_D3D_SetupGouraud, 0),
    Row(6, OV_D3D_SetupTextured, 0),
    Row(7, OV_D3D_SetupXTextured, 1),
    Row(8, OV_D3D_SetupTextured, 0),
    Row(9, OV_D3D_SetupTextured, 0),
    Row(10, OV_D3D_SetupXTextured, 1),
    Row(11, OV_D3D_SetupXTextured, 1),
    Row(12, OV_D3D_SetupCFlatTextured, 0),
    Row(13, OV_D3D_SetupXCFlatTextured, 1),
    Row(14, OV_D3D_SetupCFlatTextured, 0),
    Row(15, OV_D3D_SetupCFlatTextured, 0),
    Row(16, OV_D3D_SetupXCFlatTextured, 1),
    Row(17, OV_D3D_SetupXCFlatTextured, 1),
    Row(18, OV_D3D_SetupFlatTextured, 0),
    Row(19, OV_D3D_SetupFlatTextured, 0),
    Row(20, OV_D3D_SetupXFlatTextured, 1),
    Row(21, OV_D3D_SetupXFlatTextured, 1),
    Row(22, OV_D3D_SetupFlatTextured, 0),
    Row(23, OV_D3D_SetupXFlatTextured, 1),
    Row(24, OV_D3D_SetupCGouraudTextured, 0),
    Row(25, OV_D3D_SetupXCGouraudTextured, 1),
    Row(26, OV_D3D_SetupCGouraudTextured, 0),
    Row(27, OV_D3D_SetupCGouraudTextured, 0),
    Row(28, OV_D3D_SetupXCGouraudTextured, 1),
    Row(29, OV_D3D_SetupXCGouraudTextured, 1),
    Row(30, OV_D3D_SetupGouraudTextured, 0),
    Row(31, OV_D3D_SetupXGouraudTextured, 1),
    Row(32, OV_D3D_SetupGouraudTextured, 0),
    Row(33, OV_D3D_SetupGouraudTextured, 0),
    Row(34, OV_D3D_SetupXGouraudTextured, 1),
    Row(35, OV_D3D_SetupXGouraudTextured, 1),
    Row(36, OV_D3D_SetupTranslucent, 1),
    Row(37, OV_D3D_SetupXTranslucent, 1),
    Row(38, OV_D3D_SetupTranslucent, 1),
    Row(39, OV_D3D_SetupTranslucent, 1),
    Row(40, OV_D3D_SetupXTranslucent, 1),
    Row(41, OV_D3D_SetupXTranslucent, 1),
    Row(42, OV_D3D_SetupCGouraud, 0),
    Row(43, OV_D3D_SetupGouraud, 0),
    Row(44, OV_D3D_SetupTextured, 0),
    Row(45, OV_D3D_SetupTextured, 0),
    Row(46, OV_D3D_SetupXTextured, 1),
    Row(47, OV_D3D_SetupXTextured, 1),
    Row(48, OV_D3D_SetupCFlatTextured, 0),
    Row(49, OV_D3D_SetupCFlatTextured, 0),
    Row(50, OV_D3D_SetupXCFlatTextured, 1),
    Row(51, OV_D3D_SetupXCFlatTextured, 1),
    Row(52, OV_D3D_SetupFlatTextured, 0),
    Row(53, OV_D3D_SetupFlatTextured, 0),
    Row(54, OV_D3D_SetupXFlatTextured, 1),
    Row(55, OV_D3D_SetupXFlatTextured, 1),
    Row(56, OV_D3D_SetupCGouraudTextured, 0),
    Row(57, OV_D3D_SetupCGouraudTextured, 0),
    Row(58, OV_D3D_SetupXCGouraudTextured, 1),
    Row(59, OV_D3D_SetupXCGouraudTextured, 1),
    Row(60, OV_D3D_SetupGouraudTextured, 0),
    Row(61, OV_D3D_SetupGouraudTextured, 0),
    Row(62, OV_D3D_SetupXGouraudTextured, 1),
    Row(63, OV_D3D_SetupXGouraudTextured, 1),
    Row(64, OV_D3D_SetupTranslucent, 1),
    Row(65, OV_D3D_SetupTranslucent, 1),
    Row(66, OV_D3D_SetupXTranslucent, 1),
    Row(67, OV_D3D_SetupXTranslucent, 1),
    Row(68, OV_D3D_SetupFlat, 1),
    Row(69, OV_D3D_SetupLightmap, 1),
    Row(70, OV_D3D_SetupLightmap, 1),
};
