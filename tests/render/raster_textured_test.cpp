// Triangle walk and the textured family: rows, first and last pixels, halves, the row cut,
// texture addressing, perspective runs, the offset table, rows inside and across the clip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "ddraw/ovglobal.h"
#include "render/ov_drivers_impl.h"
#include "render/ov_raster_impl.h"
#include "render/ov_spandrivers.h"
#include "render_harness.h"

namespace {

using rtest::Fx;
using rtest::Page;
using rtest::SV;
using rtest::Tri;

class TexturedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OV_TextureMode = 0;
    OV_FrontToBack = 0;
  }
};

// A quad as two triangles sharing the diagonal, mapped 1:1 with the texture placed at (ox, oy).
void DrawQuad(void (*tri)(OV_Triangle*, const OV_TexImage*), const OV_TexImage& img, double x0, double y0,
              double x1, double y1, double ox, double oy) {
  OV_Triangle a = Tri(SV(x0, y0, x0 - ox, y0 - oy), SV(x1, y0, x1 - ox, y0 - oy), SV(x0, y1, x0 - ox, y1 - oy));
  OV_Triangle b = Tri(SV(x1, y0, x1 - ox, y0 - oy), SV(x1, y1, x1 - ox, y1 - oy), SV(x0, y1, x0 - ox, y1 - oy));
  tri(&a, &img);
  tri(&b, &img);
}

TEST_F(TexturedTest, RowRules) {
  rtest::Texture tex = rtest::PatternTexture(64, 64);
  const OV_TexImage img = tex.image();
  for (auto* setup : {&OV_TriTextured, &OV_TriPTextured, &OV_TriLTextured}) {
    Page page(64, 32);
    page.Select();
    OV_Triangle flat = Tri(SV(2, 10.0), SV(40, 10.5), SV(20, 10.99));
    setup(&flat, &img);
    EXPECT_EQ(page.CountWritten(), 0);
    // Two vertices on row 10: rows 10 and 11 from the lower half alone.
    OV_Triangle low = Tri(SV(2, 10.0, 1, 1), SV(40, 10.0, 1, 1), SV(20, 12.0, 1, 1));
    setup(&low, &img);
    EXPECT_GT(page.Written(10).size(), 30u);
    EXPECT_GT(page.Written(11).size(), 10u);
    EXPECT_TRUE(page.Written(9).empty());
    EXPECT_TRUE(page.Written(12).empty());  // the bottom vertex's row is not drawn
    EXPECT_TRUE(page.GuardsIntact());
  }
}

TEST_F(TexturedTest, FirstAndLastPixels) {
  rtest::Texture tex = rtest::PatternTexture(64, 64);
  const OV_TexImage img = tex.image();
  const struct {
    double xLeft;
    int affine, offset;  // first pixel of the affine/perspective drivers and of OV_SpanLTextured
  } cases[] = {{5.0, 5, 5}, {5.03, 6, 5}, {5.97, 6, 5}, {4.99, 5, 4}};
  for (const auto& c : cases) {
    for (int technique = 0; technique < 3; ++technique) {
      Page page(32, 4);
      page.Select();
      // A right edge exactly at 7.0 ends at pixel 7 inclusive.
      OV_Triangle box = Tri(SV(c.xLeft, 0, 1, 1), SV(7.0, 0, 1, 1), SV(7.0, 4, 1, 1));
      if (technique == 0) OV_TriTextured(&box, &img);
      if (technique == 1) OV_TriPTextured(&box, &img);
      if (technique == 2) OV_TriLTextured(&box, &img);
      const std::vector<int> row = page.Written(0);
      ASSERT_FALSE(row.empty());
      EXPECT_EQ(row.front(), technique == 2 ? c.offset : c.affine) << c.xLeft << " technique " << technique;
      EXPECT_EQ(row.back(), 7);
    }
  }
}

