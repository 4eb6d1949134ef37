// The W texel index by one bit gather (x86 BMI2 PEXT): where the processor has a fast one,
// the affine setups' short W rows keep v.fv on top of their accumulator and u.fu at its
// bottom, and one gather picks both integer bytes under the wrap mask, in place of two
// shifts, a mask, an or and their copies; gouraud-textured rows gather v's bits and their
// light row the same way. Internal to render/.
#pragma once

#include <cstdint>

namespace ov_raster {

// Whether the processor has the instruction at all; whether the setups take it (set at start
// where the processor has a fast one; tests set it either way where it exists).
bool ProcessorHasBitGather();
extern bool bitGather;

}  // namespace ov_raster

namespace ov_span {

// The bits of a that m selects, packed from bit 0 up. Written in assembly so that it
// inlines into loops compiled for any x86-64: only code the flag chooses runs it.
[[gnu::always_inline]] inline uint64_t BitGather(uint64_t a, uint64_t m) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  uint64_t r;
  asm("pextq %2, %1, %0" : "=r"(r) : "r"(a), "rm"(m));
  return r;
#else
  uint64_t r = 0;
  for (uint64_t bit = 1; m; m &= m - 1, bit <<= 1)
    if (a & m & -m) r |= bit;
  return r;
#endif
}

}  // namespace ov_span
