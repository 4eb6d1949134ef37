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
  None, Wire, Flat, Gouraud,
  Textured, PTextured, LTextured,              // plain textured
  FlatTex, PFlatTex, LFlatTex,                 // neutral: textured, else flat-textured
  GouraudTex, PGouraudTex, LGouraudTex,        // unequal: gouraud-textured; equal: as FlatTex
  Translucent, PTranslucent, LTranslucent,
  Source,
};

struct Method {
  Group group;
  int32_t mode;
};

// Letters W and X of a method name: W sets bit 0, X bit 1.
Method Classify(int32_t m) {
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

bool NeedsImage(Group g) { return g >= Group::Textured && g <= Group::LTranslucent; }
bool NeedsTable(Group g) { return g >= Group::FlatTex || g == Group::Source; }
bool NeedsFullTable(Group g) { return g >= Group::Translucent && g <= Group::LTranslucent; }

OV_RasterKind Plain(Group g) {
  switch (g) {
    case Group::FlatTex: case Group::GouraudTex: return OV_RASTER_TEXTURED;
    case Group::PFlatTex: case Group::PGouraudTex: return OV_RASTER_PTEXTURED;
    default: return OV_RASTER_LTEXTURED;
  }
}
OV_RasterKind FlatTextured(Group g) {
  switch (g) {
    case Group::FlatTex: case Group::GouraudTex: return OV_RASTER_FLAT_TEXTURED;
    case Group::PFlatTex: case Group::PGouraudTex: return OV_RASTER_PFLAT_TEXTURED;
    default: return OV_RASTER_LFLAT_TEXTURED;
  }
}

}  // namespace

bool OV_SoftChooseRaster(OV_Triangle* tri, OV_RasterCall* call) {
  *call = {};
  call->kind = OV_RASTER_NONE;
  if (!tri || !OV_Materials || tri->material >= static_cast<uint32_t>(std::max(OV_MaxMaterials, 0))) return false;
  const OV_Material& m = OV_Materials[tri->material];
  int32_t tableNumber = m.shadeTable;
  if (tri->flags & OV_TRI_FOGGED) {
    tri->flags &= 0x0F;
    tableNumber = OV_FogShadeTable;
  }
  call->tableNumber = tableNumber;
  const Method method = Classify(m.renderMethod);
  const Group g = method.group;
  if (g == Group::None) return false;
  call->mode = method.mode;
  const int32_t s0 = tri->v[0].shade, s1 = tri->v[1].shade, s2 = tri->v[2].shade;
  const bool equal = s0 == s1 && s0 == s2;

  if (NeedsImage(g)) {
    if (!OV_Textures || m.texture < 0 || m.texture >= OV_MaxTextures) return false;
    call->image = OV_Textures[m.texture].image;
    if (!call->image) return false;
  }
  const OV_ShadeTable* table = nullptr;
  if (NeedsTable(g)) {
    if (!OV_ShadeTables || tableNumber < 0 || tableNumber >= OV_MaxShadeTables) return false;
    table = &OV_ShadeTables[tableNumber];
    if (!table->data || table->rows < 1) return false;
    if (NeedsFullTable(g) && table->rows < 256) return false;
    call->table = table->data;
    call->rows = table->rows;
    // The row of vertex 0's integer shade, no further than the table's last row.
    const int32_t row = std::min((s0 >> 16) & 0xFF, table->rows - 1);
    call->row = table->data + static_cast<size_t>(row) * 256;
  }
  const bool neutral = table && equal && s0 == table->neutralShade;

  switch (g) {
    case Group::Wire: call->kind = OV_RASTER_WIRE; break;
    case Group::Flat:
      call->kind = OV_RASTER_FLAT;
      call->colour = static_cast<uint8_t>(s0 & 0xFF);
      break;
    case Group::Gouraud:
      if (equal) {
        call->kind = OV_RASTER_FLAT;
        call->colour = static_cast<uint8_t>((s0 >> 16) & 0xFF);
      } else {
        call->kind = OV_RASTER_GOURAUD;
      }
      break;
    case Group::Textured: call->kind = OV_RASTER_TEXTURED; break;
    case Group::PTextured: call->kind = OV_RASTER_PTEXTURED; break;
    case Group::LTextured: call->kind = OV_RASTER_LTEXTURED; break;
    case Group::FlatTex:
    case Group::PFlatTex:
    case Group::LFlatTex: call->kind = neutral ? Plain(g) : FlatTextured(g); break;
    case Group::GouraudTex:
    case Group::PGouraudTex:
    case Group::LGouraudTex:
      if (!equal) {
        call->kind = g == Group::GouraudTex    ? OV_RASTER_GOURAUD_TEXTURED
                     : g == Group::PGouraudTex ? OV_RASTER_PGOURAUD_TEXTURED
                                               : OV_RASTER_LGOURAUD_TEXTURED;
      } else {
        call->kind = neutral ? Plain(g) : FlatTextured(g);
      }
      break;
    case Group::Translucent: call->kind = OV_RASTER_TRANSLUCENT; break;
    case Group::PTranslucent: call->kind = OV_RASTER_PTRANSLUCENT; break;
    case Group::LTranslucent: call->kind = OV_RASTER_LTRANSLUCENT; break;
    case Group::Source: call->kind = OV_RASTER_SOURCE_TRANSFORM; break;
    case Group::None: break;
  }
  return call->kind != OV_RASTER_NONE;
}
