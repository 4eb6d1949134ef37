// The dispatch of the software render list: which rasterizer draws a triangle, with which
// texture mode, texture, shade row and table.
#include <algorithm>

#include "engine/ov_material.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "render/ov_renderlist.h"

namespace {

// The method groups of the dispatch.
enum class Group {
  // The order of the enumerators is relied on: NeedsImage, NeedsTable and NeedsFullTable test
  // ranges of it.
  None, Wire, Flat, Gouraud,
  Textured, PTextured, LTextured,              // plain textured
  FlatTex, PFlatTex, LFlatTex,                 // neutral: textured, else flat-textured
  GouraudTex, PGouraudTex, LGouraudTex,        // unequal: gouraud-textured; equal: as FlatTex
  Translucent, PTranslucent, LTranslucent,
  Source,
};

// Pairs a render method's group with its texture mode, whose bit 0 is W and bit 1 is X.
struct Method {
  Group group;
  int32_t mode;
};

// Letters W and X of a method name: W sets bit 0, X bit 1.
constexpr Method Classify(int32_t m) {
  // Four-method ranges give m minus the range's base, so every W and X mix appears. Two-method
  // ranges give mode 0 or 2, X alone and never W. For example, 27 gives GouraudTex mode 1 (W) and
  // 7 gives LTextured mode 2 (X). Pairs of ranges such as 14..17 and 18..21 map alike.
  if (m == 1) return {Group::Wire, 0};
  if (m == 2 || m == 3) return {Group::Flat, 0};
  if (m == 4 || m == 5) return {Group::Gouraud, 0};
  if (m == 6 || m == 7) return {Group::LTextured, (m - 6) * 2};
  if (m >= 8 && m <= 11) return {Group::Textured, m - 8};
  if (m == 12 || m == 13) return {Group::LFlatTex, (m - 12) * 2};
  if (m >= 14 && m <= 17) return {Group::FlatTex, m - 14};
  if (m >= 18 && m <= 21) return {Group::FlatTex, m - 18};
  if (m == 22 || m == 23) return {Group::LFlatTex, (m - 22) * 2};
  if (m == 24 || m == 25) return {Group::LGouraudTex, (m - 24) * 2};
  if (m >= 26 && m <= 29) return {Group::GouraudTex, m - 26};
  if (m == 30 || m == 31) return {Group::LGouraudTex, (m - 30) * 2};
  if (m >= 32 && m <= 35) return {Group::GouraudTex, m - 32};
  if (m == 36 || m == 37) return {Group::LTranslucent, (m - 36) * 2};
  if (m >= 38 && m <= 41) return {Group::Translucent, m - 38};
  if (m >= 44 && m <= 47) return {Group::PTextured, m - 44};
  if (m >= 48 && m <= 51) return {Group::PFlatTex, m - 48};
  if (m >= 52 && m <= 55) return {Group::PFlatTex, m - 52};
  if (m >= 56 && m <= 59) return {Group::PGouraudTex, m - 56};
  if (m >= 60 && m <= 63) return {Group::PGouraudTex, m - 60};
  if (m >= 64 && m <= 67) return {Group::PTranslucent, m - 64};
  if (m == 68) return {Group::Source, 0};
  if (m == 69 || m == 70) return {Group::Translucent, 0};
  return {Group::None, 0};  // 0, 42, 43 and anything above 70
}

// NeedsImage covers Textured through LTranslucent, so Source draws without an image. NeedsTable
// covers FlatTex through Source, and NeedsFullTable covers only the three translucent groups.
constexpr bool NeedsImage(Group g) { return g >= Group::Textured && g <= Group::LTranslucent; }
bool NeedsTable(Group g) { return g >= Group::FlatTex || g == Group::Source; }
bool NeedsFullTable(Group g) { return g >= Group::Translucent && g <= Group::LTranslucent; }

// Gives the unshaded kind in the group's technique. Any group other than the four named falls to
// the L form.
constexpr OV_RasterKind Plain(Group g) {
  switch (g) {
    case Group::FlatTex: case Group::GouraudTex: return OV_RASTER_TEXTURED;
    case Group::PFlatTex: case Group::PGouraudTex: return OV_RASTER_PTEXTURED;
    default: return OV_RASTER_LTEXTURED;
  }
}
constexpr OV_RasterKind FlatTextured(Group g) {
  switch (g) {
    case Group::FlatTex: case Group::GouraudTex: return OV_RASTER_FLAT_TEXTURED;
    case Group::PFlatTex: case Group::PGouraudTex: return OV_RASTER_PFLAT_TEXTURED;
    default: return OV_RASTER_LFLAT_TEXTURED;
  }
}

// A drawn triangle's kind by its shades: unequal, equal, or equal at the table's neutral shade.
constexpr OV_RasterKind KindOf(Group g, int which) {
  // which is 0 for unequal shades, 1 for equal and 2 for equal at the neutral shade. For example,
  // GouraudTex gives OV_RASTER_FLAT_TEXTURED for 1 and OV_RASTER_TEXTURED for 2, and untextured
  // Gouraud with equal shades draws flat.
  const bool unequal = which == 0, neutral = which == 2;
  switch (g) {
    case Group::Wire: return OV_RASTER_WIRE;
    case Group::Flat: return OV_RASTER_FLAT;
    case Group::Gouraud: return unequal ? OV_RASTER_GOURAUD : OV_RASTER_FLAT;
    case Group::Textured: return OV_RASTER_TEXTURED;
    case Group::PTextured: return OV_RASTER_PTEXTURED;
    case Group::LTextured: return OV_RASTER_LTEXTURED;
    case Group::FlatTex:
    case Group::PFlatTex:
    case Group::LFlatTex: return neutral ? Plain(g) : FlatTextured(g);
    case Group::GouraudTex: return unequal ? OV_RASTER_GOURAUD_TEXTURED : neutral ? Plain(g) : FlatTextured(g);
    case Group::PGouraudTex: return unequal ? OV_RASTER_PGOURAUD_TEXTURED : neutral ? Plain(g) : FlatTextured(g);
    case Group::LGouraudTex: return unequal ? OV_RASTER_LGOURAUD_TEXTURED : neutral ? Plain(g) : FlatTextured(g);
    case Group::Translucent: return OV_RASTER_TRANSLUCENT;
    case Group::PTranslucent: return OV_RASTER_PTRANSLUCENT;
    case Group::LTranslucent: return OV_RASTER_LTRANSLUCENT;
    case Group::Source: return OV_RASTER_SOURCE_TRANSFORM;
    case Group::None: break;
  }
  return OV_RASTER_NONE;
}

// The row rule of a textured kind: its family's in its technique (the kinds run three to a
// family, affine, perspective, offset-table, from OV_RASTER_TEXTURED on).
constexpr OV_RowRule RowRuleOf(OV_RasterKind kind) {
  using ov_span::Op;
  using ov_raster::Technique;
  constexpr Op kFamilies[] = {Op::Textured, Op::Flat, Op::Gouraud, Op::Translucent};
  constexpr Technique kTechniques[] = {Technique::Affine, Technique::Perspective, Technique::Offset};
  // k counts kinds from OV_RASTER_TEXTURED: k / 3 picks the family and k % 3 the technique, so k =
  // 4 is Flat with Perspective. Only textured kinds may come here.
  const int k = kind - OV_RASTER_TEXTURED;
  return ov_raster::RowRule(kFamilies[k / 3], kTechniques[k % 3]);
}
constexpr OV_RowRule Widest(OV_RowRule a, OV_RowRule b) {
  // Builds the rule that covers both. RowsInWindow adds leftBias to the left edge and takes
  // rightBias from the right, so the smaller bias on each side gives the wider run.
  return {a.leftBias < b.leftBias ? a.leftBias : b.leftBias, a.rightBias < b.rightBias ? a.rightBias : b.rightBias};
}

constexpr OV_MethodRows MethodRows(int32_t m) {
  // Groups without an image get an empty entry. rule covers the unequal and equal kinds, and
  // nearNeutral also covers the neutral kind. decide is set only where the neutral kind widens the
  // run.
  const Group g = Classify(m).group;
  if (!NeedsImage(g)) return {};
  const OV_RowRule rule = Widest(RowRuleOf(KindOf(g, 0)), RowRuleOf(KindOf(g, 1)));
  const OV_RowRule nearNeutral = Widest(rule, RowRuleOf(KindOf(g, 2)));
  const bool decide = nearNeutral.leftBias != rule.leftBias || nearNeutral.rightBias != rule.rightBias;
  return {true, decide, rule, nearNeutral};
}

constexpr std::array<OV_MethodRows, OV_SHADE_HANDLER_COUNT> MethodRowsTable() {
  // The table is built at compile time over every handler number; numbers Classify does not know
  // give empty entries.
  std::array<OV_MethodRows, OV_SHADE_HANDLER_COUNT> rows{};
  for (int32_t m = 0; m < OV_SHADE_HANDLER_COUNT; ++m) rows[m] = MethodRows(m);
  return rows;
}

}  // namespace

