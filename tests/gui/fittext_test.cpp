// A name fitted to its room: stand-ins for letters the font lacks, the end kept behind a cut
// mark, measured with the font's own widths and drawn the same way under both drivers.
#include <string>
#include <vector>

#include "data/tools/jfn_writer.h"
#include "gui_fixture.h"
#include "support/test_util.h"

namespace {

// The GUI font as the build makes it.
const uint8_t* BuiltGuiFont() {
  static uint8_t* font = [] {
    OV_SetArchive((std::string(ORVANE_BIN_DIR) + "/guidata.ovb").c_str());
    uint8_t* f = jloadfont("guifont.jfn");
    OV_SetArchive(nullptr);
    return f;
  }();
  return font;
}

// A 248-character path whose file name (14 characters) fits a 383-pixel room with 48 of the
// folder's letters before it.
const std::string kLongPath = std::string(234, 'd') + "/last_name.OVM";

struct FitCase {
  const char* what;
  std::string name;
  int32_t width;
  std::string shown;
};

// Widths in the GUI font: '.' 4, most other letters 6 ("EXACT.OVM" is 52).
const std::vector<FitCase> kGuiFontCases = {
    {"short", "BOX.OVM", 383, "BOX.OVM"},
    {"exact fit", "EXACT.OVM", 52, "EXACT.OVM"},
    {"one pixel over", "EXACT.OVM", 51, "...CT.OVM"},
    {"248 characters", kLongPath, 383, "..." + std::string(48, 'd') + "/last_name.OVM"},
    {"non-ASCII", "mod\xc3\xa8le_\xc3\xbc.OVM", 383, "mod?le_?.OVM"},
    {"only non-ASCII", "\xc3\x84\xc3\x96\xc3\x9c", 383, "???"},
    {"three- and four-byte letters", "\xe6\xa8\xa1\xf0\x9f\x98\x80.OVM", 383, "??.OVM"},
    {"bytes outside UTF-8", "\xff\xfe.OVM", 383, "??.OVM"},
    {"a sequence cut short", "\xe2\x82" "B\xc3(", 383, "??B?("},
    {"overlong, surrogate, beyond U+10FFFF", "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80", 383, "?????????"},
    {"control code", "a\tb", 383, "a?b"},
    {"cut among stand-ins", [] {
       std::string s;
       for (int i = 0; i < 100; ++i) s += "\xc3\xbc";
       return s;
     }(), 60, "..." + std::string(8, '?')},
    {"empty", "", 383, ""},
};

TEST(FitText, GuiFont) {
  const uint8_t* font = BuiltGuiFont();
  ASSERT_NE(font, nullptr);
  for (const FitCase& c : kGuiFontCases) {
    const std::string shown = GUI_FitText(c.name.c_str(), c.width, font);
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_LE(jtextwidth(shown.c_str(), font), c.width) << c.what;
  }
}

// The built-in 8x8 font and a font that has neither '?' nor '.': the stand-in and the cut
// mark are glyphs the font draws.
TEST(FitText, OtherFonts) {
  const JFN_Glyph blank{{"..", ".."}}, ink{{"#.", ".#"}};
  const std::vector<uint8_t> sparse = JFN_Build({{' ', blank}, {'?', blank}, {'.', blank}, {'A', ink}, {'B', ink},
                                                 {'#', ink}, {'<', ink}},
                                                ' ');
  struct Case {
    const char* what;
    const uint8_t* font;
    const char* name;
    int32_t width;
    const char* shown;
  } cases[] = {
      {"built-in, fits", nullptr, "A\xc3\xa9" "B", 24, "A?B"},
      {"built-in, cut", nullptr, "ABCDEFGH", 40, "...GH"},
      {"no '?', no '.': fits", sparse.data(), "A\xc3\xa9" "B", 6, "A#B"},
      {"no '?', no '.': cut", sparse.data(), "AAAAB", 7, "<AB"},
      {"a letter the font keeps blank", sparse.data(), "AZ", 8, "A#"},
  };
  for (const Case& c : cases) EXPECT_EQ(GUI_FitText(c.name, c.width, c.font), c.shown) << c.what;
}

class FitTextDrawn : public guitest::GuiTest {};

// Under each driver the fitted name draws exactly its fitted text, and no pixel of it lies
// outside its room.
TEST_P(FitTextDrawn, DrawsTheFittedTextInsideItsRoom) {
  for (const FitCase& c : kGuiFontCases) {
    SCOPED_TRACE(c.what);
    guitest::WipePage(gui_color_face);
    GUI_PrintFitted(70, 25, c.width, c.name.c_str());
    const guitest::Page drawn = guitest::ReadPage(0);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        if (drawn.at(x, y) != Shown(gui_color_face)) {
          ASSERT_TRUE(x >= 70 && x < 70 + c.width && y >= 25 && y < 38) << x << "," << y;
        }
      }
    guitest::WipePage(gui_color_face);
    OVGFX_OutText(70, 25, gui_font, c.shown.c_str());
    EXPECT_TRUE(guitest::ReadPage(0) == drawn);
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, FitTextDrawn, testing::Values(guitest::Driver::Software, guitest::Driver::Direct3D),
                         guitest::DriverName);

}  // namespace
