// The offset-table loops: pixel k of a run shows the texel at start + offsets[k], or, where
// the table cannot serve, the texel position that entry stands for, clamped into the image.
// Shared by the named loops and the offset-table drivers. Internal to render/.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "render/ov_span_impl.h"

namespace ov_span {

// L fetchers: pixel k from the offset table, or from the texel position it stands for.
struct OffsetFetch {
  const int32_t* offsets;
  const uint8_t* start;
  uint8_t operator()(int32_t k) const { return start[offsets[k]]; }
};

struct OffsetClampFetch {
  const uint8_t* texture;
  int32_t pitch, lastColumn, lastRow;
  int32_t u, v;      // texel position of the row start
  int32_t du, dv;    // 16.16 gradients per pixel
  uint8_t operator()(int32_t k) const {
    const int32_t ou = static_cast<int32_t>(static_cast<uint32_t>(k) * static_cast<uint32_t>(du)) >> 16;
    const int32_t ov = static_cast<int32_t>(static_cast<uint32_t>(k) * static_cast<uint32_t>(dv)) >> 16;
    const int64_t x = std::clamp<int64_t>(static_cast<int64_t>(u) + ou, 0, lastColumn);
    const int64_t y = std::clamp<int64_t>(static_cast<int64_t>(v) + ov, 0, lastRow);
    return texture[y * pitch + x];
  }
};

// The offset-table loop. The gouraud-textured light is one accumulator, its row in bits 16..23
// and its fraction below, so that one add steps both and the fraction's carry reaches the row;
// rows past maxRow read row maxRow where clampLight is set.
template <Op op, bool X, bool clampLight, class Fetch>
OV_SPAN_INLINE void LoopLWith(uint8_t* dest, int32_t count, Fetch f, const uint8_t* table, uint32_t light,
                              uint32_t dlight, uint32_t maxRow) {
  auto put = [&](uint8_t* d, uint32_t texel) OV_SPAN_INLINE_LAMBDA {
    uint32_t row = 0;
    if constexpr (op == Op::Gouraud) {
      row = (light >> 16) & 0xFF;
      if constexpr (clampLight) row = std::min(row, maxRow);
      light += dlight;
    }
    // Put's pixel operations, here always inline: the setups around this loop are large
    // enough for the compiler to keep a call to Put otherwise.
    if (X && texel == 0) return;
    if constexpr (op == Op::Textured) *d = static_cast<uint8_t>(texel);
    else if constexpr (op == Op::Flat) *d = table[texel];
    else if constexpr (op == Op::Gouraud) *d = table[row * 256 + texel];
    else *d = table[static_cast<uint32_t>(*d) * 256 + texel];
  };
  if constexpr (std::is_same_v<Fetch, OffsetFetch>) {
    // Indexed from the run's end up to zero: one counter serves the table, the screen and
    // the loop's test.
    if (count < 1) return;
    const ptrdiff_t n = count;
    uint8_t* const end = dest + n;
    const int32_t* const offsets = f.offsets + n;
    for (ptrdiff_t i = -n; i != 0; ++i) put(end + i, f.start[offsets[i]]);
  } else {
    for (int32_t k = 0; k < count; ++k) put(dest + k, f(k));
  }
}

// The loop from the span state: light row OV_SpanLightInt with fraction lf, step
// OV_SpanDLightInt and OV_SpanDLight.
template <Op op, bool X, class Fetch>
void LoopL(uint8_t* dest, int32_t count, Fetch f, const uint8_t* table, uint32_t lf) {
  const uint32_t maxRow = static_cast<uint32_t>(OV_SpanMaxRow);
  const uint32_t light = (static_cast<uint32_t>(OV_SpanLightInt) << 16) | (lf & 0xFFFF);
  const uint32_t dlight = (static_cast<uint32_t>(OV_SpanDLightInt) << 16) | OV_SpanDLight;
  if (op != Op::Gouraud || maxRow >= 255) LoopLWith<op, X, false>(dest, count, f, table, light, dlight, maxRow);
  else LoopLWith<op, X, true>(dest, count, f, table, light, dlight, maxRow);
}

}  // namespace ov_span
