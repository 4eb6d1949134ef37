/*
 * Reads two PNG screenshots and finds the bounding box of the pixels that differ within a region
 * clipped to the image.
 */
#include "support/screen_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/png.h"

namespace testutil {

ScreenBox DifferingBox(const std::string& a, const std::string& b, const ScreenBox& region) {
  int w = 0, h = 0, bw = 0, bh = 0;
  std::vector<uint8_t> pa, pb;
  const bool read = PL_ReadPNG(a.c_str(), w, h, pa) && PL_ReadPNG(b.c_str(), bw, bh, pb);
  if (!read || w != bw || h != bh) {
    ADD_FAILURE() << "screenshots " << a << " and " << b << " cannot be compared";
    // The fallback covers the whole of a, or just pixel 0,0 when a could not be read (w stays 0).
    return {0, 0, std::max(w, 1) - 1, std::max(h, 1) - 1};
  }
  // Starting at x1 = w, y1 = h, x2 = y2 = -1 keeps the box empty until a pixel differs; the first
  // differing pixel sets all four edges.
  ScreenBox box{w, h, -1, -1};
  for (int y = std::max(region.y1, 0); y <= std::min(region.y2, h - 1); ++y)
    for (int x = std::max(region.x1, 0); x <= std::min(region.x2, w - 1); ++x) {
      const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
      if (std::memcmp(&pa[i], &pb[i], 3) == 0) continue;
      box = {std::min(box.x1, x), std::min(box.y1, y), std::max(box.x2, x), std::max(box.y2, y)};
    }
  return box;
}

}  // namespace testutil
