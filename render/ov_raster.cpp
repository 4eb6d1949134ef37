/*
 * Holds the state every setup shares (raster target, 16.16 clip bounds, texture mode, triangle
 * state and scratch row) and sets the target and clip; OV_SetRasterClip stores the inclusive
 * window, then derives the fixed bounds through OV_SetClipFixed.
 */
#include "render/ov_raster.h"

#include "render/ov_raster_impl.h"

OV_RasterTarget OV_Target = {};
int32_t OV_ClipLeftFixed = 0, OV_ClipTopFixed = 0, OV_ClipRightFixed = 0, OV_ClipBottomFixed = 0;
int32_t OV_TextureMode = 0;

namespace ov_raster {

TriangleState g = {};
uint8_t scratch[kScratchSize];

}  // namespace ov_raster

void OV_SetRasterTarget(uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) {
  OV_Target.pixels = pixels;
  OV_Target.pitch = pitch;
  OV_Target.width = width;
  OV_Target.height = height;
}

void OV_SetRasterClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  OV_Target.clipX1 = x1;
  OV_Target.clipY1 = y1;
  OV_Target.clipX2 = x2;
  OV_Target.clipY2 = y2;
  OV_SetClipFixed(x1, y1, x2, y2);
}

void OV_SetClipFixed(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  OV_ClipLeftFixed = OV_WrapShl(x1, 16);
  OV_ClipTopFixed = OV_WrapShl(y1, 16);
  // The right and bottom bounds cover the last pixel whole: x2 = 319 gives 0x013F0000 + 0xFFFF =
  // 0x013FFFFF.
  OV_ClipRightFixed = OV_WrapAdd(OV_WrapShl(x2, 16), 0xFFFF);
  OV_ClipBottomFixed = OV_WrapAdd(OV_WrapShl(y2, 16), 0xFFFF);
}
