// The span loops' bodies, shared by the named loops and by the drivers' guarded forms.
// Internal to render/.
//
// Every loop is one template over the pixel operation, the X (transparent) switch and a
// texel cursor or fetcher. The W cursor keeps each coordinate with its fraction in one
// accumulator, so one add steps both and the carry lands where the shared adders put it.
// The drivers' plain runs take the unchecked cursor over the pixels whose positions lie
// inside the image and the clamping one (nearest edge texel) over the rest; both show the
// same texels where they overlap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "engine/ov_fixed.h"
#include "render/ov_row_rule.h"
#include "render/ov_span.h"

// The run bodies are inlined into their drivers: a perspective run is only 16 pixels.
#define OV_SPAN_INLINE [[gnu::always_inline]] inline
#define OV_SPAN_INLINE_LAMBDA __attribute__((always_inline))

namespace ov_span {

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
};

// Plain fetch through a pointer offset that the step table advances (the named loops, whose
// step table need not stand for whole u and v steps).
struct PointerWalk {
  const uint8_t* base;
  ptrdiff_t offset = 0;
  int32_t steps[2];
  uint8_t fetch() const { return base[offset]; }
  void step(uint32_t cu, uint32_t cv) { offset += steps[cv ^ 1u] + static_cast<int32_t>(cu); }
};

// Fractions and integer bytes of the u and v steps, from the span state (the named loops).
struct Steps {
  uint32_t duf, dvf, dui, dvi;
  static Steps Load() { return {OV_SpanDUFrac, OV_SpanDVFrac, OV_SpanDUInt, OV_SpanDVInt}; }
};

// The lookup table of a run, its last readable row and the 8.8 light and step of the
// gouraud-textured family.
struct Lookup {
  const uint8_t* table;
  uint32_t maxRow;
  uint32_t light, dlight;
  static Lookup Current() {
    return {OV_SpanShadeTable, static_cast<uint32_t>(OV_SpanMaxRow), OV_SpanLight, OV_SpanDLight};
  }
};

OV_SPAN_INLINE uint32_t LightRow(uint32_t light, uint32_t maxRow) { return std::min(light >> 8, maxRow); }

// Whether the 8.8 lights light + k dlight (modulo 2^16, k < n) all stay within rows
// 0..maxRow, so that a run needs no clamp to the table's last row.
OV_SPAN_INLINE bool LightsInTable(uint32_t light, uint32_t dlight, int32_t n, uint32_t maxRow) {
  if (maxRow >= 255) return true;
  const int64_t a = light & 0xFFFF;
  const int64_t e = a + static_cast<int64_t>(n - 1) * static_cast<int16_t>(dlight);
  return std::min(a, e) >= 0 && std::max(a, e) < (static_cast<int64_t>(maxRow) + 1) << 8;
}

// rowBase: the table row's offset (row x 256) of the gouraud-textured family.
template <Op op>
OV_SPAN_INLINE uint8_t Value(const uint8_t* d, uint32_t t, const uint8_t* table, uint32_t rowBase) {
  if constexpr (op == Op::Textured) return static_cast<uint8_t>(t);
  else if constexpr (op == Op::Flat) return table[t];
  else if constexpr (op == Op::Gouraud) return table[rowBase + t];
  else return table[static_cast<uint32_t>(*d) * 256 + t];
}

// Runs this long or longer store pixel pairs.
inline constexpr int32_t kPairRun = 8;

