// Fixed-point and conversion helpers of the software renderer.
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

// 16.16 quotient a / b with the divisor kept at least 4096 (1/16) away from zero; the
// dividend is formed in 64 bits and the quotient truncated toward zero. A quotient that
// does not fit in 32 bits saturates (the callers keep |a| below 2^27, where it cannot).
inline int32_t OV_FixedDiv(int32_t a, int32_t b) {
  if (b >= 0 && b < 4096) b = 4096;
  else if (b < 0 && b > -4096) b = -4096;
  const int64_t q = (static_cast<int64_t>(a) * 65536) / b;
  if (q > INT32_MAX) return INT32_MAX;
  if (q < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(q);
}

// Distance from x to the next whole number in 16.16, 1..0x10000 (a whole x gives 1.0).
inline int32_t OV_FixedFracComplement(int32_t x) { return 0x10000 - (x & 0xFFFF); }
