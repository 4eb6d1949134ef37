// The software render list (slot 3, OVGFX_RenderList): sorts the frame's triangles and draws
// each with the rasterizer its material's render method names, through a fixed switch over
// the methods.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/ov_records.h"
#include "render/ov_facepipe.h"
#include "render/ov_raster.h"
#include "render/ov_row_rule.h"

// The rasterizer a triangle is drawn with.
enum OV_RasterKind : int32_t {
  OV_RASTER_NONE = 0,
  OV_RASTER_WIRE,
  OV_RASTER_FLAT,
  OV_RASTER_GOURAUD,
  OV_RASTER_TEXTURED,
  OV_RASTER_PTEXTURED,
  OV_RASTER_LTEXTURED,
  OV_RASTER_FLAT_TEXTURED,
  OV_RASTER_PFLAT_TEXTURED,
  OV_RASTER_LFLAT_TEXTURED,
  OV_RASTER_GOURAUD_TEXTURED,
  OV_RASTER_PGOURAUD_TEXTURED,
  OV_RASTER_LGOURAUD_TEXTURED,
  OV_RASTER_TRANSLUCENT,
  OV_RASTER_PTRANSLUCENT,
  OV_RASTER_LTRANSLUCENT,
  OV_RASTER_SOURCE_TRANSFORM,
};

// One triangle's draw: the rasterizer and the arguments the dispatch derived for it.
struct OV_RasterCall {
  OV_RasterKind kind;
  int32_t mode;          // texture mode stored in OV_TextureMode before a textured setup
  uint8_t colour;        // flat fill
  jblock image;          // texture image
  int32_t texture;       // its number in OV_Textures
  const uint8_t* row;    // shade row of the flat-textured family
  const uint8_t* table;  // shade, translucency or source-transform table
  int32_t rows;          // rows of that table
  int32_t tableNumber;   // the shade-table number used (the fog table for fogged triangles)
};

// The dispatch of one triangle: clears its fog mark and fills call. Returns false (kind
// OV_RASTER_NONE) when nothing is drawn: a method outside 1..70, 42 and 43, and triangles
// whose material, texture, image, shade table or table data do not exist or whose table
// has too few rows (translucent and lightmap methods need 256). A shade row beyond the
// table is taken as its last row.
bool OV_SoftChooseRaster(OV_Triangle* tri, OV_RasterCall* call);

// The part of the dispatch that depends on the material alone (its method, texture and the
// shade table it is drawn with), so that a render list works it out once per material.
struct OV_MaterialRaster {
  OV_RasterKind kinds[3];  // for shades unequal; equal; equal at the table's neutral shade
  int32_t mode;
  int32_t texture;
  jblock image;
  const OV_ShadeTable* table;  // for the methods that read one
  int32_t tableNumber;
  bool colourFromLevel;  // a flat fill takes the integer shade, not the low byte
};
OV_MaterialRaster OV_ChooseMaterialRaster(const OV_Material& material, int32_t tableNumber);
// The triangle's call from its material's part and its shades.
inline bool OV_FinishRaster(const OV_MaterialRaster& r, const OV_Triangle* tri, OV_RasterCall* call) {
  *call = {};
  call->tableNumber = r.tableNumber;
  const int32_t s0 = tri->v[0].shade, s1 = tri->v[1].shade, s2 = tri->v[2].shade;
  const bool equal = s0 == s1 && s0 == s2;
  const OV_ShadeTable* table = r.table;
  call->kind = r.kinds[!equal ? 0 : (table && s0 == table->neutralShade) ? 2 : 1];
  if (call->kind == OV_RASTER_NONE) return false;
  call->mode = r.mode;
  call->texture = r.texture;
  call->image = r.image;
  if (table) {
    call->table = table->data;
    call->rows = table->rows;
    // The row of vertex 0's integer shade, no further than the table's last row.
    const int32_t row = std::min((s0 >> 16) & 0xFF, table->rows - 1);
    call->row = table->data + static_cast<size_t>(row) * 256;
  }
  if (call->kind == OV_RASTER_FLAT) call->colour = static_cast<uint8_t>(r.colourFromLevel ? (s0 >> 16) & 0xFF : s0 & 0xFF);
  return true;
}

