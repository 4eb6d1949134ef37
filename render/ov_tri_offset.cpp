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

// X (texel 0 transparent) and the coverage mode are template arguments, so that the rows a
// half has proven run their loop inline, with no per-row test on the way.
template <Op op, bool X, bool cover>
struct OffsetTech {
  static constexpr int NI = op == Op::Gouraud ? 3 : 2;
  static constexpr int NF = 0;
  static constexpr bool kLeftValuesOnly = false;
  using E = Edge<NI, NF>;
  const OV_TexImage* image;
  int32_t du = 0, dv = 0, ds = 0;
  ov_raster::SpanContext ctx{};

  Values<NI, NF> Load(const OV_ScreenVertex& s) const { return ov_raster::LoadUV<NI>(s); }
  bool Begin() {
    if (!ov_raster::TableReady(op) || !ov_raster::BeginTexture(image)) return false;
    ctx = ov_raster::SpanContext::Current();
    return true;
  }
  OV_SPAN_INLINE void Gradients(const E& a, const E& b) {
    ov_raster::UVGradients<NI>(a, b, du, dv, ds);
    g.offsetDu = du;
    g.offsetDv = dv;
  }
  // The table is built once, before the first row, for the widest row: the distance from
  // the middle vertex to the long edge at its row.
  OV_SPAN_INLINE void Prepared(const OV_ScreenVertex& top, const OV_ScreenVertex& mid, int32_t longDx, int32_t n) {
    const int32_t atMid = OV_WrapAdd(top.x, OV_WrapMul(n, longDx));
    const int64_t width = std::llabs(static_cast<int64_t>(mid.x) - atMid) >> 16;
    ov_raster::EnsureOffsets(static_cast<int32_t>(std::min<int64_t>(width + 1, OV_SPAN_OFFSET_ENTRIES)));
  }
  // Rows whose runs lie inside the write window and read only texels inside the image take
  // the table as it is; the table then holds an entry for every pixel of their runs.
  static constexpr Proof kProof = cover ? Proof::None : Proof::Inside;
  OV_SPAN_INLINE Proof Proven(const E& l, const E& r, int32_t rows) const {
    if constexpr (cover) return Proof::None;
    ov_raster::EdgeRange xl(l.at.x, l.step.x, rows), xr(r.at.x, r.step.x, rows);
    // As RowsInWindow takes them: left ends before the lead 0xFA00, right ends less the bias.
    xl.lo += ov_raster::kOffsetLead<op> - 0xFA00;
    xl.hi += ov_raster::kOffsetLead<op> - 0xFA00;
    xr.lo -= ov_raster::kOffsetBias<op>;
    xr.hi -= ov_raster::kOffsetBias<op>;
    int64_t width;
    if (!ov_raster::RowsInWindow(ctx, xl, xr, width) ||
        !ov_raster::OffsetTexelsInside({l.at.i[0], l.step.i[0], rows}, du, width, ctx.width) ||
        !ov_raster::OffsetTexelsInside({l.at.i[1], l.step.i[1], rows}, dv, width, ctx.height))
      return Proof::None;
    ov_raster::EnsureOffsets(static_cast<int32_t>(width));
    return kProof;
  }
  template <Proof proof>
  OV_SPAN_INLINE void Row(uint8_t* row, int32_t y, const E& l, const E& r) {
    const int32_t shade = NI > 2 ? l.at.i[NI > 2 ? 2 : 0] : 0;
    if constexpr (cover) {
      ov_raster::CoverOffset<op>(row, l.at.x, r.at.x, l.at.i[0], l.at.i[1], shade, du, dv, ds, y);
    } else if constexpr (ov_raster::TexelsProven(proof)) {
      if (op != Op::Gouraud || ctx.maxRow >= 255)
        ov_raster::OffsetRowInside<op, X, false>(ctx, row, l.at.x, r.at.x, l.at.i[0], l.at.i[1], shade, ds);
      else ov_raster::OffsetRowInside<op, X, true>(ctx, row, l.at.x, r.at.x, l.at.i[0], l.at.i[1], shade, ds);
    } else {
      ov_raster::OffsetSpan<op, false>(row, l.at.x, r.at.x, l.at.i[0], l.at.i[1], shade, du, dv, ds);
    }
  }
  void End() {}
};

// X by the texture mode's bit 1; the coverage mode draws texel 0 like any other value.
template <Op op>
void Draw(OV_Triangle* tri, const OV_TexImage* image) {
  if (!tri) return;
  auto walk = [&](auto tech) {
    tech.image = image;
    ov_raster::Walk(tri, tech);
  };
  if (OV_FrontToBack) walk(OffsetTech<op, false, true>{});
  else if (OV_TextureMode & 2) walk(OffsetTech<op, true, false>{});
  else walk(OffsetTech<op, false, false>{});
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
