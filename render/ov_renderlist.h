// The software render list (slot 3, OVGFX_RenderList): sorts the frame's triangles and draws
// each with the rasterizer its material's render method names, through a fixed switch over
// the methods.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"
#include "render/ov_facepipe.h"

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
// Draws one triangle as chosen (the page locked, the raster target set).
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