// The pixels of a run from a cursor (texel(), rowBase(), step(): fetch, then step). Without X,
// runs of kPairRun or more store two pixels at a time as one 16-bit word (the first at the
// lower address). pairs: false where the caller knows the run is shorter, so that the loop
// carries no pair code.
template <Op op, bool X, class C, bool pairs = true>
OV_SPAN_INLINE void Pixels(uint8_t* d, int32_t n, C& c, const uint8_t* table) {
  int32_t i = 0;
  if constexpr (!X && pairs) {
    // Short runs (small triangles) take the one-pixel loop alone: one loop exit to predict.
    if (n >= kPairRun)
    for (; i + 2 <= n; i += 2) {
      const uint32_t a = Value<op>(d + i, c.texel(), table, c.rowBase());
      c.step();
      const uint32_t b = Value<op>(d + i + 1, c.texel(), table, c.rowBase());
      c.step();
      const uint16_t pair = static_cast<uint16_t>(a | (b << 8));
      std::memcpy(d + i, &pair, 2);
    }
  }
  for (; i < n; ++i) {
    const uint32_t t = c.texel();
    if (!X || t != 0) d[i] = Value<op>(d + i, t, table, c.rowBase());
    c.step();
  }
}

// u + OV_FixedMul(du, p) in bits 16..47 of a 64-bit sum, the rounding's bits below: the W
// starts of runs that begin a fraction p (1..0x10000) of a step ahead.
OV_SPAN_INLINE uint64_t AheadSum(int32_t u, int32_t du, int32_t p) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(u)) << 16) + static_cast<uint64_t>(static_cast<int64_t>(du) * p) +
         0x8000;
}

// W cursor. u and v sit with their 16-bit fractions in the top 24 bits of one 32-bit value
// each, so one add steps both parts and wraps the integer at 256. The gouraud-textured form
// keeps u, its fraction and the 16-bit light in one 64-bit value (u.fu.light), so that the
// light's carry reaches the u fraction and the fraction's carry u, as in the shared adder.
// full: the mask is 0xFFFF and the index needs no masking. clampLight: lights may pass the
// table's last row.
// The W accumulators of a run: V = v.fv << 8, U = u.fu << 40 (gouraud-textured: with the
// light below, << 24) and their steps.
struct WrapStart {
  uint32_t V, DV;
  uint64_t U, DU;

  // From the named loops' index (v << 8 | u) and 16-bit fractions.
  static WrapStart Of(uint32_t index, uint32_t uf, uint32_t vf, const Steps& s, bool gouraud, uint32_t light,
                      uint32_t dlight) {
    const uint32_t u = index & 0xFF, v = (index >> 8) & 0xFF;
    const uint64_t u24 = (static_cast<uint64_t>(u) << 16) | (uf & 0xFFFF);
    const uint64_t du24 = (static_cast<uint64_t>(s.dui) << 16) | s.duf;
    return Lit({(v << 24) | ((vf & 0xFFFF) << 8), (s.dvi << 24) | (s.dvf << 8), u24 << 40, du24 << 40}, gouraud,
               light, dlight);
  }
  // From 16.16 positions and steps, as the drivers hold them: the same values, the index
  // (u >> 16) + (v >> 16) x 256 keeping the carry of u's integer into v: its high byte is
  // v's low integer byte plus u's bits 24..31, added here in place.
  OV_SPAN_INLINE static WrapStart Fixed(int32_t u, int32_t v, int32_t du, int32_t dv, bool gouraud, uint32_t light,
                         uint32_t dlight) {
    const uint32_t uu = static_cast<uint32_t>(u), vv = static_cast<uint32_t>(v);
    return Lit({(vv << 8) + (uu & 0xFF000000u), static_cast<uint32_t>(dv) << 8,
                static_cast<uint64_t>(uu) << 40, static_cast<uint64_t>(static_cast<uint32_t>(du)) << 40},
               gouraud, light, dlight);
  }
  // The same from 16.16 positions a fraction p (1..0x10000) of a step (du, dv) before the
  // first pixel, given as their AheadSums us and vs (bits 0..47 of each read): bits 16..47
  // hold u + OV_FixedMul(du, p) and the same of v. Only the bits the W loop reads are set:
  // U's low 40 bits and V's low 8 keep what the rounding leaves there, out of which adding
  // the steps (zero there) never carries. Not for the gouraud-textured family, whose light
  // sits in U's low bits.
  OV_SPAN_INLINE static WrapStart OfSums(uint64_t us, uint64_t vs, int32_t du, int32_t dv) {
    return {static_cast<uint32_t>(vs >> 8) + (static_cast<uint32_t>(us >> 16) & 0xFF000000u),
            static_cast<uint32_t>(dv) << 8, us << 24, static_cast<uint64_t>(static_cast<uint32_t>(du)) << 40};
  }
  OV_SPAN_INLINE static WrapStart Lit(WrapStart w, bool gouraud, uint32_t light, uint32_t dlight) {
    if (gouraud) {
      w.U |= static_cast<uint64_t>(light & 0xFFFF) << 24;
      w.DU |= static_cast<uint64_t>(dlight & 0xFFFF) << 24;
    }
    return w;
  }
};

