// The untextured rasterizers (flat fill, Gouraud fill) and the source-transform method.
#include <algorithm>
#include <cstring>

#include "ddraw/ovglobal.h"
#include "render/ov_cover.h"
#include "render/ov_raster.h"
#include "render/ov_raster_impl.h"

using ov_raster::g;

namespace {

// Flat and source-transform walks order the vertices, then restart the short edge at the
// middle vertex for the lower half. rowOrder: order on the rows (y >> 16) rather than the
// full 16.16 y.
struct PlainWalk {
  int32_t topRow, midRow, botRow;
  int32_t topX, midX, botX;
};

PlainWalk Arrange(const OV_Triangle* tri, bool rowOrder) {
  const OV_ScreenVertex* v = tri->v;
  int t, m, b;
  if (rowOrder) ov_raster::Order(v[0].y >> 16, v[1].y >> 16, v[2].y >> 16, t, m, b);
  else ov_raster::Order(v[0].y, v[1].y, v[2].y, t, m, b);
  return {v[t].y >> 16, v[m].y >> 16, v[b].y >> 16, v[t].x, v[m].x, v[b].x};
}

}  // namespace

void OV_TriFlat(OV_Triangle* tri, uint8_t colour) {
  if (!tri || !ov_raster::BeginWindow()) return;
  const PlainWalk w = Arrange(tri, true);
  const int32_t rows = w.botRow - w.topRow;
  if (rows == 0) return;
  const int32_t lastRow = g.rowMax;
  int32_t longX = w.topX;
  const int32_t longStep = OV_WrapSub(w.botX, w.topX) / rows;
  int32_t shortX = w.topX;
  int32_t y = w.topRow;
  // The right edge is lowered to the clip's right bound when it passes it and steps on from
  // there; the left edge is taken without sub-pixel bias.
  auto fill = [&](int32_t count, int32_t& left, int32_t leftStep, int32_t& right, int32_t rightStep) {
    for (int32_t k = 0; k < count; ++k, ++y) {
      if (right > OV_ClipRightFixed) right = OV_ClipRightFixed;
      if (y >= g.rowMin) {
        const int32_t a = std::max(left >> 16, g.colMin);
        const int32_t b = std::min(right >> 16, g.colMax);
        if (b >= a) std::memset(ov_raster::RowAddress(y) + a, colour, static_cast<size_t>(b - a + 1));
      }
      left = OV_WrapAdd(left, leftStep);
      right = OV_WrapAdd(right, rightStep);
    }
  };
  const int32_t n = w.midRow - w.topRow;
  if (n > 0) {
    const int32_t shortStep = OV_WrapSub(w.midX, w.topX) / n;
    int32_t count = n;
    if (w.topRow + count - 1 > lastRow) count = lastRow - w.topRow + 1;
    if (count > 0) {
      if (shortStep < longStep) fill(count, shortX, shortStep, longX, longStep);
      else fill(count, longX, longStep, shortX, shortStep);
    }
    if (count < n) return;
  }
  const int32_t m = w.botRow - w.midRow;
  if (m > 0) {
    const int32_t shortStep = OV_WrapSub(w.botX, w.midX) / m;
    shortX = w.midX;
    y = w.midRow;
    int32_t count = m;
    if (w.midRow + count - 1 > lastRow) count = lastRow - w.midRow + 1;
    if (count > 0) {
      if (shortStep > longStep) fill(count, shortX, shortStep, longX, longStep);
      else fill(count, longX, longStep, shortX, shortStep);
    }
  }
}

void OV_SpanGouraud(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t c, int32_t dc) {
  const int32_t left = OV_WrapAdd(xLeft, 0xFA00) >> 16;
  const int32_t right = std::min(xRight, OV_ClipRightFixed) >> 16;
  const int32_t n = right - left + 1;
  if (n < 1) return;
  ov_raster::Emit(row, left, n, [&](uint8_t* d) { OV_LoopGouraud(d, n, c, dc); });
}

