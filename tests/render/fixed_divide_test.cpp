// The edge and gradient quotients of the rasterizers give the integer divide's quotients
// exactly, however they are computed.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "engine/ov_fixed.h"
#include "render/ov_walk_plain.h"

namespace {

int32_t FixedDivReference(int32_t a, int32_t b) {
  if (b >= 0 && b < 4096) b = 4096;
  else if (b < 0 && b > -4096) b = -4096;
  const int64_t q = (static_cast<int64_t>(a) * 65536) / b;
  return q > INT32_MAX ? INT32_MAX : q < INT32_MIN ? INT32_MIN : static_cast<int32_t>(q);
}

TEST(FixedDivide, RowQuotientsTruncateLikeTheDivide) {
  std::mt19937 random(11);
  // Past the reciprocal table too, where the divide itself answers.
  for (int32_t n = 1; n <= kRowReciprocals + 40; ++n) {
    const int32_t edge[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, -1, 0, 1, n, -n, n - 1, 1 - n,
                            n + 1, -n - 1};
    for (int32_t a : edge) ASSERT_EQ(OV_DivRows(a, n), a / n) << a << " / " << n;
    for (int i = 0; i < 2000; ++i) {
      const int32_t a = static_cast<int32_t>(random()) >> (random() % 31);
      const int32_t multiple = static_cast<int32_t>(random() % 2001 - 1000) * n + static_cast<int32_t>(random() % 3) - 1;
      ASSERT_EQ(OV_DivRows(a, n), a / n) << a << " / " << n;
      ASSERT_EQ(OV_DivRows(multiple, n), multiple / n) << multiple << " / " << n;
    }
  }
}

TEST(FixedDivide, GradientQuotientsTruncateLikeTheDivide) {
  std::mt19937 random(5);
  const int32_t edge[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX, -1, 0, 1, 4095, 4096, -4096, -4097, 65536, -65536};
  // Both forms: the single quotient and the divider shared by a triangle's gradients.
  auto check = [](int32_t a, int32_t b) {
    const int32_t want = FixedDivReference(a, b);
    ASSERT_EQ(OV_FixedDiv(a, b), want) << a << " / " << b;
    ASSERT_EQ(OV_FixedDivider(b)(a), want) << a << " / " << b << " shared";
  };
  for (int32_t a : edge)
    for (int32_t b : edge) check(a, b);
  for (int i = 0; i < 2000000; ++i) {
    int32_t b = static_cast<int32_t>(random()) >> (random() % 31);
    int32_t a = static_cast<int32_t>(random()) >> (random() % 31);
    if (i & 1) {  // whole quotients, where a rounding of the quotient below it would show
      const int32_t k = static_cast<int32_t>(random() % 32767) - 16383;
      b = k * 65536;
      a = static_cast<int32_t>(random() % 4001 - 2000) * k;
    }
    check(a, b);
    if (HasFatalFailure()) return;
  }
  // Whole quotients over divisors of every size: b = k 2^j, a = m k, so that 2^16 a / b =
  // m 2^(16 - j).
  for (int i = 0; i < 1000000; ++i) {
    const int j = static_cast<int>(random() % 17);
    const int32_t k = (static_cast<int32_t>(random()) >> (1 + j)) >> (random() % 24);
    const int64_t m = static_cast<int64_t>(random() % 4001) - 2000;
    const int64_t a = m * k;
    check(a >= INT32_MIN && a <= INT32_MAX ? static_cast<int32_t>(a) : k, k * (int32_t{1} << j));
    if (HasFatalFailure()) return;
  }
}

// The small triangles' edge quotient, over its whole domain (|a| < 2^21, 1 <= n <= 16).
TEST(FixedDivide, NarrowRowQuotientsTruncateLikeTheDivide) {
  for (int32_t n = 1; n <= ov_raster::kNarrowRows; ++n) {
    int64_t wrong = 0;
    int32_t first = 0;
    for (int32_t a = -(1 << 21) + 1; a < (1 << 21); ++a)
      if (ov_raster::DivNarrow(a, n) != a / n && !wrong++) first = a;
    EXPECT_EQ(wrong, 0) << "first at " << first << " / " << n;
  }
}

}  // namespace