template <bool gouraud, bool full, bool clampLight = true>
struct WrapCursor {
  const uint8_t* texture;
  uint32_t mask, maxRow;
  uint32_t V, DV;
  uint64_t U, DU;  // gouraud: u.fu.light << 24; else u.fu << 40

  OV_SPAN_INLINE WrapCursor(const uint8_t* t, uint32_t m, const WrapStart& w, uint32_t maxR)
      : texture(t), mask(m), maxRow(maxR), V(w.V), DV(w.DV), U(w.U), DU(w.DU) {}
  OV_SPAN_INLINE uint32_t texel() const {
    const uint32_t index = ((V >> 16) & 0xFF00) | static_cast<uint32_t>(U >> 56);
    return texture[full ? index : index & mask];
  }
  OV_SPAN_INLINE uint32_t rowBase() const {
    if constexpr (!gouraud) return 0;
    else if constexpr (clampLight) return std::min(static_cast<uint32_t>(U >> 32) & 0xFF, maxRow) << 8;
    else return static_cast<uint32_t>(U >> 24) & 0xFF00;
  }
  OV_SPAN_INLINE void step() {
    U += DU;
    V += DV;
  }
};

// W cursor of the short runs of the families without light that LoopLanes does not draw (the
// perspective runs, whose steps change every run: working out the lanes' steps each run
// measured x1.04-1.13 the time on the 8x8 cases): u.fu in the top 24 bits of one 64-bit
// value and v.fv in its low 24, so that one add steps both. The carries out of v
// gather in the 16 bits between, which a run of fewer than 2^16 steps cannot fill.
struct ShortStart {
  uint64_t A, DA;
  OV_SPAN_INLINE static ShortStart Of(const WrapStart& w) { return {((w.U >> 40) << 40) | (w.V >> 8), w.DU | (w.DV >> 8)}; }
};

template <bool full>
struct WrapCursorShort {
  const uint8_t* texture;
  uint32_t mask;
  uint64_t A, DA;

  OV_SPAN_INLINE WrapCursorShort(const uint8_t* t, uint32_t m, const ShortStart& s)
      : texture(t), mask(m), A(s.A), DA(s.DA) {}
  OV_SPAN_INLINE uint32_t texel() const {
    const uint32_t index = (static_cast<uint32_t>(A >> 8) & 0xFF00) | static_cast<uint32_t>(A >> 56);
    return texture[full ? index : index & mask];
  }
  OV_SPAN_INLINE uint32_t rowBase() const { return 0; }
  OV_SPAN_INLINE void step() { A += DA; }
};

template <Op op, bool X, bool full>
OV_SPAN_INLINE void LoopShort(uint8_t* dest, int32_t count, const ShortStart& s, WrapFetch f, const Lookup& t) {
  WrapCursorShort<full> c(f.texture, f.mask, s);
  c.step();
  Pixels<op, X, WrapCursorShort<full>, false>(dest, count, c, t.table);
}

// The longest run LoopLanes draws.
inline constexpr int32_t kLaneRun = 16;

