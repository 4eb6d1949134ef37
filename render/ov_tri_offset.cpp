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

using ov_raster::g;
using ov_raster::SetTable;
using ov_span::Op;

namespace {

// One edge of the walk: x, u, v and (shade: gouraud-textured) the shade in 16.16, with their
// steps per row: integer steps, the 32-bit differences divided by the rows, truncating.
template <bool shade>
struct OffsetEdge {
  int32_t x, u, v, s;
  int32_t dx, du, dv, ds;

  void Start(const OV_ScreenVertex& a) {
    x = a.x;
    u = a.u;
    v = a.v;
    s = shade ? a.shade : 0;
  }
  void Steps(const OV_ScreenVertex& a, const OV_ScreenVertex& b, int32_t rows) {
    dx = OV_DivRows(OV_WrapSub(b.x, a.x), rows);
    du = OV_DivRows(OV_WrapSub(b.u, a.u), rows);
    dv = OV_DivRows(OV_WrapSub(b.v, a.v), rows);
    ds = shade ? OV_DivRows(OV_WrapSub(b.shade, a.shade), rows) : 0;
  }
  void Advance() {
    x = OV_WrapAdd(x, dx);
    u = OV_WrapAdd(u, du);
    v = OV_WrapAdd(v, dv);
    if constexpr (shade) s = OV_WrapAdd(s, ds);
  }
  // The values n rows on, x aside (the same as n wrapping steps).
  void AdvanceValues(int32_t n) {
    u = OV_WrapAdd(u, OV_WrapMul(n, du));
    v = OV_WrapAdd(v, OV_WrapMul(n, dv));
    if constexpr (shade) s = OV_WrapAdd(s, OV_WrapMul(n, ds));
  }
};

// The walk of an offset-table triangle: vertex order on the full 16.16 y, two halves, the
// short edge running on into the lower half, the gradients once per triangle from the upper
// half's edges (right minus left) or else the lower half's (left minus right). Its edges
// and the texture and window values live in locals, so that the rows keep them in
// registers. X: texel 0 transparent; cover: the coverage mode.
template <Op op, bool X, bool cover>
void OffsetWalk(const OV_Triangle* tri, const OV_TexImage* image) {
  using OffsetEdge = OffsetEdge<op == Op::Gouraud>;
  const OV_ScreenVertex* vtx = tri->v;
  int t, m, b;
  ov_raster::Order(vtx[0].y, vtx[1].y, vtx[2].y, t, m, b);
  const OV_ScreenVertex& top = vtx[t];
  const OV_ScreenVertex& mid = vtx[m];
  const OV_ScreenVertex& bot = vtx[b];
  const int32_t topRow = top.y >> 16, midRow = mid.y >> 16, botRow = bot.y >> 16;
  if (botRow == topRow) return;
  if (!ov_raster::TableReady(op) || !ov_raster::BeginTexture(image)) return;
  const ov_raster::SpanContext ctx = ov_raster::SpanContext::Current();
  uint8_t* const screen = OV_Target.pixels;
  const ptrdiff_t screenPitch = OV_Target.pitch;
  const int32_t firstRow = g.rowMin, lastRow = g.rowMax;
  int32_t du = 0, dv = 0, ds = 0;
  auto gradients = [&](const OffsetEdge& a, const OffsetEdge& c) OV_SPAN_INLINE_LAMBDA {
    const int32_t dx = OV_WrapSub(a.dx, c.dx);
    du = OV_FixedDiv(OV_WrapSub(a.du, c.du), dx);
    dv = OV_FixedDiv(OV_WrapSub(a.dv, c.dv), dx);
    if constexpr (op == Op::Gouraud) ds = OV_FixedDiv(OV_WrapSub(a.ds, c.ds), dx);
    g.offsetDu = du;
    g.offsetDv = dv;
  };
  // The table is built once, before the first row, for the widest row: the distance from
  // the middle vertex to the long edge at its row. A few entries more, so that the proof of a
  // half, whose widest run is taken from both edges' extremes, seldom needs another build.
  auto prepare = [&](int32_t longDx, int32_t n) OV_SPAN_INLINE_LAMBDA {
    const int32_t atMid = OV_WrapAdd(top.x, OV_WrapMul(n, longDx));
    const int64_t width = std::llabs(static_cast<int64_t>(mid.x) - atMid) >> 16;
    ov_raster::EnsureOffsets(static_cast<int32_t>(std::min<int64_t>(width + 4, OV_SPAN_OFFSET_ENTRIES)));
  };
  // Whether the runs of the next rows lie inside the write window and read only texels
  // inside the image; the table then gets an entry for every pixel of them.
  auto proven = [&](const OffsetEdge& l, const OffsetEdge& r, int32_t rows) OV_SPAN_INLINE_LAMBDA {
    if constexpr (cover) return false;
    ov_raster::EdgeRange xl(l.x, l.dx, rows), xr(r.x, r.dx, rows);
    // As RowsInWindow takes them: left ends before the lead 0xFA00, right ends less the bias.
    xl.lo += ov_raster::kOffsetLead<op> - 0xFA00;
    xl.hi += ov_raster::kOffsetLead<op> - 0xFA00;
    xr.lo -= ov_raster::kOffsetBias<op>;
    xr.hi -= ov_raster::kOffsetBias<op>;
    int64_t width;
    if (!ov_raster::RowsInWindow(ctx, xl, xr, width) ||
        !ov_raster::OffsetTexelsInside({l.u, l.du, rows}, du, width, ctx.width) ||
        !ov_raster::OffsetTexelsInside({l.v, l.dv, rows}, dv, width, ctx.height))
      return false;
    ov_raster::EnsureOffsets(static_cast<int32_t>(width));
    return true;
  };
  int32_t y = topRow;
  // count rows of one half from row y, rows above the window stepped over. The rows read
  // only the right edge's x; its other values are stepped after the half in one go.
  auto rows = [&](int32_t count, OffsetEdge& left, OffsetEdge& right) OV_SPAN_INLINE_LAMBDA {
    OffsetEdge l = left, r = right;
    int32_t k = 0;
    for (; k < count && y < firstRow; ++k, ++y) {
      l.Advance();
      r.x = OV_WrapAdd(r.x, r.dx);
    }
    const int32_t end = y + (count - k);
    uint8_t* row = k < count ? screen + static_cast<ptrdiff_t>(y) * screenPitch : nullptr;
    if (proven(left, right, count)) {
      const bool clampLight = op == Op::Gouraud && ctx.maxRow < 255;
      // One counter: the row address ends the loop.
      uint8_t* const last = row + static_cast<ptrdiff_t>(end - y) * screenPitch;
      y = end;
      for (; row != last; row += screenPitch) {
        if (clampLight) ov_raster::OffsetRowInside<op, X, true>(ctx, row, l.x, r.x, l.u, l.v, l.s, ds);
        else ov_raster::OffsetRowInside<op, X, false>(ctx, row, l.x, r.x, l.u, l.v, l.s, ds);
        l.Advance();
        r.x = OV_WrapAdd(r.x, r.dx);
      }
    } else {
      for (; y != end; ++y, row += screenPitch) {
        const int32_t shade = op == Op::Gouraud ? l.s : 0;
        if constexpr (cover) ov_raster::CoverOffset<op>(row, l.x, r.x, l.u, l.v, shade, du, dv, ds, y);
        else ov_raster::OffsetSpan<op, false>(row, l.x, r.x, l.u, l.v, shade, du, dv, ds);
        l.Advance();
        r.x = OV_WrapAdd(r.x, r.dx);
      }
    }
    r.AdvanceValues(count);
    left = l;
    right = r;
  };
  OffsetEdge longEdge, shortEdge;
  longEdge.Start(top);
  longEdge.Steps(top, bot, botRow - topRow);
  const int32_t n = midRow - topRow;
  if (n > 0) {
    shortEdge.Start(top);
    shortEdge.Steps(top, mid, n);
    const bool shortLeft = shortEdge.dx < longEdge.dx;
    OffsetEdge& left = shortLeft ? shortEdge : longEdge;
    OffsetEdge& right = shortLeft ? longEdge : shortEdge;
    gradients(right, left);
    prepare(longEdge.dx, n);
    int32_t count = n;
    if (topRow + count - 1 > lastRow) count = lastRow - topRow + 1;
    if (count > 0) rows(count, left, right);
    if (count < n) return;  // cut at the last row: the lower half lies below it
  }
  const int32_t lower = botRow - midRow;
  if (lower <= 0) return;
  if (n <= 0) shortEdge.Start(mid);
  shortEdge.Steps(mid, bot, lower);
  const bool shortLeft = shortEdge.dx > longEdge.dx;
  OffsetEdge& left = shortLeft ? shortEdge : longEdge;
  OffsetEdge& right = shortLeft ? longEdge : shortEdge;
  if (n <= 0) {
    gradients(left, right);
    prepare(longEdge.dx, 0);
  }
  int32_t count = lower;
  if (y + count - 1 > lastRow) count = lastRow - y + 1;
  if (count > 0) rows(count, left, right);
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
