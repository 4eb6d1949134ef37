// A plain pixel buffer posing as the locked drawing surface, with canary bytes around it and
// in the pitch gap, so that any write outside the surface shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jix95/jix.h"

constexpr uint8_t kCanary = 0xEE;

struct Canvas {
  int width, height, pitch;
  static constexpr int kMargin = 64;  // rows of canary above and below
  std::vector<uint8_t> bytes;

  Canvas(int w, int h, uint8_t fill = 0) : width(w), height(h), pitch(w + 13) {
    bytes.assign(static_cast<size_t>(pitch) * (h + 2 * kMargin), kCanary);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) at(x, y) = fill;
    jscreenptr = bytes.data() + static_cast<size_t>(pitch) * kMargin;
    jscreenpitch = static_cast<int16_t>(pitch);
    jscreenwidth = static_cast<int16_t>(w);
    jscreenheight = static_cast<int16_t>(h);
    clip(0, 0, w - 1, h - 1);
  }
  static void clip(int x1, int y1, int x2, int y2) {
    jclipx1 = static_cast<int16_t>(x1);
    jclipy1 = static_cast<int16_t>(y1);
    jclipx2 = static_cast<int16_t>(x2);
    jclipy2 = static_cast<int16_t>(y2);
  }
  uint8_t& at(int x, int y) { return bytes[static_cast<size_t>(pitch) * (kMargin + y) + x]; }

  // True when nothing outside the surface was touched.
  bool canariesIntact() const {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const int64_t row = static_cast<int64_t>(i / pitch) - kMargin, col = static_cast<int64_t>(i % pitch);
      const bool inside = row >= 0 && row < height && col < width;
      if (!inside && bytes[i] != kCanary) return false;
    }
    return true;
  }
  // The surface as text: '.' for 0, a digit or letter for other values.
  std::string art() {
    std::string s;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t v = at(x, y);
        s += v == 0 ? '.' : v < 10 ? static_cast<char>('0' + v) : static_cast<char>('a' + (v - 10) % 26);
      }
      s += '\n';
    }
    return s;
  }
};

// Joins rows into the form Canvas::art returns.
inline std::string Art(std::initializer_list<const char*> rows) {
  std::string s;
  for (const char* r : rows) (s += r) += '\n';
  return s;
}
