// The two-half triangle walk of the offset-table setups and the untextured Gouraud fill,
// inlined into its caller with the family's state, so that the edges and the per-triangle
// values stay in registers across the rows (a walk called through references reads them
// from memory again after every row's byte stores). Apart from ov_raster::Walk, whose rows
// are a function per half: with theirs so, the 8x8 triangles here took 12-39% more
// instructions (callgrind: textured offset-table 20%, gouraud-textured 18%, translucent X
// 12%, the Gouraud fill 39%). Internal to render/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/ov_fixed.h"
#include "render/ov_raster_impl.h"
#include "render/ov_span_impl.h"

namespace ov_raster {

// One edge: x, and u and v (uv) and the shade (shade) in 16.16, with their steps per row:
// integer steps, the 32-bit differences divided by the rows, truncating.
template <bool uv, bool shade>
struct LocalEdge {
  int32_t x = 0, u = 0, v = 0, s = 0;
  int32_t dx = 0, du = 0, dv = 0, ds = 0;

  OV_SPAN_INLINE void Start(const OV_ScreenVertex& a) {
    x = a.x;
    if constexpr (uv) u = a.u, v = a.v;
    if constexpr (shade) s = a.shade;
  }
  OV_SPAN_INLINE void Steps(const OV_ScreenVertex& a, const OV_ScreenVertex& b, int32_t rows) {
    dx = OV_DivRows(OV_WrapSub(b.x, a.x), rows);
    if constexpr (uv) {
      du = OV_DivRows(OV_WrapSub(b.u, a.u), rows);
      dv = OV_DivRows(OV_WrapSub(b.v, a.v), rows);
    }
    if constexpr (shade) ds = OV_DivRows(OV_WrapSub(b.shade, a.shade), rows);
  }
  OV_SPAN_INLINE void Advance() {
    x = OV_WrapAdd(x, dx);
    if constexpr (uv) u = OV_WrapAdd(u, du), v = OV_WrapAdd(v, dv);
    if constexpr (shade) s = OV_WrapAdd(s, ds);
  }
  // The values n rows on, x included (the same as n wrapping steps).
  OV_SPAN_INLINE void AdvanceRows(int32_t n) {
    x = OV_WrapAdd(x, OV_WrapMul(n, dx));
    AdvanceValues(n);
  }
  // The values n rows on, x aside (the same as n wrapping steps).
  OV_SPAN_INLINE void AdvanceValues(int32_t n) {
    if constexpr (uv) u = OV_WrapAdd(u, OV_WrapMul(n, du)), v = OV_WrapAdd(v, OV_WrapMul(n, dv));
    if constexpr (shade) s = OV_WrapAdd(s, OV_WrapMul(n, ds));
  }
};

// Gradient of one value over the x steps of two edges, a minus b.
OV_SPAN_INLINE int32_t EdgeGradient(int32_t a, int32_t b, int32_t adx, int32_t bdx) {
  return OV_FixedDiv(OV_WrapSub(a, b), OV_WrapSub(adx, bdx));
}

// The walk: vertex order on the full 16.16 y, two halves (the short edge runs on into the
// lower half), the gradients once per triangle from the upper half's edges (right minus
// left) or else the lower half's (left minus right), rows above the window stepped over,
// each half cut at the window's last row. Fam supplies, all inline:
//   using Edge = LocalEdge<...>;
//   static constexpr bool kRightValues;   whether the right edge's values step (x always does)
//   void Gradients(const Edge& a, const Edge& b);   a minus b; sets nothing outside the family
//   bool Begin();                         after the gradients; false: draw nothing
//   void Prepared(const OV_ScreenVertex& top, const OV_ScreenVertex& mid, int32_t longDx, int32_t n);
//   bool Proven(const Edge& left, const Edge& right, int32_t rows);   the next rows need no tests
//   void RowInside(uint8_t* row, const Edge& left, const Edge& right);   a proven row
// or, in place of RowInside, all proven rows of a half in a loop of the family's own:
//   void RowsInside(uint8_t* row, int32_t rows, ptrdiff_t pitch, const Edge& left, const Edge& right);
//   void RowChecked(uint8_t* row, int32_t y, const Edge& left, const Edge& right);
template <class Fam>
OV_SPAN_INLINE void LocalWalk(const OV_Triangle* tri, Fam& fam) {
  using E = typename Fam::Edge;
  const auto [top, mid, bot, topRow, midRow, botRow] = SortCorners(tri);
  if (botRow == topRow) return;
  // Set by begin(), which runs after the gradients, so that its stores run while their
  // divide is under way.
  uint8_t* screen = nullptr;
  ptrdiff_t screenPitch = 0;
  int32_t firstRow = 0, lastRow = 0;
  auto begin = [&]() OV_SPAN_INLINE_LAMBDA {
    if (!fam.Begin()) return false;
    screen = OV_Target.pixels;
    screenPitch = OV_Target.pitch;
    firstRow = g.rowMin;
    lastRow = g.rowMax;
    return true;
  };
  int32_t y = topRow;
  // count rows of one half from row y. The rows read only the right edge's x; its other
  // values are stepped after the half in one go.
  auto rows = [&](int32_t count, E& left, E& right) OV_SPAN_INLINE_LAMBDA {
    E l = left, r = right;
    int32_t k = 0;
    for (; k < count && y < firstRow; ++k, ++y) {
      l.Advance();
      r.x = OV_WrapAdd(r.x, r.dx);
    }
    const int32_t end = y + (count - k);
    uint8_t* row = k < count ? screen + static_cast<ptrdiff_t>(y) * screenPitch : nullptr;
    if (fam.Proven(left, right, count)) {
      if constexpr (requires { fam.RowsInside(row, count, screenPitch, l, r); }) {
        fam.RowsInside(row, end - y, screenPitch, l, r);
        l.AdvanceRows(end - y);
        r.x = OV_WrapAdd(r.x, OV_WrapMul(end - y, r.dx));
        y = end;
      } else {
        // One counter: the row address ends the loop.
        uint8_t* const last = row + static_cast<ptrdiff_t>(end - y) * screenPitch;
        y = end;
        for (; row != last; row += screenPitch) {
          fam.RowInside(row, l, r);
          l.Advance();
          r.x = OV_WrapAdd(r.x, r.dx);
        }
      }
    } else {
      for (; y != end; ++y, row += screenPitch) {
        fam.RowChecked(row, y, l, r);
        l.Advance();
        r.x = OV_WrapAdd(r.x, r.dx);
      }
    }
    if constexpr (Fam::kRightValues) r.AdvanceValues(count);
    left = l;
    right = r;
  };
  E longEdge, shortEdge;
  // One half with its sides known at compile time, so that both edges stay values of the
  // walk's own rather than objects chosen through a reference.
  auto half = [&](auto shortLeft, int32_t count) OV_SPAN_INLINE_LAMBDA {
    if constexpr (decltype(shortLeft)::value) rows(count, shortEdge, longEdge);
    else rows(count, longEdge, shortEdge);
  };
  longEdge.Start(top);
  longEdge.Steps(top, bot, botRow - topRow);
  const int32_t n = midRow - topRow;
  if (n > 0) {
    shortEdge.Start(top);
    shortEdge.Steps(top, mid, n);
    const bool shortLeft = shortEdge.dx < longEdge.dx;
    if (shortLeft) fam.Gradients(longEdge, shortEdge);
    else fam.Gradients(shortEdge, longEdge);
    if (!begin()) return;
    fam.Prepared(top, mid, longEdge.dx, n);
    int32_t count = n;
    if (topRow + count - 1 > lastRow) count = lastRow - topRow + 1;
    if (count > 0) {
      if (shortLeft) half(std::true_type{}, count);
      else half(std::false_type{}, count);
    }
    if (count < n) return;  // cut at the last row: the lower half lies below it
  }
  const int32_t lower = botRow - midRow;
  if (lower <= 0) return;
  if (n <= 0) shortEdge.Start(mid);
  shortEdge.Steps(mid, bot, lower);
  const bool shortLeft = shortEdge.dx > longEdge.dx;
  if (n <= 0) {
    if (shortLeft) fam.Gradients(shortEdge, longEdge);
    else fam.Gradients(longEdge, shortEdge);
    if (!begin()) return;
    fam.Prepared(top, mid, longEdge.dx, 0);
  }
  int32_t count = lower;
  if (y + count - 1 > lastRow) count = lastRow - y + 1;
  if (count > 0) {
    if (shortLeft) half(std::true_type{}, count);
    else half(std::false_type{}, count);
  }
}

}  // namespace ov_raster
