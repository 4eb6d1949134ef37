// Whole rows through a 256-entry byte table at once, on processors with byte permutes over
// 512-bit registers (AVX-512 VBMI): the table sits in four registers and a row of up to 64
// pixels is one masked load, two permutes, a blend and one masked store. Where the processor
// lacks them, or the compiler cannot target them, the callers keep their one-pixel loops.
// Rows of at most 16 pixels load and store 16 bytes: measured some 15% faster a small
// triangle than the 64-byte forms. Internal to render/.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define OV_HAVE_WIDE_LOOKUP 1
#include <immintrin.h>
// Functions using the wide registers; the callers choose them only when WideLookups::On().
#define OV_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi2")))
#else
#define OV_HAVE_WIDE_LOOKUP 0
#endif

namespace ov_raster {

// Whether the wide lookups run: chosen once at start from what the processor offers, the
// one-pixel forms until then and wherever it lacks them. Only ScopedWideLookups changes the
// choice, so that no other write can send a processor without them into their instructions.
class WideLookups {
 public:
  static bool On() { return on_; }
  static bool Available();  // whether the processor (and the compiler) offer them

 private:
  friend class ScopedWideLookups;
  static bool on_;
};

// For the tests: the one-pixel forms (on false) or, where available, the wide lookups until
// the end of the scope.
class ScopedWideLookups {
 public:
  explicit ScopedWideLookups(bool on) : saved_(WideLookups::on_) { WideLookups::on_ = on && WideLookups::Available(); }
  ~ScopedWideLookups() { WideLookups::on_ = saved_; }
  ScopedWideLookups(const ScopedWideLookups&) = delete;
  ScopedWideLookups& operator=(const ScopedWideLookups&) = delete;

 private:
  bool saved_;
};

#if OV_HAVE_WIDE_LOOKUP
struct WideTable {
  __m512i t0, t1, t2, t3;  // entries 0-63, 64-127, 128-191, 192-255

  [[gnu::always_inline]] OV_WIDE_TARGET explicit WideTable(const uint8_t* table)
      : t0(_mm512_loadu_si512(table)),
        t1(_mm512_loadu_si512(table + 64)),
        t2(_mm512_loadu_si512(table + 128)),
        t3(_mm512_loadu_si512(table + 192)) {}

  // The pixels of d that m selects (bytes outside it are neither read nor written).
  [[gnu::always_inline]] OV_WIDE_TARGET void Row(uint8_t* d, __mmask64 m) const {
    const __m512i index = _mm512_maskz_loadu_epi8(m, d);
    // Bits 0..6 choose among 128 entries; bit 7 which half of the table.
    const __m512i low = _mm512_permutex2var_epi8(t0, index, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, index, t3);
    _mm512_mask_storeu_epi8(d, m, _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high));
  }

  // The same for the pixels of the 16 from d that m selects.
  [[gnu::always_inline]] OV_WIDE_TARGET void Row16(uint8_t* d, __mmask16 m) const {
    const __m512i index = _mm512_zextsi128_si512(_mm_maskz_loadu_epi8(m, d));
    const __m512i low = _mm512_permutex2var_epi8(t0, index, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, index, t3);
    const __m512i r = _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
    __m128i r16;
    std::memcpy(&r16, &r, sizeof r16);  // the low lanes (GCC 12 warns about the cast's undefined upper part)
    _mm_mask_storeu_epi8(d, m, r16);
  }

  // Any number of pixels (none when count < 1).
  [[gnu::always_inline]] OV_WIDE_TARGET void Span(uint8_t* d, int64_t count) const {
    for (; count > 64; count -= 64, d += 64) Row(d, ~0ull);
    if (count > 0) Row(d, _bzhi_u64(~0ull, static_cast<uint32_t>(count)));
  }
};

// The masks of the first n bytes for n = -16..16 (none for n <= 0), by n + 16: one load for
// the row of a narrow walk, whose edges lie at most 15 columns apart.
struct ShortMasks {
  uint16_t m[33];
  constexpr ShortMasks() : m{} {
    for (int n = 1; n <= 16; ++n) m[n + 16] = static_cast<uint16_t>((uint32_t{1} << n) - 1);
  }
};
inline constexpr ShortMasks kShortMasks{};

// d[i] = table[d[i]] for i < count.
OV_WIDE_TARGET void WideSpan(uint8_t* d, const uint8_t* table, int64_t count);
#endif

}  // namespace ov_raster
