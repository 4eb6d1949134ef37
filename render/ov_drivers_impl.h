// Span-driver bodies of the textured families, shared by the setups, the named drivers and
// the coverage walkers. Internal to render/.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "engine/ov_fixed.h"
#include "render/ov_cover.h"
#include "render/ov_raster_impl.h"
#include "render/ov_span_impl.h"

namespace ov_raster {

using ov_span::Op;


// Emit for runs that may cross the write window, kept out of the drivers' straight path.
template <class Draw>
[[gnu::noinline]] void EmitApart(uint8_t* row, int32_t col, int32_t n, Draw draw) {
  Emit(row, col, n, draw);
}

// What the affine and perspective span bodies read besides their arguments: taken once per
// triangle by the setups (nothing changes it during the walk) and at every call by the named
// drivers and the coverage forms (whose clip bounds move between calls). The bodies' state
// argument: they also store the span state of every run (the named drivers' contract).
struct SpanContext {
  const uint8_t* pixels;
  int32_t pitch, width, height;
  uint32_t wrapMask;
  bool wrapOk;
  int32_t uMax, vMax;        // clamps of the affine plain start
  int32_t colMin, colMax;    // write window
  int32_t clipRight;         // 16.16
  const uint8_t* table;
  uint32_t maxRow;

  OV_SPAN_INLINE static SpanContext Current() {
    return {g.tex.pixels, g.tex.pitch,      g.tex.width,       g.tex.height, static_cast<uint32_t>(OV_SpanWrapMask),
            g.wrapOk,     OV_SpanUMax,      OV_SpanVMax,       g.colMin,     g.colMax,
            OV_ClipRightFixed, OV_SpanShadeTable, static_cast<uint32_t>(OV_SpanMaxRow)};
  }
  OV_SPAN_INLINE bool Inside(int32_t col, int32_t count) const {
    return col >= colMin && static_cast<int64_t>(col) + count - 1 <= colMax;
  }
};

// The span state of a run, for whoever reads it after a named driver.
OV_SPAN_INLINE void SetRunState(int32_t du, int32_t dv, bool wrap, int32_t pitch) {
  OV_SpanDUFrac = static_cast<uint16_t>(du & 0xFFFF);
  OV_SpanDVFrac = static_cast<uint16_t>(dv & 0xFFFF);
  if (wrap) {
    OV_SpanDUInt = static_cast<uint8_t>((du >> 16) & 0xFF);
    OV_SpanDVInt = static_cast<uint8_t>((dv >> 16) & 0xFF);
  } else {
    OV_SpanStepTable[1] = OV_WrapAdd(OV_WrapMul(dv >> 16, pitch), du >> 16);
    OV_SpanStepTable[0] = OV_WrapAdd(OV_SpanStepTable[1], pitch);
  }
}

// What the caller of a W driver knows of the texture: nothing (the driver looks at the
// context on every call), or that it is W capable, of 256 rows (the texel index needs no
// mask) or fewer. The setups know it once per triangle.
enum class WrapKnown { No, Full, Masked };

// The start sums of a run a fraction p (1..0x10000) of a step before its first pixel:
// AheadSum of u and of v.
struct AheadSums {
  uint64_t u, v;
  OV_SPAN_INLINE static AheadSums Of(int32_t u, int32_t v, int32_t du, int32_t dv, int32_t p) {
    return {ov_span::AheadSum(u, du, p), ov_span::AheadSum(v, dv, p)};
  }
  OV_SPAN_INLINE uint64_t U() const { return u; }
  OV_SPAN_INLINE uint64_t V() const { return v; }
};

// The same two sums held in one vector, so that the rows step both with one add (and the
// short rows' lanes come from it without the general registers, which the row walk needs).
struct AheadPair {
  __m128i uv;  // u's sum in the low 64 bits, v's in the high
  OV_SPAN_INLINE static AheadPair Of(AheadSums s) {
    return {_mm_set_epi64x(static_cast<int64_t>(s.v), static_cast<int64_t>(s.u))};
  }
  OV_SPAN_INLINE uint64_t U() const { return static_cast<uint64_t>(_mm_cvtsi128_si64(uv)); }
  OV_SPAN_INLINE uint64_t V() const { return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(uv, uv))); }
  // LoopLanes' start: bits 8..39 of u's sum in lane 0, of v's in lane 2 with u's bits 24..31
  // added on v's integer (WrapStart::OfSums's values).
  OV_SPAN_INLINE __m128i Lanes() const {
    const __m128i high = _mm_and_si128(_mm_srli_epi64(uv, 16), _mm_set_epi32(0, 0, 0, static_cast<int32_t>(0xFF000000u)));
    return _mm_add_epi32(_mm_srli_epi64(uv, 8), _mm_slli_si128(high, 8));
  }
};

