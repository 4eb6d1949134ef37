// The untextured rasterizers (flat fill, Gouraud fill) and the source-transform method.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ddraw/ovglobal.h"
#include "render/ov_cover.h"
#include "render/ov_drivers_impl.h"
#include "render/ov_raster.h"
#include "render/ov_raster_impl.h"
#include "render/ov_walk_local.h"

using ov_raster::g;

namespace {

// The flat and source-transform walk: the vertices in order, the long edge from top to
// bottom and the short edge restarting at the middle vertex for the lower half, each half's
// sides chosen by the steps. rowOrder: order on the rows (y >> 16) rather than the full
// 16.16 y. row(y, left, right) runs for every row down to the window's last row; it may
// move the right edge, which steps on from there.
template <class Row>
void PlainWalk(const OV_Triangle* tri, bool rowOrder, Row&& row) {
  const OV_ScreenVertex* v = tri->v;
  int t, m, b;
  if (rowOrder) ov_raster::Order(v[0].y >> 16, v[1].y >> 16, v[2].y >> 16, t, m, b);
  else ov_raster::Order(v[0].y, v[1].y, v[2].y, t, m, b);
  const int32_t topRow = v[t].y >> 16, midRow = v[m].y >> 16, botRow = v[b].y >> 16;
  const int32_t rows = botRow - topRow;
  if (rows == 0) return;
  const int32_t lastRow = g.rowMax;
  int32_t longX = v[t].x;
  const int32_t longStep = OV_DivRows(OV_WrapSub(v[b].x, v[t].x), rows);
  int32_t shortX = v[t].x;
  int32_t y = topRow;
  // n rows from y, cut at the last row; false when the cut ends the triangle.
  // The edges are copied in and out, so that the loop keeps them in registers.
  auto half = [&](int32_t n, int32_t shortStep, bool shortLeft) {
    int32_t left = shortLeft ? shortX : longX;
    int32_t right = shortLeft ? longX : shortX;
    const int32_t leftStep = shortLeft ? shortStep : longStep;
    const int32_t rightStep = shortLeft ? longStep : shortStep;
    const int32_t count = std::min(n, lastRow - y + 1);
    for (int32_t k = 0; k < count; ++k, ++y) {
      row(y, left, right);
      left = OV_WrapAdd(left, leftStep);
      right = OV_WrapAdd(right, rightStep);
    }
    (shortLeft ? shortX : longX) = left;
    (shortLeft ? longX : shortX) = right;
    return count == n;
  };
  const int32_t n = midRow - topRow;
  if (n > 0) {
    const int32_t shortStep = OV_DivRows(OV_WrapSub(v[m].x, v[t].x), n);
    if (!half(n, shortStep, shortStep < longStep)) return;
  }
  const int32_t lower = botRow - midRow;
  if (lower > 0) {
    const int32_t shortStep = OV_DivRows(OV_WrapSub(v[b].x, v[m].x), lower);
    shortX = v[m].x;
    y = midRow;
    half(lower, shortStep, shortStep > longStep);
  }
}

// n >= 1 pixels of one colour. Short rows (small triangles) are stored in place, with two
// overlapping stores of a word, where a call to the library would cost more than the row.
inline void FillRow(uint8_t* d, uint8_t colour, size_t n) {
  const uint64_t c8 = 0x0101010101010101ull * colour;
  // The shortest first: small triangles' rows take one test to their stores.
  if (n <= 8) {
    if (n >= 4) {
      const uint32_t c4 = static_cast<uint32_t>(c8);
      std::memcpy(d, &c4, 4);
      std::memcpy(d + n - 4, &c4, 4);
    } else {
      d[0] = colour;
      d[n / 2] = colour;
      d[n - 1] = colour;
    }
  } else if (n <= 16) {
    std::memcpy(d, &c8, 8);
    std::memcpy(d + n - 8, &c8, 8);
  } else {
    std::memset(d, colour, n);
  }
}

// The untextured Gouraud span; clip: the coverage mode's clipped form.
template <bool clip>
void GouraudSpan(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t c, int32_t dc) {
  int32_t xs = OV_WrapAdd(xLeft, 0xFA00);
  if constexpr (clip) {
    if (xs > OV_ClipRightFixed || xRight < OV_ClipLeftFixed) return;
    if (xs < OV_ClipLeftFixed) {
      c = OV_WrapAdd(c, OV_WrapMul(ov_raster::LeftCut(xs), dc));
      xs = OV_ClipLeftFixed;
    }
  }
  const int32_t left = xs >> 16;
  const int32_t right = std::min(xRight, OV_ClipRightFixed) >> 16;
  const int32_t n = right - left + 1;
  if (n < 1) return;
  ov_raster::Emit(row, left, n, [&](uint8_t* d) { OV_LoopGouraud(d, n, c, dc); });
}

// Whether every row of the flat walk lies inside the write window without cuts: its edges'
// x stay between the vertices' (each edge steps from one vertex toward another by the
// truncated quotient, and the short edge restarts at the middle vertex), the right one at or
// left of the clip's right bound, and the top row is not above the window.
bool FlatInside(const OV_Triangle& tri) {
  const OV_ScreenVertex* v = tri.v;
  const int32_t xMin = std::min({v[0].x, v[1].x, v[2].x}), xMax = std::max({v[0].x, v[1].x, v[2].x});
  const int32_t yMin = std::min({v[0].y, v[1].y, v[2].y});
  return static_cast<int64_t>(xMax) - xMin <= INT32_MAX && (xMin >> 16) >= g.colMin && (xMax >> 16) <= g.colMax &&
         xMax <= OV_ClipRightFixed && (yMin >> 16) >= g.rowMin;
}

}  // namespace

