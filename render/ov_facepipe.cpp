#include "render/ov_facepipe.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/ov_lighting.h"
#include "engine/ov_material.h"
#include "engine/ov_shade.h"
#include "engine/ov_state.h"
#include "engine/ov_texture.h"
#include "engine/ov_viewport.h"
#include "render/ov_clip3d.h"
#include "render/ov_renderlist.h"

OV_Triangle* OV_TriangleList = nullptr;
int32_t OV_DroppedTriangles = 0;

OV_Triangle* OV_CurTriangle = nullptr;
OV_ScreenVertex* OV_CurScreenVertex[3] = {};
OV_FaceValue* OV_SoftFaceMapping = nullptr;
OV_ScreenVertex OV_ClipInput[3] = {};
int32_t OV_ClipFogged = 0;

int32_t OV_FogLevel = 0;
int32_t OV_FogShadeTable = 0;

namespace {

// On the clip path the handler's fog mark is collected here rather than in a list entry,
// which may not exist when the list is full.
OV_Triangle clipMarks;

constexpr float kThirdDirect = std::bit_cast<float>(0x3EAAAAABu);
constexpr float kThirdClipped = std::bit_cast<float>(0x3EAAAA9Fu);

bool MaterialExists(uint32_t number) {
  return OV_Materials && OV_MaxMaterials > 0 && number < static_cast<uint32_t>(OV_MaxMaterials);
}

bool MethodDrawn(int32_t method) { return method >= 1 && method < OV_SHADE_HANDLER_COUNT; }

void SelectMaterial(uint16_t number) {
  OV_CurMaterialNumber = number;
  OV_CurMaterial = &OV_Materials[number];
}

// Face depth by the sort method; other methods leave OV_CurDepth as it was.
[[gnu::always_inline]] inline void FaceDepth(int32_t sortMethod, float z0, float z1, float z2, float third) {
  switch (sortMethod) {
    case 1: OV_CurDepth = std::max(std::max(z0, z1), z2); break;
    case 2: OV_CurDepth = std::min(std::min(z0, z1), z2); break;
    case 3: OV_CurDepth = (z2 + z0 + z1) * third; break;
    default: break;
  }
}

// The distance material; false when the substitute does not exist or is not drawable.
bool DistanceMaterial() {
  if (!OV_MipMapping || !OV_CurMaterial->mipMap) return true;
  const float d = OV_CurDepth;
  int k;
  if (d > OV_MipMapDistance[3]) k = 3;
  else if (d > OV_MipMapDistance[2]) k = 2;
  else if (d > OV_MipMapDistance[1]) k = 1;
  else if (d > OV_MipMapDistance[0]) k = 0;
  else return true;
  const uint16_t number = OV_CurMaterial->mipMapMaterial[k];
  if (!MaterialExists(number)) return false;
  OV_CurMipShift = OV_CurMaterial->mipMapShift[k];
  SelectMaterial(number);
  return MethodDrawn(OV_CurMaterial->renderMethod);
}

// What stays fixed while a face list is queued (nothing the pipeline calls changes it), read
// once per list: the material table, the triangle list with its keys, and the sort method.
struct ListState {
  OV_Material* materials;
  uint32_t materialCount;  // 0 without a table
  OV_Triangle* list;
  int32_t* keys;
  int32_t capacity;  // 0 without the list or its keys
  int32_t sortMethod;
};

ListState CurrentListState() {
  const bool table = OV_Materials && OV_MaxMaterials > 0;
  const bool list = OV_TriangleList && OV_SortKeys;
  return {OV_Materials, table ? static_cast<uint32_t>(OV_MaxMaterials) : 0u, OV_TriangleList, OV_SortKeys,
          list ? OV_MaxPolygons : 0, OV_SortMethod};
}

// The material rule for one side: front needs flag 0x2 and keeps the material, back needs
// 0x4 and takes the back material. Returns the drawn side's render method, 0 when the side is
// not drawn. Both sides take one path, the side's flag and material picked without a branch
// (the facing of neighbouring faces in a mesh often alternates); the front material is known
// to exist and to be drawn, so taking it again changes nothing.
[[gnu::always_inline]] inline int32_t ApplyFacing(const ListState& q, const OV_Face* f, bool front) {
  const uint16_t number = front ? OV_CurMaterialNumber : f->backMaterial;
  if (!(f->flags & (front ? OV_FACE_FRONT : OV_FACE_BACK)) || number >= q.materialCount) return 0;
  OV_CurMaterialNumber = number;
  OV_CurMaterial = &q.materials[number];
  const int32_t method = OV_CurMaterial->renderMethod;
  return MethodDrawn(method) ? method : 0;
}

// Facing of a face that crosses the view volume, decided once in camera space: the sign of
// the triple product of its corners equals the sign of the projected area of every piece
// the clipper can cut from it, so no sliver is flipped or dropped by rounding.
bool FrontFacingInCameraSpace() {
  double p[3][3];
  for (int k = 0; k < 3; ++k) {
    p[k][0] = OV_CurTransformed[k]->cx;
    p[k][1] = OV_CurTransformed[k]->cy;
    p[k][2] = OV_CurTransformed[k]->z;
  }
  const double cx = p[1][1] * p[2][2] - p[1][2] * p[2][1];
  const double cy = p[1][2] * p[2][0] - p[1][0] * p[2][2];
  const double cz = p[1][0] * p[2][1] - p[1][1] * p[2][0];
  double t = p[0][0] * cx + p[0][1] * cy + p[0][2] * cz;
  // Screen y grows downward; a mirrored viewport scale flips the sense.
  if (OV_CurrentViewport.scaleX * OV_CurrentViewport.scaleY < 0.0f) t = -t;
  return !(t > 0.0);
}

bool RoomForOne() {
  if (OV_TriangleList && OV_SortKeys && OV_PolygonCount >= 0 && OV_PolygonCount < OV_MaxPolygons) return true;
  ++OV_DroppedTriangles;
  return false;
}

// The size of a material's texture; false when it has none with an image size.
bool TextureSize(const OV_Material& m, int32_t* width, int32_t* height) {
  const OV_Texture* t = OV_MaterialTexture(m);
  if (!t) return false;
  *width = t->width;
  *height = t->height;
  return *width > 0 && *height > 0;
}

// value x to / from, truncated toward zero, kept inside what a face value can hold (the low
// end stops at -INT32_MAX, which no shade read from a file goes below).
int32_t Rescaled(int32_t value, int32_t to, int32_t from) {
  const int64_t r = static_cast<int64_t>(value) * to / from;
  return static_cast<int32_t>(std::clamp<int64_t>(r, -INT32_MAX, INT32_MAX));
}

// A face holds its u and v in texels of its front material's texture and its shades in the
// front material's range; its back material draws the same fractions of its own texture and
// range, as the Direct3D driver draws them. Writes the face so re-expressed into `out`; false
// when nothing changes (one material, or the same size and range), so that such faces are
// drawn from their own values. Where the front has no texture size (or no shades) the values
// name texels (or shades) of nothing; the back's are then the only units they can be read
// in, and they are drawn as they stand.
bool BackSideFace(const OV_Face& face, const OV_Material& back, OV_Face* out) {
  if (face.material == face.backMaterial || face.material >= static_cast<uint32_t>(OV_MaxMaterials)) return false;
  const OV_Material& front = OV_Materials[face.material];
  int32_t fw = 0, fh = 0, bw = 0, bh = 0;
  const bool uv = TextureSize(front, &fw, &fh) && TextureSize(back, &bw, &bh) && (fw != bw || fh != bh);
  const bool shades = front.shades > 0 && back.shades != front.shades;
  if (!uv && !shades) return false;
  *out = face;
  for (int k = 0; k < 3; ++k) {
    if (uv) {
      out->u[k].setFixed(Rescaled(face.u[k].fixed(), bw, fw));
      out->v[k].setFixed(Rescaled(face.v[k].fixed(), bh, fh));
    }
    if (shades) out->shade[k].setFixed(Rescaled(face.shade[k].fixed(), std::max(back.shades, 0), front.shades));
  }
  return true;
}

// Shades the current face by the drawn side's material; `back`: the back material was chosen.
void CallHandler(bool back) {
  OV_Face* const face = OV_CurFace;
  OV_Face backSide;
  if (back && BackSideFace(*face, *OV_CurMaterial, &backSide)) {
    OV_CurFace = &backSide;
    OV_SoftFaceMapping = &backSide.u[0];
    OV_ShadeHandlers[OV_CurMaterial->renderMethod]();
    OV_CurFace = face;
    OV_SoftFaceMapping = &face->u[0];
    return;
  }
  OV_SoftFaceMapping = &face->u[0];
  OV_ShadeHandlers[OV_CurMaterial->renderMethod]();
}

int32_t VertexLight(int k) {
  OV_TransformedVertex* tv = OV_CurTransformed[k];
  if (tv->cacheKey == OV_LIGHT_CACHE_EMPTY) tv->cacheKey = static_cast<int16_t>(OV_VertexLight(OV_CurVertex[k], tv));
  return tv->cacheKey;
}

// Whether the method's shade handler lights vertices (through the light cache).
bool LightsVertices(int32_t method) {
  const OV_ShadeHandler h = OV_ShadeHandlers[method];
  return h == OV_ShadeGouraud || h == OV_ShadeGouraudTextured;
}

void SetOneSided() { OV_OneSided = (OV_CurFace->flags & OV_FACE_BACK) ? 0 : 1; }

// What the shading of a face that is not queued leaves behind: its corners lit into the light
// cache by its sidedness, as its handler would have lit them.
void LightCorners() {
  SetOneSided();
  for (int k = 0; k < 3; ++k) VertexLight(k);
}

// The rule of a triangle whose shades choose it: the one near the table's neutral shade when
// they may be at it (equal and at it; on a fogged triangle the fog table decides, so it is
// taken as possible).
OV_RowRule ShadedRule(const OV_MethodRows& rows, const OV_ScreenVertex* a, const OV_ScreenVertex* b,
                      const OV_ScreenVertex* c, bool fogged) {
  bool neutral = a->shade == b->shade && a->shade == c->shade;
  if (neutral && !fogged) {
    const int32_t table = OV_CurMaterial->shadeTable;
    if (OV_ShadeTables && table >= 0 && table < OV_MaxShadeTables) neutral = a->shade == OV_ShadeTables[table].neutralShade;
  }
  return neutral ? rows.nearNeutral : rows.rule;
}

// The textured rasterizers draw only row r of a triangle whose corners span rows r and r + 1,
// walked as they walk it: corners ordered by y, one edge from the top corner to the bottom one
// and one through the middle corner. With one corner on row r the edges both stand at it
// (the upper half's first row); with two, the lower half starts there with its edges at those
// two corners, the one further left on the left. Either way the row spans the corners on row
// r. A corner more than 8192 pixels out counts as a pixel: nearer ones keep the walk's edge
// steps from wrapping. A row without a pixel leaves the front-to-back coverage as it was too.
bool UpperRowHasPixel(const OV_ScreenVertex* a, const OV_ScreenVertex* b, const OV_ScreenVertex* c, int32_t row,
                      OV_RowRule rule) {
  const int32_t xs[3] = {a->x, b->x, c->x};
  const int32_t rows[3] = {a->y >> 16, b->y >> 16, c->y >> 16};
  int32_t left = INT32_MAX, right = INT32_MIN;
  bool far = false;
  for (int k = 0; k < 3; ++k) {
    const bool on = rows[k] == row;
    left = std::min(left, on ? xs[k] : INT32_MAX);
    right = std::max(right, on ? xs[k] : INT32_MIN);
    far |= static_cast<uint32_t>(xs[k]) + 0x20000000u >= 0x40000000u;
  }
  return far || rule.Last(right) >= rule.First(left);
}

// Whether a triangle of the method whose corners lie on the integer rows r0, r1 and r2 can
// draw a pixel without a closer look: every rasterizer but the wire frame draws nothing
// within one pixel row (its corners' integer rows all equal); a textured one crossing one row
// boundary is looked at (UpperRowHasPixel), as most slivers of a grazing mesh are; taller
// triangles count as drawn. Such a triangle is not kept in the list, where it would cost a
// sort slot, a dispatch and a rasterizer's setup for nothing.
enum class Rows { None, Drawn, Upper };
[[gnu::always_inline]] inline Rows RowsOf(int32_t method, int32_t r0, int32_t r1, int32_t r2, int32_t* top) {
  *top = std::min(std::min(r0, r1), r2);
  const int32_t rows = std::max(std::max(r0, r1), r2) - *top;
  if (rows >= 2) return Rows::Drawn;
  if (rows == 0) return method == 1 ? Rows::Drawn : Rows::None;
  const bool textured = method >= 0 && method < OV_SHADE_HANDLER_COUNT && OV_MethodRowTable[method].textured;
  return textured ? Rows::Upper : Rows::Drawn;
}

// The row test of the current material's triangle, shaded (0 when it draws no pixel, else 1).
int32_t Drawn(const OV_ScreenVertex* a, const OV_ScreenVertex* b, const OV_ScreenVertex* c, bool fogged) {
  const int32_t method = OV_CurMaterial->renderMethod;
  int32_t top;
  switch (RowsOf(method, a->y >> 16, b->y >> 16, c->y >> 16, &top)) {
    case Rows::None: return 0;
    case Rows::Drawn: return 1;
    case Rows::Upper: break;
  }
  const OV_MethodRows& m = OV_MethodRowTable[method];
  return UpperRowHasPixel(a, b, c, top, m.shadesDecide ? ShadedRule(m, a, b, c, fogged) : m.rule);
}

int32_t ClampGouraud(int32_t s, int32_t shades) {
  const int32_t top = OV_WrapShl(shades, 16);
  if (s > top) s = top;
  if (s < 0x10000) s = 0x10000;
  return s;
}

int32_t EnvCoord(int16_t n) { return OV_WrapShl(static_cast<int32_t>(n) + 1024, 13); }

[[gnu::always_inline]] inline void TextureCoordinates() {
  const OV_Material* m = OV_CurMaterial;
  const OV_Face* f = OV_CurFace;
  if (m->environmentMap && m->environmentAxis <= 2) {
    for (int k = 0; k < 3; ++k) {
      const OV_Vertex* v = OV_CurVertex[k];
      OV_ScreenVertex* s = OV_CurScreenVertex[k];
      switch (m->environmentAxis) {
        case 0: s->u = EnvCoord(v->rz), s->v = EnvCoord(v->ry); break;
        case 1: s->u = EnvCoord(v->rx), s->v = EnvCoord(v->rz); break;
        default: s->u = EnvCoord(v->rx), s->v = EnvCoord(v->ry); break;
      }
    }
    return;
  }
  // Axes other than 0..2 define no mapping: such faces keep their own coordinates.
  if (OV_CurMipShift != 0) {
    const int shift = std::min<int>(OV_CurMipShift, 31);
    for (int k = 0; k < 3; ++k) {
      OV_CurScreenVertex[k]->u = std::max(f->u[k].fixed() >> shift, 0x10000);
      OV_CurScreenVertex[k]->v = std::max(f->v[k].fixed() >> shift, 0x10000);
    }
    return;
  }
  for (int k = 0; k < 3; ++k) {
    OV_CurScreenVertex[k]->u = f->u[k].fixed();
    OV_CurScreenVertex[k]->v = f->v[k].fixed();
  }
}

// Corner k of the current face as a screen vertex (16.16 position, depth and 1/z), made the
// current screen vertex. Camera-space x and y and the outcodes are for the clipper alone.
[[gnu::always_inline]] inline void ToScreen(int k, const OV_TransformedVertex* tv, OV_ScreenVertex* s) {
  s->cz = tv->z;
  s->invZ = tv->invZ;
  s->x = OV_Nearest(tv->sx * 65536.0f);
  s->y = OV_Nearest(tv->sy * 65536.0f);
  OV_CurScreenVertex[k] = s;
}
void ToClipInput(int k, OV_ScreenVertex* s) {
  const OV_TransformedVertex* tv = OV_CurTransformed[k];
  ToScreen(k, tv, s);
  s->cx = tv->cx;
  s->cy = tv->cy;
  s->clipFlags = tv->clipFlags;
  s->reserved = 0;
}

void FogIfEnabled() {
  if (OV_FogEnable) OV_ApplyFog();
}

}  // namespace

