// How the device rasterises: which pixels a triangle covers, shading, culling, and the
// states that decide a pixel's colour.
#include <gtest/gtest.h>

#include "d3d_scene.h"

namespace {

using d3dtest::Quad;
using d3dtest::Scene;
using d3dtest::To565;
using d3dtest::V;

TEST(DeviceRaster, AQuadCoversThePixelsWhoseCentresItHolds) {
  Scene s(8, 6);
  s.Clear(0, 0, 0);
  s.Draw(Quad(2, 1, 5, 3, 0.5f, 0xFFFFFFFF));
  const std::vector<uint16_t> px = s.Pixels();
  for (int y = 0; y < 6; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) row += px[y * 8 + x] ? '#' : '.';
    EXPECT_EQ(row, (y >= 1 && y < 3) ? std::string("..###...") : std::string("........")) << "row " << y;
  }
}

TEST(DeviceRaster, ATriangleWithVerticesOnPixelCentresFollowsTheTopLeftRule) {
  // Edges through pixel centres: the top and left edges' pixels are drawn, the bottom and
  // right edges' are not, so two triangles sharing an edge never draw a pixel twice.
  Scene s(8, 8);
  s.Clear(0, 0, 0);
  s.Draw({V(1, 1, 0.5f, 0xFFFFFFFF), V(5, 1, 0.5f, 0xFFFFFFFF), V(5, 5, 0.5f, 0xFFFFFFFF),
          V(1, 1, 0.5f, 0xFFFFFFFF), V(5, 5, 0.5f, 0xFFFFFFFF), V(1, 5, 0.5f, 0xFFFFFFFF)});
  const std::vector<uint16_t> px = s.Pixels();
  for (int y = 0; y < 8; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) row += px[y * 8 + x] ? '#' : '.';
    EXPECT_EQ(row, (y >= 1 && y < 5) ? std::string(".####...") : std::string("........")) << "row " << y;
  }
}

}  // namespace