void OV_SpanGouraudClip(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t c, int32_t dc) {
  int32_t xs = OV_WrapAdd(xLeft, 0xFA00);
  if (xs > OV_ClipRightFixed || xRight < OV_ClipLeftFixed) return;
  if (xs < OV_ClipLeftFixed) {
    c = OV_WrapAdd(c, OV_WrapMul(OV_WrapSub(OV_ClipLeftFixed, xs) >> 16, dc));
    xs = OV_ClipLeftFixed;
  }
  const int32_t left = xs >> 16;
  const int32_t right = std::min(xRight, OV_ClipRightFixed) >> 16;
  const int32_t n = right - left + 1;
  if (n < 1) return;
  ov_raster::Emit(row, left, n, [&](uint8_t* d) { OV_LoopGouraud(d, n, c, dc); });
}

void OV_CoverGouraud(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t c, int32_t dc, int32_t y) {
  OV_CoverWalk(y, xLeft, xRight, [&] { OV_SpanGouraudClip(row, xLeft, xRight, c, dc); });
}

namespace {

struct GouraudTech {
  static constexpr int NI = 1;
  static constexpr int NF = 0;
  // Only the shade of the edge on the left of each half steps.
  static constexpr bool kLeftValuesOnly = true;
  using E = ov_raster::Edge<NI, NF>;
  int32_t dc = 0;

  ov_raster::Values<NI, NF> Load(const OV_ScreenVertex& s) const {
    ov_raster::Values<NI, NF> v{};
    v.x = s.x;
    v.i[0] = s.shade;
    return v;
  }
  bool Begin() { return ov_raster::BeginWindow(); }
  void Gradients(const E& a, const E& b) {
    dc = OV_FixedDiv(OV_WrapSub(a.step.i[0], b.step.i[0]), OV_WrapSub(a.step.x, b.step.x));
  }
  void Prepared(const OV_ScreenVertex&, const OV_ScreenVertex&, int32_t, int32_t) {}
  void Row(uint8_t* row, int32_t y, const E& l, const E& r) {
    if (OV_FrontToBack) OV_CoverGouraud(row, l.at.x, r.at.x, l.at.i[0], dc, y);
    else OV_SpanGouraud(row, l.at.x, r.at.x, l.at.i[0], dc);
  }
  void End() {}
};

}  // namespace

void OV_TriGouraud(OV_Triangle* tri) {
  if (!tri) return;
  GouraudTech tech;
  ov_raster::Walk(tri, tech);
}

void OV_SpanSourceTransform(uint8_t* dest, const uint8_t* table, int32_t count) {
  for (int32_t i = 0; i < count; ++i) dest[i] = table[dest[i]];
}

void OV_TriSourceTransform(OV_Triangle* tri, const uint8_t* table) {
  if (!tri || !table || !ov_raster::BeginWindow()) return;
  const PlainWalk w = Arrange(tri, false);
  const int32_t rows = w.botRow - w.topRow;
  if (rows == 0) return;
  // Runs end at the clip's right bound and rows stay inside the window, so the column right
  // of the clip rectangle is never re-mapped.
  const int32_t rightCol = std::min(OV_ClipRightFixed >> 16, g.colMax);
  int32_t longX = w.topX;
  const int32_t longStep = OV_WrapSub(w.botX, w.topX) / rows;
  int32_t shortX = w.topX;
  int32_t y = w.topRow;
  auto run = [&](int32_t count, int32_t& left, int32_t leftStep, int32_t& right, int32_t rightStep) {
    for (int32_t k = 0; k < count; ++k, ++y) {
      if (y >= g.rowMin && y <= g.rowMax) {
        const int32_t a = std::max((left >> 16) + 1, g.colMin);
        const int32_t b = std::min(right >> 16, rightCol);
        if (b >= a) OV_SpanSourceTransform(ov_raster::RowAddress(y) + a, table, b - a + 1);
      }
      left = OV_WrapAdd(left, leftStep);
      right = OV_WrapAdd(right, rightStep);
    }
  };
  const int32_t n = w.midRow - w.topRow;
  if (n > 0) {
    const int32_t shortStep = OV_WrapSub(w.midX, w.topX) / n;
    if (shortStep < longStep) run(n, shortX, shortStep, longX, longStep);
    else run(n, longX, longStep, shortX, shortStep);
  }
  const int32_t m = w.botRow - w.midRow;
  if (m > 0) {
    const int32_t shortStep = OV_WrapSub(w.botX, w.midX) / m;
    shortX = w.midX;
    y = w.midRow;
    if (shortStep > longStep) run(m, shortX, shortStep, longX, longStep);
    else run(m, longX, longStep, shortX, shortStep);
  }
}