void OV_ShadeColorFlat() {
  for (int k = 0; k < 3; ++k) OV_CurScreenVertex[k]->shade = OV_CurMaterial->baseColor;
}

void OV_ShadeLitFlat() {
  SetOneSided();
  const int32_t l = OV_FaceLight(OV_CurFace);
  const int32_t shade = OV_WrapAdd(OV_CurMaterial->baseColor, OV_WrapMul(l, OV_CurMaterial->shades) >> 10);
  for (int k = 0; k < 3; ++k) OV_CurScreenVertex[k]->shade = shade;
}

void OV_ShadeVertexColors() {
  for (int k = 0; k < 3; ++k) OV_CurScreenVertex[k]->shade = OV_CurFace->shade[k].fixed();
}

void OV_ShadeGouraud() {
  SetOneSided();
  const OV_Material* m = OV_CurMaterial;
  for (int k = 0; k < 3; ++k) {
    const int32_t s = ClampGouraud(OV_WrapMul(OV_WrapMul(VertexLight(k), m->shades), 64), m->shades);
    OV_CurScreenVertex[k]->shade = OV_WrapAdd(s, OV_WrapShl(m->baseColor, 16));
  }
  FogIfEnabled();
}

void OV_ShadeTextured() { TextureCoordinates(); }

