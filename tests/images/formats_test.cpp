// Hand-built files for the cases the tools do not write, and hostile bytes for every decoder.
#include <cstring>

#include "image_util.h"
#include "support/image_bytes.h"

namespace {

using testutil::Bmp;
using testutil::Bytes;
using testutil::Iff;
using testutil::Pcx;
using testutil::Put32BE;
using testutil::PutText;
using testutil::Small;

std::string Rows(jpixels& img) {
  std::string s;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) s += std::to_string(img.row(y)[x]) + (x + 1 < img.width ? " " : "");
    s += "|";
  }
  return s;
}

}  // namespace

TEST(ImagePcx, RunsStraddlingARowEndAreDropped) {
  // Row 0: a run of 5 sevens where 4 fit; row 1 starts with the next byte of the file.
  const Bytes file = Pcx(3, 2, 4, {0xC5, 7, 1, 2, 3, 4});
  jpixels img;
  uint8_t palette[768];
  ASSERT_TRUE(DecodeBytes(jdecodepcx, file, img, palette));
  EXPECT_EQ(Rows(img), "7 7 7|1 2 3|");
  EXPECT_EQ(palette[4], 1);  // read right after the data and the marker
  EXPECT_EQ(palette[255], 63);
  EXPECT_EQ(palette[256], 0);
  EXPECT_EQ(palette[767], 255 >> 2);
}

TEST(ImagePcx, RunsCountInTheLowSixBits) {
  // A run of none consumes its value; then 63 nines and 37 eights fill the row of 100.
  const Bytes file = Pcx(100, 1, 100, {0xC0, 5, 0xFF, 9, 0xE5, 8});
  jpixels img;
  uint8_t palette[768];
  ASSERT_TRUE(DecodeBytes(jdecodepcx, file, img, palette));
  const std::vector<uint8_t> row(img.row(0), img.row(0) + 100);
  std::vector<uint8_t> expected(63, 9);
  expected.resize(100, 8);
  EXPECT_EQ(row, expected);
  EXPECT_EQ(palette[4], 1) << "the palette follows the row's six bytes";
}

TEST(ImagePcx, TruncatedDataReadsAsFill) {
  Bytes file = Pcx(2, 2, 2, {5});
  file.resize(129);
  jpixels img;
  uint8_t palette[768];
  ASSERT_TRUE(DecodeBytes(jdecodepcx, file, img, palette));
  EXPECT_EQ(Rows(img), "5 255|255 255|");
  EXPECT_EQ(palette[0], 63);  // a missing palette reads as full components, kept inside 6 bits
}

// The header's origin and line length, and the kinds of PCX that are refused.
TEST(ImagePcx, HeaderFields) {
  struct Case {
    const char* what;
    Bytes file;
    const char* rows;  // null: refused
  };
  Bytes origin = Pcx(3, 2, 3, {1, 2, 3, 4, 5, 6});
  origin[4] = 2, origin[8] = 4, origin[6] = 1, origin[10] = 2;  // x from 2 to 4, y from 1 to 2
  Bytes maker = Pcx(1, 1, 1, {9}), depth = maker, planes = maker;
  maker[0] = 11, depth[3] = 4, planes[65] = 3;
  const Case cases[] = {
      {"origin away from 0", origin, "1 2 3|4 5 6|"},
      {"one byte a line", Pcx(1, 2, 1, {7, 0xC1, 8}), "7|8|"},
      {"lines shorter than the width", Pcx(3, 2, 2, {1, 2, 3, 4}), "1 2 0|3 4 0|"},
      {"no bytes a line", Pcx(2, 1, 0, {1, 2}), nullptr},
      {"another maker", maker, nullptr},
      {"4 bits a pixel", depth, nullptr},
      {"three planes", planes, nullptr},
  };
  for (const Case& c : cases) {
    jpixels img;
    uint8_t palette[768];
    const bool read = DecodeBytes(jdecodepcx, c.file, img, palette);
    ASSERT_EQ(read, c.rows != nullptr) << c.what;
    if (read) {
      EXPECT_EQ(Rows(img), c.rows) << c.what;
    }
  }
}

