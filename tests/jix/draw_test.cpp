/*
 * Checks the line, bar, rectangle, clip-window and scaled-block primitives by drawing into a
 * Canvas and comparing the result as text art or pixel sets, with the canary check after each
 * drawing. Each Canvas constructor repoints the jix screen globals and resets the clip window, so
 * a test builds its canvas before it draws and the last canvas built is the one drawn on.
 * ReferenceLine models the line stepper, Painted collects the pixels that were set, and the seeded
 * Rng drives the randomized tests that compare clipped drawing with an unclipped reference.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "canvas.h"
#include "jix95/jresize_core.h"

namespace {

using Pixel = std::pair<int64_t, int64_t>;

// The stepper exactly as described for an unclipped line: every pixel of the walk.
std::set<Pixel> ReferenceLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool equalGoesX) {
  // The major axis advances every pixel, and the error sum grows by the minor delta until it
  // reaches the major delta. For (0, 0) to (4, 1) the sums are 1, 2, 3, 4, so y steps once, after
  // the fourth pixel: (0,0) (1,0) (2,0) (3,0) (4,1).
  std::set<Pixel> out;
  const int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
  const int64_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  int64_t x = x1, y = y1, sum = 0;
  // With dx == dy, equalGoesX picks the x-major walk, the one the callers use for jfline.
  if (dx > dy || (equalGoesX && dx == dy)) {
    for (int64_t i = 0; i <= dx; ++i) {
      out.insert({x, y});
      sum += dy;
      x += sx;
      // y changes after the insert, so a minor step shows from the next pixel on.
      if (sum >= dx) y += sy, sum -= dx;
    }
  } else {
    for (int64_t i = 0; i <= dy; ++i) {
      out.insert({x, y});
      sum += dx;
      if (sum >= dy) x += sx, sum -= dy;
      y += sy;
    }
  }
  return out;
}

// Only nonzero pixels inside the surface are collected; canaries are checked separately.
std::set<Pixel> Painted(Canvas& c) {
  std::set<Pixel> out;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (c.at(x, y)) out.insert({x, y});
  return out;
}

// A linear congruential generator; next returns lo..hi inclusive and uses the bits above the
// lowest 8. It needs hi >= lo, because hi - lo + 1 = 0 would divide by zero.
struct Rng {
  uint32_t s;
  int next(int lo, int hi) {
    s = s * 1664525u + 1013904223u;
    return lo + static_cast<int>((s >> 8) % static_cast<uint32_t>(hi - lo + 1));
  }
};

}  // namespace

TEST(JixLine, Table) {
  struct Case {
    int x1, y1, x2, y2;
    std::string expected;
  };
  // Endpoint order matters: 4,1 to 0,0 puts the y step at the end of the walk from its own start,
  // which gives ".1111.." instead of the forward line's "1111...".
  const Case cases[] = {
      {0, 0, 4, 1, Art({"1111...", "....1..", ".......", "......."})},
      {4, 1, 0, 0, Art({"1......", ".1111..", ".......", "......."})},
      {5, 2, 5, 2, Art({".......", ".......", ".....1.", "......."})},
      {0, 0, 3, 3, Art({"1......", ".1.....", "..1....", "...1..."})},      // dx = dy
      {6, 3, 3, 0, Art({"...1...", "....1..", ".....1.", "......1"})},      // reversed diagonal
      {1, 3, 1, 0, Art({".1.....", ".1.....", ".1.....", ".1....."})},      // vertical, reversed
      {-10, 2, 10, 2, Art({".......", ".......", "1111111", "......."})},   // clipped on both ends
      {-10, -3, 10, -3, Art({".......", ".......", ".......", "......."})}, // outside: nothing
      {8, -1, 8, 5, Art({".......", ".......", ".......", "......."})},
      {0, 3, 6, 1, Art({".......", "......1", "...111.", "111...."})},
  };
  for (const Case& t : cases) {
    // A new canvas for each case also resets the clip window to the whole 7 x 4 surface.
    Canvas c(7, 4);
    jcurcolor = 1;
    jline(t.x1, t.y1, t.x2, t.y2);
    EXPECT_EQ(c.art(), t.expected) << t.x1 << "," << t.y1 << " " << t.x2 << "," << t.y2;
    EXPECT_TRUE(c.canariesIntact());
  }
}

// Clipped drawing equals the unclipped line intersected with the window, for jline and jfline.
TEST(JixLine, ClippedEqualsUnclippedInsideTheWindow) {
  Rng rng{7};
  for (int round = 0; round < 3000; ++round) {
    Canvas c(40, 30);
    const int wx1 = rng.next(-5, 45), wy1 = rng.next(-5, 35);
    // The window corners are clamped to the surface, but x2 can be less than x1 (it is drawn from
    // wx1 - 3 up), so empty and inverted windows are included.
    Canvas::clip(std::max(wx1, 0), std::max(wy1, 0), std::min(rng.next(wx1 - 3, 45), 39),
                 std::min(rng.next(wy1 - 3, 35), 29));
    const int x1 = rng.next(-60, 100), y1 = rng.next(-60, 100);
    const int x2 = rng.next(-60, 100), y2 = rng.next(-60, 100);
    const bool fline = round % 2;
    jcurcolor = 3;
    if (fline)
      jfline(x1, y1, x2, y2);
    else
      jline(x1, y1, x2, y2);
    std::set<Pixel> expected;
    // The reference is the unclipped walk, filtered to the window afterwards.
    for (const Pixel& p : ReferenceLine(x1, y1, x2, y2, fline))
      if (p.first >= jclipx1 && p.first <= jclipx2 && p.second >= jclipy1 && p.second <= jclipy2)
        expected.insert(p);
    ASSERT_EQ(Painted(c), expected) << (fline ? "jfline " : "jline ") << x1 << "," << y1 << " " << x2 << ","
                                    << y2 << " window " << jclipx1 << "," << jclipy1 << " " << jclipx2 << ","
                                    << jclipy2;
    ASSERT_TRUE(c.canariesIntact());
  }
}

// End points far outside: only the window's share is walked, at the unclipped line's pixels.
TEST(JixLine, FarEndPointsAreClippedBeforeStepping) {
  Canvas c(32, 32);
  jcurcolor = 1;
  // dx = 4e9 does not fit in 32 bits, so the expected pixels are computed in 128-bit. At x = 0 the
  // walk index is 2e9, 2e9 * dy / dx = 1000000008 and y = 8; y then rises by about one every two
  // columns, up to 23 at x = 31.
  const int64_t x1 = -2000000000, y1 = -1000000000, x2 = 2000000000, y2 = 1000000016;
  jline(static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2), static_cast<int32_t>(y2));
  // The second line has the opposite slope and crosses the first near (0, 8); the loop checks only
  // the first line's pixels, and the canaries cover both.
  jfline(static_cast<int32_t>(x1), static_cast<int32_t>(y2), static_cast<int32_t>(x2), static_cast<int32_t>(y1));
  // The x-major pixel in column x lies at y1 + floor(i * dy / dx) with i = x - x1.
  const __int128 dx = x2 - x1, dy = y2 - y1;
  int painted = 0;
  for (int x = 0; x < 32; ++x) {
    const int64_t y = y1 + static_cast<int64_t>((static_cast<__int128>(x - x1) * dy) / dx);
    if (y >= 0 && y < 32) {
      EXPECT_EQ(c.at(x, static_cast<int>(y)), 1) << x;
      ++painted;
    }
  }
  EXPECT_GT(painted, 0);
  EXPECT_TRUE(c.canariesIntact());
}

// With x1 > x2 and y1 > y2, each primitive, text and the scaled block included, must leave the
// surface blank.
TEST(JixDraw, InvertedWindowDrawsNothing) {
  Canvas c(20, 20);
  Canvas::clip(12, 12, 5, 5);
  jcurcolor = 9;
  jline(0, 0, 19, 19);
  jline(0, 8, 19, 8);
  jline(8, 0, 8, 19);
  jfline(0, 8, 19, 8);
  jfline(0, 0, 19, 13);
  jbar(0, 0, 19, 19);
  jrectangle(0, 0, 19, 19);
  std::vector<uint8_t> block(16, 7);
  jresizepixels(0, 0, 19, 19, block.data(), 4, 4, 4, 0);
  jouttextxy(0, 6, nullptr, "ABC");
  EXPECT_TRUE(Painted(c).empty());
  EXPECT_TRUE(c.canariesIntact());
}

TEST(JixDraw, BarsAndRectangles) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2;
    bool bar;
    std::string expected;
  };
  // "swapped corners" fills x 2..5 by y 1..3. In "rectangle clipped" only the right edge at x = 3
  // and the bottom edge at y = 2 fall inside the surface.
  const Case cases[] = {
      {"swapped corners", 5, 3, 2, 1, true, Art({"........", "..1111..", "..1111..", "..1111..", "........"})},
      {"clipped", -4, 3, 100, 90, true, Art({"........", "........", "........", "11111111", "11111111"})},
      {"outside", 8, 0, 12, 4, true, Art({"........", "........", "........", "........", "........"})},
      {"width 7", 1, 0, 7, 0, true, Art({".1111111", "........", "........", "........", "........"})},
      {"rectangle", 1, 1, 4, 3, false, Art({"........", ".1111...", ".1..1...", ".1111...", "........"})},
      {"rectangle clipped", -2, -2, 3, 2, false, Art({"...1....", "...1....", "1111....", "........", "........"})},
  };
  for (const Case& t : cases) {
    Canvas c(8, 5);
    jcurcolor = 1;
    if (t.bar)
      jbar(t.x1, t.y1, t.x2, t.y2);
    else
      jrectangle(t.x1, t.y1, t.x2, t.y2);
    EXPECT_EQ(c.art(), t.expected) << t.what;
    EXPECT_TRUE(c.canariesIntact()) << t.what;
  }
}

TEST(JixDraw, SetClipKeepsTheWindowInsideTheSurface) {
  struct Case {
    int16_t in[4];
    int16_t out[4];
  };
  // Each coordinate is clamped to the surface, but the corners are not reordered.
  const Case cases[] = {
      {{-3, -3, 1000, 1000}, {0, 0, 639, 479}},
      {{100, 100, 50, 50}, {100, 100, 50, 50}},  // stored as given: an inverted window draws nothing
      {{10, 20, 639, 479}, {10, 20, 639, 479}},
      {{-32768, 5, 32767, 480}, {0, 5, 639, 479}},
  };
  for (const Case& t : cases) {
    // jsetclip clamps against these two globals, so they are set before each call.
    jscreenwidth = 640;
    jscreenheight = 480;
    jsetclip(t.in[0], t.in[1], t.in[2], t.in[3]);
    EXPECT_EQ(jclipx1, t.out[0]);
    EXPECT_EQ(jclipy1, t.out[1]);
    EXPECT_EQ(jclipx2, t.out[2]);
    EXPECT_EQ(jclipy2, t.out[3]);
  }
}

TEST(JixDraw, StartWindowAndColours) {
  EXPECT_EQ(jclipx1, 0);
  EXPECT_EQ(jclipy1, 0);
  EXPECT_EQ(jclipx2, 319);
  EXPECT_EQ(jclipy2, 199);
  // Only the low byte is kept: 0x1234 becomes 0x34.
  jsetcolor(0x1234);
  EXPECT_EQ(jcurcolor, 0x34);
  uint8_t palette[768] = {};
  // Entry 255 occupies bytes 765..767; the components 64 and 200 are clamped to 63, and 63 stays
  // as it is.
  jsetrgb(255, 64, 63, 200, palette);
  EXPECT_EQ(palette[765], 63);
  EXPECT_EQ(palette[766], 63);
  EXPECT_EQ(palette[767], 63);
}

namespace {
// A 4 x 4 block with distinct values 1..16 (row-major), pitch 6.
std::vector<uint8_t> Block4() {
  // The padding bytes are 0xAA, a value outside 1..16, so a read past width 4 shows in the output.
  std::vector<uint8_t> b(6 * 4, 0xAA);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) b[y * 6 + x] = static_cast<uint8_t>(1 + y * 4 + x);
  return b;
}
}  // namespace

TEST(JixResize, UpDownAndTransparent) {
  const std::vector<uint8_t> block = Block4();
  {
    Canvas c(8, 8);
    jresizepixels(0, 0, 7, 7, block.data(), 4, 4, 6, 0);
    EXPECT_EQ(c.art(), Art({"11223344", "11223344", "55667788", "55667788", "99aabbcc", "99aabbcc",
                            "ddeeffgg", "ddeeffgg"}));
    EXPECT_TRUE(c.canariesIntact());
  }
  {
    Canvas c(3, 3);
    // Shrinking 4 x 4 into 2 x 2 samples source (0,0), (2,0), (0,2) and (2,2): 1, 3, 9 and 11
    // ('b').
    jresizepixels(0, 0, 1, 1, block.data(), 4, 4, 6, 0);  // every second pixel, from pixel 0
    EXPECT_EQ(c.art(), Art({"13.", "9b.", "..."}));
  }
  {
    std::vector<uint8_t> holes = block;
    // Index 7 with pitch 6 is row 1, column 1. Mode 1 leaves the 20 at both holes, mode 0 writes
    // the 0, and (2, 1) gets 1 + 4 + 2 = 7.
    holes[0] = holes[6 + 1] = 0;
    Canvas c(4, 4, 20);
    jresizepixels(0, 0, 3, 3, holes.data(), 4, 4, 6, 1);
    EXPECT_EQ(c.at(0, 0), 20);
    EXPECT_EQ(c.at(1, 1), 20);
    EXPECT_EQ(c.at(2, 1), 7);
    Canvas d(4, 4, 20);
    jresizepixels(0, 0, 3, 3, holes.data(), 4, 4, 6, 0);
    EXPECT_EQ(d.at(0, 0), 0);
  }
}

// Clipping the scaled block on any side gives the unclipped result inside the window.
TEST(JixResize, ClippedEqualsUnclippedInsideTheWindow) {
  const std::vector<uint8_t> block = Block4();
  Rng rng{99};
  for (int round = 0; round < 500; ++round) {
    const int x1 = rng.next(-12, 20), y1 = rng.next(-12, 20);
    const int x2 = x1 + rng.next(0, 25), y2 = y1 + rng.next(0, 25);
    Canvas full(60, 60);
    // The reference is drawn shifted by 20, so the compared columns and rows 20..39 are whole; the
    // reference canvas's own clipping at 59 lies beyond them.
    jresizepixels(x1 + 20, y1 + 20, x2 + 20, y2 + 20, block.data(), 4, 4, 6, 0);
    const std::vector<uint8_t> reference = full.bytes;
    auto ref = [&](int x, int y) { return reference[static_cast<size_t>(full.pitch) * (Canvas::kMargin + y + 20) + x + 20]; };
    Canvas c(20, 20);
    const int wx1 = rng.next(0, 19), wy1 = rng.next(0, 19);
    Canvas::clip(wx1, wy1, rng.next(wx1, 19), rng.next(wy1, 19));
    jresizepixels(x1, y1, x2, y2, block.data(), 4, 4, 6, 0);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const bool inside = x >= jclipx1 && x <= jclipx2 && y >= jclipy1 && y <= jclipy2;
        ASSERT_EQ(c.at(x, y), inside ? ref(x, y) : 0)
            << "rect " << x1 << "," << y1 << " " << x2 << "," << y2 << " at " << x << "," << y;
      }
    ASSERT_TRUE(c.canariesIntact());
  }
}

TEST(JixResize, SharedEdgeColumnAndHugeRectangles) {
  const std::vector<uint8_t> block = Block4();
  Canvas c(10, 10);
  Canvas::clip(5, 0, 9, 9);
  // Four columns for four source pixels give scale 1, so column 5 is source column 3, value 4, and
  // column 4 lies outside the window.
  jresizepixels(2, 0, 5, 3, block.data(), 4, 4, 6, 0);  // x2 == jclipx1: its last column shows
  EXPECT_EQ(c.at(5, 0), 4);
  EXPECT_EQ(c.at(4, 0), 0);
  Canvas d(10, 10);
  Canvas::clip(5, 0, 9, 9);
  jresizepixels(0, 0, 4, 3, block.data(), 4, 4, 6, 0);  // x2 < jclipx1: nothing
  EXPECT_TRUE(Painted(d).empty());
  Canvas e(10, 10);
  // A source step of 4 / 4e9 rounds to 0 in 16.16 fixed point, so every pixel takes source pixel
  // 0, value 1.
  jresizepixels(-2000000000, -2000000000, 2000000000, 2000000000, block.data(), 4, 4, 6, 0);
  // Steps this small round to 0 in 16.16: the first block pixel everywhere, and nothing past the surface.
  EXPECT_EQ(e.at(9, 9), 1);
  EXPECT_TRUE(e.canariesIntact());
}
