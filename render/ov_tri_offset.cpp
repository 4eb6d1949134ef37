// The offset-table setups of the four textured families, their named span drivers and their
// coverage forms: one table of texel offsets per triangle stands for the u and v steps of
// every row.
#include <algorithm>
#include <cstdlib>

#include "engine/ov_state.h"
#include "render/ov_offset_impl.h"
#include "render/ov_raster.h"
#include "render/ov_spandrivers.h"
#include "render/ov_textured_setup.h"
#include "render/ov_walk_local.h"

using ov_raster::g;
using ov_raster::SetTable;
using ov_span::Op;

namespace {

// The offset-table family of the walk. X: texel 0 transparent; cover: the coverage mode.
template <Op op, bool X, bool cover>
struct OffsetFamily {
  using Edge = ov_raster::LocalEdge<true, op == Op::Gouraud>;
  static constexpr bool kRightValues = true;
  const OV_TexImage* image;
  ov_raster::SpanContext ctx{};
  int32_t du = 0, dv = 0, ds = 0;

  OV_SPAN_INLINE bool Begin() {
    if (!ov_raster::TableReady(op) || !ov_raster::BeginTexture(image)) return false;
    ctx = ov_raster::SpanContext::Current();
    return true;
  }
  OV_SPAN_INLINE void Gradients(const Edge& a, const Edge& b) {
    du = ov_raster::EdgeGradient(a.du, b.du, a.dx, b.dx);
    dv = ov_raster::EdgeGradient(a.dv, b.dv, a.dx, b.dx);
    if constexpr (op == Op::Gouraud) ds = ov_raster::EdgeGradient(a.ds, b.ds, a.dx, b.dx);
  }
  // The table is built once, before the first row, for the widest row: the distance from
  // the middle vertex to the long edge at its row. A few entries more, so that the proof of a
  // half, whose widest run is taken from both edges' extremes, seldom needs another build.
  OV_SPAN_INLINE void Prepared(const OV_ScreenVertex& top, const OV_ScreenVertex& mid, int32_t longDx, int32_t n) {
    g.offsetDu = du;
    g.offsetDv = dv;
    const int32_t atMid = OV_WrapAdd(top.x, OV_WrapMul(n, longDx));
    const int64_t width = std::llabs(static_cast<int64_t>(mid.x) - atMid) >> 16;
    ov_raster::EnsureOffsets(static_cast<int32_t>(std::min<int64_t>(width + 4, OV_SPAN_OFFSET_ENTRIES)));
  }
  // Whether the runs of the next rows lie inside the write window and read only texels
  // inside the image; the table then gets an entry for every pixel of them.
  OV_SPAN_INLINE bool Proven(const Edge& l, const Edge& r, int32_t rows) {
    if constexpr (cover) return false;
    int64_t width;
    if (!ov_raster::RowsInWindow(ctx, ov_raster::kOffsetRule<op>, {l.x, l.dx, rows}, {r.x, r.dx, rows}, width) ||
        !ov_raster::OffsetTexelsInside({l.u, l.du, rows}, du, width, ctx.width) ||
        !ov_raster::OffsetTexelsInside({l.v, l.dv, rows}, dv, width, ctx.height))
      return false;
    ov_raster::EnsureOffsets(static_cast<int32_t>(width));
    return true;
  }
  // Proven rows one at a time; the gouraud-textured family, which walks a shade besides u and
  // v, in a loop of its own over packed values, which keeps them in registers (measured: each
  // form is the faster one for its families).
  OV_SPAN_INLINE void RowInside(uint8_t* row, const Edge& l, const Edge& r) {
    ov_raster::OffsetRowInside<op, X, false>(ctx, row, l.x, r.x, l.u, l.v, l.s, ds);
  }
  OV_SPAN_INLINE void RowsInside(uint8_t* row, int32_t rows, ptrdiff_t pitch, const Edge& l, const Edge& r)
    requires(op == Op::Gouraud)
  {
    if (ctx.maxRow >= 255)
      ov_raster::OffsetRowsInside<op, X, false>(ctx, row, rows, pitch, l, r, ds);
    else ov_raster::OffsetRowsInside<op, X, true>(ctx, row, rows, pitch, l, r, ds);
  }
  OV_SPAN_INLINE void RowChecked(uint8_t* row, int32_t y, const Edge& l, const Edge& r) {
    if constexpr (cover) ov_raster::CoverOffset<op>(row, l.x, r.x, l.u, l.v, l.s, du, dv, ds, y);
    else ov_raster::OffsetSpan<op, false>(row, l.x, r.x, l.u, l.v, l.s, du, dv, ds);
  }
};

template <Op op, bool X, bool cover>
void OffsetWalk(const OV_Triangle* tri, const OV_TexImage* image) {
  OffsetFamily<op, X, cover> fam{image};
  ov_raster::LocalWalk(tri, fam);
}

// X by the texture mode's bit 1; the coverage mode draws texel 0 like any other value.
template <Op op>
void Draw(OV_Triangle* tri, const OV_TexImage* image) {
  if (!tri) return;
  if (OV_FrontToBack) OffsetWalk<op, false, true>(tri, image);
  else if (OV_TextureMode & 2) OffsetWalk<op, true, false>(tri, image);
  else OffsetWalk<op, false, false>(tri, image);
}

}  // namespace