TEST(ImageBmp, DepthsAndPalettes) {
  uint8_t palette[768];
  std::memset(palette, 9, sizeof palette);
  jpixels img;
  // 1-bit, 10 wide: rows of 4 bytes; bottom row first.
  ASSERT_TRUE(DecodeBytes(jdecodebmp, Bmp(10, 2, 1, {0, 0, 0, 0, 252, 252, 252, 0}, {0xA0, 0x40, 0, 0, 0x80, 0xC0, 0, 0}),
                          img, palette));
  EXPECT_EQ(Rows(img), "1 0 0 0 0 0 0 0 1 1|1 0 1 0 0 0 0 0 0 1|");
  EXPECT_EQ(palette[3], 63);
  EXPECT_EQ(palette[6], 9);  // entries 2..255 stay the caller's
  // 4-bit of odd width: exactly width pixels per row.
  Bytes pal16;
  for (int i = 0; i < 16; ++i) pal16.insert(pal16.end(), {static_cast<uint8_t>(4 * i), 0, 0, 0});
  ASSERT_TRUE(DecodeBytes(jdecodebmp, Bmp(3, 1, 4, pal16, {0x12, 0x30, 0, 0}), img, palette));
  EXPECT_EQ(Rows(img), "1 2 3|");
  EXPECT_EQ(palette[3 * 15 + 2], 15);  // blue comes first in the file
  // 24-bit: grey indices.
  ASSERT_TRUE(DecodeBytes(jdecodebmp, Bmp(4, 1, 24, {}, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}), img, palette));
  EXPECT_EQ(Rows(img), "76 150 28 254|");
  EXPECT_EQ(palette[3 * 200], 50);
}

TEST(ImageBmp, LargeHeadersTopDownRowsAndShortPalettes) {
  uint8_t palette[768] = {};
  jpixels img;
  // A 124-byte header, two used colours, rows top-down (negative height).
  const Bytes file = Bmp(2, -2, 8, {0, 0, 200, 0, 0, 100, 0, 0}, {0, 1, 0, 0, 1, 1, 0, 0}, 124, 2);
  ASSERT_TRUE(DecodeBytes(jdecodebmp, file, img, palette));
  EXPECT_EQ(Rows(img), "0 1|1 1|");
  EXPECT_EQ(palette[0], 50);
  EXPECT_EQ(palette[4], 25);
}

TEST(ImageBmp, Refused) {
  jpixels img;
  uint8_t palette[768];
  Bytes compressed = Bmp(2, 2, 8, Bytes(1024, 0), Bytes(8, 0));
  compressed[30] = 1;
  Bytes noMagic = Bmp(2, 2, 8, Bytes(1024, 0), Bytes(8, 0));
  noMagic[0] = 'X';
  const Bytes cases[] = {
      compressed, noMagic,
      Bmp(2, 2, 16, {}, Bytes(8, 0)), Bmp(2, 2, 32, {}, Bytes(16, 0)), Bmp(2, 2, 2, {}, Bytes(8, 0)),
      Bmp(2, 2, 8, Bytes(1024, 0), Bytes(7, 0)),       // a short last row
      Bmp(0, 2, 8, Bytes(1024, 0), Bytes(8, 0)), Bmp(2, 0, 8, Bytes(1024, 0), Bytes(8, 0)),
      Bmp(-2, 2, 8, Bytes(1024, 0), Bytes(8, 0)), Bmp(2, INT32_MIN, 8, Bytes(1024, 0), Bytes(8, 0)),
      Bmp(40000, 40000, 24, {}, Bytes(8, 0)),
      Bmp(2, 2, 8, {}, Bytes(8, 0), 12),               // an OS/2 core header
  };
  for (const Bytes& b : cases) EXPECT_FALSE(DecodeBytes(jdecodebmp, b, img, palette));
}

