// One small golden picture of the 2D primitives and both fonts together, in the GUI's colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "canvas.h"
#include "platform/png.h"
#include "shell/ov_archive.h"
#include "support/test_util.h"

TEST(JixGolden, PrimitivesAndText) {
  // The background is index 3, light grey in the colour table below.
  Canvas c(160, 48, 3);
  // The archive is unset right after the load, so later reads use plain files; the font is a heap
  // block that is freed with std::free.
  OV_SetArchive((std::string(ORVANE_BIN_DIR) + "/guidata.ovb").c_str());
  uint8_t* font = jloadfont("guifont.jfn");
  OV_SetArchive(nullptr);
  ASSERT_NE(font, nullptr);
  jcurcolor = 4;
  jbar(2, 2, 157, 20);
  jcurcolor = 0;
  jrectangle(1, 1, 158, 21);
  jcurcolor = 2;
  jline(150, 24, 100, 46);
  jfline(104, 24, 156, 40);
  jcurcolor = 5;
  // Both ends lie outside the surface, so this line is clipped on both sides.
  jline(-20, 47, 200, 30);
  jtextmode(0);
  jtextcolor(1);
  jouttextxy(6, 5, font, "Orvane 2.5: Gag, Tintbox!");
  jtextmode(2);
  jtextcolor(4);
  jtextbackground(0);
  jouttextxy(4, 28, nullptr, "Jix 8x8");
  jtextmode(1);
  jtextbackground(5);
  jouttextxy(4, 38, nullptr, "holes");
  std::free(font);
  ASSERT_TRUE(c.canariesIntact());

  // Indices 0..5 map to RGB; any other index fails the ASSERT.
  static const uint8_t colours[6][3] = {{0, 0, 0}, {100, 100, 100}, {152, 152, 152}, {204, 204, 204}, {252, 252, 252}, {252, 0, 0}};
  std::vector<uint8_t> rgb;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const uint8_t v = c.at(x, y);
      ASSERT_LT(v, 6);
      rgb.insert(rgb.end(), colours[v], colours[v] + 3);
    }
  const std::string golden = std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/jix/primitives_text.png";
  int w = 0, h = 0;
  std::vector<uint8_t> expected;
  const bool same = PL_ReadPNG(golden.c_str(), w, h, expected) && w == c.width && h == c.height && expected == rgb;
  // On a mismatch the drawing is written as .actual.png next to the golden file before the test
  // fails.
  if (!same) {
    const std::string actual = golden.substr(0, golden.size() - 4) + ".actual.png";
    PL_WritePNG(actual.c_str(), c.width, c.height, rgb);
    FAIL() << "differs from " << golden << "; the drawing is in " << actual;
  }
}
