// Span-driver bodies of the offset-table technique: the table, the driver and its coverage
// form, shared by the setups and the named drivers. Internal to render/.
#pragma once

#include <algorithm>
#include <cstdint>

#include <emmintrin.h>

#include "render/ov_cover.h"
#include "render/ov_drivers_impl.h"
#include "render/ov_raster_impl.h"
#include "render/ov_span_offset.h"

namespace ov_raster {

using ov_span::Op;

// Offset-table entries 0..n-1 (at most the table) for the triangle's gradients:
// entry k = ((k dv) >> 16) x pitch + ((k du) >> 16), the products as 32-bit running sums.
OV_SPAN_INLINE void EnsureOffsets(int32_t n) {
  n = std::min(n, OV_SPAN_OFFSET_ENTRIES);
  int32_t k = g.offsetBuilt;
  if (k >= n) return;
  const int32_t pitch = g.tex.pitch, du = g.offsetDu, dv = g.offsetDv;
  int32_t su = OV_WrapMul(k, du), sv = OV_WrapMul(k, dv);
  // Four entries at a time, up to the next multiple of four (the table's size is one). The
  // row part (k dv) >> 16 of a 32-bit sum always fits in 16 bits, and so does a pitch below
  // 32768: one multiply-add of 16-bit halves then forms the exact product.
  static_assert(OV_SPAN_OFFSET_ENTRIES % 4 == 0);
  if (pitch > 0 && pitch < 32768) {
    const __m128i p16 = _mm_set1_epi32(pitch);
    // Lanes s, s + d, s + 2d, s + 3d from byte shifts of d in every lane (SSE2 has no 32-bit
    // multiply); the adds wrap like the scalar sums.
    auto lanes = [](int32_t s, const __m128i d) OV_SPAN_INLINE_LAMBDA {
      const __m128i steps = _mm_add_epi32(_mm_add_epi32(_mm_slli_si128(d, 4), _mm_slli_si128(d, 8)),
                                          _mm_slli_si128(d, 12));
      return _mm_add_epi32(_mm_set1_epi32(s), steps);
    };
    const __m128i du1 = _mm_set1_epi32(du), dv1 = _mm_set1_epi32(dv);
    __m128i u4 = lanes(su, du1), v4 = lanes(sv, dv1);
    const __m128i du4 = _mm_slli_epi32(du1, 2), dv4 = _mm_slli_epi32(dv1, 2);
    const int32_t end = std::min((n + 3) & ~3, OV_SPAN_OFFSET_ENTRIES);
    for (; k < end; k += 4) {
      const __m128i e = _mm_add_epi32(_mm_madd_epi16(_mm_srai_epi32(v4, 16), p16), _mm_srai_epi32(u4, 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(OV_SpanOffsetTable + k), e);
      u4 = _mm_add_epi32(u4, du4);
      v4 = _mm_add_epi32(v4, dv4);
    }
    g.offsetBuilt = k;
    return;
  }
  for (; k < n; ++k) {
    OV_SpanOffsetTable[k] = OV_WrapAdd(OV_WrapMul(sv >> 16, pitch), su >> 16);
    su = OV_WrapAdd(su, du);
    sv = OV_WrapAdd(sv, dv);
  }
  g.offsetBuilt = n;
}

// Whether an offset-table run of count pixels from texel (u, v) can use the table directly:
// it fits the table, its running sums do not wrap and every texel lies inside the image.
inline bool OffsetInRange(int32_t u, int32_t v, int32_t count) {
  if (count > OV_SPAN_OFFSET_ENTRIES) return false;
  const int64_t k = count - 1;
  const int64_t su = k * g.offsetDu, sv = k * g.offsetDv;
  if (su != static_cast<int32_t>(su) || sv != static_cast<int32_t>(sv)) return false;
  const int64_t u1 = u + (su >> 16), v1 = v + (sv >> 16);
  return std::min<int64_t>(u, u1) >= 0 && std::max<int64_t>(u, u1) < g.tex.width &&
         std::min<int64_t>(v, v1) >= 0 && std::max<int64_t>(v, v1) < g.tex.height;
}

// The offset-table families' row rule.
template <Op op>
constexpr OV_RowRule kOffsetRule = RowRule(op, Technique::Offset);

// Whether the offset-table runs of the next rows of a half, at most width pixels, read only
// entries of the table and texels inside the image, for one coordinate: e the range of the
// left edge's values (16.16, the run's start texel their integer part), d the gradient that
// the table's running sums step. The parts (k d) >> 16, k < width, lie between 0 and that
// of the last k.
OV_SPAN_INLINE bool OffsetTexelsInside(const EdgeRange& e, int32_t d, int64_t width, int32_t size) {
  if (width > OV_SPAN_OFFSET_ENTRIES || !e.Fits()) return false;
  const int64_t reach = std::max<int64_t>(width - 1, 0) * d;
  if (reach != static_cast<int32_t>(reach)) return false;
  const int64_t last = reach >> 16;
  return (e.lo >> 16) + std::min<int64_t>(last, 0) >= 0 && (e.hi >> 16) + std::max<int64_t>(last, 0) < size;
}

// The offset-table rows of a half that the setup has proven inside the write window, their
// texels inside the image and the table built for them: the driver less its tests. The proof
// has found every run's right end, as the rule takes it, short of the right clip bound, every
// start and every left v non-negative: so both ends of a run share one 64-bit value
// (right end high, left low) and u and v another (u high, v low), each stepped by one add
// that is exact over these rows, and the loop keeps its values in registers.
template <Op op, bool X, bool clampLight, class Edge>
OV_SPAN_INLINE void OffsetRowsInside(const SpanContext& c, uint8_t* row, int32_t rows, ptrdiff_t pitch, const Edge& l,
                                     const Edge& r, int32_t dshade) {
  auto pack = [](int32_t high, int32_t low) OV_SPAN_INLINE_LAMBDA {
    return (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) + static_cast<uint64_t>(static_cast<int64_t>(low));
  };
  uint64_t ends = pack(kOffsetRule<op>.End(r.x), kOffsetRule<op>.Start(l.x));
  const uint64_t endsStep = pack(r.dx, l.dx);
  uint64_t uv = pack(l.u, l.v);
  const uint64_t uvStep = pack(l.du, l.dv);
  uint32_t shade = static_cast<uint32_t>(l.s);
  const uint8_t* const pixels = c.pixels;
  const ptrdiff_t texPitch = c.pitch;
  for (uint8_t* const last = row + rows * pitch; row != last; row += pitch) {
    const ptrdiff_t first = static_cast<uint32_t>(ends) >> 16;
    const ptrdiff_t count = (static_cast<int64_t>(ends) >> 48) - first + 1;
    if (count >= 1) {
      const uint8_t* start = pixels + static_cast<ptrdiff_t>(static_cast<uint32_t>(uv) >> 16) * texPitch +
                             (static_cast<int64_t>(uv) >> 48);
      ov_span::LoopLWith<op, X, clampLight>(row + first, static_cast<int32_t>(count),
                                            ov_span::OffsetFetch{OV_SpanOffsetTable, start}, c.table, shade,
                                            static_cast<uint32_t>(dshade), c.maxRow);
    }
    ends += endsStep;
    uv += uvStep;
    if constexpr (op == Op::Gouraud) shade += static_cast<uint32_t>(l.ds);
  }
}

template <Op op, bool X, bool clampLight>
OV_SPAN_INLINE void OffsetRowInside(const SpanContext& c, uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u,
                                    int32_t v, int32_t shade, int32_t dshade) {
  const int32_t first = kOffsetRule<op>.First(xLeft);
  const int32_t count = kOffsetRule<op>.Last(xRight) - first + 1;
  if (count < 1) return;
  const uint8_t* start = c.pixels + static_cast<ptrdiff_t>(v >> 16) * c.pitch + (u >> 16);
  ov_span::LoopLWith<op, X, clampLight>(row + first, count, ov_span::OffsetFetch{OV_SpanOffsetTable, start}, c.table,
                                        static_cast<uint32_t>(shade), static_cast<uint32_t>(dshade), c.maxRow);
}

// Offset-table driver, under the family's rule (the clipped form meets the clip with the
// common lead, kRowLead).
template <Op op, bool clip>
void OffsetSpan(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v, int32_t shade, int32_t du,
                int32_t dv, int32_t dshade) {
  xRight = kOffsetRule<op>.End(xRight);
  int32_t first;
  if constexpr (clip) {
    const int32_t xs = OV_WrapAdd(xLeft, kRowLead);
    if (xs > OV_ClipRightFixed || xRight < OV_ClipLeftFixed) return;
    if (xs < OV_ClipLeftFixed) {
      const int32_t k = LeftCut(xs);
      u = OV_WrapAdd(u, OV_WrapMul(k, du));
      v = OV_WrapAdd(v, OV_WrapMul(k, dv));
      shade = OV_WrapAdd(shade, OV_WrapMul(k, dshade));
      first = OV_ClipLeftFixed >> 16;
    } else {
      first = kOffsetRule<op>.First(xLeft);
    }
  } else {
    first = kOffsetRule<op>.First(xLeft);
  }
  const int32_t R = std::min(xRight, OV_ClipRightFixed) >> 16;
  const int32_t count = R - first + 1;
  if (count < 1) return;
  uint32_t lf = 0;
  if constexpr (op == Op::Gouraud) {
    OV_SpanDLight = static_cast<uint16_t>(dshade & 0xFFFF);
    OV_SpanDLightInt = static_cast<uint8_t>((dshade >> 16) & 0xFF);
    OV_SpanLightInt = static_cast<uint8_t>((shade >> 16) & 0xFF);
    lf = static_cast<uint32_t>(shade) & 0xFFFF;
  }
  const int32_t ui = u >> 16, vi = v >> 16;
  const uint8_t* table = OV_SpanShadeTable;
  // The coverage mode draws texel 0 like any other value.
  const bool transparent = !clip && (OV_TextureMode & 2);
  auto draw = [&](auto fetch) {
    Emit(row, first, count, [&](uint8_t* d) {
      if (transparent) ov_span::LoopL<op, true>(d, count, fetch, table, lf);
      else ov_span::LoopL<op, false>(d, count, fetch, table, lf);
    });
  };
  if (OffsetInRange(ui, vi, count)) {
    EnsureOffsets(count);
    draw(ov_span::OffsetFetch{OV_SpanOffsetTable, g.tex.pixels + static_cast<ptrdiff_t>(vi) * g.tex.pitch + ui});
  } else {
    draw(ov_span::OffsetClampFetch{g.tex.pixels, g.tex.pitch, g.tex.width - 1, g.tex.height - 1, ui, vi,
                                   g.offsetDu, g.offsetDv});
  }
}

// The intervals are met by the rule's right end; the driver takes the edge by the rule itself.
template <Op op>
void CoverOffset(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v, int32_t shade, int32_t du,
                 int32_t dv, int32_t dshade, int32_t y) {
  OV_CoverWalk(y, xLeft, kOffsetRule<op>.End(xRight),
               [&] { OffsetSpan<op, true>(row, xLeft, xRight, u, v, shade, du, dv, dshade); });
}

}  // namespace ov_raster