TEST(ImageIff, PlanesChunkyPixelsAndPalettes) {
  uint8_t palette[768];
  std::memset(palette, 40, sizeof palette);
  jpixels img;
  jiffinfo info;
  // ILBM 20 wide, 8 planes: rows of 32 bytes (4 per plane). Pixel 0 has planes 0 and 7 set,
  // pixel 19 plane 1.
  Bytes row(32, 0);
  row[0] = 0x80, row[28] = 0x80, row[4 * 1 + 2] = 0x10;
  Bytes cmap;
  for (int i = 0; i < 48; ++i) cmap.push_back(static_cast<uint8_t>(4 * i));
  const Bytes file = Iff("ILBM", 20, 1, 8, 0, 0, cmap, row);
  FILE* f = tmpfile();
  std::fwrite(file.data(), 1, file.size(), f);
  std::rewind(f);
  ASSERT_TRUE(jdecodeiff(f, &info, img, palette));
  std::fclose(f);
  EXPECT_EQ(info.rowSize, 32);
  EXPECT_STREQ(info.type, "ILBM");
  EXPECT_EQ(img.row(0)[0], 129);
  EXPECT_EQ(img.row(0)[19], 2);
  EXPECT_EQ(img.row(0)[1], 0);
  EXPECT_EQ(palette[47], 47);  // the 16-colour CMAP in 6 bits
  EXPECT_EQ(palette[48], 40);  // bytes it did not fill stay as they were
  EXPECT_EQ(palette[3 * 40], 40);  // so do the half-bright entries of a picture that has none
  // ByteRun1 rows with a mask plane after the colour plane: plane 0 all set, mask clear.
  ASSERT_TRUE(DecodeBytes(DecodeIff, Iff("ILBM", 16, 1, 1, 1, 1, {}, {0xFF, 0xFF, 0xFF, 0x00}), img, palette));
  EXPECT_EQ(Rows(img), "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1|");
  // "PBM " is one byte per pixel whatever the plane count, rows padded to even widths.
  for (int planes : {8, 4}) {
    ASSERT_TRUE(DecodeBytes(DecodeIff, Iff("PBM ", 3, 2, planes, 0, 0, {}, {9, 200, 3, 0, 4, 5, 6, 0}), img, palette));
    EXPECT_EQ(Rows(img), "9 200 3|4 5 6|") << planes;
  }
  // The size takes both bytes of its BMHD fields.
  ASSERT_TRUE(DecodeBytes(DecodeIff, Iff("PBM ", 258, 257, 8, 0, 0, {}, Bytes(258 * 257, 7)), img, palette));
  EXPECT_EQ(img.width, 258);
  EXPECT_EQ(img.height, 257);
}

TEST(ImageIff, EveryGroupIdReadsAlike) {
  for (const char* group : {"FORM", "LIST", "CAT "}) {
    Bytes file = Iff("PBM ", 2, 1, 8, 0, 0, {}, {5, 6});
    std::memcpy(file.data(), group, 4);
    jpixels img;
    uint8_t palette[768];
    ASSERT_TRUE(DecodeBytes(DecodeIff, file, img, palette)) << group;
    EXPECT_EQ(Rows(img), "5 6|") << group;
  }
}

TEST(ImageIff, Refused) {
  jpixels img;
  uint8_t palette[768];
  Bytes badGroup = Iff("ILBM", 2, 1, 1, 0, 0, {}, {0, 0});
  badGroup[0] = 'X';
  const Bytes cases[] = {
      badGroup,
      Iff("ILBM", 2, 1, 1, 0, 0, {}, {0, 0}, true),          // BODY before BMHD
      Iff("ILBM", 16, 2, 1, 0, 0, {}, {0}),                   // a short row
      Iff("ILBM", 16, 1, 1, 0, 1, {}, {0x02, 1, 2, 3}),       // a literal past the row
      Iff("ILBM", 16, 1, 1, 0, 1, {}, {0xF0, 1}),             // a run past the row
      Iff("ILBM", 16, 1, 9, 0, 0, {}, Bytes(18, 0)),          // more planes than an index holds
      Iff("ILBM", 0, 1, 1, 0, 0, {}, {}),
  };
  for (const Bytes& b : cases) EXPECT_FALSE(DecodeBytes(DecodeIff, b, img, palette));
  Bytes noBody;
  PutText(noBody, "FORM");
  Put32BE(noBody, 4);
  PutText(noBody, "ILBM");
  EXPECT_FALSE(DecodeBytes(DecodeIff, noBody, img, palette));
}

