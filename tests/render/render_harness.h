// Shared fixtures of the renderer tests: an 8-bit page whose pitch exceeds its width,
// surrounded by canary bytes; textures allocated at their exact size (so the sanitizer
// build catches any read outside them); the test texel and shade-row patterns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/ov_facepipe.h"
#include "render/ov_raster.h"

namespace rtest {

constexpr uint8_t kCanary = 0xA5;

// A width x height page inside a larger block: guard rows above and below, guard columns
// left and right (the pitch covers the page and both guards).
class Page {
 public:
  Page(int width, int height, int guard = 8, uint8_t fill = 0);
  uint8_t* pixels() { return block_.data() + guard_ * pitch_ + guard_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return pitch_; }
  uint8_t& at(int x, int y) { return pixels()[y * pitch_ + x]; }
  uint8_t at(int x, int y) const { return block_[(guard_ + y) * pitch_ + guard_ + x]; }
  void Fill(uint8_t value);
  // Makes this page the raster target with the clip window covering it.
  void Select();
  // True when every byte outside the page still holds the canary.
  bool GuardsIntact() const;
  // Columns written on row y: pixels that differ from `background`.
  std::vector<int> Written(int y, uint8_t background = 0) const;
  int CountWritten(uint8_t background = 0) const;
  std::string Dump(int x0, int y0, int x1, int y1) const;

 private:
  int width_, height_, guard_, pitch_;
  std::vector<uint8_t> block_;
};

// A texture of exactly pitch x height bytes on the heap.
struct Texture {
  Texture(int width, int height, int pitch = 0);
  int width, height, pitch;
  std::unique_ptr<uint8_t[]> bytes;
  OV_TexImage image() const { return {bytes.get(), pitch, width, height}; }
  uint8_t at(int u, int v) const { return bytes[v * pitch + u]; }
};
// Texel (u, v) = (u + 16 v) & 0xFF.
Texture PatternTexture(int width, int height, int pitch = 0);
inline uint8_t Pattern(int u, int v) { return static_cast<uint8_t>((u + 16 * v) & 0xFF); }

// rows x 256 table with row r mapping t to (t + r) & 0xFF.
std::vector<uint8_t> ShiftTable(int rows);

// 16.16 from a float.
inline int32_t Fx(double v) { return static_cast<int32_t>(v * 65536.0); }

OV_ScreenVertex SV(double x, double y, double u = 0, double v = 0, int32_t shade = 0, float invZ = 1.0f);
OV_Triangle Tri(const OV_ScreenVertex& a, const OV_ScreenVertex& b, const OV_ScreenVertex& c);

// The page's pixels, row by row (width x height), as a golden image holds them.
std::vector<uint8_t> Indices(const Page& page);

}  // namespace rtest
