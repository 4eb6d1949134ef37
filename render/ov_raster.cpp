#include "render/ov_raster.h"

#include "render/ov_raster_impl.h"

OV_RasterTarget OV_Target = {};
int32_t OV_ClipLeftFixed = 0, OV_ClipTopFixed = 0, OV_ClipRightFixed = 0, OV_ClipBottomFixed = 0;
int32_t OV_TextureMode = 0;

namespace ov_raster {

TriangleState g = {};
uint8_t scratch[kScratchSize];

bool BeginWindow() {
  const OV_RasterTarget& t = OV_Target;
  if (!t.pixels || t.width <= 0 || t.height <= 0) return false;
  g.colMin = std::max(0, t.clipX1);
  // The right clip bound is taken here once per triangle, so that the coverage mode, which
  // borrows it per interval, stays inside it too.
  g.colMax = std::min(t.width - 1, OV_ClipRightFixed >> 16);
  g.rowMin = std::max(0, t.clipY1);
  g.rowMax = std::min(t.height - 1, t.clipY2);
  return g.colMin <= g.colMax && g.rowMin <= g.rowMax;
}

bool BeginTexture(const OV_TexImage* image) {
  if (!image || !image->pixels || image->width <= 0 || image->height <= 0 || image->pitch < image->width)
    return false;
  if (!BeginWindow()) return false;
  g.tex = *image;
  g.wrapOk = OV_WrapCapable(image);
  g.offsetBuilt = 0;
  OV_SpanTexture = image->pixels;
  OV_SpanTexturePitch = image->pitch;
  return true;
}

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
  OV_ClipRightFixed = OV_WrapAdd(OV_WrapShl(x2, 16), 0xFFFF);
  OV_ClipBottomFixed = OV_WrapAdd(OV_WrapShl(y2, 16), 0xFFFF);
}

bool OV_WrapCapable(const OV_TexImage* image) {
  const int32_t h = image->height;
  return image->width == 256 && image->pitch == 256 && h >= 1 && h <= 256 && (h & (h - 1)) == 0;
}