// The AheadSums of the rows of a half, stepped by adds instead of two multiplies a row. Row
// by row the left edge's x steps by sx, u by su and v by sv, and the run starts at
// xs = x + kRowLead with p = 0x10000 - (xs & 0xFFFF). In AheadSum(u, du, p) = (u << 16) +
// du p + 0x8000, the next row's u adds su << 16 modulo 2^48 (u sits in bits 16..47) and its
// p is p - (sx & 0xFFFF), plus 0x10000 when (xs & 0xFFFF) + (sx & 0xFFFF) carries, so du p
// changes by exactly -du (sx & 0xFFFF), plus du << 16 on a carry. The stepped sums so equal
// the direct ones modulo 2^48, and no reader of the sums takes a bit above 47.
struct AheadRows {
  AheadPair at;
  AheadPair step, carried;  // the row steps without and with the carry
  uint32_t sxFraction;

  OV_SPAN_INLINE static AheadRows From(int32_t x, int32_t u, int32_t v, int32_t sx, int32_t su, int32_t sv,
                                       int32_t du, int32_t dv) {
    const int64_t f = sx & 0xFFFF;
    auto step = [f](int32_t s, int32_t d) OV_SPAN_INLINE_LAMBDA {
      return (static_cast<uint64_t>(static_cast<uint32_t>(s)) << 16) - static_cast<uint64_t>(d * f);
    };
    const uint64_t su16 = step(su, du), sv16 = step(sv, dv);
    return {AheadPair::Of(AheadSums::Of(u, v, du, dv, OV_FixedFracComplement(OV_WrapAdd(x, kRowLead)))),
            AheadPair::Of({su16, sv16}),
            AheadPair::Of({su16 + static_cast<uint64_t>(static_cast<int64_t>(du) * 0x10000),
                           sv16 + static_cast<uint64_t>(static_cast<int64_t>(dv) * 0x10000)}),
            static_cast<uint32_t>(f)};
  }
  // To the next row; x: the left edge's x of the row just drawn. A branch: a select or a
  // table of the two steps measured slower on the small triangles.
  OV_SPAN_INLINE void Next(int32_t x) {
    const bool carry = (static_cast<uint32_t>(OV_WrapAdd(x, kRowLead)) & 0xFFFF) + sxFraction > 0xFFFF;
    at.uv = _mm_add_epi64(at.uv, (carry ? carried : step).uv);
  }
};

// A run of count pixels from column col and texel (u, v): the wrapping loop on a W-capable
// texture, else the plain run (clamped texel positions where it leaves the texture).
// light, dlight: 8.8 light and step of the gouraud-textured family. inside: the caller has
// found the run inside the write window; proof: what the setup has proven of it.
// fromAhead (W runs of the families without light): the start is that of the sums, not of
// u and v.
// sums: AheadSums or AheadPair.
template <Op op, bool X, bool useWrap, bool state, Proof proof = Proof::None, WrapKnown known = WrapKnown::No,
          bool fromAhead = false, class Sums = AheadSums>
OV_SPAN_INLINE void TexturedRun(const SpanContext& c, uint8_t* row, int32_t col, int32_t count, int32_t u,
                                int32_t du, int32_t v, int32_t dv, uint32_t light, uint32_t dlight, bool inside,
                                Sums sums = {}) {
  if constexpr (state) {
    SetRunState(du, dv, useWrap, c.pitch);
    if constexpr (op == Op::Gouraud) OV_SpanLight = static_cast<uint16_t>(light);
  }
  constexpr bool pairs = !Narrow(proof);
  const ov_span::Lookup lookup{c.table, c.maxRow, light, dlight};
  // By value, so that the values stay in registers on the straight path.
  const SpanContext* cp = &c;
  auto draw = [=](uint8_t* d) OV_SPAN_INLINE_LAMBDA {
    if constexpr (useWrap) {
      const ov_span::WrapFetch fetch{cp->pixels, cp->wrapMask};
      if constexpr (fromAhead && !pairs && known != WrapKnown::No) {
        // Narrow rows fit the lanes; a longer run (none is) would take the cursor below.
        static_assert(kNarrowRun <= ov_span::kLaneRun);
        if (count <= ov_span::kLaneRun) [[likely]] {
          ov_span::LoopLanes<op, X, known == WrapKnown::Full>(d, count, sums.Lanes(), du, dv, fetch, lookup);
          return;
        }
      }
      const auto start = fromAhead ? ov_span::WrapStart::OfSums(sums.U(), sums.V(), du, dv)
                                   : ov_span::WrapStart::Fixed(u, v, du, dv, op == Op::Gouraud, light, dlight);
      if constexpr (known == WrapKnown::Full) ov_span::LoopWith<op, X, true, pairs>(d, count, start, fetch, lookup);
      else if constexpr (known == WrapKnown::Masked)
        ov_span::LoopWith<op, X, false, pairs>(d, count, start, fetch, lookup);
      else ov_span::LoopW<op, X>(d, count, start, fetch, lookup);
    } else {
      ov_span::RunPlain<op, X, TexelsProven(proof), pairs>(d, count, cp->pixels, cp->pitch, cp->width, cp->height, u, du, v, dv, lookup);
    }
  };
  if (inside) [[likely]] draw(row + col);
  else EmitApart(row, col, count, draw);
}