constexpr std::array<OV_MethodRows, OV_SHADE_HANDLER_COUNT> OV_MethodRowTable = MethodRowsTable();

OV_MaterialRaster OV_ChooseMaterialRaster(const OV_Material& m, int32_t tableNumber) {
  // r is value-initialised, so each early return below leaves the kinds unset. It still keeps
  // tableNumber and whatever was filled before the failing check, such as the texture when its
  // image is null.
  OV_MaterialRaster r{};
  r.tableNumber = tableNumber;
  const Method method = Classify(m.renderMethod);
  const Group g = method.group;
  if (g == Group::None) return r;
  r.mode = method.mode;
  if (NeedsImage(g)) {
    if (!OV_Textures || m.texture < 0 || m.texture >= OV_MaxTextures) return r;
    r.texture = m.texture;
    r.image = OV_Textures[m.texture].image;
    if (!r.image) return r;
  }
  if (NeedsTable(g)) {
    // A missing table array, an out-of-range number, or a table without data or rows fails. The
    // translucent groups also need at least 256 rows.
    if (!OV_ShadeTables || tableNumber < 0 || tableNumber >= OV_MaxShadeTables) return r;
    r.table = &OV_ShadeTables[tableNumber];
    if (!r.table->data || r.table->rows < 1) return r;
    if (NeedsFullTable(g) && r.table->rows < 256) return r;
  }
  // kinds is indexed by KindOf's which, so all three shade cases are filled.
  for (int which = 0; which < 3; ++which) r.kinds[which] = KindOf(g, which);
  // This is set only for the untextured Gouraud group.
  r.colourFromLevel = g == Group::Gouraud;
  return r;
}

