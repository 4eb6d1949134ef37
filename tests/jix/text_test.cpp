/*
 * Checks the text renderer on a Canvas, with JFN fonts built in memory and with the built-in 8 x 8
 * font that a null font pointer selects, covering glyph widths, the text modes, clipping on each
 * side, the pen position jpenx and the font loader's refusals. Pattern gives a glyph whose three
 * rows separate set pixels from holes and mark the last column, so a shifted or padded bit shows.
 * The clipping test compares a drawing inside a window with an unclipped drawing made on a larger
 * canvas.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "canvas.h"
#include "data/tools/jfn_writer.h"
#include "data/tools/ovb_writer.h"
#include "shell/ov_archive.h"
#include "support/test_util.h"

namespace {

// A glyph w wide and 3 high: a full row, a row of alternate pixels starting set, the last pixel.
JFN_Glyph Pattern(int w) {
  // For w = 4 the rows are "####", "#.#." and "...#".
  std::string full(w, '#'), alt, last(w, '.');
  for (int i = 0; i < w; ++i) alt += i % 2 ? '.' : '#';
  last[w - 1] = '#';
  return {{full, alt, last}};
}

// The space glyph is 2 wide and 1 high; ' ' is also passed as JFN_Build's last argument.
std::vector<uint8_t> FontWith(int w) { return JFN_Build({{' ', {{".."}}}, {'A', Pattern(w)}}, ' '); }

}  // namespace

TEST(JixText, GlyphWidths) {
  // The widths cross byte boundaries; 72 is the widest the loader accepts, since 73 is refused
  // below.
  for (int w : {1, 8, 10, 16, 72}) {
    const std::vector<uint8_t> font = FontWith(w);
    ASSERT_TRUE(jvalidfont(font.data(), static_cast<int64_t>(font.size())));
    Canvas c(w + 4, 6);
    // 0x101 keeps only its low byte, colour 1.
    jtextcolor(0x101);  // the low byte is the colour
    jtextbackground(2);
    jtextmode(2);
    // jputchar returns the glyph's width.
    EXPECT_EQ(jputchar('A', 1, 1, font.data()), w);
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(c.at(1 + x, 1), 1) << w << " " << x;
      EXPECT_EQ(c.at(1 + x, 2), x % 2 ? 2 : 1) << w << " " << x;
      EXPECT_EQ(c.at(1 + x, 3), x == w - 1 ? 1 : 2) << w << " " << x;
    }
    EXPECT_EQ(c.at(0, 1), 0);
    EXPECT_EQ(c.at(w + 1, 1), 0);  // padding bits of the last byte are not drawn
    EXPECT_EQ(c.at(1, 4), 0);
    EXPECT_TRUE(c.canariesIntact());
    // "AA A" is two glyphs of w, a space of 2 and one glyph of w.
    EXPECT_EQ(jtextwidth("AA A", font.data()), 2 * w + 2 + w);
    EXPECT_EQ(jtextheight("A", font.data()), 3);
    EXPECT_EQ(jtextheight(" ", font.data()), 1);
  }
}

TEST(JixText, Modes) {
  const std::vector<uint8_t> font = FontWith(4);
  struct Case {
    int mode;
    std::string expected;
  };
  // Mode 0 draws set pixels only, mode 1 fills holes only, mode 2 draws both, and mode 7 gives the
  // same picture as mode 2.
  const Case cases[] = {
      {0, Art({"1111", "1919", "9991"})},  // set pixels only
      {1, Art({"9999", "9292", "2229"})},  // holes only
      {2, Art({"1111", "1212", "2221"})},
      {7, Art({"1111", "1212", "2221"})},
  };
  for (const Case& t : cases) {
    Canvas c(4, 3, 9);
    jtextcolor(1);
    jtextbackground(2);
    jtextmode(t.mode);
    jouttextxy(0, 0, font.data(), "A");
    EXPECT_EQ(c.art(), t.expected) << t.mode;
    EXPECT_EQ(jpenx, 4);
  }
}

// Clipped text equals unclipped text inside the window, on every side, for both fonts; the pen
// always advances by the full widths.
TEST(JixText, ClippingOnFourSides) {
  const std::vector<uint8_t> font = FontWith(10);
  for (const uint8_t* f : {font.data(), static_cast<const uint8_t*>(nullptr)}) {
    for (int x = -14; x <= 14; x += 2)
      for (int y = -9; y <= 12; y += 3) {
        Canvas full(60, 40);
        jtextmode(2);
        jtextcolor(1);
        jtextbackground(2);
        // The reference is drawn shifted by 20 into a 60 x 40 canvas, so the text lands there
        // unclipped.
        jouttextxy(x + 20, y + 20, f, "AA");
        const std::vector<uint8_t> ref = full.bytes;
        Canvas c(20, 14);
        Canvas::clip(3, 2, 12, 9);
        jouttextxy(x, y, f, "AA");
        // The pen advances by the full text width even when part or all of the text is clipped.
        EXPECT_EQ(jpenx, x + jtextwidth("AA", f));
        for (int py = 0; py < 14; ++py)
          for (int px = 0; px < 20; ++px) {
            const bool inside = px >= 3 && px <= 12 && py >= 2 && py <= 9;
            const uint8_t want = inside ? ref[static_cast<size_t>(full.pitch) * (Canvas::kMargin + py + 20) + px + 20] : 0;
            ASSERT_EQ(c.at(px, py), want) << (f ? "font" : "built-in") << " at " << x << "," << y;
          }
        ASSERT_TRUE(c.canariesIntact());
      }
  }
}

TEST(JixText, BuiltInFont) {
  Canvas c(140, 10);
  jtextmode(0);
  jtextcolor(5);
  jouttextxy(100, 1, nullptr, "AB");
  // 100 + 2 * 8 = 116.
  EXPECT_EQ(jpenx, 116);
  EXPECT_EQ(jtextwidth("AB", nullptr), 16);
  EXPECT_EQ(jtextheight("AB", nullptr), 8);
  EXPECT_EQ(jtextheight("", nullptr), 8);
  // Codes -3 and 200 draw nothing and return width 0.
  EXPECT_EQ(jputchar(-3, 0, 0, nullptr), 0);
  EXPECT_EQ(jputchar(200, 0, 0, nullptr), 0);
  // The cell of 'A' has ink, and only inside its 8 x 8 cell.
  int ink = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 140; ++x)
      if (c.at(x, y)) {
        ++ink;
        EXPECT_TRUE(x >= 100 && x < 116 && y >= 1 && y < 9);
      }
  EXPECT_GT(ink, 10);
  // A byte above 127 draws nothing and leaves no gap.
  Canvas a(40, 10), b(40, 10);
  jouttextxy(0, 0, nullptr, "A\xC9" "B");
  const std::vector<uint8_t> withByte = b.bytes;
  Canvas d(40, 10);
  jouttextxy(0, 0, nullptr, "AB");
  EXPECT_EQ(d.bytes, withByte);
  // The byte 0xC9 adds no width: still 2 * 8.
  EXPECT_EQ(jtextwidth("A\xC9" "B", nullptr), 16);
}

TEST(JixText, MalformedFontsAreRefused) {
  const std::vector<uint8_t> good = FontWith(10);
  // The 16-bit little-endian offset of glyph 'A', read from the table at 17 + 2 * 'A'.
  const size_t glyphA = static_cast<size_t>(good[17 + 2 * 'A'] | good[18 + 2 * 'A'] << 8);
  // Returns a copy of the good font with one 16-bit value overwritten at the given offset.
  auto with = [&](size_t at, int16_t v) {
    std::vector<uint8_t> f = good;
    JFN_PutI16(f, at, v);
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"shorter than the table offset", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
      {"table past the end", with(15, static_cast<int16_t>(good.size() - 100))},
      {"negative table offset", with(15, -2)},
      {"glyph offset past the end", with(17 + 2 * 'A', static_cast<int16_t>(good.size() - 2))},
      {"negative glyph offset", with(17 + 2 * 'B', -1)},
      {"width 0", with(glyphA, 0)},
      {"width 73", with(glyphA, 73)},
      {"negative height", with(glyphA + 2, -1)},
      {"rows past the end", with(glyphA + 2, 400)},
      {"truncated bitmap", std::vector<uint8_t>(good.begin(), good.end() - 1)},
  };
  testutil::TempDir dir;
  testutil::WriteFile(dir.file("good.jfn"), good);
  uint8_t* loaded = jloadfont(dir.file("good.jfn").c_str());
  ASSERT_NE(loaded, nullptr);
  // The loader returns a heap copy equal to the file's bytes, freed with std::free.
  EXPECT_EQ(std::vector<uint8_t>(loaded, loaded + good.size()), good);
  std::free(loaded);
  for (const Case& t : cases) {
    testutil::WriteFile(dir.file("bad.jfn"), t.bytes);
    EXPECT_EQ(jloadfont(dir.file("bad.jfn").c_str()), nullptr) << t.what;
    // A refused font must also leave the archive-handle global null.
    EXPECT_EQ(OV_ArchiveFile, nullptr) << t.what;
  }
  EXPECT_EQ(jloadfont(dir.file("missing.jfn").c_str()), nullptr);
}

TEST(JixText, FontFromArchiveAndPasswordMismatch) {
  const std::vector<uint8_t> font = FontWith(8);
  testutil::TempDir dir;
  testutil::WriteFile(dir.file("a.ovb"), OVB_Build(31, {{"GUIFONT.JFN", font}}));
  testutil::WriteFile(dir.file("locked.ovb"), OVB_Build(31, {{"GUIFONT.JFN", font}}, "KEY"));
  OV_SetArchive(dir.file("a.ovb").c_str());
  uint8_t* loaded = jloadfont("guifont.jfn");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(jtextwidth("A", loaded), 8);
  std::free(loaded);
  OV_SetArchive(dir.file("locked.ovb").c_str());
  // With the password mismatch the loader ends the process with code 1.
  EXPECT_EXIT(jloadfont("guifont.jfn"), ::testing::ExitedWithCode(1), "");
}
