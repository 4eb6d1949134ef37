/*
 * Test harness for the rasterizer: a Page keeps its pixels inside one vector padded with canary
 * guard rows and columns, so Select aims the rasterizer at the inner area and GuardsIntact later
 * checks that no byte outside it changed. Written and CountWritten find pixels that differ from a
 * background value, and SV and Tri build 16.16 fixed-point vertices and triangles.
 */
#include "render_harness.h"

#include <cstdio>
#include <cstring>
#include <sstream>


namespace rtest {

// For width 40 and guard 8 the pitch is 40 + 16 + 3 = 59; the three spare columns lie outside the
// page, so they are checked as canary too.
Page::Page(int width, int height, int guard, uint8_t fill)
    : width_(width), height_(height), guard_(guard), pitch_(width + 2 * guard + 3),
      block_(static_cast<size_t>(pitch_) * (height + 2 * guard), kCanary) {
  // The block starts as all canary; only the page's own bytes are then set to the fill value.
  Fill(fill);
}

void Page::Fill(uint8_t value) {
  // Writes width_ bytes per row, never the pitch slack, so the guards keep the canary.
  for (int y = 0; y < height_; ++y) std::memset(pixels() + y * pitch_, value, width_);
}

void Page::Select() {
  OV_SetRasterTarget(pixels(), pitch_, width_, height_);
  OV_SetRasterClip(0, 0, width_ - 1, height_ - 1);
}

bool Page::GuardsIntact() const {
  for (int y = 0; y < height_ + 2 * guard_; ++y)
    for (int x = 0; x < pitch_; ++x) {
      // Only the width x height area may differ; every byte in the guard rows, left guard, right
      // guard and spare columns is compared with kCanary.
      const bool inside = y >= guard_ && y < guard_ + height_ && x >= guard_ && x < guard_ + width_;
      if (!inside && block_[y * pitch_ + x] != kCanary) return false;
    }
  return true;
}

std::vector<int> Page::Written(int y, uint8_t background) const {
  std::vector<int> cols;
  for (int x = 0; x < width_; ++x)
    if (at(x, y) != background) cols.push_back(x);
  return cols;
}

int Page::CountWritten(uint8_t background) const {
  int n = 0;
  for (int y = 0; y < height_; ++y) n += static_cast<int>(Written(y, background).size());
  return n;
}

std::string Page::Dump(int x0, int y0, int x1, int y1) const {
  std::ostringstream out;
  char cell[8];
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      std::snprintf(cell, sizeof cell, "%02x ", at(x, y));
      out << cell;
    }
    out << '\n';
  }
  return out.str();
}

Texture::Texture(int w, int h, int p)
    : width(w), height(h), pitch(p ? p : w), bytes(new uint8_t[static_cast<size_t>(pitch) * h]) {}

Texture PatternTexture(int width, int height, int pitch) {
  Texture t(width, height, pitch);
  for (int v = 0; v < height; ++v)
    for (int u = 0; u < t.pitch; ++u) t.bytes[v * t.pitch + u] = u < width ? Pattern(u, v) : 0xEE;
  return t;
}

std::vector<uint8_t> ShiftTable(int rows) {
  std::vector<uint8_t> t(static_cast<size_t>(rows) * 256);
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < 256; ++i) t[r * 256 + i] = static_cast<uint8_t>((i + r) & 0xFF);
  return t;
}

OV_ScreenVertex SV(double x, double y, double u, double v, int32_t shade, float invZ) {
  OV_ScreenVertex s{};
  s.x = Fx(x);
  s.y = Fx(y);
  s.u = Fx(u);
  s.v = Fx(v);
  s.shade = shade;
  s.invZ = invZ;
  // cz is kept as the reciprocal of invZ; the default invZ of 1 gives cz 1.
  s.cz = 1.0f / invZ;
  return s;
}

OV_Triangle Tri(const OV_ScreenVertex& a, const OV_ScreenVertex& b, const OV_ScreenVertex& c) {
  OV_Triangle t{};
  t.v[0] = a;
  t.v[1] = b;
  t.v[2] = c;
  return t;
}

std::vector<uint8_t> Indices(const Page& page) {
  std::vector<uint8_t> indices(static_cast<size_t>(page.width()) * static_cast<size_t>(page.height()));
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) indices[static_cast<size_t>(y) * page.width() + x] = page.at(x, y);
  return indices;
}

}  // namespace rtest
