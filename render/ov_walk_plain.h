// The walks of the flat fill and the source transform: the vertices in order, the long edge
// from top to bottom and the short edge restarting at the middle vertex for the lower half,
// each half's sides chosen by the steps. Three walks, each kept for its triangles' speed:
// the general one (PlainWalk) for triangles the window cuts; InsideWalk for the rest, without
// the cuts (through PlainWalk: large flat triangles 21% more instructions, x1.10 the time,
// large source-transform ones x1.66 the time); NarrowWalk for small ones, edges carried as
// addresses (through the other two: 8x8 flat triangles 12% more instructions, source-transform
// ones 14% more, x1.33 the time). Internal to render/.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/ov_fixed.h"
#include "render/ov_raster_impl.h"

namespace ov_raster {

// The corners' x and rows, top to bottom, as values: the inside walk keeps them in
// registers.
struct PlainEdges {
  int32_t topX, midX, botX;
  int32_t topRow, midRow, botRow;
};
template <bool rowOrder>
OV_SPAN_INLINE PlainEdges PlainCornerValues(const OV_Triangle* tri) {
  const OV_ScreenVertex* v = tri->v;
  // Loaded first, so that the order moves values rather than pointers; the tree is Order's.
  const int32_t x0 = v[0].x, x1 = v[1].x, x2 = v[2].x;
  const int32_t y0 = v[0].y, y1 = v[1].y, y2 = v[2].y;
  const int32_t r0 = y0 >> 16, r1 = y1 >> 16, r2 = y2 >> 16;
  const int32_t k0 = rowOrder ? r0 : y0, k1 = rowOrder ? r1 : y1, k2 = rowOrder ? r2 : y2;
  if (k0 < k1) {
    if (k2 < k0) return {x2, x0, x1, r2, r0, r1};
    if (k2 < k1) return {x0, x2, x1, r0, r2, r1};
    return {x0, x1, x2, r0, r1, r2};
  }
  if (k2 < k1) return {x2, x1, x0, r2, r1, r0};
  if (k0 < k2) return {x1, x0, x2, r1, r0, r2};
  return {x1, x2, x0, r1, r2, r0};
}

// The walk through the write window: row(y, left, right) runs for every row down to the
// window's last row; it may move the right edge, which steps on from there.
template <bool rowOrder, class Row>
void PlainWalk(const OV_Triangle* tri, Row&& row) {
  const auto [topX, midX, botX, topRow, midRow, botRow] = PlainCornerValues<rowOrder>(tri);
  const int32_t rows = botRow - topRow;
  if (rows == 0) return;
  const int32_t lastRow = g.rowMax;
  int32_t longX = topX;
  const int32_t longStep = OV_DivRows(OV_WrapSub(botX, topX), rows);
  int32_t shortX = topX;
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
    const int32_t shortStep = OV_DivRows(OV_WrapSub(midX, topX), n);
    if (!half(n, shortStep, shortStep < longStep)) return;
  }
  const int32_t lower = botRow - midRow;
  if (lower > 0) {
    const int32_t shortStep = OV_DivRows(OV_WrapSub(botX, midX), lower);
    shortX = midX;
    y = midRow;
    half(lower, shortStep, shortStep > longStep);
  }
}

// Narrow triangles: at most 16 rows, and the vertices' whole columns at most 15 apart, so
// that every row holds at most 16 pixels and no edge's difference of x reaches 2^21.
inline constexpr int32_t kNarrowRows = 16;

// The vertices' least and greatest x, and their whole columns.
struct PlainSpan {
  int32_t xMin, xMax, colMin, colMax;
};
OV_SPAN_INLINE PlainSpan SpanOf(const PlainEdges& c) {
  const int32_t xMin = std::min({c.topX, c.midX, c.botX}), xMax = std::max({c.topX, c.midX, c.botX});
  return {xMin, xMax, xMin >> 16, xMax >> 16};
}

// ceil(2^32 / n) for n = 1..kNarrowRows.
struct NarrowReciprocalTable {
  uint64_t m[kNarrowRows + 1];
  constexpr NarrowReciprocalTable() : m{} {
    for (int32_t n = 1; n <= kNarrowRows; ++n) m[n] = ((uint64_t{1} << 32) + n - 1) / static_cast<uint64_t>(n);
  }
};
inline constexpr NarrowReciprocalTable kNarrowReciprocal{};

// a / n truncated toward zero for |a| < 2^21 and 1 <= n <= kNarrowRows: with M = ceil(2^32 / n)
// the product |a| M / 2^32 exceeds |a| / n by less than 2^-11, under the 1/n that separates
// the quotient's fraction from the next whole number. No branch for n = 1, one multiply.
// The walk's quotients all lie in this domain: no difference of two vertices' x reaches 2^21.
// For a < 0 the product is rounded up instead (2^32 - 1 added before the floor), which is
// minus the floor of |a| M / 2^32, since ceil(-y) = -floor(y): the same quotient with no
// sign juggling.
OV_SPAN_INLINE int32_t DivNarrow(int32_t a, int32_t n) {
  const int64_t product = static_cast<int64_t>(a) * static_cast<int64_t>(kNarrowReciprocal.m[n]);
  const int64_t roundUp = static_cast<uint32_t>(a >> 31);  // 0 or 2^32 - 1
  return static_cast<int32_t>((product + roundUp) >> 32);
}

