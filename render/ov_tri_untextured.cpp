// The untextured rasterizers (flat fill, Gouraud fill) and the source-transform method.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "engine/ov_state.h"
#include "render/ov_cover.h"
#include "render/ov_drivers_impl.h"
#include "render/ov_raster.h"
#include "render/ov_raster_impl.h"
#include "render/ov_walk_local.h"
#include "render/ov_walk_plain.h"
#include "render/ov_wide_lookup.h"

using ov_raster::g;

namespace {

// The columns a..b of a row in one colour; nothing when b < a. Short rows (small triangles)
// are stored in place, with two overlapping stores of a word, where a call to the library
// would cost more than the row; one unsigned test puts the shortest first and sends crossed
// edges (a huge count) to the rare branch. narrow: the row holds at most 16 pixels.
template <bool narrow>
OV_SPAN_INLINE void FillRow(uint8_t* row, int64_t a, int64_t b, uint8_t colour) {
  const uint64_t last = static_cast<uint64_t>(b - a);  // pixels - 1
  uint8_t* const d = row + a;
  const uint64_t c8 = 0x0101010101010101ull * colour;
  if (last < 8) {
    if (last >= 3) {
      const uint32_t c4 = static_cast<uint32_t>(c8);
      std::memcpy(d, &c4, 4);
      std::memcpy(d + last - 3, &c4, 4);
    } else {
      // From the word rather than the argument: fewer copies of the colour stay live
      // across the rows.
      const uint8_t c1 = static_cast<uint8_t>(c8);
      d[0] = c1;
      d[last / 2] = c1;
      d[last] = c1;
    }
  } else if (last < 16) {
    std::memcpy(d, &c8, 8);
    std::memcpy(d + last - 7, &c8, 8);
  } else if (!narrow && b >= a) {
    std::memset(d, colour, last + 1);
  }
}

// The untextured Gouraud span; clip: the coverage mode's clipped form.
template <bool clip>
void GouraudSpan(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t c, int32_t dc) {
  int32_t xs = ov_raster::kGouraudRule.Start(xLeft);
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
// left of the clip's right bound, and the top row is not above the window. The left bound
// is at least 0, so no edge wraps. The columns' part alone serves the narrow walk, which
// tests the rows itself.
OV_SPAN_INLINE bool FlatColumnsInside(const ov_raster::PlainSpan& s) {
  return s.colMin + ov_raster::kFlatLeadColumns >= g.colMin && s.colMax <= g.colMax && s.xMax <= OV_ClipRightFixed;
}
OV_SPAN_INLINE bool FlatInside(const ov_raster::PlainEdges& c) {
  return FlatColumnsInside(ov_raster::SpanOf(c)) && c.topRow >= g.rowMin;
}

// The clipped flat fill: the right edge is lowered to the clip's right bound when it passes
// it and steps on from there; the left edge is taken without sub-pixel bias.
[[gnu::noinline]] void FlatClipped(const OV_Triangle* tri, uint8_t colour) {
  ov_raster::PlainWalk<true>(tri, [&](int32_t y, int32_t left, int32_t& right) {
    if (right > OV_ClipRightFixed) right = OV_ClipRightFixed;
    if (y < g.rowMin) return;
    const int32_t a = std::max((left >> 16) + ov_raster::kFlatLeadColumns, g.colMin);
    const int32_t b = std::min(right >> 16, g.colMax);
    FillRow<false>(ov_raster::RowAddress(y), a, b, colour);
  });
}

// Every triangle but the narrow ones inside the window.
[[gnu::noinline]] void FlatOther(const OV_Triangle* tri, uint8_t colour) {
  const ov_raster::PlainEdges c = ov_raster::PlainCornerValues<true>(tri);
  if (!FlatInside(c)) return FlatClipped(tri, colour);
  ov_raster::InsideWalk(c, OV_Target.pixels, OV_Target.pitch, g.rowMax,
                               [=](uint8_t* p, int64_t a, int64_t b) {
                                 FillRow<false>(p, a + ov_raster::kFlatLeadColumns, b, colour);
                               });
}

}  // namespace

// No copy of the row loops for a pitch of one: its test and its spills would cost every
// triangle. GCC alone makes such copies.
#if defined(__GNUC__) && !defined(__clang__)
#define OV_ONE_ROW_LOOP __attribute__((optimize("no-version-loops-for-strides")))
#else
#define OV_ONE_ROW_LOOP
#endif

[[gnu::flatten]] OV_ONE_ROW_LOOP void OV_TriFlat(OV_Triangle* tri, uint8_t colour) {
  if (!tri || !ov_raster::BeginWindow()) return;
  ov_raster::PlainFill<true>(
      tri, FlatColumnsInside, [=] { FlatOther(tri, colour); },
      [=](uint8_t* p, int64_t a, int64_t b) { FillRow<true>(p, a + ov_raster::kFlatLeadColumns, b, colour); });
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

template <class T>
OV_SPAN_INLINE void Store(uint8_t* d, uint64_t bytes) {
  const T t = static_cast<T>(bytes);
  std::memcpy(d, &t, sizeof t);
}

// Eight pixels of a Gouraud span, from its shade (16.16, the colour in bits 16..23, wrapping)
// and step: pixel k in byte k. Along a run of rows the eight shades of the current row are
// kept and stepped by the left edge's shade step.
struct EightShades {
  __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();  // the step times 0..3, 4..7
  __m128i rowLow = low, rowHigh = low, down = low;                // the current row's, its step
  OV_SPAN_INLINE void Prepare(int32_t step) {
    const __m128i s = _mm_set1_epi32(step);
    low = _mm_set_epi32(OV_WrapMul(3, step), OV_WrapMul(2, step), step, 0);
    high = _mm_add_epi32(low, _mm_slli_epi32(s, 2));
  }
  // The upper halves of the lanes as words (the signed shift keeps them in range of the
  // signed pack), then their low bytes.
  OV_SPAN_INLINE static uint64_t Pack(__m128i a, __m128i b) {
    const __m128i words = _mm_and_si128(_mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)), _mm_set1_epi16(0xFF));
    return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(words, words)));
  }
  OV_SPAN_INLINE uint64_t Eight(uint32_t value) const {
    const __m128i v = _mm_set1_epi32(static_cast<int32_t>(value));
    return Pack(_mm_add_epi32(v, low), _mm_add_epi32(v, high));
  }
  OV_SPAN_INLINE void Start(uint32_t shade, int32_t rowStep) {
    const __m128i v = _mm_set1_epi32(static_cast<int32_t>(shade));
    rowLow = _mm_add_epi32(v, low);
    rowHigh = _mm_add_epi32(v, high);
    down = _mm_set1_epi32(rowStep);
  }
  OV_SPAN_INLINE uint64_t Row() const { return Pack(rowLow, rowHigh); }
  OV_SPAN_INLINE uint32_t RowShade() const { return static_cast<uint32_t>(_mm_cvtsi128_si32(rowLow)); }
  OV_SPAN_INLINE void Next() {
    rowLow = _mm_add_epi32(rowLow, down);
    rowHigh = _mm_add_epi32(rowHigh, down);
  }
};

