// Flat and Gouraud fills and the source-transform method.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ddraw/ovglobal.h"
#include "render/ov_raster_impl.h"
#include "render/ov_wide_lookup.h"
#include "render_harness.h"

namespace {

using rtest::Fx;
using rtest::Page;
using rtest::SV;
using rtest::Tri;

std::vector<int> Range(int a, int b) {
  std::vector<int> r;
  for (int i = a; i <= b; ++i) r.push_back(i);
  return r;
}

class UntexturedTest : public ::testing::Test {
 protected:
  void SetUp() override { OV_FrontToBack = 0; }
};

TEST_F(UntexturedTest, FlatFillPixelRules) {
  Page page(40, 20);
  page.Select();
  OV_Triangle oneRow = Tri(SV(1, 5.0), SV(30, 5.5), SV(10, 5.99));
  OV_TriFlat(&oneRow, 7);
  EXPECT_EQ(page.CountWritten(), 0);
  // A row with edges at 10.9 and 12.1 fills 10..12 (no bias on the left).
  OV_Triangle box = Tri(SV(10.9, 2), SV(12.1, 2), SV(12.1, 4));
  OV_TriFlat(&box, 7);
  EXPECT_EQ(page.Written(2), Range(10, 12));
  // The right edge at x2 + 1 is drawn to x2.
  page.Fill(0);
  OV_Triangle wide = Tri(SV(30, 8), SV(40.0, 8), SV(40.0, 12));
  OV_TriFlat(&wide, 7);
  EXPECT_EQ(page.Written(8), Range(30, 39));
  EXPECT_TRUE(page.GuardsIntact());
}

TEST_F(UntexturedTest, FlatFillWritesEveryRowWidthExactly) {
  // Rows of 21 pixels down to 2: each width is filled by its own choice of stores.
  Page page(40, 24);
  page.Select();
  OV_Triangle t = Tri(SV(2, 0), SV(22, 0), SV(2, 20));
  OV_TriFlat(&t, 7);
  for (int y = 0; y < 20; ++y) {
    EXPECT_EQ(page.Written(y), Range(2, 22 - y)) << y;
    for (int x : page.Written(y)) EXPECT_EQ(page.at(x, y), 7) << x << "," << y;
  }
  EXPECT_TRUE(page.GuardsIntact());
}

TEST_F(UntexturedTest, FlatFillCutsTheBottomAndNeverGoesLeftOfTheClip) {
  Page page(40, 30);
  page.Select();
  OV_SetRasterClip(10, 0, 39, 12);
  OV_Triangle t = Tri(SV(9.5, 5), SV(35, 20), SV(9.5, 28));
  OV_TriFlat(&t, 7);
  EXPECT_FALSE(page.Written(12).empty());
  for (int y = 13; y < 30; ++y) EXPECT_TRUE(page.Written(y).empty()) << y;
  for (int y = 0; y < 30; ++y) EXPECT_EQ(page.at(9, y), 0) << y;
  EXPECT_EQ(page.Written(6).front(), 10);
  // Upper half cut: nothing of the lower half.
  page.Fill(0);
  OV_SetRasterClip(0, 0, 39, 7);
  OV_Triangle t2 = Tri(SV(5, 2), SV(35, 10), SV(5, 25));
  OV_TriFlat(&t2, 7);
  for (int y = 8; y < 30; ++y) EXPECT_TRUE(page.Written(y).empty()) << y;
}

TEST_F(UntexturedTest, GouraudSpanAndFill) {
  Page page(40, 20);
  page.Select();
  ASSERT_TRUE(ov_raster::BeginWindow());  // a driver called alone uses the last setup's window
  OV_SpanGouraud(page.pixels(), Fx(10.9), Fx(12.1), Fx(16.5), Fx(0.5));
  EXPECT_EQ(page.Written(0), Range(11, 12));  // (x + 0xFA00) >> 16 = 11
  EXPECT_EQ(page.at(11, 0), 16);  // no sub-pixel pre-step of the colour
  EXPECT_EQ(page.at(12, 0), 17);
  page.Fill(0);
  // A fill from colour 10 on the left to 40 on the right.
  OV_Triangle t = Tri(SV(2, 2, 0, 0, Fx(10)), SV(32, 2, 0, 0, Fx(40)), SV(2, 18, 0, 0, Fx(10)));
  OV_TriGouraud(&t);
  EXPECT_EQ(page.at(2, 3), 10);
  EXPECT_NEAR(page.at(17, 3), 25, 1);
  EXPECT_GE(page.at(30, 3), 37);
  for (int y = 2; y < 18; ++y) {
    const std::vector<int> row = page.Written(y);
    for (size_t i = 1; i < row.size(); ++i) ASSERT_GE(page.at(row[i], y), page.at(row[i - 1], y));
  }
  EXPECT_TRUE(page.GuardsIntact());
}

// Rows whose spans lie inside the window are drawn by the fill's own short-span code; with
// the clip's right bound just short of the proof's margin, the same triangle goes through
// the span driver instead. Both must give the same pixels, for every span width from 1 to
// past 16 (each width has its own stores) and shades that wrap.
TEST_F(UntexturedTest, GouraudInsideRowsMatchTheSpanDriver) {
  struct Case {
    const char* name;
    OV_Triangle tri;
  };
  const Case cases[] = {
      {"lower half only", Tri(SV(2, 0, 0, 0, Fx(3.25)), SV(23.5, 0, 0, 0, Fx(250)), SV(2, 21, 0, 0, Fx(40)))},
      {"upper half only", Tri(SV(2, 0.5, 0, 0, Fx(7)), SV(2, 20.5, 0, 0, Fx(200)), SV(22.5, 20.5, 0, 0, Fx(30)))},
      {"two halves, falling shades",
       Tri(SV(10.3, 0.2, 0, 0, Fx(255.5)), SV(22.7, 9.6, 0, 0, Fx(1)), SV(3.1, 20.9, 0, 0, Fx(128)))},
      {"two halves, mid vertex left", Tri(SV(12, 0, 0, 0, Fx(-5)), SV(2.2, 11.5, 0, 0, Fx(300)), SV(20.9, 21, 0, 0, Fx(60)))},
  };
  std::vector<bool> widths(40);
  for (const Case& c : cases) {
    Page inside(40, 24), driver(40, 24);
    inside.Select();
    OV_Triangle t = c.tri;
    OV_TriGouraud(&t);
    driver.Select();
    int32_t xMax = 0;
    for (const OV_ScreenVertex& v : c.tri.v) xMax = std::max(xMax, v.x);
    OV_SetRasterClip(0, 0, xMax >> 16, 23);
    t = c.tri;
    OV_TriGouraud(&t);
    for (int y = 0; y < 24; ++y) {
      widths[inside.Written(y).size()] = true;
      for (int x = 0; x < 40; ++x) ASSERT_EQ(inside.at(x, y), driver.at(x, y)) << c.name << " at " << x << "," << y;
    }
    EXPECT_TRUE(inside.GuardsIntact()) << c.name;
  }
  for (int w = 1; w <= 20; ++w) EXPECT_TRUE(widths[w]) << "no span of " << w << " pixels";
}

// The source transform walks the rows of the flat fill (for vertices on different rows both
// take them in the same order) and re-maps each run but its first column: for every run
// width, exactly the pixels the flat fill writes right of its leftmost one change, once.
TEST_F(UntexturedTest, SourceTransformRunsAreTheFlatRunsButTheirFirstColumn) {
  std::vector<uint8_t> inc(256);
  for (int i = 0; i < 256; ++i) inc[i] = static_cast<uint8_t>(i + 1);
  const OV_Triangle cases[] = {
      Tri(SV(2, 0.5), SV(24.9, 1.5), SV(3.2, 23.5)),      // runs shrinking
      Tri(SV(20.5, 0.5), SV(1.2, 22.5), SV(22.9, 23.2)),  // runs growing
      Tri(SV(9.7, 0.1), SV(25.3, 11.8), SV(1.4, 22.6)),   // two halves
  };
  std::vector<bool> widths(40);
  for (const OV_Triangle& tri : cases) {
    Page flat(40, 26), mapped(40, 26);
    flat.Select();
    OV_Triangle t = tri;
    OV_TriFlat(&t, 1);
    mapped.Select();
    for (int y = 0; y < 26; ++y)
      for (int x = 0; x < 40; ++x) mapped.at(x, y) = static_cast<uint8_t>(10 + x + 3 * y);
    t = tri;
    OV_TriSourceTransform(&t, inc.data());
    for (int y = 0; y < 26; ++y) {
      int run = 0;
      for (int x = 0; x < 40; ++x) {
        const bool remapped = flat.at(x, y) == 1 && x > 0 && flat.at(x - 1, y) == 1;
        run += remapped;
        ASSERT_EQ(mapped.at(x, y), static_cast<uint8_t>(10 + x + 3 * y + remapped)) << x << "," << y;
      }
      widths[run] = true;
    }
    EXPECT_TRUE(mapped.GuardsIntact());
  }
  for (int w = 1; w <= 20; ++w) EXPECT_TRUE(widths[w]) << "no run of " << w << " pixels";
}

TEST_F(UntexturedTest, SourceTransformColumns) {
  std::vector<uint8_t> inc(256);
  for (int i = 0; i < 256; ++i) inc[i] = static_cast<uint8_t>(i + 1);
  Page page(48, 20, 8, 0);
  page.Select();
  OV_Triangle box = Tri(SV(5.0, 1), SV(9.0, 1), SV(9.0, 3));
  OV_TriSourceTransform(&box, inc.data());
  EXPECT_EQ(page.Written(1), Range(6, 9));  // the leftmost covered column stays
  OV_TriSourceTransform(&box, inc.data());
  EXPECT_EQ(page.at(7, 1), 2);  // re-mapped twice
  page.Fill(0);
  OV_Triangle thin = Tri(SV(5.0, 5), SV(5.9, 5), SV(5.9, 8));
  OV_TriSourceTransform(&thin, inc.data());
  EXPECT_EQ(page.CountWritten(), 0);
  // A vertex at x2 + 1 (the projection allows it): the column right of the clip is not
  // touched, neither inside the page nor past its edge.
  page.Fill(0);
  OV_Triangle edge = Tri(SV(40, 10), SV(48.0, 10), SV(48.0, 14));
  OV_TriSourceTransform(&edge, inc.data());
  EXPECT_EQ(page.Written(11).back(), 47);
  EXPECT_TRUE(page.GuardsIntact());
  page.Fill(0);
  OV_SetRasterClip(0, 0, 30, 19);
  OV_Triangle inner = Tri(SV(20, 10), SV(31.0, 10), SV(31.0, 14));
  OV_TriSourceTransform(&inner, inc.data());
  EXPECT_EQ(page.Written(11).back(), 30);
}

// Small triangles (up to 16 rows and 16 columns) inside the window take a walk of their own;
// the same triangle with the window's last row lifted above its own takes the general one.
// Both must draw the same rows, for the fill and the source transform alike. The cases sit
// on both sides of the size bounds, with and without an upper half, leaning either way.
TEST_F(UntexturedTest, SmallTrianglesDrawAsTheGeneralWalk) {
  std::vector<uint8_t> inc(256);
  for (int i = 0; i < 256; ++i) inc[i] = static_cast<uint8_t>(i + 1);
  const OV_Triangle cases[] = {
      Tri(SV(2, 0), SV(17, 0), SV(2, 15)),                 // 16 columns on the top row
      Tri(SV(2, 0), SV(18, 0), SV(2, 16)),                 // 17 columns
      Tri(SV(2.3, 0.2), SV(13.8, 0.6), SV(2.5, 16.4)),     // 16 rows
      Tri(SV(2.3, 0.2), SV(13.8, 0.6), SV(2.5, 17.4)),     // 17 rows
      Tri(SV(9.7, 0.1), SV(17.9, 7.8), SV(2.1, 15.6)),     // two halves, the short edge right
      Tri(SV(3.1, 0.7), SV(2.2, 9.3), SV(17.6, 16.2)),     // two halves, the short edge left
      Tri(SV(6.5, 0.5), SV(2.2, 6.5), SV(6.6, 6.9)),       // rows of one and two pixels
      Tri(SV(17.95, 0.05), SV(2.05, 15.95), SV(17.9, 16)), // columns at the bounds' edges
  };
  for (const OV_Triangle& tri : cases) {
    const int last = ((std::max({tri.v[0].y, tri.v[1].y, tri.v[2].y}) >> 16) - 1) - 1;
    for (int transform = 0; transform < 2; ++transform) {
      Page whole(24, 20), cut(24, 20);
      for (Page* page : {&whole, &cut}) {
        page->Select();
        for (int y = 0; y < 20; ++y)
          for (int x = 0; x < 24; ++x) page->at(x, y) = static_cast<uint8_t>(10 + x + 3 * y);
        if (page == &cut) OV_SetRasterClip(0, 0, 23, last);
        OV_Triangle t = tri;
        if (transform) OV_TriSourceTransform(&t, inc.data());
        else OV_TriFlat(&t, 1);
        EXPECT_TRUE(page->GuardsIntact());
      }
      int changed = 0;
      for (int y = 0; y <= last; ++y)
        for (int x = 0; x < 24; ++x) {
          ASSERT_EQ(whole.at(x, y), cut.at(x, y)) << x << "," << y << " transform " << transform;
          changed += whole.at(x, y) != static_cast<uint8_t>(10 + x + 3 * y);
        }
      EXPECT_GT(changed, 0);
    }
  }
}

}  // namespace