// The affine run of a row from its start xs (16.16) and the start sums there: the body of
// the affine driver, and the setups' row (sums: AheadSums or AheadPair).
template <Op op, bool wrap, bool X, bool state, Proof proof, WrapKnown known, class Sums>
OV_SPAN_INLINE void AffineRow(const SpanContext& c, uint8_t* row, int32_t xs, int32_t xRight, Sums sums,
                              int32_t shade, int32_t du, int32_t dv, int32_t dshade) {
  constexpr bool proven = TexelsProven(proof);
  const int32_t L = xs >> 16;
  // Rows the setup has proven end short of the clip bound.
  const int32_t R = (proof != Proof::None ? xRight : std::min(xRight, c.clipRight)) >> 16;
  const int32_t count = R - L + 1;
  if (count < 1) return;
  const bool useWrap = wrap && (known != WrapKnown::No || c.wrapOk);
  const uint32_t light = static_cast<uint16_t>(shade >> 8), dlight = static_cast<uint16_t>(dshade >> 8);
  if constexpr (op == Op::Gouraud) {
    if constexpr (state) OV_SpanDLight = static_cast<uint16_t>(dlight);
  }
  const bool inside = proof != Proof::None || c.Inside(L, count);
  if (useWrap && op != Op::Gouraud) {
    TexturedRun<op, X, true, state, proof, known, true, Sums>(c, row, L, count, 0, du, 0, dv, 0, 0, inside, sums);
    return;
  }
  // u + OV_FixedMul(du, p): bits 16..47 of the sum.
  int32_t us = static_cast<int32_t>(static_cast<uint32_t>(sums.U() >> 16));
  int32_t vs = static_cast<int32_t>(static_cast<uint32_t>(sums.V() >> 16));
  if (useWrap) {
    TexturedRun<op, X, true, state, proof, known>(c, row, L, count, us, du, vs, dv, light, dlight, inside);
    return;
  }
  if (!proven) {
    us = std::clamp(us, 0, c.uMax);
    vs = std::clamp(vs, 0, c.vMax);
  }
  TexturedRun<op, X, false, state, proof>(c, row, L, count, us, du, vs, dv, light, dlight, inside);
}

// Affine driver. wrap: the W and XW drivers (plain addressing on a texture that is not W
// capable); clip: the coverage mode's clipped form; proof: what the setup has proven of the
// row (Proof); known: what the setup knows of the texture (W drivers).
template <Op op, bool wrap, bool X, bool clip, bool state = true, Proof proof = Proof::None,
          WrapKnown known = WrapKnown::No>
OV_SPAN_INLINE void AffineSpan(const SpanContext& c, uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u,
                               int32_t v, int32_t shade, int32_t du, int32_t dv, int32_t dshade) {
  int32_t xs = RowRule(op, Technique::Affine).Start(xLeft);
  if constexpr (clip) {
    if (xs > c.clipRight || xRight < OV_ClipLeftFixed) return;
    if (xs < OV_ClipLeftFixed) {
      const int32_t k = LeftCut(xs);
      u = OV_WrapAdd(u, OV_WrapMul(k, du));
      v = OV_WrapAdd(v, OV_WrapMul(k, dv));
      shade = OV_WrapAdd(shade, OV_WrapMul(k, dshade));
      xs = OV_ClipLeftFixed;
    }
  }
  AffineRow<op, wrap, X, state, proof, known>(c, row, xs, xRight,
                                              AheadSums::Of(u, v, du, dv, OV_FixedFracComplement(xs)), shade, du,
                                              dv, dshade);
}

