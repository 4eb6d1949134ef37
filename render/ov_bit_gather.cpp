#include "render/ov_bit_gather.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define OV_X86 1
#else
#define OV_X86 0
#endif

namespace ov_raster {

bool ProcessorHasBitGather() {
#if OV_X86
  __builtin_cpu_init();  // this runs before the library's own initialisation
  return __builtin_cpu_supports("bmi2");
#else
  return false;
#endif
}

namespace {

// AMD processors before family 19h (Zen 3), and Hygon's built on them, run PEXT in
// microcode, tens of cycles a time: slower than the shifts it replaces.
bool BitGatherIsFast() {
  if (!ProcessorHasBitGather()) return false;
#if OV_X86
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return false;
  char vendor[13] = {};
  std::memcpy(vendor, &b, 4);
  std::memcpy(vendor + 4, &d, 4);
  std::memcpy(vendor + 8, &c, 4);
  if (std::strcmp(vendor, "AuthenticAMD") != 0 && std::strcmp(vendor, "HygonGenuine") != 0) return true;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  unsigned family = (a >> 8) & 0xF;
  if (family == 0xF) family += (a >> 20) & 0xFF;
  return family >= 0x19;
#else
  return false;
#endif
}

}  // namespace

bool bitGather = BitGatherIsFast();

}  // namespace ov_raster