// {d, 2d, 3d, 4d} modulo 2^32.
OV_SPAN_INLINE __m128i Multiples(uint32_t d) {
  const __m128i one = _mm_set1_epi32(static_cast<int32_t>(d)), two = _mm_add_epi32(one, one);
  return _mm_add_epi32(_mm_unpacklo_epi32(one, two), _mm_slli_si128(two, 8));
}

// The short W rows of the families without light (step, then fetch): the texel indices
// (v << 8 | u) of the run are worked out four pixels to a vector first, and the pixels then
// only fetch and store. A row of a small triangle spends as much on its start as on its
// pixels, which this keeps short (entering the pixels at the run's length through a switch
// took fewer instructions but measured up to x1.11 the time on the flat-textured XW 8x8
// case). count: at most kLaneRun.
// start: u.fu << 8 in lane 0 and v.fv << 8 in lane 2, the low bytes as the rounding left
// them (adding the steps, zero there, never carries out of them); du, dv: 16.16 steps.
template <Op op, bool X, bool full>
OV_SPAN_INLINE void LoopLanes(uint8_t* dest, int32_t count, __m128i start, int32_t du, int32_t dv, WrapFetch f,
                              const Lookup& t) {
  const __m128i du1 = Multiples(static_cast<uint32_t>(du) << 8), dv1 = Multiples(static_cast<uint32_t>(dv) << 8);
  const __m128i du4 = _mm_shuffle_epi32(du1, 0xFF), dv4 = _mm_shuffle_epi32(dv1, 0xFF);
  const __m128i rows = _mm_set1_epi32(0xFF00), mask = _mm_set1_epi32(static_cast<int32_t>(f.mask));
  __m128i u = _mm_add_epi32(_mm_shuffle_epi32(start, 0x00), du1);
  __m128i v = _mm_add_epi32(_mm_shuffle_epi32(start, 0xAA), dv1);
  alignas(16) uint32_t index[kLaneRun];
  for (int32_t k = 0; k < count; k += 4) {
    __m128i i = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), rows), _mm_srli_epi32(u, 24));
    if constexpr (!full) i = _mm_and_si128(i, mask);
    _mm_store_si128(reinterpret_cast<__m128i*>(index + k), i);
    u = _mm_add_epi32(u, du4);
    v = _mm_add_epi32(v, dv4);
  }
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t texel = f.texture[index[k]];
    if (!X || texel != 0) dest[k] = Value<op>(dest + k, texel, t.table, 0);
  }
}

// W loops. Translucent, flat-textured and textured step before every fetch; the
// gouraud-textured loop fetches first. light, dlight: 8.8 start and step (gouraud-textured).
// pairs false: the caller's runs are short (under kNarrowRun pixels).
template <Op op, bool X, bool full, bool pairs = true>
OV_SPAN_INLINE void LoopWith(uint8_t* dest, int32_t count, const WrapStart& w, WrapFetch f, const Lookup& t) {
  constexpr bool gouraud = op == Op::Gouraud;
  if constexpr (!gouraud && !pairs) {
    LoopShort<op, X, full>(dest, count, ShortStart::Of(w), f, t);
    return;
  }
  auto run = [&](auto clampLight) OV_SPAN_INLINE_LAMBDA {
    using Cursor = WrapCursor<gouraud, full, decltype(clampLight)::value>;
    Cursor c(f.texture, f.mask, w, t.maxRow);
    if constexpr (!gouraud) c.step();
    Pixels<op, X, Cursor, pairs>(dest, count, c, t.table);
  };
  if (!gouraud || LightsInTable(t.light, t.dlight, count, t.maxRow)) run(std::false_type{});
  else run(std::true_type{});
}

template <Op op, bool X>
OV_SPAN_INLINE void LoopW(uint8_t* dest, int32_t count, const WrapStart& w, WrapFetch f, const Lookup& t) {
  if (f.mask == 0xFFFF) LoopWith<op, X, true>(dest, count, w, f, t);
  else LoopWith<op, X, false>(dest, count, w, f, t);
}

