// Span drivers of the textured families and their front-to-back coverage forms.
//
// A driver turns one row of a triangle into runs for the span loops: affine drivers take
// the left edge's u, v and the triangle's gradients; perspective drivers the left and right
// 1/z, u/z and v/z; offset-table drivers the left edge's u and v. Gouraud-textured drivers
// also take the left edge's shade and its gradient. The setups of ov_raster.h run the same
// span bodies (ov_drivers_impl.h) inline in their row walk, with what they have proven of
// the triangle; called directly, the drivers use the texture state of the last setup.
#pragma once

#include <cstdint>

#define OV_AFFINE_DRIVER_ARGS uint8_t *row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v, int32_t dudx, int32_t dvdx
#define OV_AFFINE_GOURAUD_ARGS                                                                                  \
  uint8_t *row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v, int32_t shade, int32_t dudx, int32_t dvdx, \
      int32_t dshade
#define OV_PERSP_DRIVER_ARGS                                                                                     \
  uint8_t *row, int32_t xLeft, int32_t xRight, float wLeft, float uwLeft, float vwLeft, float wRight, float uwRight, \
      float vwRight
#define OV_PERSP_GOURAUD_ARGS OV_PERSP_DRIVER_ARGS, int32_t shade, int32_t dshade

// Affine drivers: plain, W, X, XW.
#define OV_DECLARE_AFFINE(Family, ARGS)     \
  void OV_Span##Family(ARGS);               \
  void OV_SpanW##Family(ARGS);              \
  void OV_SpanX##Family(ARGS);              \
  void OV_SpanXW##Family(ARGS);             \
  void OV_SpanP##Family(OV_PERSP_DRIVER_ARGS); \
  void OV_SpanPW##Family(OV_PERSP_DRIVER_ARGS); \
  void OV_SpanPX##Family(OV_PERSP_DRIVER_ARGS); \
  void OV_SpanPXW##Family(OV_PERSP_DRIVER_ARGS);
OV_DECLARE_AFFINE(Textured, OV_AFFINE_DRIVER_ARGS)
OV_DECLARE_AFFINE(FlatTextured, OV_AFFINE_DRIVER_ARGS)
OV_DECLARE_AFFINE(Translucent, OV_AFFINE_DRIVER_ARGS)
#undef OV_DECLARE_AFFINE

void OV_SpanGouraudTextured(OV_AFFINE_GOURAUD_ARGS);
void OV_SpanWGouraudTextured(OV_AFFINE_GOURAUD_ARGS);
void OV_SpanXGouraudTextured(OV_AFFINE_GOURAUD_ARGS);
void OV_SpanXWGouraudTextured(OV_AFFINE_GOURAUD_ARGS);
void OV_SpanPGouraudTextured(OV_PERSP_GOURAUD_ARGS);
void OV_SpanPWGouraudTextured(OV_PERSP_GOURAUD_ARGS);
void OV_SpanPXGouraudTextured(OV_PERSP_GOURAUD_ARGS);
void OV_SpanPXWGouraudTextured(OV_PERSP_GOURAUD_ARGS);

// Offset-table drivers (X by OV_TextureMode bit 1).
void OV_SpanLTextured(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v);
void OV_SpanLFlatTextured(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v);
void OV_SpanLTranslucent(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v);
void OV_SpanLGouraudTextured(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v, int32_t shade,
                             int32_t dshade);

// Front-to-back coverage: clipped drivers (cut to OV_ClipLeftFixed..OV_ClipRightFixed)
// and the walkers that draw a span only into the still open intervals of row y.
#define OV_DECLARE_COVER(Family, AARGS, PARGS)                     \
  void OV_SpanW##Family##Clip(AARGS);                              \
  void OV_Span##Family##Clip(AARGS);                               \
  void OV_SpanPW##Family##Clip(PARGS);                             \
  void OV_SpanP##Family##Clip(PARGS);                              \
  void OV_Cover##Family(AARGS, int32_t y);                         \
  void OV_CoverP##Family(PARGS, int32_t y);
OV_DECLARE_COVER(Textured, OV_AFFINE_DRIVER_ARGS, OV_PERSP_DRIVER_ARGS)
OV_DECLARE_COVER(FlatTextured, OV_AFFINE_DRIVER_ARGS, OV_PERSP_DRIVER_ARGS)
OV_DECLARE_COVER(Translucent, OV_AFFINE_DRIVER_ARGS, OV_PERSP_DRIVER_ARGS)
OV_DECLARE_COVER(GouraudTextured, OV_AFFINE_GOURAUD_ARGS, OV_PERSP_GOURAUD_ARGS)
#undef OV_DECLARE_COVER

void OV_SpanLTexturedClip(OV_AFFINE_DRIVER_ARGS);
void OV_SpanLFlatTexturedClip(OV_AFFINE_DRIVER_ARGS);
void OV_SpanLTranslucentClip(OV_AFFINE_DRIVER_ARGS);
// The gouraud-textured offset-table forms take (u, v, dudx, dvdx, shade, dshade).
#define OV_OFFSET_GOURAUD_ARGS                                                                                  \
  uint8_t *row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v, int32_t dudx, int32_t dvdx, int32_t shade, \
      int32_t dshade
void OV_SpanLGouraudTexturedClip(OV_OFFSET_GOURAUD_ARGS);
void OV_CoverLTextured(OV_AFFINE_DRIVER_ARGS, int32_t y);
void OV_CoverLFlatTextured(OV_AFFINE_DRIVER_ARGS, int32_t y);
void OV_CoverLTranslucent(OV_AFFINE_DRIVER_ARGS, int32_t y);
void OV_CoverLGouraudTextured(OV_OFFSET_GOURAUD_ARGS, int32_t y);
