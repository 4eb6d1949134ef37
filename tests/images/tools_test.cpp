// Files written by netpbm and ImageMagick, decoded by our readers and compared pixel for pixel
// (through the palette) with the tools' own decoding of the same file.
#include <algorithm>

#include "image_util.h"
#include "support/image_bytes.h"
#include "support/required_tool.h"

namespace {

// 13 x 7 (odd width), colours whose components are multiples of 4 so that 6-bit palettes
// hold them exactly.
Rgb PaletteImage(int colours) {
  // Every component is a multiple of 4, so it survives the shift to 6 bits, for example 252 >> 2 =
  // 63, and the comparison can shift back without loss.
  static const uint8_t table[16][3] = {{0, 0, 0},     {252, 0, 0},   {0, 252, 0},   {0, 0, 252},
                                       {252, 252, 252}, {128, 64, 32}, {4, 8, 12},   {200, 100, 0},
                                       {16, 160, 240}, {96, 96, 96},  {60, 0, 120}, {244, 200, 8},
                                       {40, 80, 160}, {180, 4, 92},  {12, 248, 128}, {120, 120, 0}};
  Rgb img{13, 7, {}};
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      // The index mixes x, y and their product so that neighbours differ, for example x = 1, y = 1
      // gives (3 + 5 + 1) % 12 = 9; with 2 colours only the first two entries appear.
      const uint8_t* c = table[(x * 3 + y * 5 + x * y) % colours];
      img.px.insert(img.px.end(), c, c + 3);
    }
  return img;
}

// 9 x 5 pixels of pseudo-random bytes: the top byte of each step of a linear congruential
// generator seeded with 5, the same on every run.
Rgb TrueColourImage() {
  Rgb img{9, 5, {}};
  uint32_t s = 5;
  for (int i = 0; i < img.w * img.h * 3; ++i) img.px.push_back(static_cast<uint8_t>((s = s * 1103515245u + 12345u) >> 24));
  return img;
}

struct Case {
  const char* what;
  const char* tool;     // the writer
  const char* command;  // {in} {out}
  Decoder decode;
  // Chooses both the source image and the check: palette entries at 6 bits, or grey indices.
  int colours;          // 0: true colour, read as grey indices
};

// Replaces only the first "{in}" and "{out}"; every command template here holds each of them once.
std::string Fill(std::string s, const std::string& in, const std::string& out) {
  s.replace(s.find("{in}"), 4, in);
  s.replace(s.find("{out}"), 5, out);
  return s;
}

std::string NetpbmReader(Decoder decode) {
  // Picks the netpbm reader by decoder: any decoder other than the PCX and BMP ones is taken as
  // IFF.
  return decode == jdecodepcx ? "pcxtoppm" : decode == jdecodebmp ? "bmptopnm" : "ilbmtoppm";
}

}  // namespace