// OV_SoftChooseRaster with each material's part kept for the length of a render list.
class OV_RasterChooser {
 public:
  bool Choose(OV_Triangle* tri, OV_RasterCall* call) {
    if (const OV_MaterialRaster* kept = Kept(tri)) return OV_FinishRaster(*kept, tri, call);
    return ChooseFirst(tri, call);
  }
  // The kept part for a triangle of a material already seen in this list, not fogged (a slot
  // is filled only for a material that exists); null for any other.
  const OV_MaterialRaster* Kept(const OV_Triangle* tri) const {
    if (tri && !(tri->flags & OV_TRI_FOGGED) && tri->material < slots_.size()) {
      const Slot& s = slots_[tri->material];
      if (s.list == list_) return &s.raster;
    }
    return nullptr;
  }
  // The whole choice, for a triangle Kept has no part for; keeps the material's part.
  bool ChooseFirst(OV_Triangle* tri, OV_RasterCall* call);
  // Forgets every material's part: materials, textures and tables may change between lists.
  void NewList();

 private:
  struct Slot {
    uint32_t list = 0;
    OV_MaterialRaster raster{};
  };
  std::vector<Slot> slots_;  // by material number
  uint32_t list_ = 1;
};
// Per render method, for the face pipeline's test of triangles that draw nothing: whether
// the textured rasterizers draw it, and the widest row rule of the kinds the dispatch may
// choose for it when its shades cannot be at its table's neutral shade (rule) and when they
// may (nearNeutral; shadesDecide when the two differ).
struct OV_MethodRows {
  bool textured, shadesDecide;
  OV_RowRule rule, nearNeutral;
};
extern const std::array<OV_MethodRows, OV_SHADE_HANDLER_COUNT> OV_MethodRowTable;
// Whether the kind reads a texture image.
inline bool OV_RasterTextured(OV_RasterKind kind) {
  return kind >= OV_RASTER_TEXTURED && kind <= OV_RASTER_LTRANSLUCENT;
}
// Draws one triangle as chosen (the page locked, the raster target set), locking and
// unlocking its texture when it covers a row; a lock that fails draws nothing.
void OV_SoftDrawRaster(OV_Triangle* tri, const OV_RasterCall& call);

// Slot 3: sorts (unless OV_SortMethod is 0, which draws in queue order), locks the page
// through OVGFX_BeginDraw, draws the frame's triangles (nearest first in front-to-back
// mode), and unlocks the page through OVGFX_EndDraw.
void OV_SoftRenderList();

// Takes the raster target from the drawing surface: the locked page's pixels and pitch,
// its size and the Jix clip window.
void OV_RasterTargetFromScreen();

// Wireframe: the first `edges` edges of the outline in the low byte of vertex 0's shade.
void OV_TriWire(OV_Triangle* tri, int32_t edges);

// The same with the texture already locked: image is the call's image, or null to draw
// nothing of a textured kind. Inline, so that the render list's loop hands the call's values
// to the rasterizer straight from registers.
inline void OV_SoftDrawRaster(OV_Triangle* tri, const OV_RasterCall& c, const OV_TexImage* image) {
  if (OV_RasterTextured(c.kind)) {
    OV_TextureMode = c.mode;
    if (!image || !tri) return;
  }
  switch (c.kind) {
    case OV_RASTER_WIRE: OV_TriWire(tri, 3); break;
    case OV_RASTER_FLAT: OV_TriFlat(tri, c.colour); break;
    case OV_RASTER_GOURAUD: OV_TriGouraud(tri); break;
    case OV_RASTER_TEXTURED: OV_TriTextured(tri, image); break;
    case OV_RASTER_PTEXTURED: OV_TriPTextured(tri, image); break;
    case OV_RASTER_LTEXTURED: OV_TriLTextured(tri, image); break;
    case OV_RASTER_FLAT_TEXTURED: OV_TriFlatTextured(tri, image, c.row); break;
    case OV_RASTER_PFLAT_TEXTURED: OV_TriPFlatTextured(tri, image, c.row); break;
    case OV_RASTER_LFLAT_TEXTURED: OV_TriLFlatTextured(tri, image, c.row); break;
    case OV_RASTER_GOURAUD_TEXTURED: OV_TriGouraudTextured(tri, image, c.table, c.rows); break;
    case OV_RASTER_PGOURAUD_TEXTURED: OV_TriPGouraudTextured(tri, image, c.table, c.rows); break;
    case OV_RASTER_LGOURAUD_TEXTURED: OV_TriLGouraudTextured(tri, image, c.table, c.rows); break;
    case OV_RASTER_TRANSLUCENT: OV_TriTranslucent(tri, image, c.table); break;
    case OV_RASTER_PTRANSLUCENT: OV_TriPTranslucent(tri, image, c.table); break;
    case OV_RASTER_LTRANSLUCENT: OV_TriLTranslucent(tri, image, c.table); break;
    case OV_RASTER_SOURCE_TRANSFORM: OV_TriSourceTransform(tri, c.table); break;
    case OV_RASTER_NONE: break;
  }
}