TEST_F(TexturedTest, SharedVerticalEdgeOnAWholePixelIsDrawnByBoth) {
  rtest::Texture tex = rtest::PatternTexture(64, 64);
  const OV_TexImage img = tex.image();
  Page page(200, 8);
  page.Select();
  OV_Triangle left = Tri(SV(50, 0, 1, 1), SV(100, 0, 1, 1), SV(100, 8, 1, 1));
  OV_TriTextured(&left, &img);
  const uint8_t under = page.at(100, 4);
  page.at(100, 4) = 0;
  OV_Triangle right = Tri(SV(100, 0, 1, 1), SV(150, 8, 1, 1), SV(100, 8, 1, 1));
  OV_TriTextured(&right, &img);
  EXPECT_NE(under, 0);
  EXPECT_NE(page.at(100, 4), 0);
}

TEST_F(TexturedTest, RowsBelowTheClipAreCut) {
  rtest::Texture tex = rtest::PatternTexture(64, 64);
  const OV_TexImage img = tex.image();
  for (auto* setup : {&OV_TriTextured, &OV_TriPTextured, &OV_TriLTextured}) {
    Page page(64, 40);
    page.Select();
    OV_SetRasterClip(0, 0, 63, 20);
    OV_Triangle tri = Tri(SV(10, 5, 1, 1), SV(60, 15, 1, 1), SV(20, 39, 1, 1));
    setup(&tri, &img);
    EXPECT_FALSE(page.Written(20).empty());
    for (int y = 21; y < 40; ++y) EXPECT_TRUE(page.Written(y).empty()) << y;
    // The upper half cut at the clip: the lower half draws nothing either.
    page.Fill(0);
    OV_SetRasterClip(0, 0, 63, 8);
    setup(&tri, &img);
    EXPECT_FALSE(page.Written(8).empty());
    EXPECT_EQ(page.CountWritten(), [&] {
      int n = 0;
      for (int y = 5; y <= 8; ++y) n += static_cast<int>(page.Written(y).size());
      return n;
    }());
  }
}

// A 1:1 mapping gives a translated copy in plain addressing and the one-step shift in W.
TEST_F(TexturedTest, OneToOneMappingCopiesTheTexture) {
  rtest::Texture tex = rtest::PatternTexture(256, 64);
  const OV_TexImage img = tex.image();
  for (int mode : {0, 1}) {
    Page page(120, 60);
    page.Select();
    OV_TextureMode = mode;
    DrawQuad(&OV_TriTextured, img, 10, 20, 90, 50, 10, 20);
    for (int y = 21; y < 49; ++y)
      for (int x = 11; x < 89; ++x)
        ASSERT_EQ(page.at(x, y), rtest::Pattern(x - 10 + mode, y - 20)) << "mode " << mode << " at " << x << "," << y;
    EXPECT_TRUE(page.GuardsIntact());
  }
}

TEST_F(TexturedTest, PreStepClampedInPlainWrappedInW) {
  rtest::Texture tex = rtest::PatternTexture(256, 16);
  const OV_TexImage img = tex.image();
  // Left edge at 10.0 with u 0x600 below -0.3: the pre-stepped start lies at -0.3 (raw -19661).
  const double u0 = (-19661 - 0x600) / 65536.0;
  for (int mode : {0, 1}) {
    Page page(40, 4, 8, 0x77);
    page.Select();
    OV_TextureMode = mode;
    OV_Triangle tri = Tri(SV(10, 0, u0, 0), SV(30, 0, u0 + 20, 0), SV(10, 4, u0, 0));
    OV_TriTextured(&tri, &img);
    if (mode == 0) {
      // Plain: clamped to u = 0.
      EXPECT_EQ(page.at(10, 0), rtest::Pattern(0, 0));
      EXPECT_EQ(page.at(11, 0), rtest::Pattern(1, 0));
    } else {
      // W: the start index (-1) + (0 << 8) = -1 borrows from the v byte; the mask wraps it
      // to u 255 of the last row, and the loop steps once before its first fetch.
      EXPECT_EQ(page.at(10, 0), rtest::Pattern(0, 15));
      EXPECT_EQ(page.at(11, 0), rtest::Pattern(1, 15));
    }
  }
  // The drivers alone, without a step: W shows the wrapped start, plain the clamped one.
  Page page(40, 2);
  page.Select();
  ASSERT_TRUE(ov_raster::BeginTexture(&img));
  OV_SpanWrapMask = 16 * 256 - 1;
  OV_SpanUMax = (256 << 16) - 1;
  OV_SpanVMax = (16 << 16) - 1;
  OV_SpanWTextured(page.pixels(), Fx(5.0), Fx(8.0), Fx(u0), 0, 0, 0);
  EXPECT_EQ(page.at(5, 0), rtest::Pattern(255, 15));
  OV_SpanTextured(page.pixels(), Fx(5.0), Fx(8.0), Fx(u0), 0, 0, 0);
  EXPECT_EQ(page.at(5, 0), rtest::Pattern(0, 0));
}