// Whether every row's span lies inside the write window, its right end short of the clip
// bound, with no edge wrapping: the edges' x stay between the vertices' but for the short
// edge's truncated steps, which it carries on into the lower half (under one unit a row, so
// under a pixel in all). The left bound is at least 0, so the vertices' x are positive and
// no difference of two of them wraps.
OV_SPAN_INLINE bool RowsInsideBox(const OV_ScreenVertex* v) {
  const int64_t lo = int64_t{std::min({v[0].x, v[1].x, v[2].x})} - 0xFFFF;
  const int64_t hi = int64_t{std::max({v[0].x, v[1].x, v[2].x})} + 0xFFFF;
  constexpr int32_t lead = ov_raster::kGouraudRule.leftBias;
  return ((lo + lead) >> 16) >= g.colMin && hi <= OV_ClipRightFixed && (hi >> 16) <= g.colMax &&
         hi + lead <= INT32_MAX;
}

// The Gouraud fill's family of the walk: rows proven inside the window inline, with no
// guard, the proof taken once for the whole triangle from its vertices' box; the others
// through the span drivers (or the coverage mode's walk). Only the left edge's shade steps;
// the right edge's is not read.
struct GouraudFill {
  using Edge = ov_raster::LocalEdge<false, true>;
  static constexpr bool kRightValues = false;
  const OV_Triangle* tri;
  bool proven = false;
  int32_t dc = 0;
  EightShades shades;