void OV_TriLTextured(OV_Triangle* tri, const OV_TexImage* image) { Draw<Op::Textured>(tri, image); }

void OV_TriLFlatTextured(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* shadeRow) {
  SetTable(shadeRow, 1);
  Draw<Op::Flat>(tri, image);
}

void OV_TriLGouraudTextured(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* table, int32_t rows) {
  if (rows < 1) return;
  SetTable(table, rows);
  Draw<Op::Gouraud>(tri, image);
}

void OV_TriLTranslucent(OV_Triangle* tri, const OV_TexImage* image, const uint8_t* table) {
  SetTable(table, 256);
  Draw<Op::Translucent>(tri, image);
}

// Named drivers.
#define OV_OFFSET_NAMED(Family, op)                                                           \
  void OV_SpanL##Family##Clip(OV_AFFINE_DRIVER_ARGS) {                                        \
    ov_raster::OffsetSpan<op, true>(row, xLeft, xRight, u, v, 0, dudx, dvdx, 0);             \
  }                                                                                           \
  void OV_CoverL##Family(OV_AFFINE_DRIVER_ARGS, int32_t y) {                                  \
    ov_raster::CoverOffset<op>(row, xLeft, xRight, u, v, 0, dudx, dvdx, 0, y);               \
  }                                                                                           \
  void OV_SpanL##Family(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v) {  \
    ov_raster::OffsetSpan<op, false>(row, xLeft, xRight, u, v, 0, g.offsetDu, g.offsetDv, 0); \
  }
OV_OFFSET_NAMED(Textured, Op::Textured)
OV_OFFSET_NAMED(FlatTextured, Op::Flat)
OV_OFFSET_NAMED(Translucent, Op::Translucent)
#undef OV_OFFSET_NAMED

void OV_SpanLGouraudTextured(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v, int32_t shade,
                             int32_t dshade) {
  ov_raster::OffsetSpan<Op::Gouraud, false>(row, xLeft, xRight, u, v, shade, g.offsetDu, g.offsetDv, dshade);
}

void OV_SpanLGouraudTexturedClip(OV_OFFSET_GOURAUD_ARGS) {
  ov_raster::OffsetSpan<Op::Gouraud, true>(row, xLeft, xRight, u, v, shade, dudx, dvdx, dshade);
}

void OV_CoverLGouraudTextured(OV_OFFSET_GOURAUD_ARGS, int32_t y) {
  ov_raster::CoverOffset<Op::Gouraud>(row, xLeft, xRight, u, v, shade, dudx, dvdx, dshade, y);
}
