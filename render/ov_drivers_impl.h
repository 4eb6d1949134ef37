// Span-driver bodies of the textured families, shared by the setups, the named drivers and
// the coverage walkers. Internal to render/.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ddraw/ovglobal.h"
#include "render/ov_raster_impl.h"
#include "render/ov_span_impl.h"

namespace ov_raster {

using ov_span::Op;

// A plain run of count pixels from column col: the pointer loop when the run stays inside
// the texture, else the same loop with clamped texel positions.
template <Op op, bool X>
inline void PlainRun(uint8_t* row, int32_t col, int32_t count, int32_t u, int32_t du, int32_t v, int32_t dv) {
  const int32_t pitch = g.tex.pitch;
  const uint32_t uf = static_cast<uint32_t>(u), vf = static_cast<uint32_t>(v);
  if (PlainInRange(u, du, v, dv, count, op == Op::Gouraud)) {
    ov_span::PointerWalk walk{g.tex.pixels + static_cast<ptrdiff_t>(v >> 16) * pitch + (u >> 16), 0,
                              {OV_SpanStepTable[0], OV_SpanStepTable[1]}};
    Emit(row, col, count, [&](uint8_t* d) { ov_span::LoopPlain<op, X>(d, count, walk, uf, vf); });
  } else {
    ov_span::ClampWalk walk{g.tex.pixels, pitch, g.tex.width - 1, g.tex.height - 1, u >> 16, v >> 16, du >> 16, dv >> 16};
    Emit(row, col, count, [&](uint8_t* d) { ov_span::LoopPlain<op, X>(d, count, walk, uf, vf); });
  }
}

inline void SetStepTable(int32_t du, int32_t dv) {
  const int32_t pitch = OV_SpanTexturePitch;
  OV_SpanStepTable[1] = OV_WrapAdd(OV_WrapMul(dv >> 16, pitch), du >> 16);
  OV_SpanStepTable[0] = OV_WrapAdd(OV_SpanStepTable[1], pitch);
}

inline void SetFractions(int32_t du, int32_t dv) {
  OV_SpanDUFrac = static_cast<uint16_t>(du & 0xFFFF);
  OV_SpanDVFrac = static_cast<uint16_t>(dv & 0xFFFF);
}

inline void SetIntegers(int32_t du, int32_t dv) {
  OV_SpanDUInt = static_cast<uint8_t>((du >> 16) & 0xFF);
  OV_SpanDVInt = static_cast<uint8_t>((dv >> 16) & 0xFF);
}

inline uint32_t WrapIndex(int32_t u, int32_t v) {
  return static_cast<uint32_t>(OV_WrapAdd(u >> 16, OV_WrapShl(v >> 16, 8)));
}

// A run of count pixels from texel (u, v): the wrapping loop on a W-capable texture, else the
// plain run.
template <Op op, bool X>
inline void TexturedRun(uint8_t* row, int32_t col, int32_t count, int32_t u, int32_t du, int32_t v, int32_t dv,
                        bool useWrap) {
  if (useWrap) {
    SetIntegers(du, dv);
    const uint32_t index = WrapIndex(u, v);
    const ov_span::WrapFetch fetch{g.tex.pixels, static_cast<uint32_t>(OV_SpanWrapMask)};
    Emit(row, col, count, [&](uint8_t* d) {
      ov_span::LoopW<op, X>(d, count, index, fetch, static_cast<uint32_t>(u), static_cast<uint32_t>(v));
    });
  } else {
    SetStepTable(du, dv);
    PlainRun<op, X>(row, col, count, u, du, v, dv);
  }
}

// Coverage mode: whole pixels k by which a span starting at xs lies left of the clip.
inline int32_t LeftCut(int32_t xs) { return OV_WrapSub(OV_ClipLeftFixed, xs) >> 16; }

// Affine driver. wrap: the W and XW drivers (plain addressing on a texture that is not W
// capable); clip: the coverage mode's clipped form.
template <Op op, bool wrap, bool X, bool clip>
void AffineSpan(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v, int32_t shade, int32_t du,
                int32_t dv, int32_t dshade) {
  int32_t xs = OV_WrapAdd(xLeft, 0xFA00);
  if constexpr (clip) {
    if (xs > OV_ClipRightFixed || xRight < OV_ClipLeftFixed) return;
    if (xs < OV_ClipLeftFixed) {
      const int32_t k = LeftCut(xs);
      u = OV_WrapAdd(u, OV_WrapMul(k, du));
      v = OV_WrapAdd(v, OV_WrapMul(k, dv));
      shade = OV_WrapAdd(shade, OV_WrapMul(k, dshade));
      xs = OV_ClipLeftFixed;
    }
  }
  const int32_t L = xs >> 16;
  const int32_t R = std::min(xRight, OV_ClipRightFixed) >> 16;
  const int32_t count = R - L + 1;
  if (count < 1) return;
  const int32_t p = OV_FixedFracComplement(xs);
  int32_t us = OV_WrapAdd(u, OV_FixedMul(du, p));
  int32_t vs = OV_WrapAdd(v, OV_FixedMul(dv, p));
  const bool useWrap = wrap && g.wrapOk;
  if (!useWrap) {
    us = std::clamp(us, 0, OV_SpanUMax);
    vs = std::clamp(vs, 0, OV_SpanVMax);
  }
  OV_SpanCount = count;
  SetFractions(du, dv);
  if constexpr (op == Op::Gouraud) {
    OV_SpanLight = static_cast<uint16_t>(shade >> 8);
    OV_SpanDLight = static_cast<uint16_t>(dshade >> 8);
  }
  TexturedRun<op, X>(row, L, count, us, du, vs, dv, useWrap);
  OV_SpanCount = 0;
}

// Perspective driver: u and v exact at the start of every run of 16 pixels, linear within.
template <Op op, bool wrap, bool X, bool clip>
void PerspSpan(uint8_t* row, int32_t xLeft, int32_t xRight, float wl, float uwl, float vwl, float wr, float uwr,
               float vwr, int32_t shade, int32_t dshade) {
  int32_t xs = OV_WrapAdd(xLeft, 0xFA00);
  if constexpr (clip) {
    if (xs > OV_ClipRightFixed || xRight < OV_ClipLeftFixed) return;
  }
  int32_t L = xs >> 16;
  const int32_t R = std::min(xRight, OV_ClipRightFixed) >> 16;
  int32_t count = R - L + 1;
  if (count < 1) return;
  const float inv = 1.0f / static_cast<float>(count);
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
  const bool useWrap = wrap && g.wrapOk;
  if constexpr (op == Op::Gouraud) OV_SpanDLight = static_cast<uint16_t>(dshade >> 8);
  int32_t col = L;
  for (int32_t r = count; r > 0;) {
    const int32_t n = std::min(r, 16);
    const float fn = static_cast<float>(n);
    w += fn * dw;
    uw += fn * duw;
    vw += fn * dvw;
    z = 65536.0f / w;
    const float uEnd = uw * z, vEnd = vw * z;
    // A whole run of 16 divides by shifting, a shorter last run by its length.
    int32_t du, dv;
    if (n == 16) {
      du = OV_Nearest(uEnd - uStart) >> 4;
      dv = OV_Nearest(vEnd - vStart) >> 4;
    } else {
      const float ir = 1.0f / fn;
      du = OV_Nearest((uEnd - uStart) * ir);
      dv = OV_Nearest((vEnd - vStart) * ir);
    }
    const int32_t U = OV_Nearest(uStart), V = OV_Nearest(vStart);
    SetFractions(du, dv);
    OV_SpanCount = n;
    if constexpr (op == Op::Gouraud) OV_SpanLight = static_cast<uint16_t>(shade >> 8);
    TexturedRun<op, X>(row, col, n, U, du, V, dv, useWrap);
    col += n;
    r -= n;
    uStart = uEnd;
    vStart = vEnd;
    if constexpr (op == Op::Gouraud) shade = OV_WrapAdd(shade, OV_WrapMul(n, dshade));
  }
  OV_SpanCount = 0;
}

// Offset-table entries 0..n-1 (at most the table) for the triangle's gradients:
// entry k = ((k dv) >> 16) x pitch + ((k du) >> 16), the products as 32-bit running sums.
inline void EnsureOffsets(int32_t n) {
  n = std::min(n, OV_SPAN_OFFSET_ENTRIES);
  const int32_t pitch = g.tex.pitch;
  for (int32_t k = g.offsetBuilt; k < n; ++k) {
    const int32_t su = OV_WrapMul(k, g.offsetDu), sv = OV_WrapMul(k, g.offsetDv);
    OV_SpanOffsetTable[k] = OV_WrapAdd(OV_WrapMul(sv >> 16, pitch), su >> 16);
  }
  g.offsetBuilt = std::max(g.offsetBuilt, n);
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

// Offset-table driver. The textured family starts at (xLeft + 1) >> 16, the others at
// (xLeft + 0xFA00) >> 16; the translucent one pulls its right end in by 0x600.
template <Op op, bool clip>
void OffsetSpan(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t u, int32_t v, int32_t shade, int32_t du,
                int32_t dv, int32_t dshade) {
  if constexpr (op == Op::Translucent) xRight = OV_WrapSub(xRight, 0x600);
  int32_t first;
  if constexpr (clip) {
    const int32_t xs = OV_WrapAdd(xLeft, 0xFA00);
    if (xs > OV_ClipRightFixed || xRight < OV_ClipLeftFixed) return;
    if (xs < OV_ClipLeftFixed) {
      const int32_t k = LeftCut(xs);
      u = OV_WrapAdd(u, OV_WrapMul(k, du));
      v = OV_WrapAdd(v, OV_WrapMul(k, dv));
      shade = OV_WrapAdd(shade, OV_WrapMul(k, dshade));
      first = OV_ClipLeftFixed >> 16;
    } else {
      first = (op == Op::Textured ? OV_WrapAdd(xLeft, 1) : xs) >> 16;
    }
  } else {
    first = OV_WrapAdd(xLeft, op == Op::Textured ? 1 : 0xFA00) >> 16;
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
  OV_SpanCount = count;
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
  OV_SpanCount = 0;
}

}  // namespace ov_raster