// Where the processor has the wide table lookups, the source transform and its span take
// them; they must re-map exactly the pixels the one-pixel forms do, once each: small and
// narrow triangles, rows longer than a register, rows cut by the clip and the page's edges.
TEST_F(UntexturedTest, WideLookupsRemapAsOnePixelAtATime) {
  if (!ov_raster::WideLookups::Available()) GTEST_SKIP() << "this processor has no wide table lookups";
  std::vector<uint8_t> table(256);
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i * 37 + 11);  // no entry maps to itself twice
  uint32_t seed = 12345;
  auto next = [&](double lo, double hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + (hi - lo) * ((seed >> 8) & 0xFFFF) / 65536.0;
  };
  std::vector<OV_Triangle> cases;
  for (int k = 0; k < 300; ++k) {
    const double size = k % 3 == 0 ? 6 : k % 3 == 1 ? 18 : 150;  // narrow, general, beyond a register
    const double x = next(-20, 150), y = next(-10, 90);
    cases.push_back(Tri(SV(x, y), SV(x + next(-size, size), y + next(0, size)),
                        SV(x + next(-size, size), y + next(-size, size))));
  }
  cases.push_back(Tri(SV(3.5, 2), SV(68.9, 2), SV(68.9, 6)));  // runs of 64 and 65 pixels
  cases.push_back(Tri(SV(3.5, 8), SV(69.9, 8), SV(69.9, 12)));
  for (const OV_Triangle& tri : cases) {
    Page pages[2] = {Page(150, 90), Page(150, 90)};
    for (int wide = 0; wide < 2; ++wide) {
      Page& page = pages[wide];
      page.Select();
      OV_SetRasterClip(2, 1, 140, 85);
      for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 150; ++x) page.at(x, y) = static_cast<uint8_t>(x * 7 + y * 3);
      const ov_raster::ScopedWideLookups choice(wide);
      OV_Triangle t = tri;
      OV_TriSourceTransform(&t, table.data());
      OV_SpanSourceTransform(&page.at(0, 88), table.data(), 150);
      OV_SpanSourceTransform(&page.at(5, 89), table.data(), 0);
      EXPECT_TRUE(page.GuardsIntact());
    }
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 150; ++x) ASSERT_EQ(pages[0].at(x, y), pages[1].at(x, y)) << x << "," << y;
  }
}