// 1 / n for the run lengths of small triangles, so that a short row's divide chain loses
// one divide; the table holds the same correctly rounded quotients the divide gives.
inline constexpr int32_t kReciprocals = 64;
struct ReciprocalTable {
  float r[kReciprocals + 1];
  constexpr ReciprocalTable() : r{} {
    for (int32_t n = 1; n <= kReciprocals; ++n) r[n] = 1.0f / static_cast<float>(n);
  }
};
inline constexpr ReciprocalTable kReciprocal{};
OV_SPAN_INLINE float Reciprocal(int32_t n) {
  return n <= kReciprocals ? kReciprocal.r[n] : 1.0f / static_cast<float>(n);
}

// Perspective driver: u and v exact at the start of every run of 16 pixels, linear within.
// proof: what the setup has proven of the row (its window, not its texels: RowsInWindow).
template <Op op, bool wrap, bool X, bool clip, bool state = true, Proof proof = Proof::None,
          WrapKnown known = WrapKnown::No>
OV_SPAN_INLINE void PerspSpan(const SpanContext& c, uint8_t* row, int32_t xLeft, int32_t xRight, float wl, float uwl,
                              float vwl, float wr, float uwr, float vwr, int32_t shade, int32_t dshade) {
  int32_t xs = RowRule(op, Technique::Perspective).Start(xLeft);
  if constexpr (clip) {
    if (xs > c.clipRight || xRight < OV_ClipLeftFixed) return;
  }
  int32_t L = xs >> 16;
  // Rows the setup has proven end short of the clip bound.
  const int32_t R = (proof != Proof::None ? xRight : std::min(xRight, c.clipRight)) >> 16;
  int32_t count = R - L + 1;
  if (count < 1) return;
  const float inv = Reciprocal(count);
  const float dw = (wr - wl) * inv, duw = (uwr - uwl) * inv, dvw = (vwr - vwl) * inv;
  float w = wl, uw = uwl, vw = vwl;
  if constexpr (clip) {
    // The steps stay those of the whole span; the start moves to the clip.
    if (xs < OV_ClipLeftFixed) {
      const int32_t k = LeftCut(xs);
      const float fk = static_cast<float>(k);
      w += fk * dw;
      uw += fk * duw;
      vw += fk * dvw;
      shade = OV_WrapAdd(shade, OV_WrapMul(k, dshade));
      L = OV_ClipLeftFixed >> 16;
      count = R - L + 1;
      if (count < 1) return;
    }
  }
  float z = 65536.0f / w;
  float uStart = uw * z, vStart = vw * z;
  const bool useWrap = wrap && (known != WrapKnown::No || c.wrapOk);
  const uint32_t dlight = static_cast<uint16_t>(dshade >> 8);
  if constexpr (op == Op::Gouraud) {
    if constexpr (state) OV_SpanDLight = static_cast<uint16_t>(dlight);
  }
  const bool inside = proof != Proof::None || c.Inside(L, count);
  // One loop per addressing, so that the runs' values stay in registers. The next run's
  // divide is issued before the current run is drawn, so that its latency overlaps the pixels.
  auto runs = [&](auto wrapping) OV_SPAN_INLINE_LAMBDA {
    int32_t col = L;
    int32_t r = count;
    int32_t n = std::min(r, 16);
    auto advance = [&](int32_t k, float& uEnd, float& vEnd) OV_SPAN_INLINE_LAMBDA {
      const float fk = static_cast<float>(k);
      w += fk * dw;
      uw += fk * duw;
      vw += fk * dvw;
      z = 65536.0f / w;
      uEnd = uw * z;
      vEnd = vw * z;
    };
    float uEnd, vEnd;
    advance(n, uEnd, vEnd);
    if constexpr (Narrow(proof)) {
      // Rows proven narrow are one run each, shorter than 16 pixels.
      const float ir = Reciprocal(n);
      const int32_t du = OV_Nearest((uEnd - uStart) * ir), dv = OV_Nearest((vEnd - vStart) * ir);
      TexturedRun<op, X, decltype(wrapping)::value, state, proof, known>(
          c, row, col, n, OV_Nearest(uStart), du, OV_Nearest(vStart), dv, static_cast<uint16_t>(shade >> 8), dlight,
          inside);
      return;
    }
    for (;;) {
      // A whole run of 16 divides by shifting, a shorter last run by its length.
      int32_t du, dv;
      if (n == 16) {
        du = OV_Nearest(uEnd - uStart) >> 4;
        dv = OV_Nearest(vEnd - vStart) >> 4;
      } else {
        const float ir = kReciprocal.r[n];  // n < 16
        du = OV_Nearest((uEnd - uStart) * ir);
        dv = OV_Nearest((vEnd - vStart) * ir);
      }
      const int32_t U = OV_Nearest(uStart), V = OV_Nearest(vStart);
      const int32_t next = std::min(r - n, 16);
      float uNext = 0, vNext = 0;
      if (next > 0) advance(next, uNext, vNext);
      TexturedRun<op, X, decltype(wrapping)::value, state, proof, known>(c, row, col, n, U, du, V, dv,
                                                    static_cast<uint16_t>(shade >> 8), dlight, inside);
      if constexpr (op == Op::Gouraud) shade = OV_WrapAdd(shade, OV_WrapMul(n, dshade));
      if (next <= 0) break;
      col += n;
      r -= n;
      n = next;
      uStart = uEnd;
      vStart = vEnd;
      uEnd = uNext;
      vEnd = vNext;
    }
  };
  if (useWrap) runs(std::true_type{});
  else runs(std::false_type{});
}