// Plain loops of the named entry points: fetch, then step; the gouraud-textured light shares
// its accumulator with fv.
template <Op op, bool X>
void LoopPlain(uint8_t* dest, int32_t count, PointerWalk w, uint32_t uf, uint32_t vf) {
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

// Plain cursor of the drivers: u in 16.16 and v in 16.16 (gouraud-textured: v.fv.light in
// 32.32, the light's carry stepping the v fraction as in the shared adder), each stepped by
// one 64-bit add, the texel at row v, column u. The integer parts wrap at 32 bits like the
// pointer walk's. clamp: positions outside the image show the nearest edge texel;
// clampLight: lights may pass the table's last row.
template <bool gouraud, bool clamp, bool clampLight = true>
struct PlainCursor {
  const uint8_t* texture;
  int64_t pitch;
  int32_t lastColumn, lastRow;
  uint32_t maxRow;
  int64_t U, DU, V, DV;
  static constexpr int kVShift = gouraud ? 32 : 16;

  OV_SPAN_INLINE uint32_t texel() const {
    if constexpr (clamp) {
      const int32_t x = std::clamp(static_cast<int32_t>(U >> 16), 0, lastColumn);
      const int32_t y = std::clamp(static_cast<int32_t>(V >> kVShift), 0, lastRow);
      return texture[static_cast<ptrdiff_t>(y) * pitch + x];
    } else {
      // Inside the image the integer parts need no 32-bit wrap.
      return texture[(V >> kVShift) * pitch + (U >> 16)];
    }
  }
  OV_SPAN_INLINE uint32_t rowBase() const {
    if constexpr (!gouraud) return 0;
    else if constexpr (clampLight) return std::min(static_cast<uint32_t>(V >> 8) & 0xFF, maxRow) << 8;
    else return static_cast<uint32_t>(V) & 0xFF00;
  }
  // Modulo 2^64: a long gouraud-textured run can step v past it, and the wrap keeps the
  // 32-bit integer part the pointer walk's.
  OV_SPAN_INLINE void step() {
    U = static_cast<int64_t>(static_cast<uint64_t>(U) + static_cast<uint64_t>(DU));
    V = static_cast<int64_t>(static_cast<uint64_t>(V) + static_cast<uint64_t>(DV));
  }
};

// First k >= 0 with a + k b >= lo (b > 0), as a count clamped to 0..n.
inline int64_t FirstAtLeast(int64_t a, int64_t b, int64_t lo, int64_t n) {
  if (a >= lo) return 0;
  const int64_t k = (lo - a + b - 1) / b;
  return std::min(k, n);
}

// The pixels k in [k0, k1) of a run of n where a + k b lies in [lo, hi); k0 = k1 when none.
inline void InsideRange(int64_t a, int64_t b, int64_t lo, int64_t hi, int64_t n, int64_t& k0, int64_t& k1) {
  if (b == 0) {
    const bool in = a >= lo && a < hi;
    k0 = 0;
    k1 = in ? n : 0;
    return;
  }
  if (b > 0) {
    k0 = FirstAtLeast(a, b, lo, n);
    k1 = FirstAtLeast(a, b, hi, n);  // first at or above hi
  } else {
    // Mirror: -(a + k b) = -a + k (-b) rises.
    k0 = FirstAtLeast(-a, -b, -(hi - 1), n);
    k1 = FirstAtLeast(-a, -b, -(lo - 1), n);
  }
  if (k1 < k0) k1 = k0;
}

// A plain run of the drivers from texel position (u, v) in 16.16 with light (8.8, gouraud-
// textured): the unclamped cursor over the pixels whose positions lie inside the image, the
// clamping one before and after them.
// The cursor is built here from its values, so that the straight path of the callers keeps
// them in registers.
template <Op op, bool X>
[[gnu::noinline]] void RunPlainSplit(uint8_t* dest, int32_t count, const uint8_t* texture, int32_t pitch,
                                     int32_t width, int32_t height, uint32_t maxRow, int64_t U, int64_t DU,
                                     int64_t V, int64_t DV, const uint8_t* table) {
  PlainCursor<op == Op::Gouraud, false> c{texture, pitch, width - 1, height - 1, maxRow, U, DU, V, DV};
  int64_t u0, u1, v0, v1;
  InsideRange(c.U, c.DU, 0, static_cast<int64_t>(width) << 16, count, u0, u1);
  InsideRange(c.V, c.DV, 0, static_cast<int64_t>(height) << c.kVShift, count, v0, v1);
  int32_t k0 = static_cast<int32_t>(std::max(u0, v0)), k1 = static_cast<int32_t>(std::min(u1, v1));
  if (k1 < k0) k0 = k1 = count;
  auto clamped = [&](int32_t from, int32_t n) {
    if (n <= 0) return;
    PlainCursor<op == Op::Gouraud, true> e{c.texture, c.pitch, c.lastColumn, c.lastRow, c.maxRow, c.U, c.DU, c.V, c.DV};
    Pixels<op, X>(dest + from, n, e, table);
    c.U = e.U;
    c.V = e.V;
  };
  clamped(0, k0);
  Pixels<op, X>(dest + k0, k1 - k0, c, table);
  clamped(k1, count - k1);
}

// Whether a + k b lies in [0, hi) for k = 0 and k = n - 1 (so for every k between). Runs
// are at most 65536 pixels (a row of 16.16 columns) and |a|, |b| < 2^47, so the last
// position fits in 64 bits.
OV_SPAN_INLINE bool EndsInside(int64_t a, int64_t b, int64_t hi, int32_t n) {
  if (n > 65536) return false;
  const int64_t last = a + static_cast<int64_t>(n - 1) * b;
  return static_cast<uint64_t>(a) < static_cast<uint64_t>(hi) && static_cast<uint64_t>(last) < static_cast<uint64_t>(hi);
}

// proven: the caller has found every position of the run inside the image; pairs as Pixels.
template <Op op, bool X, bool proven = false, bool pairs = true>
OV_SPAN_INLINE void RunPlain(uint8_t* dest, int32_t count, const uint8_t* texture, int32_t pitch, int32_t width,
                             int32_t height, int32_t u, int32_t du, int32_t v, int32_t dv, const Lookup& t) {
  constexpr bool gouraud = op == Op::Gouraud;
  using Cursor = PlainCursor<gouraud, false>;
  const int64_t U = u, DU = du;
  int64_t V = v, DV = dv;
  if constexpr (gouraud) {
    V = static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(v)) << 16) | (t.light & 0xFFFF);
    DV = static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(dv)) << 16) | (t.dlight & 0xFFFF);
  }
  if (proven || (EndsInside(U, DU, static_cast<int64_t>(width) << 16, count) &&
                 EndsInside(V, DV, static_cast<int64_t>(height) << Cursor::kVShift, count))) [[likely]] {
    if (!gouraud || LightsInTable(t.light, t.dlight, count, t.maxRow)) {
      using Unlit = PlainCursor<gouraud, false, false>;
      Unlit e{texture, pitch, width - 1, height - 1, t.maxRow, U, DU, V, DV};
      Pixels<op, X, Unlit, pairs>(dest, count, e, t.table);
    } else {
      Cursor c{texture, pitch, width - 1, height - 1, t.maxRow, U, DU, V, DV};
      Pixels<op, X, Cursor, pairs>(dest, count, c, t.table);
    }
  } else {
    RunPlainSplit<op, X>(dest, count, texture, pitch, width, height, t.maxRow, U, DU, V, DV, t.table);
  }
}

}  // namespace ov_span
