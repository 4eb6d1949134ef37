// Flat-textured, gouraud-textured and translucent families against the textured family.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ddraw/ovglobal.h"
#include "render/ov_raster_impl.h"
#include "render/ov_spandrivers.h"
#include "render_harness.h"

namespace {

using rtest::Fx;
using rtest::Page;
using rtest::SV;
using rtest::Tri;

std::vector<uint8_t> IdentityRow() {
  std::vector<uint8_t> row(256);
  for (int i = 0; i < 256; ++i) row[i] = static_cast<uint8_t>(i);
  return row;
}

// Rows of one colour each: row r is all r.
std::vector<uint8_t> ConstantRows(int rows) {
  std::vector<uint8_t> t(rows * 256);
  for (int r = 0; r < rows; ++r) std::memset(t.data() + r * 256, r, 256);
  return t;
}

class FamiliesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OV_TextureMode = 0;
    OV_FrontToBack = 0;
  }
};

const OV_Triangle kTris[] = {
    Tri(SV(3.3, 2.7, 1.5, 2.25), SV(60.8, 9.1, 40.0, 3.0), SV(17.2, 37.6, 5.5, 30.1)),
    Tri(SV(50.1, 1.2, 30, 0.5), SV(10.4, 20.5, 2, 12), SV(62.9, 35.3, 50, 28)),
};

TEST_F(FamiliesTest, IdentityRowLooksLikeTheTexturedFamily) {
  rtest::Texture tex = rtest::PatternTexture(64, 64);
  const OV_TexImage img = tex.image();
  const std::vector<uint8_t> row = IdentityRow();
  for (int mode : {0, 2}) {
    OV_TextureMode = mode;
    for (OV_Triangle t : kTris) {
      Page a(64, 40), b(64, 40);
      a.Select();
      OV_TriTextured(&t, &img);
      OV_TriPTextured(&t, &img);
      b.Select();
      OV_TriFlatTextured(&t, &img, row.data());
      OV_TriPFlatTextured(&t, &img, row.data());
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
    }
  }
}

TEST_F(FamiliesTest, OffsetTableFlatTexturedStartsAtTheBiasedPixel) {
  rtest::Texture tex = rtest::PatternTexture(64, 64);
  const OV_TexImage img = tex.image();
  const std::vector<uint8_t> row = IdentityRow();
  Page a(40, 4, 8, 0x77), b(40, 4, 8, 0x77);
  // xLeft = 5.03: the textured offset driver starts at (x + 1) >> 16 = 5, this one at 6.
  OV_Triangle t = Tri(SV(5.03, 0, 1, 1), SV(20, 0, 16, 1), SV(20, 3, 16, 4));
  a.Select();
  OV_TriLTextured(&t, &img);
  b.Select();
  OV_TriLFlatTextured(&t, &img, row.data());
  EXPECT_NE(a.at(5, 0), 0x77);
  EXPECT_EQ(b.at(5, 0), 0x77);
  EXPECT_EQ(a.Written(0, 0x77).back(), b.Written(0, 0x77).back());
}

TEST_F(FamiliesTest, GouraudTexturedShowsItsLightRow) {
  rtest::Texture tex = rtest::PatternTexture(256, 16);
  const OV_TexImage img = tex.image();
  const std::vector<uint8_t> table = ConstantRows(256);
  Page page(64, 4);
  page.Select();
  ASSERT_TRUE(ov_raster::BeginTexture(&img));
  OV_SpanShadeTable = table.data();
  OV_SpanMaxRow = 255;
  OV_SpanUMax = (256 << 16) - 1;
  OV_SpanVMax = (16 << 16) - 1;
  OV_SpanWrapMask = 16 * 256 - 1;
  // A shade of 300.0 is drawn from row 44 (eight bits of row); a step of -0.5 rows.
  OV_SpanGouraudTextured(page.pixels(), Fx(0), Fx(6), 0, 0, Fx(300.0), 0, 0, Fx(-0.5));
  EXPECT_EQ(page.at(0, 0), 44);
  EXPECT_EQ(OV_SpanDLight, static_cast<uint16_t>(-128));
  EXPECT_EQ(page.at(2, 0), 43);
  // The offset-table driver keeps the 16.16 step: fraction 0x8000, row step 0xFF.
  ov_raster::g.offsetDu = ov_raster::g.offsetDv = 0;
  OV_SpanLGouraudTextured(page.pixels() + page.pitch(), Fx(0), Fx(6), 0, 0, Fx(10.0), Fx(-0.5));
  EXPECT_EQ(OV_SpanDLight, 0x8000);
  EXPECT_EQ(OV_SpanDLightInt, 0xFF);
  EXPECT_EQ(page.at(0, 1), 10);
  EXPECT_EQ(page.at(1, 1), 9);
  EXPECT_EQ(page.at(2, 1), 9);
  EXPECT_EQ(page.at(3, 1), 8);
  // Perspective: a 20-pixel span with shade 4.0 and step 0.25 starts its second run at 8.0.
  OV_SpanPGouraudTextured(page.pixels() + 2 * page.pitch(), 0, Fx(19.5), 1, 0, 0, 1, 0, 0, Fx(4.0), Fx(0.25));
  EXPECT_EQ(page.at(0, 2), 4);
  EXPECT_EQ(page.at(15, 2), 7);
  EXPECT_EQ(page.at(16, 2), 8);
}

