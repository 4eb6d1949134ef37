// The offset-table setups of the four textured families, their named span drivers and their
// coverage forms: one table of texel offsets per triangle stands for the u and v steps of
// every row.
#include <algorithm>
#include <cstdlib>

#include "ddraw/ovglobal.h"
#include "render/ov_offset_impl.h"
#include "render/ov_raster.h"
#include "render/ov_spandrivers.h"
#include "render/ov_textured_setup.h"

using ov_raster::Edge;
using ov_raster::g;
using ov_raster::Proof;
using ov_raster::SetTable;
using ov_raster::Values;
using ov_span::Op;

namespace {

template <Op op>
struct OffsetTech {
  static constexpr int NI = op == Op::Gouraud ? 3 : 2;
  static constexpr int NF = 0;
  static constexpr bool kLeftValuesOnly = false;
  using E = Edge<NI, NF>;
  const OV_TexImage* image;
  int32_t du = 0, dv = 0, ds = 0;

  Values<NI, NF> Load(const OV_ScreenVertex& s) const { return ov_raster::LoadUV<NI>(s); }
  bool Begin() { return ov_raster::TableReady(op) && ov_raster::BeginTexture(image); }
  void Gradients(const E& a, const E& b) {
    ov_raster::UVGradients<NI>(a, b, du, dv, ds);
    g.offsetDu = du;
    g.offsetDv = dv;
  }
  // The table is built once, before the first row, for the widest row: the distance from
  // the middle vertex to the long edge at its row.
  void Prepared(const OV_ScreenVertex& top, const OV_ScreenVertex& mid, int32_t longDx, int32_t n) {
    const int32_t atMid = OV_WrapAdd(top.x, OV_WrapMul(n, longDx));
    const int64_t width = std::llabs(static_cast<int64_t>(mid.x) - atMid) >> 16;
    ov_raster::EnsureOffsets(static_cast<int32_t>(std::min<int64_t>(width + 1, OV_SPAN_OFFSET_ENTRIES)));
  }
  static constexpr Proof kProof = Proof::None;
  Proof Proven(const E&, const E&, int32_t) const { return Proof::None; }
  template <Proof>
  void Row(uint8_t* row, int32_t y, const E& l, const E& r) {
    const int32_t shade = NI > 2 ? l.at.i[NI > 2 ? 2 : 0] : 0;
    if (OV_FrontToBack) ov_raster::CoverOffset<op>(row, l.at.x, r.at.x, l.at.i[0], l.at.i[1], shade, du, dv, ds, y);
    else ov_raster::OffsetSpan<op, false>(row, l.at.x, r.at.x, l.at.i[0], l.at.i[1], shade, du, dv, ds);
  }
  void End() {}
};

template <Op op>
void Draw(OV_Triangle* tri, const OV_TexImage* image) {
  if (!tri) return;
  OffsetTech<op> tech{image};
  ov_raster::Walk(tri, tech);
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