TEST_F(TexturedTest, TransparentModesKeepTheScreenUnderTexelZero) {
  rtest::Texture tex = rtest::PatternTexture(256, 16);  // texel (0, 0) and (240 + 16 ...) are 0
  const OV_TexImage img = tex.image();
  for (int mode : {2, 3}) {
    Page page(300, 20, 8, 0x77);
    page.Select();
    OV_TextureMode = mode;
    DrawQuad(&OV_TriTextured, img, 0, 0, 280, 16, 0, 0);
    int kept = 0;
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 255; ++x) {
        const int u = x + (mode & 1);
        if (rtest::Pattern(u & 255, y) == 0) {
          EXPECT_EQ(page.at(x, y), 0x77) << x << "," << y;
          ++kept;
        } else {
          EXPECT_EQ(page.at(x, y), rtest::Pattern(u & 255, y));
        }
      }
    EXPECT_GT(kept, 5);
  }
}

TEST_F(TexturedTest, WOnANonWrapTextureFallsBackToPlain) {
  rtest::Texture tex = rtest::PatternTexture(100, 30, 104);  // neither 256 wide nor pitch 256
  const OV_TexImage img = tex.image();
  Page page(120, 40);
  page.Select();
  OV_TextureMode = 1;
  DrawQuad(&OV_TriTextured, img, 0, 0, 100, 30, 0, 0);
  for (int y = 1; y < 29; ++y)
    for (int x = 1; x < 99; ++x) ASSERT_EQ(page.at(x, y), rtest::Pattern(x, y)) << x << "," << y;
}

// A span of 40 pixels is three runs, 16, 16 and 8: u is exact at each run start and linear
// inside a run (here far from the perspective curve, which is strongly bent).
TEST_F(TexturedTest, PerspectiveRunsOfSixteen) {
  rtest::Texture tex = rtest::PatternTexture(256, 4);
  const OV_TexImage img = tex.image();
  Page page(64, 2);
  page.Select();
  OV_Triangle setup = Tri(SV(0, 0), SV(1, 0), SV(0, 1));
  OV_TriPTextured(&setup, &img);
  ov_raster::BeginTexture(&img);
  // u from 0 to 250 texels over pixels 0..40 with w from 1.0 to 0.1.
  const float wl = 1.0f, wr = 0.1f, uwl = 0.0f, uwr = 250.0f * 65536.0f * 1.5258791e-05f * 0.1f;
  OV_SpanPTextured(page.pixels(), 0, Fx(39.5), wl, uwl, 0, wr, uwr, 0);
  auto exact = [&](int k) {
    const double w = wl + (wr - wl) * k / 40.0, uw = uwl + (uwr - uwl) * k / 40.0;
    return uw / w * 65536.0 / 65536.0 / (65536.0 * 1.5258791e-05);
  };
  for (int k : {0, 16, 32}) EXPECT_NEAR(page.at(k, 0), exact(k), 1.0) << k;
  // Inside a run the texels follow the straight line between the run's ends.
  EXPECT_NEAR(page.at(8, 0), (exact(0) + exact(16)) / 2, 1.0);
  EXPECT_NEAR(page.at(24, 0), (exact(16) + exact(32)) / 2, 1.0);
  EXPECT_NEAR(page.at(36, 0), (exact(32) + exact(40)) / 2, 1.0);
  EXPECT_GT(std::fabs(page.at(8, 0) - exact(8)), 0.9);  // not per-pixel perspective
  EXPECT_EQ(page.Written(0).back(), 39);
}

