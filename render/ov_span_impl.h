// The span loops' bodies, shared by the named loops and by the drivers' guarded forms.
// Internal to render/.
//
// Every loop is one template over the pixel operation, the X (transparent) switch and a
// texel fetcher. The named loops use the unchecked fetchers; a driver whose run would
// read outside its texture uses the clamping fetchers instead, which show the nearest
// edge texel there and the same texels as the unchecked form everywhere else.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "render/ov_span.h"

namespace ov_span {

enum class Op { Textured, Flat, Gouraud, Translucent };

template <Op op, bool X>
inline void Put(uint8_t* d, uint32_t t, const uint8_t* table, uint32_t row) {
  if (X && t == 0) return;
  if constexpr (op == Op::Textured) *d = static_cast<uint8_t>(t);
  else if constexpr (op == Op::Flat) *d = table[t];
  else if constexpr (op == Op::Gouraud) *d = table[row * 256 + t];
  else *d = table[static_cast<uint32_t>(*d) * 256 + t];
}

// W fetch: index (v << 8 | u) under the wrap mask.
struct WrapFetch {
  const uint8_t* texture;
  uint32_t mask;
  uint8_t operator()(uint32_t u, uint32_t v) const { return texture[((v << 8) | u) & mask]; }
};

// Plain fetch through a pointer offset that the step table advances.
struct PointerWalk {
  const uint8_t* base;
  ptrdiff_t offset = 0;
  int32_t steps[2];
  uint8_t fetch() const { return base[offset]; }
  void step(uint32_t cu, uint32_t cv) { offset += steps[cv ^ 1u] + static_cast<int32_t>(cu); }
};

// Plain fetch by separate texel column and row, each clamped into the image.
struct ClampWalk {
  const uint8_t* texture;
  int32_t pitch, lastColumn, lastRow;
  int32_t u, v;      // integer texel position
  int32_t du, dv;    // integer parts of the steps
  uint8_t fetch() const {
    const int32_t x = std::clamp(u, 0, lastColumn);
    const int32_t y = std::clamp(v, 0, lastRow);
    return texture[static_cast<ptrdiff_t>(y) * pitch + x];
  }
  void step(uint32_t cu, uint32_t cv) {
    u = static_cast<int32_t>(static_cast<uint32_t>(u) + static_cast<uint32_t>(du) + cu);
    v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(dv) + cv);
  }
};

// Span-state values a loop works with, loaded once at entry.
struct Steps {
  uint32_t duf, dvf, dui, dvi;
  static Steps Load() { return {OV_SpanDUFrac, OV_SpanDVFrac, OV_SpanDUInt, OV_SpanDVInt}; }
};

inline uint32_t LightRow(uint32_t light, uint32_t maxRow) { return std::min(light >> 8, maxRow); }

// W loops. Translucent, flat-textured and textured step before every fetch; the
// gouraud-textured loop fetches first, and its light shares one accumulator with fu.
template <Op op, bool X>
void LoopW(uint8_t* dest, int32_t count, uint32_t index, WrapFetch f, uint32_t uf, uint32_t vf) {
  const Steps s = Steps::Load();
  const uint8_t* table = OV_SpanShadeTable;
  uint32_t u = index & 0xFF, v = (index >> 8) & 0xFF;
  uint32_t fv = vf & 0xFFFF;
  if constexpr (op == Op::Gouraud) {
    const uint32_t maxRow = static_cast<uint32_t>(OV_SpanMaxRow);
    uint32_t acc = ((uf & 0xFFFF) << 16) | OV_SpanLight;
    const uint32_t astep = (s.duf << 16) | OV_SpanDLight;
    for (int32_t i = 0; i < count; ++i) {
      Put<op, X>(dest + i, f(u, v), table, LightRow(acc & 0xFFFF, maxRow));
      fv += s.dvf;
      v = (v + s.dvi + (fv >> 16)) & 0xFF;
      fv &= 0xFFFF;
      const uint64_t sum = static_cast<uint64_t>(acc) + astep;
      acc = static_cast<uint32_t>(sum);
      u = (u + s.dui + static_cast<uint32_t>(sum >> 32)) & 0xFF;
    }
  } else {
    uint32_t fu = uf & 0xFFFF;
    for (int32_t i = 0; i < count; ++i) {
      fv += s.dvf;
      v = (v + s.dvi + (fv >> 16)) & 0xFF;
      fv &= 0xFFFF;
      fu += s.duf;
      u = (u + s.dui + (fu >> 16)) & 0xFF;
      fu &= 0xFFFF;
      Put<op, X>(dest + i, f(u, v), table, 0);
    }
  }
}

// Plain loops: fetch, then step; the gouraud-textured light shares its accumulator with fv.
template <Op op, bool X, class Walk>
void LoopPlain(uint8_t* dest, int32_t count, Walk w, uint32_t uf, uint32_t vf) {
  const Steps s = Steps::Load();
  const uint8_t* table = OV_SpanShadeTable;
  uint32_t fu = uf & 0xFFFF;
  if constexpr (op == Op::Gouraud) {
    const uint32_t maxRow = static_cast<uint32_t>(OV_SpanMaxRow);
    uint32_t acc = ((vf & 0xFFFF) << 16) | OV_SpanLight;
    const uint32_t astep = (s.dvf << 16) | OV_SpanDLight;
    for (int32_t i = 0; i < count; ++i) {
      Put<op, X>(dest + i, w.fetch(), table, LightRow(acc & 0xFFFF, maxRow));
      const uint64_t sum = static_cast<uint64_t>(acc) + astep;
      acc = static_cast<uint32_t>(sum);
      fu += s.duf;
      w.step(fu >> 16, static_cast<uint32_t>(sum >> 32));
      fu &= 0xFFFF;
    }
  } else {
    uint32_t fv = vf & 0xFFFF;
    for (int32_t i = 0; i < count; ++i) {
      Put<op, X>(dest + i, w.fetch(), table, 0);
      fv += s.dvf;
      fu += s.duf;
      w.step(fu >> 16, fv >> 16);
      fu &= 0xFFFF;
      fv &= 0xFFFF;
    }
  }
}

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