  OV_SPAN_INLINE bool Begin() {
    if (!ov_raster::BeginWindow()) return false;
    proven = !OV_FrontToBack && RowsInsideBox(tri->v);
    return true;
  }
  OV_SPAN_INLINE void Gradients(const Edge& a, const Edge& b) {
    dc = ov_raster::EdgeGradient(a.ds, b.ds, a.dx, b.dx);
    shades.Prepare(dc);
  }
  void Prepared(const OV_ScreenVertex&, const OV_ScreenVertex&, int32_t, int32_t) {}
  OV_SPAN_INLINE bool Proven(const Edge&, const Edge&, int32_t) const { return proven; }
  // The proven rows: no edge wraps, so they step as plain 64-bit sums, whose whole columns
  // need no widening for the address; one counter, the row address ends the loop.
  OV_SPAN_INLINE void RowsInside(uint8_t* row, int32_t rows, ptrdiff_t pitch, const Edge& l, const Edge& r) {
    if (rows <= 0) return;
    uint8_t* const last = row + static_cast<ptrdiff_t>(rows) * pitch;
    int64_t l64 = l.x, r64 = r.x;
    shades.Start(static_cast<uint32_t>(l.s), l.ds);
    do {
      Inside(row, l64, r64);
      shades.Next();
      l64 += l.dx;
      r64 += r.dx;
      row += pitch;
    } while (row != last);
  }
  OV_SPAN_INLINE void RowChecked(uint8_t* row, int32_t y, const Edge& l, const Edge& r) const {
    Checked(row, y, l.x, l.s, r.x);
  }
  // The proof puts the right edge short of the clip bound. One unsigned test puts the
  // shortest spans first and sends crossed edges (a huge count) to the rare branch.
  OV_SPAN_INLINE void Inside(uint8_t* row, int64_t xLeft, int64_t xRight) const {
    const int64_t left = (xLeft + ov_raster::kGouraudRule.leftBias) >> 16;
    const uint64_t last = static_cast<uint64_t>((xRight >> 16) - left);  // pixels - 1
    uint8_t* const d = row + left;
    // Short spans (small triangles) from eight shades at a time, in two overlapping stores.
    if (last < 8) {
      const uint64_t w = shades.Row();
      if (last >= 3) {
        Store<uint32_t>(d, w);
        Store<uint32_t>(d + last - 3, w >> (8 * (last - 3)));
      } else {
        d[0] = static_cast<uint8_t>(w);
        if (last > 0) Store<uint16_t>(d + last - 1, w >> (8 * (last - 1)));
      }
      return;
    }
    // The low 24 bits carry the 8-bit colour and its 16-bit fraction; the colour wraps.
    const uint32_t value = shades.RowShade();
    if (last < 16) {
      Store<uint64_t>(d, shades.Row());
      Store<uint64_t>(d + last - 7, shades.Eight(value + static_cast<uint32_t>(last - 7) * static_cast<uint32_t>(dc)));
    } else if (static_cast<int64_t>(last) >= 0) {
      LongShades(d, static_cast<int32_t>(last + 1), value, static_cast<uint32_t>(dc));
    }
  }
  OV_SPAN_INLINE void Checked(uint8_t* row, int32_t y, int32_t xLeft, int32_t shade, int32_t xRight) const {
    if (OV_FrontToBack) OV_CoverGouraud(row, xLeft, xRight, shade, dc, y);
    else OV_SpanGouraud(row, xLeft, xRight, shade, dc);
  }
  // Out of line: its vector loop's set-up would otherwise be paid by every triangle.
  [[gnu::noinline]] static void LongShades(uint8_t* d, int32_t n, uint32_t value, uint32_t step) {
    for (int32_t i = 0; i < n; ++i, value += step) d[i] = static_cast<uint8_t>(value >> 16);
  }
};

}  // namespace