TEST_F(TexturedTest, OffsetTableRowsShiftByWholeTexels) {
  rtest::Texture tex = rtest::PatternTexture(128, 64);
  const OV_TexImage img = tex.image();
  Page page(100, 40);
  page.Select();
  // 1:1 with the texture at a sub-texel offset: each row starts at the texel under its left
  // edge and the row's pixels follow with whole-texel offsets.
  DrawQuad(&OV_TriLTextured, img, 10.0, 5.0, 70.0, 35.0, 9.75, 4.5);
  for (int y = 6; y < 34; ++y)
    for (int x = 11; x < 69; ++x) ASSERT_EQ(page.at(x, y), rtest::Pattern(x - 10, y - 5)) << x << "," << y;
}

// Random meshes of quads with sub-pixel corners: every pixel whose centre row and column
// lie inside the mesh is drawn (no gaps between triangles).
TEST_F(TexturedTest, TiledMeshHasNoGaps) {
  rtest::Texture tex = rtest::PatternTexture(64, 64);
  for (int i = 0; i < 64 * 64; ++i) tex.bytes[i] = 1;
  const OV_TexImage img = tex.image();
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> jitter(-0.45, 0.45);
  for (auto* setup : {&OV_TriTextured, &OV_TriPTextured, &OV_TriLTextured}) {
    Page page(200, 150);
    page.Select();
    constexpr int N = 8;
    double gx[N + 1][N + 1], gy[N + 1][N + 1];
    for (int j = 0; j <= N; ++j)
      for (int i = 0; i <= N; ++i) {
        const bool edge = i == 0 || j == 0 || i == N || j == N;
        gx[j][i] = 20 + i * 20 + (edge ? 0 : jitter(rng) * 20);
        gy[j][i] = 10 + j * 15 + (edge ? 0 : jitter(rng) * 15);
      }
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < N; ++i) {
        auto v = [&](int a, int b) { return SV(gx[b][a], gy[b][a], 1, 1); };
        OV_Triangle t1 = Tri(v(i, j), v(i + 1, j), v(i, j + 1));
        OV_Triangle t2 = Tri(v(i + 1, j), v(i + 1, j + 1), v(i, j + 1));
        setup(&t1, &img);
        setup(&t2, &img);
      }
    for (int y = 11; y < 10 + N * 15 - 1; ++y)
      for (int x = 21; x < 20 + N * 20 - 1; ++x) ASSERT_EQ(page.at(x, y), 1) << x << "," << y;
  }
}