TEST(ImageTools, DecodesLikeTheToolsThemselves) {
  const Case cases[] = {
      {"ppmtopcx 8-bit", "ppmtopcx", "ppmtopcx -8bit {in} > {out}", jdecodepcx, 12},
      {"ppmtobmp 8", "ppmtobmp", "ppmtobmp -bpp 8 {in} > {out}", jdecodebmp, 12},
      {"ppmtobmp 4", "ppmtobmp", "ppmtobmp -bpp 4 {in} > {out}", jdecodebmp, 12},
      {"ppmtobmp 1", "ppmtobmp", "ppmtobmp -bpp 1 {in} > {out}", jdecodebmp, 2},
      {"ppmtobmp 24", "ppmtobmp", "ppmtobmp -bpp 24 {in} > {out}", jdecodebmp, 0},
      {"ppmtoilbm compressed", "ppmtoilbm", "ppmtoilbm -maxplanes 8 -compress {in} > {out}", DecodeIff, 12},
      {"ppmtoilbm plain", "ppmtoilbm", "ppmtoilbm -maxplanes 8 -nocompress {in} > {out}", DecodeIff, 16},
      {"convert BMP3", "convert", "{conv} {in} -type Palette BMP3:{out}", jdecodebmp, 12},
      {"convert V5 BMP", "convert", "{conv} {in} -type Palette BMP:{out}", jdecodebmp, 12},
      {"convert V5 BMP 8-bit", "convert", "{conv} {in} -type Palette -colors 200 -depth 8 BMP:{out}", jdecodebmp, 16},
      {"convert top-down V5 BMP", "convert", "{conv} {in} -type Palette -define bmp:top-down=true BMP:{out}", jdecodebmp, 12},
      {"convert BMP3 24", "convert", "{conv} {in} -type TrueColor BMP3:{out}", jdecodebmp, 0},
      {"convert PCX", "convert", "{conv} {in} -type Palette PCX:{out}", jdecodepcx, 12},
  };
  const std::string conv = FindTool("convert"), ppmtoppm = FindTool("ppmtoppm");
  // The whole test is skipped without ppmtoppm, even though the convert cases read back through
  // convert alone.
  ORVANE_SKIP_WITHOUT_TOOL(!ppmtoppm.empty(), "netpbm", "ppmtoppm reads every file back");
  testutil::TempDir dir;
  std::string missing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case whose writer is absent is skipped on its own; only the package of the last one
    // skipped is remembered, and it is reported at the end.
    if (FindTool(c.tool).empty()) {
      missing = std::string(c.tool) == "convert" ? "ImageMagick" : "netpbm";
      continue;
    }
    const Rgb source = c.colours ? PaletteImage(c.colours) : TrueColourImage();
    const std::string in = WritePpm(dir.file("in.ppm"), source), out = dir.file("out.img");
    std::string command = c.command;
    // "{conv}" is swapped for the convert path before Fill handles the file names.
    if (command.find("{conv}") != std::string::npos) command.replace(command.find("{conv}"), 6, conv);
    ASSERT_EQ(RunTool(Fill(command, in, out)), 0);
    // The tool's own reading of the file it wrote.
    const std::string back = dir.file("back.ppm");
    // convert reads back to an 8-bit PPM, while netpbm's reader is piped through ppmtoppm, so that
    // either way ReadPpm gets a binary P6 with maxval 255.
    const std::string reader = std::string(c.tool) == "convert" ? conv + " " + out + " -depth 8 ppm:" + back
                                                              : NetpbmReader(c.decode) + " " + out + " | " + ppmtoppm + " > " + back;
    ASSERT_EQ(RunTool(reader), 0);
    Rgb expected;
    ASSERT_TRUE(ReadPpm(back, &expected));
    jpixels image;
    uint8_t palette[768] = {};
    ASSERT_TRUE(DecodeFile(c.decode, out, image, palette));
    ASSERT_EQ(image.width, expected.w);
    ASSERT_EQ(image.height, expected.h);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* e = &expected.px[(static_cast<size_t>(y) * expected.w + x) * 3];
        const uint8_t index = image.row(y)[x];
        if (c.colours) {
          // The decoder's palette holds 6-bit components, so each expected byte is shifted right
          // by 2 before it is compared.
          ASSERT_EQ(palette[3 * index], e[0] >> 2) << x << "," << y;
          ASSERT_EQ(palette[3 * index + 1], e[1] >> 2) << x << "," << y;
          ASSERT_EQ(palette[3 * index + 2], e[2] >> 2) << x << "," << y;
        } else {
          // Each term is truncated on its own, for example pure red (255, 0, 0) gives 255 * 30 /
          // 100 = 76.
          ASSERT_EQ(index, e[0] * 30 / 100 + e[1] * 59 / 100 + e[2] * 11 / 100) << x << "," << y;
        }
      }
  }
  // Reports the missing package as a skip only after every available case has run and passed.
  ORVANE_SKIP_WITHOUT_TOOL(missing.empty(), missing, "its files were not made");
}