void OV_ShadeColorFlatTextured() {
  for (int k = 0; k < 3; ++k) OV_CurScreenVertex[k]->shade = OV_CurFace->shade[0].fixed();
  TextureCoordinates();
}

void OV_ShadeLitFlatTextured() {
  SetOneSided();
  const int32_t l = OV_FaceLight(OV_CurFace);
  const int32_t shade =
      OV_WrapAdd(OV_CurFace->shade[0].fixed(), OV_WrapMul(OV_WrapMul(l, OV_CurMaterial->shades), 64));
  for (int k = 0; k < 3; ++k) OV_CurScreenVertex[k]->shade = shade;
  TextureCoordinates();
}

void OV_ShadeColorGouraudTextured() {
  for (int k = 0; k < 3; ++k) OV_CurScreenVertex[k]->shade = OV_CurFace->shade[k].fixed();
  TextureCoordinates();
  FogIfEnabled();
}

void OV_ShadeGouraudTextured() {
  SetOneSided();
  const OV_Material* m = OV_CurMaterial;
  for (int k = 0; k < 3; ++k) {
    const int32_t lit = OV_WrapMul(OV_WrapMul(VertexLight(k), m->shades), 64);
    OV_CurScreenVertex[k]->shade = ClampGouraud(OV_WrapAdd(lit, OV_CurFace->shade[k].fixed()), m->shades);
  }
  FogIfEnabled();
  TextureCoordinates();
}

