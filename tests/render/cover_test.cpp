// Front-to-back span coverage.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_viewport.h"
#include "render/ov_cover.h"
#include "render_harness.h"

namespace {

using rtest::Fx;

class CoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OV_CurrentViewport = {};
    OV_CurrentViewport.x1 = 0;
    OV_CurrentViewport.x2 = 639;
    OV_CurrentViewport.y1 = 0;
    OV_CurrentViewport.y2 = 479;
    OV_CurrentViewport.width = 640;
    OV_CoverReset();
    OV_ClipLeftFixed = 0;
    OV_ClipRightFixed = Fx(639) + 0xFFFF;
  }
  // Walks a span covering pixels a..b on line y and returns the intervals the driver got.
  std::vector<std::pair<int, int>> Walk(int y, int a, int b) {
    std::vector<std::pair<int, int>> calls;
    OV_CoverWalk(y, Fx(a) - 0xFA00, Fx(b), [&] {
      calls.push_back({OV_ClipLeftFixed >> 16, OV_ClipRightFixed >> 16});
      EXPECT_EQ(OV_ClipRightFixed & 0xFFFF, 0xFFFF);
    });
    EXPECT_EQ(OV_ClipLeftFixed, 0);  // restored
    EXPECT_EQ(OV_ClipRightFixed, Fx(639) + 0xFFFF);
    return calls;
  }
  using Calls = std::vector<std::pair<int, int>>;
};

TEST_F(CoverTest, IntervalsNarrowAndSplit) {
  EXPECT_EQ(Walk(5, 100, 199), (Calls{{0, 639}}));
  ASSERT_EQ(OV_CoverEntries[5], 2);
  EXPECT_EQ(OV_CoverLists[5][0].first, 0);
  EXPECT_EQ(OV_CoverLists[5][0].last, 99);
  EXPECT_EQ(OV_CoverLists[5][1].first, 200);
  EXPECT_EQ(OV_CoverLists[5][1].last, 639);
  EXPECT_EQ(OV_CoverCount[5], 100);
  // A span over 50..150 is drawn only into 0..99; that interval becomes 0..49.
  EXPECT_EQ(Walk(5, 50, 150), (Calls{{0, 99}}));
  EXPECT_EQ(OV_CoverLists[5][0].last, 49);
  EXPECT_EQ(OV_CoverCount[5], 150);
  // Covering 0..49 closes the first interval; a span over it draws nothing more.
  EXPECT_EQ(Walk(5, 0, 49), (Calls{{0, 49}}));
  EXPECT_TRUE(OV_CoverLists[5][0].closed);
  EXPECT_TRUE(Walk(5, 10, 20).empty());
  // A span reaching into the second interval from its left end narrows it from the left.
  EXPECT_EQ(Walk(5, 150, 250), (Calls{{200, 639}}));
  EXPECT_EQ(OV_CoverLists[5][1].first, 251);
}

TEST_F(CoverTest, FullLinesAndLimits) {
  EXPECT_EQ(Walk(7, 0, 639), (Calls{{0, 639}}));
  EXPECT_EQ(OV_CoverCount[7], 640);
  EXPECT_TRUE(Walk(7, 0, 639).empty());  // full line: early exit
  EXPECT_TRUE(Walk(479 + 1, 0, 10).empty());  // outside the viewport: no interval
  EXPECT_TRUE(Walk(OV_COVER_LINES, 0, 10).empty());
  EXPECT_TRUE(Walk(-1, 0, 10).empty());
  // Splitting a line into more than 50 intervals drops the extra ones, in bounds.
  for (int k = 0; k < 60; ++k) Walk(9, 600 - 10 * k, 600 - 10 * k + 3);
  EXPECT_EQ(OV_CoverEntries[9], OV_COVER_SEGMENTS);
  EXPECT_GT(OV_CoverDropped, 0);
}

// In coverage mode the nearest triangle wins and a transparent method draws texel 0.
TEST_F(CoverTest, TexturedTrianglesNearestFirst) {
  rtest::Texture tex = rtest::PatternTexture(64, 64);
  const OV_TexImage img = tex.image();
  rtest::Page page(64, 32, 8, 0x77);
  page.Select();
  OV_CurrentViewport.x2 = 63;
  OV_CurrentViewport.y2 = 31;
  OV_CurrentViewport.width = 64;
  OV_CoverReset();
  OV_FrontToBack = 1;
  OV_TextureMode = 2;
  OV_Triangle nearTri = rtest::Tri(rtest::SV(0, 0, 0, 0), rtest::SV(40, 0, 40, 0), rtest::SV(0, 30, 0, 30));
  OV_TriTextured(&nearTri, &img);
  EXPECT_EQ(page.at(1, 1), rtest::Pattern(1, 1));
  EXPECT_EQ(page.at(0, 0), rtest::Pattern(0, 0));  // texel 0 drawn
  std::vector<uint8_t> rows = rtest::ShiftTable(256);
  OV_Triangle farTri = rtest::Tri(rtest::SV(0, 0, 0, 0), rtest::SV(64, 0, 0, 0), rtest::SV(64, 32, 0, 0));
  OV_TriFlatTextured(&farTri, &img, rows.data() + 5 * 256);
  EXPECT_EQ(page.at(1, 1), rtest::Pattern(1, 1));  // kept: already covered
  EXPECT_EQ(page.at(60, 5), 5);                     // farther triangle fills the rest
  EXPECT_TRUE(page.GuardsIntact());
  OV_FrontToBack = 0;
}

}  // namespace