// Refused kinds: only 8-bit single-plane PCX; no compressed or 16/32-bit BMP.
TEST(ImageTools, RefusesWhatItCannotRead) {
  const std::string conv = FindTool("convert");
  ORVANE_SKIP_WITHOUT_TOOL(!conv.empty(), "ImageMagick", "convert writes the refused kinds");
  testutil::TempDir dir;
  const std::string in = WritePpm(dir.file("in.ppm"), TrueColourImage());
  struct Refused {
    const char* command;
    Decoder decode;
  };
  const Refused cases[] = {
      {"{conv} {in} -type TrueColor PCX:{out}", jdecodepcx},  // three planes
      {"{conv} {in} -type Palette -compress RLE BMP3:{out}", jdecodebmp},
      {"{conv} {in} -type TrueColorAlpha BMP:{out}", jdecodebmp},  // 32-bit bit fields
      {"{conv} {in} -define bmp:subtype=RGB565 BMP:{out}", jdecodebmp},
  };
  // Every case writes over the same out.img, and each file is checked before the next command
  // runs.
  for (const Refused& r : cases) {
    std::string command = r.command;
    command.replace(command.find("{conv}"), 6, conv);
    const std::string out = dir.file("out.img");
    ASSERT_EQ(RunTool(Fill(command, in, out)), 0) << command;
    jpixels image;
    uint8_t palette[768];
    EXPECT_FALSE(DecodeFile(r.decode, out, image, palette)) << command;
  }
}

