#include "render/ov_rasterblock.h"

#include <algorithm>

#include "jix95/jix.h"
#include "render/ov_raster_impl.h"
#include "render/ov_renderlist.h"

namespace {

// Locks image around draw(&texture) when the triangle covers a row; a lock that fails draws
// nothing.
template <class Draw>
void WithImage(const OV_Triangle* tri, jblock image, Draw&& draw) {
  if (!tri || !image) return;
  const int32_t r0 = tri->v[0].y >> 16, r1 = tri->v[1].y >> 16, r2 = tri->v[2].y >> 16;
  if (std::min({r0, r1, r2}) == std::max({r0, r1, r2})) return;
  int32_t pitch = 0;
  uint8_t* pixels = jlockblock(image, &pitch);
  if (!pixels) return;
  const OV_TexImage texture{pixels, pitch, jblockwidth(image), jblockheight(image)};
  draw(&texture);
  junlockblock(image);
}

}  // namespace

void OV_TriTextured(OV_Triangle* t, jblock i) {
  WithImage(t, i, [&](const OV_TexImage* x) { OV_TriTextured(t, x); });
}
void OV_TriPTextured(OV_Triangle* t, jblock i) {
  WithImage(t, i, [&](const OV_TexImage* x) { OV_TriPTextured(t, x); });
}
void OV_TriLTextured(OV_Triangle* t, jblock i) {
  WithImage(t, i, [&](const OV_TexImage* x) { OV_TriLTextured(t, x); });
}
void OV_TriFlatTextured(OV_Triangle* t, jblock i, const uint8_t* r) {
  WithImage(t, i, [&](const OV_TexImage* x) { OV_TriFlatTextured(t, x, r); });
}
void OV_TriPFlatTextured(OV_Triangle* t, jblock i, const uint8_t* r) {
  WithImage(t, i, [&](const OV_TexImage* x) { OV_TriPFlatTextured(t, x, r); });
}
void OV_TriLFlatTextured(OV_Triangle* t, jblock i, const uint8_t* r) {
  WithImage(t, i, [&](const OV_TexImage* x) { OV_TriLFlatTextured(t, x, r); });
}
void OV_TriGouraudTextured(OV_Triangle* t, jblock i, const uint8_t* s, int32_t rows) {
  WithImage(t, i, [&](const OV_TexImage* x) { OV_TriGouraudTextured(t, x, s, rows); });
}
void OV_TriPGouraudTextured(OV_Triangle* t, jblock i, const uint8_t* s, int32_t rows) {
  WithImage(t, i, [&](const OV_TexImage* x) { OV_TriPGouraudTextured(t, x, s, rows); });
}
void OV_TriLGouraudTextured(OV_Triangle* t, jblock i, const uint8_t* s, int32_t rows) {
  WithImage(t, i, [&](const OV_TexImage* x) { OV_TriLGouraudTextured(t, x, s, rows); });
}
void OV_TriTranslucent(OV_Triangle* t, jblock i, const uint8_t* s) {
  WithImage(t, i, [&](const OV_TexImage* x) { OV_TriTranslucent(t, x, s); });
}
void OV_TriPTranslucent(OV_Triangle* t, jblock i, const uint8_t* s) {
  WithImage(t, i, [&](const OV_TexImage* x) { OV_TriPTranslucent(t, x, s); });
}
void OV_TriLTranslucent(OV_Triangle* t, jblock i, const uint8_t* s) {
  WithImage(t, i, [&](const OV_TexImage* x) { OV_TriLTranslucent(t, x, s); });
}

void OV_TriWire(OV_Triangle* tri, int32_t edges) {
  if (!tri || !jscreenptr) return;
  // End points inside the clip window and the surface: jfline draws lines that are neither
  // horizontal nor vertical without clipping.
  const int32_t x1 = std::max<int32_t>(jclipx1, 0), y1 = std::max<int32_t>(jclipy1, 0);
  const int32_t x2 = std::min<int32_t>(jclipx2, jscreenwidth - 1), y2 = std::min<int32_t>(jclipy2, jscreenheight - 1);
  if (x1 > x2 || y1 > y2) return;
  jsetcolor(static_cast<uint32_t>(tri->v[0].shade) & 0xFF);
  int32_t px[3], py[3];
  for (int k = 0; k < 3; ++k) {
    px[k] = std::clamp(tri->v[k].x >> 16, x1, x2);
    py[k] = std::clamp(tri->v[k].y >> 16, y1, y2);
  }
  if (edges >= 1) jfline(px[0], py[0], px[1], py[1]);
  if (edges >= 2) jfline(px[1], py[1], px[2], py[2]);
  if (edges >= 3) jfline(px[2], py[2], px[0], py[0]);
}