void OV_ApplyFog() {
  for (int k = 0; k < 3; ++k) {
    const float z = OV_CurTransformed[k]->z;
    OV_ScreenVertex* s = OV_CurScreenVertex[k];
    if (z > OV_FogEnd) {
      s->shade = OV_FogLevel;
      OV_CurTriangle->flags |= OV_TRI_FOGGED;
    } else if (z > OV_FogStart) {
      const float delta = static_cast<float>(OV_WrapSub(OV_FogLevel, s->shade)) * (z - OV_FogStart) * OV_FogScale;
      s->shade = OV_WrapAdd(s->shade, OV_Nearest(delta));
      OV_CurTriangle->flags |= OV_TRI_FOGGED;
    }
  }
}

const OV_ShadeHandler OV_ShadeHandlers[OV_SHADE_HANDLER_COUNT] = {
    nullptr,                                                          // 0 NULL_TYPE
    OV_ShadeColorFlat, OV_ShadeColorFlat,                             // 1-2
    OV_ShadeLitFlat,                                                  // 3
    OV_ShadeVertexColors,                                             // 4
    OV_ShadeGouraud,                                                  // 5
    OV_ShadeTextured, OV_ShadeTextured, OV_ShadeTextured,             // 6-8
    OV_ShadeTextured, OV_ShadeTextured, OV_ShadeTextured,             // 9-11
    OV_ShadeColorFlatTextured, OV_ShadeColorFlatTextured,             // 12-13
    OV_ShadeColorFlatTextured, OV_ShadeColorFlatTextured,             // 14-15
    OV_ShadeColorFlatTextured, OV_ShadeColorFlatTextured,             // 16-17
    OV_ShadeLitFlatTextured, OV_ShadeLitFlatTextured,                 // 18-19
    OV_ShadeLitFlatTextured, OV_ShadeLitFlatTextured,                 // 20-21
    OV_ShadeLitFlatTextured, OV_ShadeLitFlatTextured,                 // 22-23
    OV_ShadeColorGouraudTextured, OV_ShadeColorGouraudTextured,       // 24-25
    OV_ShadeColorGouraudTextured, OV_ShadeColorGouraudTextured,       // 26-27
    OV_ShadeColorGouraudTextured, OV_ShadeColorGouraudTextured,       // 28-29
    OV_ShadeGouraudTextured, OV_ShadeGouraudTextured,                 // 30-31
    OV_ShadeGouraudTextured, OV_ShadeGouraudTextured,                 // 32-33
    OV_ShadeGouraudTextured, OV_ShadeGouraudTextured,                 // 34-35
    OV_ShadeTextured, OV_ShadeTextured, OV_ShadeTextured,             // 36-38
    OV_ShadeTextured, OV_ShadeTextured, OV_ShadeTextured,             // 39-41
    OV_ShadeVertexColors,                                             // 42
    OV_ShadeGouraud,                                                  // 43
    OV_ShadeTextured, OV_ShadeTextured, OV_ShadeTextured,             // 44-46
    OV_ShadeTextured,                                                 // 47
    OV_ShadeColorFlatTextured, OV_ShadeColorFlatTextured,             // 48-49
    OV_ShadeColorFlatTextured, OV_ShadeColorFlatTextured,             // 50-51
    OV_ShadeLitFlatTextured, OV_ShadeLitFlatTextured,                 // 52-53
    OV_ShadeLitFlatTextured, OV_ShadeLitFlatTextured,                 // 54-55
    OV_ShadeColorGouraudTextured, OV_ShadeColorGouraudTextured,       // 56-57
    OV_ShadeColorGouraudTextured, OV_ShadeColorGouraudTextured,       // 58-59
    OV_ShadeGouraudTextured, OV_ShadeGouraudTextured,                 // 60-61
    OV_ShadeGouraudTextured, OV_ShadeGouraudTextured,                 // 62-63
    OV_ShadeTextured, OV_ShadeTextured, OV_ShadeTextured,             // 64-66
    OV_ShadeTextured,                                                 // 67
    OV_ShadeLitFlat,                                                  // 68 T_SOURCETRANSFORM
    OV_ShadeTextured, OV_ShadeTextured,                               // 69-70
};

