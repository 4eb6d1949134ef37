// What the affine and offset-table setups of the textured families share: the lookup table
// of the triangle and the u, v (and shade) values walked along the edges. Internal to render/.
#pragma once

#include <algorithm>
#include <cstdint>

#include "render/ov_raster_impl.h"

namespace ov_raster {

// Whether the family's lookup table is set (the textured family needs none).
inline bool TableReady(ov_span::Op op) { return op == ov_span::Op::Textured || OV_SpanShadeTable != nullptr; }

// Lookup table and last readable row of the triangle; set before the walk.
inline void SetTable(const uint8_t* table, int32_t rows) {
  OV_SpanShadeTable = table;
  OV_SpanMaxRow = std::clamp(rows, 1, 256) - 1;
}

// The linear families step u and v along the edges, and the shade third when there are three.
// Built whole, so that the edges' copies of it are read from registers, not from stores of
// its parts.
template <int NI>
OV_SPAN_INLINE Values<NI, 0> LoadUV(const OV_ScreenVertex& s) {
  if constexpr (NI > 2) return {s.x, {s.u, s.v, s.shade}, {}};
  else return {s.x, {s.u, s.v}, {}};
}

template <int NI, class E>
OV_SPAN_INLINE void UVGradients(const E& a, const E& b, int32_t& du, int32_t& dv, int32_t& ds) {
  // One divide for all of them.
  const OV_FixedDivider over(OV_WrapSub(a.step.x, b.step.x));
  du = over(OV_WrapSub(a.step.i[0], b.step.i[0]));
  dv = over(OV_WrapSub(a.step.i[1], b.step.i[1]));
  if constexpr (NI > 2) ds = over(OV_WrapSub(a.step.i[2], b.step.i[2]));
}

}  // namespace ov_raster
