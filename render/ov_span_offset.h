// The offset-table loops: pixel k of a run shows the texel at start + offsets[k], or, where
// the table cannot serve, the texel position that entry stands for, clamped into the image.
// Shared by the named loops and the offset-table drivers. Internal to render/.
#pragma once

#include <algorithm>
#include <cstdint>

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

template <Op op, bool X, class Fetch>
void LoopL(uint8_t* dest, int32_t count, Fetch f, const uint8_t* table, uint32_t lf) {
  if constexpr (op == Op::Gouraud) {
    const uint32_t maxRow = static_cast<uint32_t>(OV_SpanMaxRow);
    const uint32_t dl = OV_SpanDLight, dlInt = OV_SpanDLightInt;
    uint32_t row = OV_SpanLightInt, frac = lf & 0xFFFF;
    for (int32_t k = 0; k < count; ++k) {
      Put<op, X>(dest + k, f(k), table, std::min(row, maxRow));
      frac += dl;
      row = (row + dlInt + (frac >> 16)) & 0xFF;
      frac &= 0xFFFF;
    }
  } else {
    for (int32_t k = 0; k < count; ++k) Put<op, X>(dest + k, f(k), table, 0);
  }
}

}  // namespace ov_span
