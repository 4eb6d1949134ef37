// The project's own data files as the build makes them into the programs' folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "jix95/jimage.h"
#include "shell/ov_archive.h"
#include "support/test_util.h"

namespace {

// ORVANE_BIN_DIR comes from the build, so these tests read the archive the build produced.
const std::string kArchive = std::string(ORVANE_BIN_DIR) + "/guidata.ovb";

// The distinct palette indices that appear anywhere in the image.
std::set<int> Indices(const jpixels& img) { return std::set<int>(img.data.begin(), img.data.end()); }

// Opens the entry through the archive and passes the stream to `decode`. False when the open or
// the decode fails; the stream is closed in either case after a successful open.
bool DecodeEntry(const char* name, bool (*decode)(FILE*, jpixels&, uint8_t*), jpixels& img, uint8_t* palette) {
  if (OV_OpenArchiveAware(name, nullptr) != OV_OPEN_OK) return false;
  const bool ok = decode(OV_ArchiveFile, img, palette);
  OV_CloseArchiveFile();
  return ok;
}

}  // namespace

TEST(DataFiles, GuiArchiveHoldsItsEntriesWithoutPassword) {
  ASSERT_TRUE(testutil::FileExists(kArchive));
  OV_SetArchive(kArchive.c_str());
  std::set<std::string> names;
  for (const OV_ArchiveEntry* e = OV_ArchiveDirectory->next; e; e = e->next) names.insert(e->name);
  // The set ignores directory order but needs exactly these four entries.
  EXPECT_EQ(names, (std::set<std::string>{"GUIFONT.JFN", "OVBW.PCX", "OVCOL.PCX", "MCURS1.BLK"}));
  // The programs supply an empty password: the field must decode to blanks.
  EXPECT_EQ(OV_ArchivePassword[0], 0);
  ASSERT_EQ(OV_OpenArchiveAware("guifont.jfn", nullptr), OV_OPEN_OK);
  OV_CloseArchiveFile();
}

TEST(DataFiles, GuiFontIsProportionalAndComplete) {
  OV_SetArchive(kArchive.c_str());
  // The name is looked up in the selected archive. Each test selects it again, so none depends on
  // the one before.
  uint8_t* font = jloadfont("guifont.jfn");
  ASSERT_NE(font, nullptr);
  EXPECT_LT(jtextwidth("i", font), jtextwidth("W", font));
  // 13 is the line height the font must report for any text.
  EXPECT_EQ(jtextheight("Ag", font), 13);
  for (int c = 32; c < 127; ++c) {
    const char text[2] = {static_cast<char>(c), 0};
    EXPECT_GE(jtextwidth(text, font), 2) << c;
  }
  // The font buffer is freed by the caller.
  std::free(font);
}

TEST(DataFiles, LogosAndCursor) {
  OV_SetArchive(kArchive.c_str());
  jpixels img;
  uint8_t palette[768] = {};
  ASSERT_TRUE(DecodeEntry("ovbw.pcx", jdecodepcx, img, palette));
  const std::set<int> bw = Indices(img);
  // Index 0 must appear, and it is the lowest index used.
  EXPECT_EQ(*bw.begin(), 0);  // transparent background
  EXPECT_LE(*bw.rbegin(), 5);  // GUI colours only
  // Byte 15 of the 768-byte palette (three bytes per index) is the first channel of index 5.
  EXPECT_EQ(palette[3 * 5], 63);  // the accent red
  ASSERT_TRUE(DecodeEntry("ovcol.pcx", jdecodepcx, img, palette));
  EXPECT_GT(Indices(img).size(), 8u);
  // A lambda without captures converts to the decoder's function-pointer type; it drops the
  // palette, which jdecodeblk does not take.
  ASSERT_TRUE(DecodeEntry("mcurs1.blk", [](FILE* f, jpixels& p, uint8_t*) { return jdecodeblk(f, p); }, img, palette));
  EXPECT_EQ(Indices(img), (std::set<int>{0, 1, 4}));
  // The top-left pixel is drawn and the top-right one is not.
  EXPECT_NE(img.row(0)[0], 0);  // the hot spot is the arrow's tip
  EXPECT_EQ(img.row(0)[img.width - 1], 0);
}

TEST(DataFiles, BuiltInFontHasAGlyphForEveryPrintableCode) {
  for (int c = 33; c < 127; ++c) {
    int ink = 0;
    // The built-in font has 8 bytes per character code; a glyph with any nonzero row has ink.
    for (int r = 0; r < 8; ++r) ink += jbuiltinfont[c * 8 + r] != 0;
    EXPECT_GT(ink, 0) << c;
  }
  // The space glyph must be entirely blank.
  for (int r = 0; r < 8; ++r) EXPECT_EQ(jbuiltinfont[' ' * 8 + r], 0);
}