TEST_F(FamiliesTest, GouraudTexturedTriangleLightsBeyondTheTableReadItsLastRow) {
  rtest::Texture tex = rtest::PatternTexture(64, 64);
  const OV_TexImage img = tex.image();
  const std::vector<uint8_t> table = ConstantRows(4);
  for (auto* setup : {&OV_TriGouraudTextured, &OV_TriPGouraudTextured, &OV_TriLGouraudTextured}) {
    Page page(64, 40, 8, 0x77);
    page.Select();
    OV_Triangle t = Tri(SV(2, 2, 1, 1, Fx(0.5)), SV(60, 2, 30, 1, Fx(9.5)), SV(2, 38, 1, 30, Fx(2.0)));
    setup(&t, &img, table.data(), 4);
    int top = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) {
        const uint8_t p = page.at(x, y);
        if (p == 0x77) continue;
        ASSERT_LE(p, 3) << x << "," << y;
        top += p == 3;
      }
    EXPECT_GT(top, 100);
  }
}

// A light that falls below zero wraps to the top rows, and those read the table's last row
// too, in plain and W addressing (rows past the table given hold a marker).
TEST_F(FamiliesTest, GouraudTexturedLightsBelowZeroReadTheLastRow) {
  rtest::Texture narrow = rtest::PatternTexture(64, 64), wide = rtest::PatternTexture(256, 64);
  std::vector<uint8_t> table = ConstantRows(256);
  std::memset(table.data() + 4 * 256, 0xEE, 252 * 256);
  for (const rtest::Texture* tex : {&narrow, &wide})
    for (int mode = 0; mode < 2; ++mode)
      for (auto* setup : {&OV_TriGouraudTextured, &OV_TriPGouraudTextured}) {
        OV_TextureMode = mode;
        const OV_TexImage img = tex->image();
        Page page(64, 40, 8, 0x77);
        page.Select();
        OV_Triangle t = Tri(SV(2, 2, 1, 1, Fx(2.5)), SV(60, 2, 30, 1, Fx(-6.0)), SV(2, 38, 1, 30, Fx(1.0)));
        setup(&t, &img, table.data(), 4);
        int last = 0, lit = 0;
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 64; ++x) {
            const uint8_t p = page.at(x, y);
            if (p == 0x77) continue;
            ASSERT_LE(p, 3) << x << "," << y << " mode " << mode;
            last += p == 3;
            lit += p < 3;
          }
        EXPECT_GT(last, 100);
        EXPECT_GT(lit, 100);
      }
}

// Two translucent triangles sharing a vertical edge at x = 100.0 blend every pixel once;
// the textured family draws the shared column twice.
TEST_F(FamiliesTest, TranslucentNeighboursBlendEachPixelOnce) {
  rtest::Texture tex = rtest::PatternTexture(64, 64);
  for (int i = 0; i < 64 * 64; ++i) tex.bytes[i] = 1;
  const OV_TexImage img = tex.image();
  // table[screen * 256 + texel] = screen + texel: counts the blends.
  std::vector<uint8_t> count(256 * 256);
  for (int s = 0; s < 256; ++s)
    for (int t = 0; t < 256; ++t) count[s * 256 + t] = static_cast<uint8_t>(s + t);
  for (int technique = 0; technique < 3; ++technique) {
    Page page(200, 30);
    page.Select();
    OV_Triangle left = Tri(SV(40.3, 0, 1, 1), SV(100, 0, 1, 1), SV(100, 30, 1, 1));
    OV_Triangle right = Tri(SV(100, 0, 1, 1), SV(160.7, 30, 1, 1), SV(100, 30, 1, 1));
    auto draw = [&](OV_Triangle* t) {
      if (technique == 0) OV_TriTranslucent(t, &img, count.data());
      if (technique == 1) OV_TriPTranslucent(t, &img, count.data());
      if (technique == 2) OV_TriLTranslucent(t, &img, count.data());
    };
    draw(&left);
    draw(&right);
    // Row 0 holds only the corner of the right triangle, which has no pixel there.
    for (int y = 1; y < 30; ++y) {
      EXPECT_EQ(page.at(99, y), 1) << technique << " row " << y;
      EXPECT_EQ(page.at(100, y), 1) << technique << " row " << y;
      for (int x = 0; x < 200; ++x) ASSERT_LE(page.at(x, y), 1) << technique << " " << x << "," << y;
    }
  }
  Page page(200, 30);
  page.Select();
  OV_Triangle left = Tri(SV(40.3, 0, 1, 1), SV(100, 0, 1, 1), SV(100, 30, 1, 1));
  OV_Triangle right = Tri(SV(100, 0, 1, 1), SV(160.7, 30, 1, 1), SV(100, 30, 1, 1));
  OV_TriTextured(&left, &img);
  OV_TriTextured(&right, &img);
  EXPECT_EQ(page.at(100, 10), 1);  // drawn by both, value unchanged by the second
  page.Fill(0);
  OV_TriTextured(&left, &img);
  EXPECT_EQ(page.at(100, 10), 1);  // the left one alone reaches column 100
}

TEST_F(FamiliesTest, TranslucentSliverDrawsNothing) {
  rtest::Texture tex = rtest::PatternTexture(16, 16);
  const OV_TexImage img = tex.image();
  const std::vector<uint8_t> table = rtest::ShiftTable(256);
  Page page(40, 8);
  page.Select();
  OV_Triangle t = Tri(SV(10.0, 0, 1, 1), SV(10.01, 0, 1, 1), SV(10.0, 8, 1, 1));
  OV_TriTranslucent(&t, &img, table.data());
  OV_TriPTranslucent(&t, &img, table.data());
  OV_TriLTranslucent(&t, &img, table.data());
  EXPECT_EQ(page.CountWritten(), 0);
}

}  // namespace
