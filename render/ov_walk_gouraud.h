// The walk of the untextured Gouraud fill: the vertices in order on the full 16.16 y, two
// halves (the short edge runs on into the lower half), the colour gradient once per triangle
// from the upper half's edges (right minus left) or else the lower half's (left minus
// right), rows above the window stepped over, each half cut at the window's last row. Only
// the left edge's shade steps; the right edge's is not read. Every value is a local, so that
// the loops keep them in registers across the rows' byte stores. Internal to render/.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "render/ov_drivers_impl.h"
#include "render/ov_fixed.h"
#include "render/ov_raster_impl.h"

namespace ov_raster {

// One edge: x and shade (16.16) with their steps per row, the 32-bit differences divided by
// the rows, truncating.
struct ShadeEdge {
  int32_t x, s, dx, ds;
  OV_SPAN_INLINE void Steps(const OV_ScreenVertex& a, const OV_ScreenVertex& b, int32_t rows) {
    dx = OV_DivRows(OV_WrapSub(b.x, a.x), rows);
    ds = OV_DivRows(OV_WrapSub(b.shade, a.shade), rows);
  }
};

// Whether every row's span lies inside the write window, its right end short of the clip
// bound, with no edge wrapping: the edges' x stay between the vertices' but for the short
// edge's truncated steps, which it carries on into the lower half (under one unit a row, so
// under a pixel in all). The left bound is at least 0, so the vertices' x are positive and
// no difference of two of them wraps.
OV_SPAN_INLINE bool RowsInsideBox(const OV_ScreenVertex& a, const OV_ScreenVertex& b, const OV_ScreenVertex& c,
                                  const SpanContext& w) {
  const int64_t lo = int64_t{std::min({a.x, b.x, c.x})} - 0xFFFF;
  const int64_t hi = int64_t{std::max({a.x, b.x, c.x})} + 0xFFFF;
  constexpr int32_t lead = kGouraudRule.leftBias;
  return ((lo + lead) >> 16) >= w.colMin && hi <= w.clipRight && (hi >> 16) <= w.colMax && hi + lead <= INT32_MAX;
}

// fill supplies, all inline:
//   bool Begin();                 after the zero-row test; false: draw nothing (sets the window)
//   void Gradient(int32_t dc);    the colour step per pixel, before any row
//   void Start(int32_t shade, int32_t rowStep);   a run of proven rows: the left edge's shade
//                                 at its first row and its step
//   void Inside(uint8_t* row, int64_t left, int64_t right);   the run's current row, its span
//                                 inside the window, its right end short of the clip bound
//                                 (left and right edges' x)
//   void Next();                  the run's next row
//   void Checked(uint8_t* row, int32_t y, int32_t left, int32_t shade, int32_t right);
//   SpanContext window;           colMin, colMax and clipRight of the write window
//   bool proofs;                  whether Inside may be used at all (set by Begin)
template <class Fill>
OV_SPAN_INLINE void GouraudWalk(const OV_Triangle* tri, Fill& fill) {
  const auto [top, mid, bot, topRow, midRow, botRow] = SortCorners(tri);
  if (botRow == topRow) return;
  if (!fill.Begin()) return;
  uint8_t* const screen = OV_Target.pixels;
  const ptrdiff_t pitch = OV_Target.pitch;
  const int32_t firstRow = g.rowMin, lastRow = g.rowMax;
  const bool proven = fill.proofs && RowsInsideBox(top, mid, bot, fill.window);
  int32_t y = topRow;
  // count rows of one half from row y, the edges stepped on in place (the right one's x only).
  auto rows = [&](int32_t count, ShadeEdge& left, ShadeEdge& right) OV_SPAN_INLINE_LAMBDA {
    int32_t lx = left.x, ls = left.s, rx = right.x;
    const int32_t ldx = left.dx, lds = left.ds, rdx = right.dx;
    int32_t k = 0;
    for (; k < count && y < firstRow; ++k, ++y) {
      lx = OV_WrapAdd(lx, ldx);
      ls = OV_WrapAdd(ls, lds);
      rx = OV_WrapAdd(rx, rdx);
    }
    if (k == count) {
      // Every row above the window.
    } else if (proven) {
      // One counter: the row address ends the loop. No edge wraps, so they step as plain
      // 64-bit sums, whose whole columns need no widening for the address.
      uint8_t* row = screen + static_cast<ptrdiff_t>(y) * pitch;
      uint8_t* const last = row + static_cast<ptrdiff_t>(count - k) * pitch;
      int64_t l64 = lx, r64 = rx;
      fill.Start(ls, lds);
      do {
        fill.Inside(row, l64, r64);
        fill.Next();
        l64 += ldx;
        r64 += rdx;
        row += pitch;
      } while (row != last);
      lx = static_cast<int32_t>(l64);
      ls = OV_WrapAdd(ls, OV_WrapMul(count - k, lds));
      rx = static_cast<int32_t>(r64);
      y += count - k;
    } else {
      uint8_t* row = screen + static_cast<ptrdiff_t>(y) * pitch;
      for (const int32_t end = y + (count - k); y != end; ++y, row += pitch) {
        fill.Checked(row, y, lx, ls, rx);
        lx = OV_WrapAdd(lx, ldx);
        ls = OV_WrapAdd(ls, lds);
        rx = OV_WrapAdd(rx, rdx);
      }
    }
    left.x = lx;
    left.s = ls;
    right.x = rx;
  };
  // Gradient of the shade over the x steps, a minus b.
  auto gradient = [](const ShadeEdge& a, const ShadeEdge& b) OV_SPAN_INLINE_LAMBDA {
    return OV_FixedDiv(OV_WrapSub(a.ds, b.ds), OV_WrapSub(a.dx, b.dx));
  };
  // The sides settled by a branch, each with its own call, so that no edge is reached
  // through a reference chosen at run time (that would keep them in memory).
  ShadeEdge longEdge{top.x, top.shade, 0, 0}, shortEdge{top.x, top.shade, 0, 0};
  longEdge.Steps(top, bot, botRow - topRow);
  const int32_t n = midRow - topRow;
  if (n > 0) {
    shortEdge.Steps(top, mid, n);
    const bool shortLeft = shortEdge.dx < longEdge.dx;
    fill.Gradient(shortLeft ? gradient(longEdge, shortEdge) : gradient(shortEdge, longEdge));
    int32_t count = n;
    if (topRow + count - 1 > lastRow) count = lastRow - topRow + 1;
    if (count > 0) {
      if (shortLeft) rows(count, shortEdge, longEdge);
      else rows(count, longEdge, shortEdge);
    }
    if (count < n) return;  // cut at the last row: the lower half lies below it
  }
  const int32_t lower = botRow - midRow;
  if (lower <= 0) return;
  if (n <= 0) shortEdge.x = mid.x, shortEdge.s = mid.shade;
  shortEdge.Steps(mid, bot, lower);
  const bool shortLeft = shortEdge.dx > longEdge.dx;
  if (n <= 0) fill.Gradient(shortLeft ? gradient(shortEdge, longEdge) : gradient(longEdge, shortEdge));
  int32_t count = lower;
  if (y + count - 1 > lastRow) count = lastRow - y + 1;
  if (count > 0) {
    if (shortLeft) rows(count, shortEdge, longEdge);
    else rows(count, longEdge, shortEdge);
  }
}

}  // namespace ov_raster