namespace {

// The tool's own decoding of an image file to RGB (ilbmtoppm, through ppmtoppm).
bool NetpbmRgb(const std::string& file, const testutil::TempDir& dir, Rgb* out) {
  const std::string back = dir.file("back.ppm");
  // ppmtoppm is looked up again here without a check, so callers must have skipped already when it
  // is absent.
  return RunTool("ilbmtoppm " + file + " | " + FindTool("ppmtoppm") + " > " + back) == 0 && ReadPpm(back, out);
}

// Six bit planes of 13 x 7 pixels whose indices run over all 64 entries.
testutil::Bytes SixPlaneBody(std::vector<uint8_t>* indices) {
  // ILBM interleaves the planes within each row: for each of the 7 rows, planes 0 to 5, each 2
  // bytes wide because 13 pixels are padded to 16 bits, most significant bit first.
  testutil::Bytes body;
  for (int y = 0; y < 7; ++y)
    for (int plane = 0; plane < 6; ++plane) {
      uint8_t bytes[2] = {0, 0};
      for (int x = 0; x < 13; ++x) {
        // The index runs over 6 bits, for example x = 12, y = 6 gives (60 + 78) % 64 = 10, which
        // sets planes 1 and 3; indices are recorded only on the plane-0 pass, so each pixel is
        // recorded once.
        const uint8_t v = static_cast<uint8_t>((x * 5 + y * 13) % 64);
        if (plane == 0) indices->push_back(v);
        if ((v >> plane) & 1) bytes[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      body.insert(body.end(), bytes, bytes + 2);
    }
  return body;
}

}  // namespace

// Hold-and-modify pictures hold colour changes, not palette indices: they are refused with
// their reason rather than read as thousands of wrong pixels.
TEST(ImageTools, HamPicturesAreRefused) {
  testutil::TempDir dir;
  std::vector<testutil::Bytes> files;
  // One made by netpbm where it can, and one of our own.
  const std::string in = WritePpm(dir.file("in.ppm"), TrueColourImage()), ham = dir.file("ham.iff");
  // The hand-made file below is tested whether or not netpbm is present; the netpbm file is added
  // only when ppmtoilbm ran and succeeded.
  const bool netpbm = testutil::HaveTool(!FindTool("ppmtoilbm").empty(), "netpbm", "ppmtoilbm writes a HAM picture");
  if (netpbm && RunTool("ppmtoilbm -ham6 " + in + " > " + ham) == 0) files.push_back(testutil::ReadFile(ham));
  std::vector<uint8_t> indices;
  // The hand-made file gets 48 bytes of 0x55 as its CMAP, so the only thing that can make it
  // refused is the CAMG chunk.
  files.push_back(testutil::Iff("ILBM", 13, 7, 6, 0, 0, testutil::Bytes(48, 0x55), SixPlaneBody(&indices), false,
                      testutil::Camg(0x800)));
  for (const testutil::Bytes& file : files) {
    FILE* f = tmpfile();
    std::fwrite(file.data(), 1, file.size(), f);
    std::rewind(f);
    // The info record starts zeroed, so a non-null refused field after the call can only come from
    // the decoder.
    jiffinfo info{};
    jpixels image;
    uint8_t palette[768];
    EXPECT_FALSE(jdecodeiff(f, &info, image, palette));
    std::fclose(f);
    ASSERT_NE(info.refused, nullptr);
    EXPECT_NE(std::string(info.refused).find("HAM"), std::string::npos) << info.refused;
  }
}

// Extra-half-brite: with 6 planes, entries 32-63 are entries 0-31 at half brightness, as
// netpbm decodes them.
TEST(ImageTools, ExtraHalfBriteDecodesLikeNetpbm) {
  ORVANE_SKIP_WITHOUT_TOOL(!FindTool("ilbmtoppm").empty() && !FindTool("ppmtoppm").empty(), "netpbm",
                           "ilbmtoppm reads the pictures");
  testutil::TempDir dir;
  std::vector<std::string> files;
  // netpbm writes one where its ppmtoilbm can; the other is made here, its 32-entry CMAP
  // read back by netpbm's own reader.
  const std::string in = WritePpm(dir.file("in.ppm"), PaletteImage(16)), ehb = dir.file("netpbm.iff");
  // If ppmtoilbm fails or is absent, only the hand-made file is checked.
  if (RunTool("ppmtoilbm -ehb " + in + " > " + ehb) == 0) files.push_back(ehb);
  testutil::Bytes cmap;
  for (int i = 0; i < 32; ++i)
    for (int c = 0; c < 3; ++c) cmap.push_back(static_cast<uint8_t>((i * 37 + c * 91 + 13) & 0xFF));
  std::vector<uint8_t> indices;
  const testutil::Bytes body = SixPlaneBody(&indices);
  const std::string own = dir.file("own.iff");
  testutil::WriteFile(own, testutil::Iff("ILBM", 13, 7, 6, 0, 0, cmap, body, false, testutil::Camg(0x80)));
  files.push_back(own);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    Rgb expected;
    ASSERT_TRUE(NetpbmRgb(file, dir, &expected));
    jpixels image;
    uint8_t palette[768] = {};
    ASSERT_TRUE(DecodeFile(DecodeIff, file, image, palette));
    ASSERT_EQ(image.width, expected.w);
    ASSERT_EQ(image.height, expected.h);
    int upper = 0;  // pixels of the half-bright entries
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* e = &expected.px[(static_cast<size_t>(y) * expected.w + x) * 3];
        const uint8_t index = image.row(y)[x];
        upper += index >= 32;
        for (int c = 0; c < 3; ++c) {
          // Components are compared at 6 bits for every index, so half-bright entries are checked
          // against netpbm's own halving.
          ASSERT_EQ(palette[3 * index + c], e[c] >> 2) << x << "," << y << " index " << +index;
        }
      }
    // For the hand-made file, the number of pixels at 32 and above must equal the count written,
    // showing that those indices were kept rather than folded onto 0 to 31.
    if (file == own) {
      EXPECT_EQ(upper, std::count_if(indices.begin(), indices.end(), [](uint8_t v) { return v >= 32; }));
    }
  }
}