namespace {

// The material of the triangle, or null; a fogged triangle loses its mark and takes the fog
// table.
const OV_Material* TriangleMaterial(OV_Triangle* tri, int32_t* tableNumber) {
  // The max with 0 makes the unsigned compare reject every index when OV_MaxMaterials is zero or
  // negative.
  if (!tri || !OV_Materials || tri->material >= static_cast<uint32_t>(std::max(OV_MaxMaterials, 0))) return nullptr;
  const OV_Material* m = &OV_Materials[tri->material];
  *tableNumber = m->shadeTable;
  if (tri->flags & OV_TRI_FOGGED) {
    // Keeping only the low four bits clears the fog mark in the triangle itself, so a later call
    // on it takes the material's own table.
    tri->flags &= 0x0F;
    *tableNumber = OV_FogShadeTable;
  }
  return m;
}

}  // namespace

bool OV_SoftChooseRaster(OV_Triangle* tri, OV_RasterCall* call) {
  int32_t tableNumber = 0;
  const OV_Material* m = TriangleMaterial(tri, &tableNumber);
  if (!m) {
    *call = {};
    return false;
  }
  return OV_FinishRaster(OV_ChooseMaterialRaster(*m, tableNumber), tri, call);
}

bool OV_RasterChooser::ChooseFirst(OV_Triangle* tri, OV_RasterCall* call) {
  // The fog mark is read before TriangleMaterial, which clears it.
  const bool fogged = tri && (tri->flags & OV_TRI_FOGGED);
  int32_t tableNumber = 0;
  const OV_Material* m = TriangleMaterial(tri, &tableNumber);
  if (!m) {
    *call = {};
    return false;
  }
  // Fogged triangles take the fog table rather than the material's, so they are chosen afresh and
  // never stored in the material's slot.
  if (fogged) return OV_FinishRaster(OV_ChooseMaterialRaster(*m, tableNumber), tri, call);
  if (tri->material >= slots_.size()) slots_.resize(tri->material + 1);
  // The slot is indexed by material and stamped with the current list_, replacing whatever an
  // earlier list stored.
  Slot& s = slots_[tri->material];
  s = {list_, OV_ChooseMaterialRaster(*m, tableNumber)};
  return OV_FinishRaster(s.raster, tri, call);
}

void OV_RasterChooser::NewList() {
  if (++list_ == 0) {  // a stamp comes round again: no slot may look filled
    slots_.clear();
    list_ = 1;
  }
}