namespace {

// The face's corners and their transformed vertices, made current; false when a link is
// missing (the corners before it are current then).
[[gnu::always_inline]] inline bool LinkCorners(const OV_Face* face, OV_TransformedVertex* t[3]) {
  OV_Vertex* const v0 = face->vertices[0];
  OV_Vertex* const v1 = face->vertices[1];
  OV_Vertex* const v2 = face->vertices[2];
  if (v0 && v1 && v2) {
    t[0] = v0->transformed, t[1] = v1->transformed, t[2] = v2->transformed;
    if (t[0] && t[1] && t[2]) {
      OV_CurVertex[0] = v0, OV_CurVertex[1] = v1, OV_CurVertex[2] = v2;
      OV_CurTransformed[0] = t[0], OV_CurTransformed[1] = t[1], OV_CurTransformed[2] = t[2];
      return true;
    }
  }
  for (int k = 0; k < 3; ++k) {
    OV_Vertex* v = face->vertices[k];
    if (!v || !v->transformed) return false;
    OV_CurVertex[k] = v;
    OV_CurTransformed[k] = t[k] = v->transformed;
  }
  return true;
}

}  // namespace

void OV_SoftAddFaces(OV_Face* faces, OV_Vertex* /*vertices*/, OV_TransformedVertex* /*transformed*/, int32_t count) {
  if (!faces) return;
  const ListState q = CurrentListState();
  for (int32_t i = 0; i < count; ++i) {
    OV_Face* face = &faces[i];
    OV_CurFace = face;
    const uint16_t front = face->material;
    if (front >= q.materialCount) continue;
    OV_CurMaterialNumber = front;
    OV_CurMaterial = &q.materials[front];
    OV_CurRenderMethod = OV_CurMaterial->renderMethod;
    if (!MethodDrawn(OV_CurRenderMethod)) continue;
    OV_CurMipShift = 0;
    OV_TransformedVertex* t[3];
    if (!LinkCorners(face, t)) continue;
    const OV_TransformedVertex* t0 = t[0];
    const OV_TransformedVertex* t1 = t[1];
    const OV_TransformedVertex* t2 = t[2];
    const uint32_t o0 = t0->clipFlags, o1 = t1->clipFlags, o2 = t2->clipFlags;

    if ((o0 | o1 | o2) == 0) {
      FaceDepth(q.sortMethod, t0->z, t1->z, t2->z, kThirdDirect);
      if (OV_MipMapping && !DistanceMaterial()) continue;
      const float c = (t2->sy - t0->sy) * (t1->sx - t0->sx) - (t1->sy - t0->sy) * (t2->sx - t0->sx);
      const bool frontSide = !std::signbit(c);
      const int32_t method = ApplyFacing(q, face, frontSide);
      if (!method) continue;
      const int32_t n = OV_PolygonCount;
      if (n < 0 || n >= q.capacity) {
        ++OV_DroppedTriangles;
        continue;
      }
      OV_Triangle* tri = &q.list[n];
      OV_CurTriangle = tri;
      q.keys[n] = OV_Nearest(OV_CurDepth);
      tri->flags = 0;
      tri->material = OV_CurMaterialNumber;
      for (int k = 0; k < 3; ++k) ToScreen(k, t[k], &tri->v[k]);
      // Whether the face draws a pixel is decided before it is shaded wherever its shades
      // cannot change the answer; a face that draws nothing is then not shaded, and what its
      // shading leaves for later faces (vertices lit into the light cache, where the first face
      // to light a vertex decides its level) is done alone.
      int32_t top;
      const Rows rows = RowsOf(method, tri->v[0].y >> 16, tri->v[1].y >> 16, tri->v[2].y >> 16, &top);
      const OV_MethodRows& rules = OV_MethodRowTable[method];
      bool drawn = rows == Rows::Drawn;
      if (rows == Rows::Upper) {
        if (rules.shadesDecide) {
          CallHandler(!frontSide);
          OV_PolygonCount = n + Drawn(&tri->v[0], &tri->v[1], &tri->v[2], tri->flags & OV_TRI_FOGGED);
          continue;
        }
        drawn = UpperRowHasPixel(&tri->v[0], &tri->v[1], &tri->v[2], top, rules.rule);
      }
      if (drawn) {
        CallHandler(!frontSide);
        OV_PolygonCount = n + 1;
      } else if (LightsVertices(method)) {
        LightCorners();
      }
      continue;
    }
    if (o0 & o1 & o2) continue;

    if (OV_MipMapping) {
      FaceDepth(q.sortMethod, t0->z, t1->z, t2->z, kThirdDirect);
      if (!DistanceMaterial()) continue;
    }
    // Facing is decided here, once for the whole face, and the material of the drawn side
    // shades it, as on the direct path.
    const bool frontSide = FrontFacingInCameraSpace();
    if (!ApplyFacing(q, face, frontSide)) continue;
    for (int k = 0; k < 3; ++k) ToClipInput(k, &OV_ClipInput[k]);
    clipMarks.flags = 0;
    OV_CurTriangle = &clipMarks;
    CallHandler(!frontSide);
    OV_ClipFogged = clipMarks.flags & OV_TRI_FOGGED;
    OV_SoftClipTriangle(&OV_ClipInput[0], &OV_ClipInput[1], &OV_ClipInput[2], 32);
  }
}

