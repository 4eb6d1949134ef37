// Fixed-point and conversion helpers of the software renderer, also taken by the lighting
// functions and the Direct3D face renderer.
//
// The renderer relies on 32-bit two's-complement wrap-around in its edge and offset
// arithmetic; signed overflow is undefined in C++, so those sums go through unsigned
// helpers. Float-to-integer conversions round to single precision first (the caller's
// float), then to nearest with ties to even, and saturate instead of trapping or
// wrapping on values that do not fit.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

inline int32_t OV_WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t OV_WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t OV_WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// 16.16 multiply rounded to nearest, halves upward; the low 32 bits of the result.
inline int32_t OV_FixedMul(int32_t a, int32_t b) {
  const int64_t p = static_cast<int64_t>(a) * b + 0x8000;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(p >> 16)));
}
// a << n on the 32-bit pattern (n in 0..31).
inline int32_t OV_WrapShl(int32_t a, int n) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << n);
}

// Nearest integer, ties to even (the FPU's default mode); NaN gives 0, values out of
// range give the nearest representable bound.
inline int32_t OV_Nearest(float f) {
#if defined(__SSE__) || defined(_M_X64)
  // The SSE conversion rounds by the same mode; only its out-of-range answer (INT32_MIN)
  // needs a second look.
  const int32_t r = _mm_cvtss_si32(_mm_set_ss(f));
  if (r != INT32_MIN) return r;
#endif
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(std::lrintf(f));
}
// Truncation toward zero, saturating like OV_Nearest.
inline int32_t OV_Trunc(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}
// Truncation toward zero into 16 bits, saturating at their bounds; NaN gives 0.
inline int16_t OV_Trunc16(float f) {
#if defined(__SSE__) || defined(_M_X64)
  // Branch-free, for per-vertex use: NaN masked to 0, then clamped, then the truncation.
  __m128 x = _mm_set_ss(f);
  x = _mm_and_ps(x, _mm_cmpord_ss(x, x));
  x = _mm_min_ss(_mm_max_ss(x, _mm_set_ss(-32768.0f)), _mm_set_ss(32767.0f));
  return static_cast<int16_t>(_mm_cvttss_si32(x));
#else
  const int32_t t = OV_Trunc(f);
  return static_cast<int16_t>(t < INT16_MIN ? INT16_MIN : t > INT16_MAX ? INT16_MAX : t);
#endif
}

// a / n truncated toward zero for a count n >= 1 (rows of an edge), the divide's own
// quotient: counts up to kRowReciprocals multiply by a reciprocal instead, since for
// |a| < 2^32 and M = floor((2^64 - 1) / n) + 1 the high half of |a| M is |a| / n.
inline constexpr int32_t kRowReciprocals = 1024;
struct OV_RowReciprocalTable {
  uint64_t m[kRowReciprocals + 1];
  constexpr OV_RowReciprocalTable() : m{} {
    for (int32_t n = 2; n <= kRowReciprocals; ++n) m[n] = UINT64_MAX / static_cast<uint64_t>(n) + 1;
  }
};
inline constexpr OV_RowReciprocalTable kRowReciprocal{};

inline int32_t OV_DivRows(int32_t a, int32_t n) {
  if (n == 1) return a;
  if (n < 1 || n > kRowReciprocals) return a / n;
  const uint32_t sign = static_cast<uint32_t>(a >> 31);  // 0 or all ones
  const uint32_t magnitude = (static_cast<uint32_t>(a) ^ sign) - sign;
  const uint32_t q =
      static_cast<uint32_t>((static_cast<unsigned __int128>(magnitude) * kRowReciprocal.m[n]) >> 64);
  return static_cast<int32_t>((q ^ sign) - sign);
}

// 16.16 quotient a / b with the divisor kept at least 4096 (1/16) away from zero; the
// dividend is formed in 64 bits and the quotient truncated toward zero. A quotient that
// does not fit in 32 bits saturates (the callers keep |a| below 2^27, where it cannot).
// The divisor as the 16.16 divides take it: at least 4096 away from zero.
inline int32_t OV_FixedDivisor(int32_t b) {
  if (b >= 0 && b < 4096) return 4096;
  if (b < 0 && b > -4096) return -4096;
  return b;
}

// A truncated quotient saturated to 32 bits.
inline int32_t OV_SaturateQuotient(int64_t q) {
  if (q > INT32_MAX) return INT32_MAX;
  if (q < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(q);
}

inline int32_t OV_FixedDiv(int32_t a, int32_t b) {
  b = OV_FixedDivisor(b);
  // In double, one rounding: the dividend (below 2^47) and the divisor are exact, and the
  // quotient's rounding error, under 2^-6 / |b|, cannot reach the next whole number, which a
  // quotient that is not whole lies at least 1 / |b| from; so it truncates to the integer
  // divide's quotient, and a divide unit shorter than the 64-bit integer one gives it.
  return OV_SaturateQuotient(static_cast<int64_t>(static_cast<double>(a) * 65536.0 / static_cast<double>(b)));
}

// OV_FixedDiv's quotients of several dividends over one divisor, with one divide: q = a r
// with r = C / b, C = 2^16 (1 + 2^-50) (exact in double). The two roundings, each under
// 2^-53, leave q a factor 1 + 2^-50 (1 +- 1/4) from 2^16 a / b: away from zero, by less
// than 2^-49.6 |2^16 a / b| <= 2^-2.6 / |b| for |a| <= 2^31. A quotient that is not whole
// lies at least 1 / |b| inside its whole numbers and a whole one only moves away from zero,
// so q truncates to the integer divide's quotient, as OV_FixedDiv's does.
class OV_FixedDivider {
 public:
  explicit OV_FixedDivider(int32_t b) : r_(0x1.0000000000004p+16 / static_cast<double>(OV_FixedDivisor(b))) {}
  int32_t operator()(int32_t a) const {
    return OV_SaturateQuotient(static_cast<int64_t>(static_cast<double>(a) * r_));
  }

 private:
  double r_;
};

// Distance from x to the next whole number in 16.16, 1..0x10000 (a whole x gives 1.0).
inline int32_t OV_FixedFracComplement(int32_t x) { return 0x10000 - (x & 0xFFFF); }