void OV_TriGouraud(OV_Triangle* tri) {
  if (!tri) return;
  GouraudFill fill{tri};
  ov_raster::LocalWalk(tri, fill);
}

void OV_SpanSourceTransform(uint8_t* dest, const uint8_t* table, int32_t count) {
#if OV_HAVE_WIDE_LOOKUP
  if (ov_raster::WideLookups::On()) return ov_raster::WideSpan(dest, table, count);
#endif
  for (int32_t i = 0; i < count; ++i) dest[i] = table[dest[i]];
}

namespace {

// The columns a..b of a row re-mapped; nothing when b < a. Short rows (small triangles) by a
// jump into a run of unrolled pixels, where a loop would cost more than the row; crossed
// edges (a huge count) take the rare branch with the long rows. narrow: the row holds at
// most 16 pixels.
template <bool narrow>
OV_SPAN_INLINE void TransformRow(uint8_t* row, int64_t a, int64_t b, const uint8_t* table) {
  uint8_t* const d = row + a;
  switch (static_cast<uint64_t>(b - a)) {  // pixels - 1
#define OV_TRANSFORM_PIXEL(k) \
  case k: d[k] = table[d[k]]; [[fallthrough]]
    OV_TRANSFORM_PIXEL(15); OV_TRANSFORM_PIXEL(14); OV_TRANSFORM_PIXEL(13); OV_TRANSFORM_PIXEL(12);
    OV_TRANSFORM_PIXEL(11); OV_TRANSFORM_PIXEL(10); OV_TRANSFORM_PIXEL(9); OV_TRANSFORM_PIXEL(8);
    OV_TRANSFORM_PIXEL(7); OV_TRANSFORM_PIXEL(6); OV_TRANSFORM_PIXEL(5); OV_TRANSFORM_PIXEL(4);
    OV_TRANSFORM_PIXEL(3); OV_TRANSFORM_PIXEL(2); OV_TRANSFORM_PIXEL(1);
#undef OV_TRANSFORM_PIXEL
    case 0: d[0] = table[d[0]]; break;
    default:
      if (!narrow && b > a) OV_SpanSourceTransform(d, table, static_cast<int32_t>(b - a + 1));
  }
}

// Whether every row of the source-transform walk lies inside the write window without cuts
// (as for the flat fill; the runs start one column right of the left edge and no edge wraps).
// A narrow triangle's columns lie less than 16 apart, so it needs no test of their distance.
OV_SPAN_INLINE bool TransformColumnsInside(const ov_raster::PlainSpan& s) {
  return s.colMin + ov_raster::kTransformLeadColumns >= g.colMin && s.colMax <= g.colMax;
}
OV_SPAN_INLINE bool TransformInside(const ov_raster::PlainEdges& c) {
  const ov_raster::PlainSpan s = ov_raster::SpanOf(c);
  return static_cast<int64_t>(s.xMax) - s.xMin <= INT32_MAX && TransformColumnsInside(s) && c.topRow >= g.rowMin;
}

[[gnu::noinline]] void TransformClipped(const OV_Triangle* tri, const uint8_t* table) {
  // Runs end at the clip's right bound and rows stay inside the window, so the column right
  // of the clip rectangle is never re-mapped.
  const int32_t rightCol = std::min(OV_ClipRightFixed >> 16, g.colMax);
  ov_raster::PlainWalk<false>(tri, [&](int32_t y, int32_t left, int32_t&right) {
    if (y < g.rowMin) return;
    const int32_t a = std::max((left >> 16) + ov_raster::kTransformLeadColumns, g.colMin);
    const int32_t b = std::min(right >> 16, rightCol);
    if (b >= a) OV_SpanSourceTransform(ov_raster::RowAddress(y) + a, table, b - a + 1);
  });
}

// The runs of a source-transform walk: columns a + lead .. b of the row at p (the walk gives the
// edges' whole columns), one pixel at a time.
template <bool narrow>
struct BytewiseRuns {
  const uint8_t* table;
  OV_SPAN_INLINE void operator()(uint8_t* p, int64_t a, int64_t b) const { TransformRow<narrow>(p, a + ov_raster::kTransformLeadColumns, b, table); }
};

// Every triangle but the narrow ones inside the window.
template <class Runs>
OV_SPAN_INLINE void TransformOtherWith(const OV_Triangle* tri, const uint8_t* table, const Runs& runs) {
  const ov_raster::PlainEdges c = ov_raster::PlainCornerValues<false>(tri);
  if (!TransformInside(c)) return TransformClipped(tri, table);
  ov_raster::InsideWalk(c, OV_Target.pixels, OV_Target.pitch, g.rowMax, runs);
}

[[gnu::noinline]] void TransformOther(const OV_Triangle* tri, const uint8_t* table) {
  TransformOtherWith(tri, table, BytewiseRuns<false>{table});
}

#if OV_HAVE_WIDE_LOOKUP
// The same runs whole, through the table in registers; crossed edges give none. Not forced
// inline: the walks' own loops are compiled for any processor, so the wide callers below are
// flattened instead, which brings these into code compiled for the wide registers.
template <bool narrow>
struct WideRuns {
  ov_raster::WideTable table;
  OV_WIDE_TARGET void operator()(uint8_t* p, int64_t a, int64_t b) const {
    constexpr int64_t lead = ov_raster::kTransformLeadColumns;  // columns a + lead .. b
    if constexpr (narrow) table.Row16(p + a + lead, ov_raster::kShortMasks.m[b - a + 17 - lead]);
    else table.Span(p + a + lead, b - a + 1 - lead);
  }
};

[[gnu::noinline, gnu::flatten]] OV_WIDE_TARGET void TransformOtherWide(const OV_Triangle* tri, const uint8_t* table) {
  TransformOtherWith(tri, table, WideRuns<false>{ov_raster::WideTable(table)});
}

[[gnu::flatten]] OV_ONE_ROW_LOOP OV_WIDE_TARGET void TriSourceTransformWide(const OV_Triangle* tri,
                                                                            const uint8_t* table) {
  if (!tri || !table || !ov_raster::BeginWindow()) return;
  ov_raster::PlainFill<false>(tri, TransformColumnsInside, [=] { TransformOtherWide(tri, table); },
                              WideRuns<true>{ov_raster::WideTable(table)});
}
#endif

}  // namespace

[[gnu::flatten]] OV_ONE_ROW_LOOP void OV_TriSourceTransform(OV_Triangle* tri, const uint8_t* table) {
#if OV_HAVE_WIDE_LOOKUP
  if (ov_raster::WideLookups::On()) return TriSourceTransformWide(tri, table);
#endif
  if (!tri || !table || !ov_raster::BeginWindow()) return;
  ov_raster::PlainFill<false>(tri, TransformColumnsInside, [=] { TransformOther(tri, table); }, BytewiseRuns<true>{table});
}