TEST(ImagePak, PairsRunsAndLiterals) {
  struct Case {
    const char* what;
    Bytes file;
    std::string rows;
  };
  const Case cases[] = {
      {"runs and a literal", Small(3, 2, {3, 7, 0, 3, 1, 2, 3, 0, 1}), "7 7 7|1 2 3|"},
      {"ends early", Small(3, 2, {2, 5, 0, 1, 9, 9}), "5 5 0|0 0 0|"},
      {"end of file", Small(3, 2, {3, 4}), "4 4 4|0 0 0|"},
      {"empty pairs", Small(2, 1, {0, 0, 2, 8}), "8 8|"},
      {"run past the row end is cut", Small(3, 2, {5, 1, 3, 2}), "1 1 1|2 2 2|"},
      {"run past the block", Small(2, 1, {255, 6, 255, 6}), "6 6|"},
      {"literal past the row end", Small(2, 2, {0, 4, 1, 2, 3, 4, 2, 9}), "1 2|9 9|"},
      {"literal cut by the end of file", Small(3, 1, {0, 5, 1, 2}), "1 2 0|"},
  };
  for (const Case& c : cases) {
    jpixels img;
    ASSERT_TRUE(DecodeBytes(DecodePak, c.file, img, nullptr)) << c.what;
    EXPECT_EQ(Rows(img), c.rows) << c.what;
  }
}

TEST(ImageBlk, RowsAndShortReads) {
  jpixels img;
  ASSERT_TRUE(DecodeBytes(DecodeBlk, Small(2, 2, {1, 2, 3, 4}), img, nullptr));
  EXPECT_EQ(Rows(img), "1 2|3 4|");
  EXPECT_FALSE(DecodeBytes(DecodeBlk, Small(2, 2, {1, 2, 3}), img, nullptr));
  EXPECT_FALSE(DecodeBytes(DecodeBlk, Small(0, 2, {}), img, nullptr));
  EXPECT_FALSE(DecodeBytes(DecodeBlk, {1, 0}, img, nullptr));
  EXPECT_FALSE(DecodeBytes(DecodePak, Small(65535, 65535, {}), img, nullptr));  // beyond the pixel bound
}

TEST(ImageRemap, NearestColourTiesToTheLowestIndex) {
  uint8_t a[768] = {}, b[768] = {}, table[256];
  for (int i = 0; i < 256; ++i) a[3 * i] = a[3 * i + 1] = a[3 * i + 2] = static_cast<uint8_t>(i % 64);
  jremaptable(a, a, table);
  EXPECT_EQ(table[5], 5);
  EXPECT_EQ(table[69], 5);  // the same colour as entry 5
  // 8-bit components far apart: every entry still gets the nearest match.
  for (int i = 0; i < 768; ++i) a[i] = 255;
  b[3 * 7] = b[3 * 7 + 1] = b[3 * 7 + 2] = 10;
  jremaptable(a, b, table);
  EXPECT_EQ(table[0], 7);
  // Each component counts on its own: pure red, green and blue find their own kind.
  uint8_t rgb[768] = {}, bgr[768] = {};
  rgb[0] = rgb[4] = rgb[8] = 63;        // entries 0..2: red, green, blue
  bgr[2] = bgr[3 + 1] = bgr[6] = 63;    // entries 0..2: blue, green, red
  jremaptable(rgb, bgr, table);
  EXPECT_EQ(table[0], 2);
  EXPECT_EQ(table[1], 1);
  EXPECT_EQ(table[2], 0);
}