void OV_TriFlat(OV_Triangle* tri, uint8_t colour) {
  if (!tri || !ov_raster::BeginWindow()) return;
  if (FlatInside(*tri)) {
    // The target by value: the rows' byte stores could otherwise change it for all the
    // compiler knows, and it would be read again for every row.
    uint8_t* const pixels = OV_Target.pixels;
    const ptrdiff_t pitch = OV_Target.pitch;
    PlainWalk(tri, true, [=](int32_t y, int32_t left, int32_t& right) {
      const int32_t a = left >> 16, b = right >> 16;
      if (b >= a) FillRow(pixels + y * pitch + a, colour, static_cast<size_t>(b - a + 1));
    });
    return;
  }
  // The right edge is lowered to the clip's right bound when it passes it and steps on from
  // there; the left edge is taken without sub-pixel bias.
  PlainWalk(tri, true, [&](int32_t y, int32_t left, int32_t& right) {
    if (right > OV_ClipRightFixed) right = OV_ClipRightFixed;
    if (y < g.rowMin) return;
    const int32_t a = std::max(left >> 16, g.colMin);
    const int32_t b = std::min(right >> 16, g.colMax);
    if (b >= a) FillRow(ov_raster::RowAddress(y) + a, colour, static_cast<size_t>(b - a + 1));
  });
}

void OV_SpanGouraud(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t c, int32_t dc) {
  GouraudSpan<false>(row, xLeft, xRight, c, dc);
}

void OV_SpanGouraudClip(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t c, int32_t dc) {
  GouraudSpan<true>(row, xLeft, xRight, c, dc);
}

void OV_CoverGouraud(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t c, int32_t dc, int32_t y) {
  OV_CoverWalk(y, xLeft, xRight, [&] { OV_SpanGouraudClip(row, xLeft, xRight, c, dc); });
}

namespace {

// The Gouraud fill's family of the walk: the shade of the edge on the left of each half
// steps, the right edge's only its x.
struct GouraudFamily {
  using Edge = ov_raster::LocalEdge<false, true>;
  static constexpr bool kRightValues = false;
  int32_t dc = 0;
  ov_raster::SpanContext window{};  // the write window alone

