// Triangle rasterizers of the software driver: the setups that walk a screen triangle row
// by row, and the span drivers that turn each row into runs for the span loops.
//
// Every setup draws into the raster target: the locked drawing page (pixels, pitch, size)
// and the clip window. The render list takes it from the drawing surface once the page is
// locked; tests set it directly. Whatever the clip window and the vertices, nothing is
// written outside the target's width x height, nothing left of or above the clip window
// and nothing below its last row, and no texel is read outside its image.
#pragma once

#include <cstdint>

#include "render/ov_facepipe.h"

struct OV_RasterTarget {
  uint8_t* pixels;
  int32_t pitch;          // bytes per row
  int32_t width, height;  // of the surface
  int32_t clipX1, clipY1, clipX2, clipY2;  // inclusive clip window
};

extern OV_RasterTarget OV_Target;

// 16.16 clip bounds of the rasterizers: left = x1 << 16, top = y1 << 16,
// right = (x2 << 16) + 0xFFFF, bottom = (y2 << 16) + 0xFFFF. The clip slot sets them with
// the 2D clip window.
extern int32_t OV_ClipLeftFixed, OV_ClipTopFixed, OV_ClipRightFixed, OV_ClipBottomFixed;

void OV_SetRasterTarget(uint8_t* pixels, int32_t pitch, int32_t width, int32_t height);
// Sets the target's clip window and the four 16.16 bounds, as the clip slot does.
void OV_SetRasterClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Sets only the four 16.16 bounds of the inclusive window x1..x2, y1..y2.
void OV_SetClipFixed(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// A locked 8-bit texture image.
struct OV_TexImage {
  const uint8_t* pixels;
  int32_t pitch;
  int32_t width, height;
};

// Whether W addressing may be used on an image: 256 texels wide with a pitch of 256 and a
// power-of-two height of at most 256. Other images are drawn with plain addressing.
inline bool OV_WrapCapable(const OV_TexImage* image) {
  const int32_t h = image->height;
  return image->width == 256 && image->pitch == 256 && h >= 1 && h <= 256 && (h & (h - 1)) == 0;
}

// Texture mode of the triangle being drawn: bit 0 W (wrap), bit 1 X (texel 0 transparent).
extern int32_t OV_TextureMode;

// Textured family: affine, perspective-correct (P) and offset-table (L) setups.
void OV_TriTextured(OV_Triangle* tri, const OV_TexImage* image);
void OV_TriPTextured(OV_Triangle* tri, const OV_TexImage* image);
void OV_TriLTextured(OV_Triangle* tri, const OV_TexImage* image);
// Flat-textured: every texel through one 256-byte shade row.
void OV_TriFlatTextured(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* shadeRow);
void OV_TriPFlatTextured(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* shadeRow);
void OV_TriLFlatTextured(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* shadeRow);
// Gouraud-textured: texels through the shade-table row of the interpolated light. rows is
// the table's row count; lights beyond it read its last row.
void OV_TriGouraudTextured(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* shadeTable, int32_t rows);
void OV_TriPGouraudTextured(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* shadeTable, int32_t rows);
void OV_TriLGouraudTextured(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* shadeTable, int32_t rows);
// Translucent: table[screen * 256 + texel] over a 256-row table.
void OV_TriTranslucent(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* table);
void OV_TriPTranslucent(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* table);
void OV_TriLTranslucent(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* table);

// Untextured.
void OV_TriFlat(OV_Triangle* tri, uint8_t colour);
void OV_TriGouraud(OV_Triangle* tri);
void OV_SpanGouraud(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t c, int32_t dc);

// Source transform: re-maps the screen pixels under the triangle through a 256-byte table.
void OV_TriSourceTransform(OV_Triangle* tri, const uint8_t* table);
void OV_SpanSourceTransform(uint8_t* dest, const uint8_t* table, int32_t count);