void OV_EmitTriangle(const OV_ScreenVertex* a, const OV_ScreenVertex* b, const OV_ScreenVertex* c) {
  // The facing and the material were settled for the whole face before clipping.
  const bool keyed = OV_SortMethod >= 1 && OV_SortMethod <= 3;
  switch (OV_SortMethod) {
    case 1: OV_CurDepth = std::max(std::max(a->cz, b->cz), c->cz); break;
    case 2: OV_CurDepth = std::min(std::min(a->cz, b->cz), c->cz); break;
    case 3: OV_CurDepth = (b->cz + c->cz + a->cz) * kThirdClipped; break;
    default: break;
  }
  if (OV_CurMaterial && !Drawn(a, b, c, OV_ClipFogged & OV_TRI_FOGGED)) return;
  if (!RoomForOne()) return;
  if (keyed) OV_SortKeys[OV_PolygonCount] = OV_Nearest(OV_CurDepth);
  OV_Triangle* tri = &OV_TriangleList[OV_PolygonCount];
  tri->v[0] = *a;
  tri->v[1] = *b;
  tri->v[2] = *c;
  tri->flags = static_cast<uint8_t>(OV_ClipFogged & 0xFF);
  tri->material = OV_CurMaterialNumber;
  ++OV_PolygonCount;
}