  OV_SPAN_INLINE bool Begin() {
    if (!ov_raster::BeginWindow()) return false;
    window.colMin = g.colMin;
    window.colMax = g.colMax;
    window.clipRight = OV_ClipRightFixed;
    return true;
  }
  OV_SPAN_INLINE void Gradients(const Edge& a, const Edge& b) { dc = ov_raster::EdgeGradient(a.ds, b.ds, a.dx, b.dx); }
  OV_SPAN_INLINE void Prepared(const OV_ScreenVertex&, const OV_ScreenVertex&, int32_t, int32_t) {}
  // Rows whose spans lie inside the write window run the loop inline, with no guard.
  OV_SPAN_INLINE bool Proven(const Edge& l, const Edge& r, int32_t rows) const {
    int64_t width;
    return !OV_FrontToBack && ov_raster::RowsInWindow(window, {l.x, l.dx, rows}, {r.x, r.dx, rows}, width);
  }
  OV_SPAN_INLINE void RowInside(uint8_t* row, const Edge& l, const Edge& r) const {
    const int32_t left = OV_WrapAdd(l.x, 0xFA00) >> 16;
    const int32_t n = (std::min(r.x, window.clipRight) >> 16) - left + 1;
    if (n < 1) return;
    // The low 24 bits carry the 8-bit colour and its 16-bit fraction; the colour wraps.
    uint32_t value = static_cast<uint32_t>(l.s);
    const uint32_t step = static_cast<uint32_t>(dc);
    uint8_t* d = row + left;
    // Short spans (small triangles) by a plain loop, two pixels a store: the vector loop's
    // set-up would cost more than the span (the empty asm keeps the compiler from making
    // this one a vector loop too).
    if (n < 16) {
      int32_t i = 0;
      for (; i + 2 <= n; i += 2) {
        const uint32_t next = value + step;
        const uint16_t pair = static_cast<uint16_t>(((value >> 16) & 0xFF) | ((next >> 8) & 0xFF00));
        std::memcpy(d + i, &pair, 2);
        value = next + step;
        asm("" : "+r"(value));
      }
      if (i < n) d[i] = static_cast<uint8_t>(value >> 16);
    } else {
      for (int32_t i = 0; i < n; ++i, value += step) d[i] = static_cast<uint8_t>(value >> 16);
    }
  }
  OV_SPAN_INLINE void RowChecked(uint8_t* row, int32_t y, const Edge& l, const Edge& r) const {
    if (OV_FrontToBack) OV_CoverGouraud(row, l.x, r.x, l.s, dc, y);
    else OV_SpanGouraud(row, l.x, r.x, l.s, dc);
  }
};

}  // namespace

void OV_TriGouraud(OV_Triangle* tri) {
  if (!tri) return;
  GouraudFamily fam;
  ov_raster::LocalWalk(tri, fam);
}

void OV_SpanSourceTransform(uint8_t* dest, const uint8_t* table, int32_t count) {
  for (int32_t i = 0; i < count; ++i) dest[i] = table[dest[i]];
}

void OV_TriSourceTransform(OV_Triangle* tri, const uint8_t* table) {
  if (!tri || !table || !ov_raster::BeginWindow()) return;
  // Runs end at the clip's right bound and rows stay inside the window, so the column right
  // of the clip rectangle is never re-mapped.
  const int32_t rightCol = std::min(OV_ClipRightFixed >> 16, g.colMax);
  PlainWalk(tri, false, [&](int32_t y, int32_t left, int32_t& right) {
    if (y < g.rowMin) return;
    const int32_t a = std::max((left >> 16) + 1, g.colMin);
    const int32_t b = std::min(right >> 16, rightCol);
    if (b >= a) OV_SpanSourceTransform(ov_raster::RowAddress(y) + a, table, b - a + 1);
  });
}
