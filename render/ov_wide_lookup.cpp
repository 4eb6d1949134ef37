#include "render/ov_wide_lookup.h"

namespace ov_raster {

bool WideLookups::Available() {
#if OV_HAVE_WIDE_LOOKUP
  __builtin_cpu_init();  // this runs before the library's own initialisation
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("bmi2");
#else
  return false;
#endif
}

// The one place the choice is made.
bool WideLookups::on_ = WideLookups::Available();

#if OV_HAVE_WIDE_LOOKUP
OV_WIDE_TARGET void WideSpan(uint8_t* d, const uint8_t* table, int64_t count) { WideTable(table).Span(d, count); }
#endif

}  // namespace ov_raster