// Values over rows 0..rows-1 of a half stepping from a by s: [lo, hi] in 64 bits, and whether
// they fit in 32 (then the 32-bit walk took them without wrapping).
struct EdgeRange {
  int64_t lo, hi;
  OV_SPAN_INLINE EdgeRange(int32_t a, int32_t s, int32_t rows) {
    const int64_t e = a + static_cast<int64_t>(rows - 1) * s;
    lo = std::min<int64_t>(a, e);
    hi = std::max<int64_t>(a, e);
  }
  OV_SPAN_INLINE bool Fits() const { return lo >= INT32_MIN && hi <= INT32_MAX; }
};

// Whether every run of the next rows of a half lies inside the write window, its right end
// short of the right clip bound, under the row rule: left edges xl, right edges xr. width:
// the most pixels of any of those runs. The starts and the rule's right ends must fit in 32
// bits as the rows take them (a start below them lies left of column 0 anyway).
OV_SPAN_INLINE bool RowsInWindow(const SpanContext& c, OV_RowRule rule, EdgeRange xl, EdgeRange xr, int64_t& width) {
  xl.lo += rule.leftBias;
  xl.hi += rule.leftBias;
  xr.lo -= rule.rightBias;
  xr.hi -= rule.rightBias;
  if (!xr.Fits() || !xl.Fits() || xr.hi > c.clipRight) return false;
  const int64_t first = xl.lo >> 16, last = xr.hi >> 16;
  width = std::max<int64_t>(last - first + 1, 0);
  return first >= c.colMin && last <= c.colMax;
}

// Whether the affine runs' texel positions stay inside the image on the next rows of a half,
// from the left edge's range of one coordinate and its gradient d: a run's start lies within
// one step of its edge, and its last pixel at most width - 1 steps further. carry: the light
// that shares the v adder may add one unit per pixel.
OV_SPAN_INLINE bool TexelsInside(const EdgeRange& e, int32_t d, int64_t width, int32_t size, bool carry) {
  if (size < 1 || size > 32767 || !e.Fits()) return false;
  const int64_t reach = width * d;
  const int64_t lo = e.lo + std::min<int64_t>(reach, 0);
  const int64_t hi = e.hi + std::max<int64_t>(reach, 0) + (carry ? width : 0);
  return lo >= 0 && hi < (static_cast<int64_t>(size) << 16);
}

// Coverage forms: the clipped driver over the open intervals of row y, W when the texture
// mode asks for it and never X (the coverage mode draws texel 0 like any other value).
template <Op op>
void CoverAffine(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v, int32_t shade, int32_t du,
                 int32_t dv, int32_t dshade, int32_t y) {
  OV_CoverWalk(y, xLeft, xRight, [&] {
    const SpanContext c = SpanContext::Current();
    if (OV_TextureMode & 1) AffineSpan<op, true, false, true>(c, row, xLeft, xRight, u, v, shade, du, dv, dshade);
    else AffineSpan<op, false, false, true>(c, row, xLeft, xRight, u, v, shade, du, dv, dshade);
  });
}

template <Op op>
void CoverPersp(uint8_t* row, int32_t xLeft, int32_t xRight, float wl, float uwl, float vwl, float wr, float uwr,
                float vwr, int32_t shade, int32_t dshade, int32_t y) {
  OV_CoverWalk(y, xLeft, xRight, [&] {
    const SpanContext c = SpanContext::Current();
    if (OV_TextureMode & 1)
      PerspSpan<op, true, false, true>(c, row, xLeft, xRight, wl, uwl, vwl, wr, uwr, vwr, shade, dshade);
    else
      PerspSpan<op, false, false, true>(c, row, xLeft, xRight, wl, uwl, vwl, wr, uwr, vwr, shade, dshade);
  });
}

}  // namespace ov_raster
