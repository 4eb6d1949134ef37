/*
 * Compares an RGB screen with its golden PNG byte for byte, with no tolerance;
 * ORVANE_UPDATE_GOLDEN rewrites the golden instead of comparing.
 */
#include "support/rgb_golden.h"

#include <cstdlib>

#include "platform/png.h"

namespace testutil {

::testing::AssertionResult MatchesGoldenRgb(const std::string& golden, int width, int height,
                                            const std::vector<uint8_t>& rgb, bool* updated) {
  *updated = false;
  if (std::getenv("ORVANE_UPDATE_GOLDEN")) {
    if (!PL_WritePNG(golden.c_str(), width, height, rgb))
      return ::testing::AssertionFailure() << "cannot rewrite the golden image " << golden;
    *updated = true;
    return ::testing::AssertionSuccess();
  }
  int w = 0, h = 0;
  std::vector<uint8_t> expected;
  // An unreadable golden, or one of another size, fails as a differing image does, and the
  // .actual.png is still written.
  if (PL_ReadPNG(golden.c_str(), w, h, expected) && w == width && h == height && expected == rgb)
    return ::testing::AssertionSuccess();
  const std::string actual = golden.substr(0, golden.size() - 4) + ".actual.png";
  PL_WritePNG(actual.c_str(), width, height, rgb);
  return ::testing::AssertionFailure() << "the image differs from " << golden << "; the actual image is " << actual;
}

}  // namespace testutil
