// A plain model of the software rasterizers: every triangle walked row by row and every row
// pixel by pixel, each value stepped as the drawing rules say, with no unrolling, no proven
// rows and no shared fast paths. The tests draw the same triangles with the renderer and with
// this model and compare the pages byte for byte.
//
// Beyond the rules, the model keeps what the renderer promises for input the projection
// never produces: nothing is written outside the surface or the clip window, plain texel
// positions outside the image show the nearest edge texel, a W mode on an image that cannot
// wrap draws plain, and gouraud lights past the table's rows read its last row.
#pragma once

#include <cstdint>

#include "render/ov_facepipe.h"

namespace ref {

struct Target {
  uint8_t* pixels;
  int32_t pitch, width, height;
  int32_t clipX1, clipY1, clipX2, clipY2;  // inclusive
};

struct Image {
  const uint8_t* pixels;
  int32_t pitch, width, height;
};

enum class Family { Textured, FlatTextured, GouraudTextured, Translucent };
enum class Technique { Affine, Perspective, Offset };

struct TexturedDraw {
  Family family;
  Technique technique;
  int32_t mode;          // bit 0 wrap, bit 1 texel 0 transparent
  Image image;
  const uint8_t* table;  // shade row, shade table or 256-row translucency table
  int32_t rows;          // rows of the gouraud shade table
};

void DrawTextured(const Target& target, const OV_Triangle& tri, const TexturedDraw& draw);
void DrawFlat(const Target& target, const OV_Triangle& tri, uint8_t colour);
void DrawGouraud(const Target& target, const OV_Triangle& tri);
void DrawSourceTransform(const Target& target, const OV_Triangle& tri, const uint8_t* table);

}  // namespace ref
