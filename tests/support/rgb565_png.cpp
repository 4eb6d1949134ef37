/*
 * Widens RGB565 pixels to 8-bit RGB and compares them with a golden PNG at five or six bits per
 * channel, allowing one step of difference. A mismatch or an unreadable golden writes the actual
 * image beside it, and ORVANE_UPDATE_GOLDEN rewrites the golden instead of comparing.
 */
#include "support/rgb565_png.h"

#include <cstdlib>

#include "platform/png.h"

namespace testutil {

std::vector<uint8_t> Rgb565ToRgb(const std::vector<uint16_t>& pixels) {
  std::vector<uint8_t> rgb;
  rgb.reserve(pixels.size() * 3);
  for (uint16_t p : pixels) {
    const int r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    // Repeating the top bits maps both ends exactly: r = 31 gives 248 | 7 = 255, and 0 stays 0.
    rgb.push_back(static_cast<uint8_t>((r << 3) | (r >> 2)));
    rgb.push_back(static_cast<uint8_t>((g << 2) | (g >> 4)));
    rgb.push_back(static_cast<uint8_t>((b << 3) | (b >> 2)));
  }
  return rgb;
}

::testing::AssertionResult MatchesGolden565(const std::string& golden, int width, int height,
                                            const std::vector<uint16_t>& pixels, bool* updated) {
  *updated = false;
  const std::vector<uint8_t> rgb = Rgb565ToRgb(pixels);
  if (std::getenv("ORVANE_UPDATE_GOLDEN")) {
    if (!PL_WritePNG(golden.c_str(), width, height, rgb))
      return ::testing::AssertionFailure() << "cannot rewrite the golden image " << golden;
    *updated = true;
    return ::testing::AssertionSuccess();
  }
  int w = 0, h = 0;
  std::vector<uint8_t> expected;
  // worst stays -1 when the golden cannot be read or has another size, so the failure then reports
  // no step count.
  int worst = -1, at = -1;
  if (PL_ReadPNG(golden.c_str(), w, h, expected) && w == width && h == height) {
    worst = 0;
    for (size_t i = 0; i < rgb.size(); ++i) {
      // The golden's 8-bit channels hold the 5- or 6-bit values in their top bits.
      const int bits = i % 3 == 1 ? 6 : 5;
      const int d = std::abs((rgb[i] >> (8 - bits)) - (expected[i] >> (8 - bits)));
      if (d > worst) {
        worst = d;
        at = static_cast<int>(i / 3);
      }
    }
    if (worst <= 1) return ::testing::AssertionSuccess();
  }
  // Drops the last four characters, so the golden name must end in an extension such as ".png":
  // "a/b.png" gives "a/b.actual.png".
  const std::string actual = golden.substr(0, golden.size() - 4) + ".actual.png";
  PL_WritePNG(actual.c_str(), width, height, rgb);
  auto failure = ::testing::AssertionFailure() << "the image differs from " << golden;
  if (worst > 1) failure << " (by " << worst << " steps at x " << at % width << ", y " << at / width << ")";
  return failure << "; the actual image is " << actual;
}

}  // namespace testutil