// Halves that lie wholly inside the clip window and the texture skip the per-row tests:
// every family, technique and mode draws the same pixels as when a tighter clip window
// makes the rows cross it (compared inside that window).
TEST_F(TexturedTest, RowsInsideTheClipDrawAsRowsCrossingIt) {
  rtest::Texture tex64 = rtest::PatternTexture(64, 64);
  rtest::Texture tex256 = rtest::PatternTexture(256, 64);  // W capable
  const std::vector<uint8_t> table = rtest::ShiftTable(256);
  using Setup = void (*)(OV_Triangle*, const OV_TexImage*, const uint8_t*);
  const Setup setups[] = {
      [](OV_Triangle* t, const OV_TexImage* i, const uint8_t*) { OV_TriTextured(t, i); },
      [](OV_Triangle* t, const OV_TexImage* i, const uint8_t*) { OV_TriPTextured(t, i); },
      [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s) { OV_TriFlatTextured(t, i, s + 256); },
      [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s) { OV_TriPFlatTextured(t, i, s + 256); },
      [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s) { OV_TriGouraudTextured(t, i, s, 40); },
      [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s) { OV_TriPGouraudTextured(t, i, s, 40); },
      [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s) { OV_TriTranslucent(t, i, s); },
      [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s) { OV_TriPTranslucent(t, i, s); },
  };
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> pos(1.0, 60.0), tc(-4.0, 70.0), light(0.0, 60.0), z(0.3, 2.0);
  for (int s = 0; s < 8; ++s)
    for (int mode = 0; mode < 4; ++mode)
      for (int round = 0; round < 40; ++round) {
        OV_TextureMode = mode;
        const rtest::Texture& tex = round % 2 ? tex256 : tex64;
        const OV_TexImage img = tex.image();
        OV_Triangle tri{};
        for (auto& v : tri.v) v = SV(pos(rng), pos(rng), tc(rng), tc(rng), Fx(light(rng)), static_cast<float>(z(rng)));
        Page whole(64, 64, 8, 7), cut(64, 64, 8, 7);
        whole.Select();
        setups[s](&tri, &img, table.data());
        cut.Select();
        const int x1 = static_cast<int>(rng() % 24), y1 = static_cast<int>(rng() % 24);
        // A perspective row cut on the right takes its steps over the shorter run.
        const int x2 = s % 2 ? 63 : 63 - static_cast<int>(rng() % 24);
        OV_SetRasterClip(x1, y1, x2, 63);
        setups[s](&tri, &img, table.data());
        for (int y = y1; y < 64; ++y)
          for (int x = x1; x <= x2; ++x)
            ASSERT_EQ(cut.at(x, y), whole.at(x, y)) << "setup " << s << " mode " << mode << " round " << round
                                                    << " at " << x << "," << y;
      }
}

// The affine rows' start sums stepped row by row are those worked out afresh for every row,
// in the 48 bits the W starts read, whatever the edges' steps, wraps and fraction carries.
TEST(AffineRowSums, SteppedSumsMatchTheDirectOnes) {
  constexpr uint64_t kBits = (uint64_t{1} << 48) - 1;
  struct Case {
    int32_t x, sx, u, su, v, sv, du, dv;
  };
  std::vector<Case> cases = {
      {0, 0x10000, 0, 0x8000, 0, -0x8000, 0x10000, -0x10000},
      {0x05FF, 0xFFFF, 0x7FFFFFFF, 1, INT32_MIN, -1, INT32_MAX, INT32_MIN},  // a carry every row
      {-0xFA00, 0x0001, -1, INT32_MIN, 1, INT32_MAX, -1, 1},                 // p = 0x10000 on row 0
      {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX},
      {INT32_MIN, INT32_MIN, 0x123456, -0x10001, -0x654321, 0xFFFF, 0x7FFF, -0x8001},
  };
  std::mt19937 random(23);
  for (int i = 0; i < 20000; ++i) {
    auto any = [&] { return static_cast<int32_t>(random()) >> (random() % 32); };
    cases.push_back({any(), any(), any(), any(), any(), any(), any(), any()});
  }
  for (const Case& c : cases) {
    ov_raster::AheadRows rows = ov_raster::AheadRows::From(c.x, c.u, c.v, c.sx, c.su, c.sv, c.du, c.dv);
    int32_t x = c.x, u = c.u, v = c.v;
    for (int row = 0; row < 40; ++row) {
      const auto direct =
          ov_raster::AheadSums::Of(u, v, c.du, c.dv, OV_FixedFracComplement(OV_WrapAdd(x, 0xFA00)));
      ASSERT_EQ(rows.at.U() & kBits, direct.u & kBits) << "row " << row << " x " << c.x << " sx " << c.sx;
      ASSERT_EQ(rows.at.V() & kBits, direct.v & kBits) << "row " << row << " x " << c.x << " sx " << c.sx;
      rows.Next(x);
      x = OV_WrapAdd(x, c.sx);
      u = OV_WrapAdd(u, c.su);
      v = OV_WrapAdd(v, c.sv);
    }
  }
}

}  // namespace
