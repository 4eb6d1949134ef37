// Writes 8-bit PCX images (build time only; the engine only reads them).
#pragma once

#include <cstdint>
#include <vector>

// An 8-bit single-plane PCX with run-length rows and a 256-entry palette of 6-bit values
// (768 bytes, red, green, blue per entry). pixels: w x h indices, row by row.
inline std::vector<uint8_t> PCX_Build(int w, int h, const uint8_t* pixels, const uint8_t* palette6) {
  const int bpl = (w + 1) & ~1;
  std::vector<uint8_t> b(128, 0);
  b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8;
  b[8] = static_cast<uint8_t>(w - 1), b[9] = static_cast<uint8_t>((w - 1) >> 8);
  b[10] = static_cast<uint8_t>(h - 1), b[11] = static_cast<uint8_t>((h - 1) >> 8);
  b[12] = b[14] = 72;
  b[65] = 1;
  b[66] = static_cast<uint8_t>(bpl), b[67] = static_cast<uint8_t>(bpl >> 8);
  b[68] = 1;
  for (int y = 0; y < h; ++y) {
    std::vector<uint8_t> row(pixels + static_cast<size_t>(y) * w, pixels + static_cast<size_t>(y + 1) * w);
    row.resize(static_cast<size_t>(bpl), 0);
    for (size_t x = 0; x < row.size();) {
      size_t n = 1;
      while (x + n < row.size() && n < 63 && row[x + n] == row[x]) ++n;
      if (n > 1 || row[x] >= 0xC0) b.push_back(static_cast<uint8_t>(0xC0 | n));
      b.push_back(row[x]);
      x += n;
    }
  }
  b.push_back(12);
  for (int i = 0; i < 768; ++i) b.push_back(static_cast<uint8_t>(palette6[i] << 2));
  return b;
}