// Truncations at every length and random byte changes of valid files: every strict prefix is
// refused, but where the format reads a shorter file, and there it reads as the file with its
// missing tail filled; under the sanitizers this also shows that no decoder reads or writes
// outside its buffers or loops without end.
TEST(ImageHostile, TruncatedAndMutatedFiles) {
  Bytes pal(1024, 3);
  struct Seed {
    Decoder decode;
    Bytes file;
    size_t shortest = SIZE_MAX;  // the shortest prefix the format reads
    uint8_t fill = 0;            // what it reads past the end
  };
  const Bytes pbm = Iff("PBM ", 3, 2, 8, 0, 1, Bytes(6, 9), {0x03, 1, 2, 3, 4, 0xFD, 7});
  const Seed seeds[] = {
      // Rows and palette past the end read as 0xFF bytes.
      {jdecodepcx, Pcx(5, 4, 6, {0xC3, 1, 2, 3, 0xC6, 4, 0xC2, 5, 6, 7, 8, 9, 0xFF, 1, 1, 2, 3}), 128, 0xFF},
      {jdecodebmp, Bmp(5, 3, 8, pal, Bytes(24, 2))},
      {jdecodebmp, Bmp(5, -3, 4, Bytes(64, 1), Bytes(12, 0x35))},
      {jdecodebmp, Bmp(5, 3, 24, {}, Bytes(48, 200))},
      {jdecodebmp, Bmp(9, 2, 1, Bytes(8, 0), Bytes(8, 0xAA))},
      {DecodeIff, Iff("ILBM", 18, 2, 3, 1, 1, Bytes(24, 100), {0x05, 1, 2, 3, 4, 5, 6, 0xF7, 9, 0x05, 1, 2, 3, 4, 5, 6,
                                                                 0xF7, 8})},
      // The last chunk's pad byte is not needed.
      {DecodeIff, pbm, pbm.size() - 1},
      // Pairs stop at the end; the pixels they did not reach stay 0.
      {DecodePak, Small(4, 3, {4, 1, 0, 4, 1, 2, 3, 4, 2, 5, 2, 6, 0, 0, 3, 7, 0, 1}), 4},
      {DecodeBlk, Small(3, 3, Bytes(9, 4))},
  };
  uint32_t rng = 1;
  auto next = [&] { return rng = rng * 1664525u + 1013904223u; };
  for (size_t k = 0; k < std::size(seeds); ++k) {
    const Seed& seed = seeds[k];
    SCOPED_TRACE(k);
    jpixels img;
    uint8_t palette[768];
    EXPECT_TRUE(DecodeBytes(seed.decode, seed.file, img, palette));
    for (size_t n = 0; n < seed.file.size(); ++n) {
      Bytes cut(seed.file.begin(), seed.file.begin() + static_cast<long>(n));
      std::memset(palette, 0, sizeof palette);
      const bool read = DecodeBytes(seed.decode, cut, img, palette);
      ASSERT_EQ(read, n >= seed.shortest) << n;
      if (!read) continue;
      cut.resize(seed.file.size(), seed.fill);
      jpixels filled;
      uint8_t filledPalette[768] = {};
      ASSERT_TRUE(DecodeBytes(seed.decode, cut, filled, filledPalette)) << n;
      ASSERT_EQ(img.width, filled.width) << n;
      ASSERT_EQ(img.height, filled.height) << n;
      ASSERT_EQ(img.data, filled.data) << n;
      ASSERT_EQ(std::memcmp(palette, filledPalette, sizeof palette), 0) << n;
    }
    for (int round = 0; round < 400; ++round) {
      Bytes b = seed.file;
      for (int c = 0, changes = 1 + next() % 4; c < changes; ++c) b[next() % b.size()] = static_cast<uint8_t>(next() >> 24);
      if (DecodeBytes(seed.decode, b, img, palette)) {
        ASSERT_EQ(img.data.size(), static_cast<size_t>(img.width) * img.height);
      }
    }
  }
}
