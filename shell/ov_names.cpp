#include "shell/ov_names.h"

void OV_UpperInPlace(char* s) {
  for (; *s; ++s) *s = OV_UpperAscii(*s);
}

bool OV_NamesEqual(const char* a, const char* b, size_t limit) {
  size_t i = 0;
  for (; i < limit; ++i) {
    const char ca = OV_UpperAscii(a[i]);
    const char cb = OV_UpperAscii(b[i]);
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
  // `b` ran to its limit without a terminator: equal only if `a` ends there too.
  return a[i] == 0;
}