// The plain walk over rows proven to lie inside the write window with no cut but the last
// row's (botRow > topRow). No edge wraps, so the edges step as plain 64-bit sums, whose
// whole columns need no widening for the row address, and the rows go by address.
// row(p, left, right) gets the row's first byte and the edges' whole columns.
template <class Row>
OV_SPAN_INLINE void InsideWalk(const PlainEdges& c, uint8_t* pixels, ptrdiff_t pitch, int32_t lastRow, Row&& row) {
  const int64_t longStep = OV_DivRows(c.botX - c.topX, c.botRow - c.topRow);
  uint8_t* p = pixels + static_cast<ptrdiff_t>(c.topRow) * pitch;
  // count >= 1 rows from p; the sides settled by selects, so that one loop serves both.
  auto half = [&](int32_t count, bool shortLeft, int64_t shortX, int64_t shortStep, int64_t longX)
                  OV_SPAN_INLINE_LAMBDA {
    int64_t left = shortLeft ? shortX : longX, right = shortLeft ? longX : shortX;
    const int64_t leftStep = shortLeft ? shortStep : longStep, rightStep = shortLeft ? longStep : shortStep;
    uint8_t* const end = p + static_cast<ptrdiff_t>(count) * pitch;
    do {
      row(p, left >> 16, right >> 16);
      left += leftStep;
      right += rightStep;
      p += pitch;
    } while (p != end);
  };
  int64_t longX = c.topX;
  const int32_t n = c.midRow - c.topRow;
  if (n > 0) {
    const int64_t shortStep = OV_DivRows(c.midX - c.topX, n);
    const int32_t count = std::min(n, lastRow - c.topRow + 1);
    if (count <= 0) return;
    half(count, shortStep < longStep, c.topX, shortStep, c.topX);
    if (count < n) return;
    longX += n * longStep;
  }
  const int32_t lower = c.botRow - c.midRow;
  const int32_t count = std::min(lower, lastRow - c.midRow + 1);
  if (count <= 0) return;
  const int64_t shortStep = OV_DivRows(c.botX - c.midX, lower);
  half(count, shortStep > longStep, c.midX, shortStep, longX);
}

// An edge of the narrow walk by address: its pixel's address on the current row, and the
// fraction of its x in the upper half of a word, whose carry moves the address one column
// more. Stepped so, the address is that of the edge's x summed row by row.
struct AddressEdge {
  uint8_t* at;
  uint32_t fraction;
  ptrdiff_t step;  // the pitch plus the step's whole columns (rounded down)
  uint32_t fractionStep;
  OV_SPAN_INLINE void Next() {
    const uint32_t f = fraction + fractionStep;
    at += step + (f < fraction);
    fraction = f;
  }
};
OV_SPAN_INLINE AddressEdge EdgeFrom(uint8_t* row, ptrdiff_t pitch, int32_t x, int32_t xStep) {
  return {row + (x >> 16), static_cast<uint32_t>(x) << 16, pitch + (xStep >> 16), static_cast<uint32_t>(xStep) << 16};
}

// The walk of a Narrow triangle proven inside the window whose rows end above the window's
// last row: the same rows as InsideWalk, the edges carried as addresses. row(p, 0, n) gets
// the left edge's pixel and the distance n to the right edge's.
template <class Row>
OV_SPAN_INLINE void NarrowWalk(const PlainEdges& c, uint8_t* pixels, ptrdiff_t pitch, Row&& row) {
  const int32_t longStep = DivNarrow(c.botX - c.topX, c.botRow - c.topRow);
  uint8_t* const top = pixels + static_cast<ptrdiff_t>(c.topRow) * pitch;
  AddressEdge longEdge = EdgeFrom(top, pitch, c.topX, longStep);
  // count >= 1 rows, the edges stepped in place (the long one on into the lower half). The
  // sides are settled by a branch, each with its own loop, so that no edge is reached
  // through a reference chosen at run time (that would keep them in memory).
  auto rows = [&](int32_t count, AddressEdge& left, AddressEdge& right) OV_SPAN_INLINE_LAMBDA {
    do {
      row(left.at, 0, right.at - left.at);
      left.Next();
      right.Next();
    } while (--count);
  };
  auto half = [&](int32_t count, bool shortLeft, AddressEdge shortEdge) OV_SPAN_INLINE_LAMBDA {
    if (shortLeft) rows(count, shortEdge, longEdge);
    else rows(count, longEdge, shortEdge);
  };
  const int32_t n = c.midRow - c.topRow;
  if (n > 0) {
    const int32_t shortStep = DivNarrow(c.midX - c.topX, n);
    half(n, shortStep < longStep, EdgeFrom(top, pitch, c.topX, shortStep));
  }
  const int32_t lower = c.botRow - c.midRow;
  if (lower > 0) {
    const int32_t shortStep = DivNarrow(c.botX - c.midX, lower);
    half(lower, shortStep > longStep, EdgeFrom(top + static_cast<ptrdiff_t>(n) * pitch, pitch, c.midX, shortStep));
  }
}

// The fill of a plain walk: a Narrow triangle whose rows lie inside the window as InsideWalk
// needs them and end above the window's last row is drawn by narrowRow (rows of at most 16
// pixels, or crossed edges), every other triangle by other(), out of line, which takes the
// corners anew: so the narrow walk makes no call and keeps its values in registers.
// columnsInside(span) tells whether the columns lie inside the window; the rows are tested
// here, the vertices' span taken once for both tests.
template <bool rowOrder, class Inside, class Other, class Row>
OV_SPAN_INLINE void PlainFill(const OV_Triangle* tri, Inside&& columnsInside, Other&& other, Row&& narrowRow) {
  const PlainEdges c = PlainCornerValues<rowOrder>(tri);
  if (c.botRow == c.topRow) return;
  const PlainSpan s = SpanOf(c);
  if (s.colMax - s.colMin < 16 && c.botRow - c.topRow <= kNarrowRows && c.topRow >= g.rowMin &&
      c.botRow - 1 <= g.rowMax && columnsInside(s))
    NarrowWalk(c, OV_Target.pixels, OV_Target.pitch, narrowRow);
  else other();
}

}  // namespace ov_raster
