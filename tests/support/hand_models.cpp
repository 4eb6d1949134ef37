/*
 * Builds OVM model files byte by byte for the tests, together with the PCX textures and shade
 * tables they name, and reads saved files back for comparison. Every model goes through ModelFile
 * or ModelFileWith, which nest Material and Segment chunks inside one main chunk 0x0303. A chunk
 * is a 16-bit id, then a 32-bit length that counts its own 6-byte header, then its body.
 * DamagedModels derives broken copies of UndamagedModel, and ExpectDamagedRefused checks that a
 * run refuses each one and leaves every file as it was. ReadModelFile turns bytes into a
 * FileModel, which ExpectSavedAsMeant and ExpectSameFaces compare by meaning.
 */
#include "support/hand_models.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <bit>
#include <cctype>
#include <cstdio>
#include <limits>
#include <map>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "engine/ov_records.h"
#include "ovm/ovm_bytes.h"
#include "support/test_util.h"

namespace handmodel {
namespace {

using ovmtest::Bytes;

// Brace lists fill these fields in order, so {"GOURTEX", 1, 16, 1, 2} is texture 1, 16 shades,
// table 1 and distance material 2. texture and table are positions in the model's texture and
// table name lists.
struct MaterialEntry {
  std::string name;
  int32_t texture, shades;
  uint8_t table;
  uint16_t mip = 0;  // with mip mapping, the file number of the four distance materials; 0 none
  int32_t method = 8;  // textured
  uint8_t base = 0;    // base colour
  float r = 255, g = 255, b = 255;
  bool mipOff = false;  // the distance materials kept with the flag off
  uint8_t environment = 0;
};

// material is a material's file number, vertex holds three indices into the segment's vertices,
// and u, v and shade give one value per corner.
struct FaceEntry {
  uint16_t material;
  int32_t vertex[3];
  float u[3], v[3], shade[3];
  int32_t back = -1;  // the back material's file number; -1: the front one
};

// xyz holds the vertices as flat x, y, z triples. flags is written unchanged into chunk 0x1020.
struct SegmentEntry {
  std::string name;
  std::vector<float> xyz;
  std::vector<FaceEntry> faces;
  uint32_t flags = 0;
};

// Writes one material as chunks 0x2101 (its name) to 0x2109, closed by an empty 0x2199.
// ReadModelFile starts a new material at each 0x2101, and the damaged models rename 0x2101 or
// 0x2199 to break that pairing.
void Material(Bytes& o, const MaterialEntry& m) {
  o.chunk(0x2101, [&](Bytes& b) { b.str(m.name); });
  o.chunk(0x2102, [&](Bytes& b) { b.i32(m.method); });
  o.chunk(0x2103, [&](Bytes& b) { b.i32(m.texture); });
  o.chunk(0x2104, [&](Bytes& b) { b.u8(m.base); });
  o.chunk(0x2105, [&](Bytes& b) { b.i32(m.shades); });
  o.chunk(0x2106, [&](Bytes& b) { b.u8(m.table); });
  o.chunk(0x2107, [&](Bytes& b) { b.u8(m.environment).u8(0); });
  o.chunk(0x2108, [&](Bytes& b) {
    // The flag byte is 1 only when a distance material is named and mipOff is false. It is
    // followed by that number four times, then the bytes 1 to 4 (all zeros when there is none).
    // ReadModelFile reads back the flag and the four numbers.
    b.u8(m.mip && !m.mipOff ? 1 : 0);
    for (int k = 0; k < 4; ++k) b.u16(m.mip);
    for (int k = 0; k < 4; ++k) b.u8(static_cast<uint8_t>(m.mip ? k + 1 : 0));
  });
  // The colour is four floats, the last one always 255.
  o.chunk(0x2109, [&](Bytes& b) { b.f32(m.r).f32(m.g).f32(m.b).f32(255); });
  o.chunk(0x2199, [](Bytes&) {});
}

// Writes one segment's chunks: name, flags, vertices and faces, then a fixed pivot, matrix, three
// empty key lists and links, so every segment built here has the same trailing chunks.
void Segment(Bytes& o, const SegmentEntry& s) {
  o.chunk(0x1010, [&](Bytes& b) { b.str(s.name); });
  o.chunk(0x1020, [&](Bytes& b) { b.u32(s.flags); });
  o.chunk(0x1030, [&](Bytes& b) {
    // The count is the number of whole triples, and a trailing partial triple is neither counted
    // nor written. Each vertex is three floats plus the 16-bit values 0, 0, -1024.
    b.i32(static_cast<int32_t>(s.xyz.size() / 3));
    for (size_t i = 0; i + 2 < s.xyz.size(); i += 3) b.f32(s.xyz[i]).f32(s.xyz[i + 1]).f32(s.xyz[i + 2]).i16(0).i16(0).i16(-1024);
  });
  o.chunk(0x1040, [&](Bytes& b) {
    b.i32(static_cast<int32_t>(s.faces.size()));
    for (const FaceEntry& f : s.faces) {
      // A face record is 61 bytes: two 16-bit material numbers (the back repeats the front when
      // back is negative), three 32-bit corners, nine floats (u, v and shade per corner), then
      // three 16-bit values and three bytes. ReadModelFile steps through faces by the same 61
      // bytes.
      b.u16(f.material).u16(f.back < 0 ? f.material : static_cast<uint16_t>(f.back));
      for (const int32_t v : f.vertex) b.i32(v);
      for (const float* values : {f.u, f.v, f.shade})
        for (int k = 0; k < 3; ++k) b.f32(values[k]);
      b.i16(0).i16(0).i16(-1024).u8(0x6).u8(0).u8(0);
    }
  });
  o.chunk(0x1F00, [](Bytes& b) { b.f32(0).f32(0).f32(0); });
  // The 4 x 4 matrix is the identity, since k % 5 == 0 picks entries 0, 5, 10 and 15.
  o.chunk(0x1F10, [](Bytes& b) {
    for (int k = 0; k < 16; ++k) b.f32(k % 5 == 0 ? 1.0f : 0.0f);
  });
  // These are the rotation, position and scale key lists, each with a count of 0.
  for (const uint16_t keys : {0x1F20, 0x1F30, 0x1F40}) o.chunk(keys, [](Bytes& b) { b.i32(0); });
  // A link of -1 means no first child, no next sibling and no parent, in the order that linked in
  // DisagreeingModels sets them.
  o.chunk(0x1F50, [](Bytes& b) { b.i32(-1).i32(-1).i32(-1); });
}

// Writes a 16-bit count, then the names. ReadModelFile reads them back as zero-ended strings.
void Names(Bytes& o, uint16_t id, const std::vector<std::string>& names) {
  o.chunk(id, [&](Bytes& b) {
    b.u16(static_cast<uint16_t>(names.size()));
    for (const std::string& n : names) b.str(n);
  });
}

// A model file whose segments chunk holds what `segmentsBody` writes (after its count).
// `materialsFirst`: the materials chunk goes ahead of the table and texture names.
std::vector<uint8_t> ModelFileWith(const std::string& name, const std::vector<std::string>& tables,
                                   const std::vector<std::string>& textures,
                                   const std::vector<MaterialEntry>& materials, bool materialsFirst,
                                   const std::function<void(Bytes&)>& segmentsBody) {
  // The main chunk nests every other chunk, and chunk 0x0000 holds the float 2.5 ahead of all the
  // rest.
  Bytes o;
  o.chunk(0x0303, [&](Bytes& m) {
    m.chunk(0x0000, [](Bytes& b) { b.f32(2.5f); });
    auto materialChunk = [&] {
      m.chunk(0x2100, [&](Bytes& b) {
        for (const MaterialEntry& s : materials) Material(b, s);
      });
    };
    // The same materialChunk is written in one of two places; that is all materialsFirst changes.
    if (materialsFirst) materialChunk();
    Names(m, 0x2000, tables);
    Names(m, 0x2010, textures);
    if (!materialsFirst) materialChunk();
    m.chunk(0x0100, [&](Bytes& b) { b.str(name); });
    m.chunk(0x0101, [](Bytes& b) { b.i32(0); });
    // segmentsBody writes the segment list's body from its count onwards, so a caller can make
    // counts or contents disagree.
    m.chunk(0x1000, segmentsBody);
  });
  return o.b;
}

std::vector<uint8_t> ModelFile(const std::string& name, const std::vector<std::string>& tables,
                               const std::vector<std::string>& textures, const std::vector<MaterialEntry>& materials,
                               const std::vector<SegmentEntry>& segments, bool materialsFirst = false) {
  return ModelFileWith(name, tables, textures, materials, materialsFirst, [&](Bytes& b) {
    b.i32(static_cast<int32_t>(segments.size()));
    for (const SegmentEntry& s : segments) Segment(b, s);
  });
}

// A table file of one row per shade level, each mapping every colour to itself.
std::vector<uint8_t> TableFile(int rows) {
  Bytes b;
  b.i32(0).i32(rows);
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < 256; ++i) b.u8(static_cast<uint8_t>(i));
  return b.b;
}

// Squares alternates 60 and 140 in 8 x 8 blocks. Stripes rises by 20 every 16 columns, from 20 to
// 160 across 128 columns. Plain is 90 everywhere. None of them reaches 0xC0, so Pcx writes their
// pixels without run prefixes.
uint8_t Squares(int x, int y) { return ((x / 8 + y / 8) & 1) ? 60 : 140; }
uint8_t Stripes(int x, int) { return static_cast<uint8_t>(20 + 20 * (x / 16)); }
uint8_t Plain(int, int) { return 90; }
// Picks an entry of kBackFamilies by quadrant: 0 for the left half of the upper rows and 1 for the
// right half, then 2 and 3 for the same halves of the lower rows (y >= h / 2).
uint8_t BackQuadrant(int x, int y, int w, int h) { return kBackFamilies[(x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0)]; }

// n with leading zeros to `width` digits.
std::string Padded(int n, size_t width) {
  // Padded(7, 3) is "007". A number with width digits or more comes back unchanged.
  const std::string digits = std::to_string(n);
  return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

}  // namespace

// Writes an 8-bit PCX image: the 128-byte header, the pixels run-length coded row by row, then the
// marker byte 12 and a 256-entry RGB palette.
std::vector<uint8_t> Pcx(int w, int h, uint8_t (*pixel)(int x, int y)) {
  std::vector<uint8_t> b(128, 0);
  // The header starts with 10 as the PCX tag, 5 as the version, 1 for run-length coding and 8 bits
  // per pixel. Bytes 8 to 11 hold the last column and last row, little-endian, so a 64-wide image
  // stores 63.
  b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8;
  b[8] = static_cast<uint8_t>(w - 1), b[9] = static_cast<uint8_t>((w - 1) >> 8);
  b[10] = static_cast<uint8_t>(h - 1), b[11] = static_cast<uint8_t>((h - 1) >> 8);
  // One colour plane, w bytes per line, and palette type 1.
  b[65] = 1, b[66] = static_cast<uint8_t>(w), b[67] = static_cast<uint8_t>(w >> 8), b[68] = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t p = pixel(x, y);
      // 0xC1 is a run of one, so the byte after it is taken as the pixel itself; a pixel of 0xC5
      // becomes C1 C5.
      if (p >= 0xC0) b.push_back(0xC1);  // a byte that would read as a run count
      b.push_back(p);
    }
  b.push_back(12);
  // Palette entry i is red i, green i * 5 cut to a byte, and blue 255 - i, so entry 60 is 60, 44,
  // 195.
  for (int i = 0; i < 256; ++i) {
    b.push_back(static_cast<uint8_t>(i));
    b.push_back(static_cast<uint8_t>((i * 5) & 0xFF));
    b.push_back(static_cast<uint8_t>(255 - i));
  }
  return b;
}

// Writes a model naming `textures` 8 x 8 textures (prefix + T000.PCX onwards), `tables` 4-row
// tables (prefix + S00.TAB onwards) and `materials` materials, with one segment holding one face,
// and writes every named file too. Material i uses texture i % textures and table i % tables, or 0
// when there are none. Numbers with more digits than the padding simply make longer names.
void WriteManyItemsModel(const std::string& folder, const std::string& name, int textures, int materials,
                         int tables, const std::string& prefix) {
  std::vector<std::string> textureNames, tableNames;
  const std::vector<uint8_t> image = Pcx(8, 8, Plain), table = TableFile(4);
  for (int i = 0; i < textures; ++i) {
    textureNames.push_back(prefix + "T" + Padded(i, 3) + ".PCX");
    testutil::WriteFile(folder + "/" + textureNames.back(), image);
  }
  for (int i = 0; i < tables; ++i) {
    tableNames.push_back(prefix + "S" + Padded(i, 2) + ".TAB");
    testutil::WriteFile(folder + "/" + tableNames.back(), table);
  }
  std::vector<MaterialEntry> mats;
  for (int i = 0; i < materials; ++i)
    mats.push_back({prefix + "M" + Padded(i, 3), textures ? i % textures : 0, 4, static_cast<uint8_t>(tables ? i % tables : 0)});
  const SegmentEntry seg{"ONE", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, {0, 1, 2}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}}}};
  testutil::WriteFile(folder + "/" + name, ModelFile("MANY", tableNames, textureNames, mats, {seg}));
}

// Each of the first three rows goes well past one limit and carries the refusal message. The last
// row sits exactly on every limit (256 textures, 512 materials, 32 tables) and has an empty
// message, meaning the model must open.
const ManyItems kManyItemsCases[4] = {
    {300, 4, 2, "MANY.OVM holds 300 textures; at most 256 can be edited."},
    {2, 600, 2, "MANY.OVM holds 600 materials; at most 512 can be edited."},
    {2, 4, 40, "MANY.OVM holds 40 shade tables; at most 32 can be edited."},
    {256, 512, 32, ""},
};

// For each driver and row, writes the model into a new folder, runs the program there, and checks
// that no file was added or removed. A row with a message must end with code 1, print the message
// and leave MANY.OVM unchanged byte for byte. The row without one must end with code 0, and
// `opened` receives the written and the saved bytes.
void ExpectManyItemsHandled(const std::vector<std::string>& drivers,
                            const std::function<Run(const std::string& folder, const std::string& driver)>& run,
                            const std::function<void(const std::vector<uint8_t>& written,
                                                     const std::vector<uint8_t>& saved)>& opened) {
  for (const std::string& driver : drivers) {
    for (const ManyItems& c : kManyItemsCases) {
      SCOPED_TRACE(std::to_string(c.textures) + " textures, " + std::to_string(c.materials) + " materials, " +
                   std::to_string(c.tables) + " tables, Direct3D " + driver);
      testutil::TempDir dir;
      WriteManyItemsModel(dir.path(), "MANY.OVM", c.textures, c.materials, c.tables);
      const std::vector<uint8_t> written = testutil::ReadFile(dir.file("MANY.OVM"));
      const size_t files = FilesIn(dir.path());
      const Run r = run(dir.path(), driver);
      EXPECT_EQ(FilesIn(dir.path()), files);
      // *c.message tests only the first character, so an empty message means the model is to be
      // accepted.
      if (*c.message) {
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(testutil::ReadFile(dir.file("MANY.OVM")) == written);
      } else {
        EXPECT_EQ(r.code, 0) << r.err;
        opened(written, testutil::ReadFile(dir.file("MANY.OVM")));
      }
    }
  }
}

// Counts the entries directly inside the folder, subfolders included, without descending into
// them.
size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// Writes two textures (a 64 x 64 check and a 128 x 32 stripe) and tables of 32 and 16 rows.
// GOURTEX names FARTEX, file number 2, as its distance material. The plate's u and v run up to 4,
// and the band's values go below 0 and above 1.
void WriteMappingModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/T64.PCX", Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/STRIPE.PCX", Pcx(128, 32, Stripes));
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  testutil::WriteFile(folder + "/GLASS.TAB", TableFile(16));
  const std::vector<MaterialEntry> materials = {
      {"CHECK", 0, 32, 0}, {"GOURTEX", 1, 16, 1, 2}, {"FARTEX", 1, 8, 1}};
  // The plate faces the viewer at z = -1; the band lies below it.
  const SegmentEntry plate{"PLATE",
                          {-2, -2, -1, 2, -2, -1, 2, 2, -1, -2, 2, -1},
                          {{0, {0, 1, 2}, {0, 0, 4}, {4, 0, 0}, {0.25f, 0.5f, 0.75f}},
                           {0, {0, 2, 3}, {0, 4, 4}, {4, 0, 4}, {1.0f, 0.5f, 0.125f}}}};
  const SegmentEntry band{"BAND",
                         {-2, -3, -1, 2, -3, -1, 2, -2.5f, -1, -2, -2.5f, -1},
                         {{1, {0, 1, 2}, {0.5f, 0.0625f, 0.9375f}, {0.5f, 0.0625f, 0.0625f}, {0.5f, 0.25f, 0.75f}},
                          {1, {0, 2, 3}, {-0.5f, 1.5f, 2.25f}, {-1.25f, 0.375f, 3.0f}, {0.0f, 1.5f, -0.25f}},
                          {1, {0, 1, 3}, {0.125f, 0.5f, 0.875f}, {0.875f, 0.5f, 0.125f}, {0.375f, 0.625f, 0.875f}}}};
  testutil::WriteFile(folder + "/" + name,
                      ModelFile("MAPPING", {"SHADE.TAB", "GLASS.TAB"}, {"T64.PCX", "STRIPE.PCX"}, materials, {plate, band}));
}

// PLAIN draws with method 5 over 32 shades, and NOSHADE with method 3 and no shades. The faces' u
// and v run outside 0..1, and the third face uses NOSHADE.
void WriteUntexturedModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  // No texture names: every material's texture slot is empty.
  const std::vector<MaterialEntry> materials = {{"PLAIN", 0, 32, 0, 0, 5}, {"NOSHADE", 0, 0, 0, 0, 3}};
  const SegmentEntry sheet{"SHEET",
                           {-2, -2, -1, 2, -2, -1, 2, 2, -1, -2, 2, -1},
                           {{0, {0, 1, 2}, {0.25f, 0.75f, 2.5f}, {-0.5f, 1.25f, 0.125f}, {0.25f, 0.5f, 0.75f}},
                            {0, {0, 2, 3}, {0, 1, 4}, {4, 0, 1}, {1.0f, 0.5f, 0.125f}},
                            {1, {0, 1, 3}, {0.5f, -1.5f, 3.0f}, {0.375f, 0.625f, 2.0f}, {0.25f, 0.5f, 1.5f}}}};
  testutil::WriteFile(folder + "/" + name, ModelFile("UNTEXTURED", {"SHADE.TAB"}, {}, materials, {sheet}));
}

// Writes eleven plates, each with NaN, infinity or 1e30 put into the rotation, position or scale
// key, the pivot, the matrix, the vertices, the normals or the first face's u; everything else
// keeps the Plate defaults.
void WriteNonFiniteModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/T64.PCX", Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity(),
              huge = 1e30f;
  const std::vector<MaterialEntry> materials = {
      {"CHECK", 0, 32, 0}, {"GOURTEX", 0, 32, 0, 0, 30}, {"SHINY", 0, 32, 0, 0, 8, 0, 255, 255, 255, false, 1}};
  struct Plate {
    const char* name;
    std::array<float, 4> turn = {0, 0, 0, 1};  // the rotation key's quaternion
    std::array<float, 3> position = {0, 0, 0}, scale = {1, 1, 1}, pivot = {0, 0, 0};
    std::array<float, 16> matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 12> xyz = {-2, -2, -1, 2, -2, -1, 2, 2, -1, -2, 2, -1};
    std::array<int16_t, 3> normal = {0, 0, -1024};  // of every vertex
    std::array<float, 3> u = {0, 0.5f, 1};        // of the first face
  };
  const Plate plates[] = {
      {.name = "NANTURN", .turn = {nan, 0, 0, 1}},
      {.name = "HUGETURN", .turn = {huge, 0, 0, 1}},
      {.name = "ENDLESSTURN", .turn = {inf, -inf, 0, 1}},
      {.name = "FARAWAY", .position = {huge, 0, 0}, .scale = {huge, huge, huge}},
      {.name = "NOWHERE", .position = {nan, nan, nan}},
      {.name = "ENDLESS", .position = {inf, -inf, 0}, .scale = {inf, -inf, inf}},
      {.name = "PIVOTED", .pivot = {huge, nan, -inf}},
      {.name = "MATRIX", .matrix = {nan, huge, 0, 0, -huge, inf, 0, 0, 0, 0, -inf, 0, huge, nan, inf, 1}},
      {.name = "POINTS", .xyz = {nan, -2, -1, huge, -2, -1, 2, inf, -1, -2, 2, -huge}},
      {.name = "NORMALS", .turn = {huge, huge, 0, 1}, .normal = {32767, -32768, -32768}},
      {.name = "MAPPED", .u = {nan, inf, -huge}},
  };
  // The 26-byte head of every key: a 32-bit value, a 16-bit value, three floats and 8 bytes, all
  // zero.
  auto header = [](Bytes& b) { b.i32(0).u16(0).f32(0).f32(0).f32(0).zeros(8); };
  testutil::WriteFile(
      folder + "/" + name,
      ModelFileWith("NONFINITE", {"SHADE.TAB"}, {"T64.PCX"}, materials, false, [&](Bytes& o) {
        o.i32(static_cast<int32_t>(std::size(plates)));
        for (size_t k = 0; k < std::size(plates); ++k) {
          const Plate& p = plates[k];
          o.chunk(0x1010, [&](Bytes& b) { b.str(p.name); });
          o.chunk(0x1020, [](Bytes& b) { b.u32(0x20); });  // the normals turned with the segment
          o.chunk(0x1030, [&](Bytes& b) {
            b.i32(4);
            for (int i = 0; i < 4; ++i)
              b.f32(p.xyz[3 * i]).f32(p.xyz[3 * i + 1]).f32(p.xyz[3 * i + 2]).i16(p.normal[0]).i16(p.normal[1]).i16(
                  p.normal[2]);
          });
          o.chunk(0x1040, [&](Bytes& b) {
            b.i32(2);
            // Plate k puts its two faces on materials k % 3 and (k + 1) % 3, so plate 2 uses SHINY
            // then CHECK.
            const uint16_t first = static_cast<uint16_t>(k % 3), second = static_cast<uint16_t>((k + 1) % 3);
            // Each material number is written for front and back alike. The first face takes its u
            // from the plate, while its v and shade are fixed.
            b.u16(first).u16(first).i32(0).i32(1).i32(2);
            for (const float u : p.u) b.f32(u);
            b.f32(0.25f).f32(0.75f).f32(0).f32(0.25f).f32(0.5f).f32(1);
            b.i16(0).i16(0).i16(-1024).u8(0x6).u8(0).u8(0);
            b.u16(second).u16(second).i32(0).i32(2).i32(3);
            b.f32(0.125f).f32(1).f32(0).f32(1).f32(0.5f).f32(0.375f).f32(0.5f).f32(0.75f).f32(0.125f);
            b.i16(0).i16(0).i16(-1024).u8(0x6).u8(0).u8(0);
          });
          o.chunk(0x1F00, [&](Bytes& b) { b.f32(p.pivot[0]).f32(p.pivot[1]).f32(p.pivot[2]); });
          o.chunk(0x1F10, [&](Bytes& b) {
            for (const float m : p.matrix) b.f32(m);
          });
          // A rotation list of one key: the count, the head, the quaternion, 64 zero bytes and the
          // quaternion again, which is 122 bytes after the count.
          o.chunk(0x1F20, [&](Bytes& b) {
            b.i32(1);
            header(b);
            for (const float q : p.turn) b.f32(q);
            b.zeros(64);
            for (const float q : p.turn) b.f32(q);
          });
          // Position and scale lists of one key each: the count, the head, three floats and 64
          // zero bytes. That makes 102 bytes per key, the size DisagreeingModels inserts for a
          // position key beyond its count.
          for (const auto& key : {std::pair{uint16_t{0x1F30}, p.position}, std::pair{uint16_t{0x1F40}, p.scale}})
            o.chunk(key.first, [&](Bytes& b) {
              b.i32(1);
              header(b);
              b.f32(key.second[0]).f32(key.second[1]).f32(key.second[2]).zeros(64);
            });
          o.chunk(0x1F50, [](Bytes& b) { b.i32(-1).i32(-1).i32(-1); });
        }
      }));
}

// Writes values a driver may not hold as they are. They include u, v and shade off the grid, huge,
// infinite or NaN, and materials whose texture is missing (GONE.PCX) or a single pixel (T1.PCX).
// There are also 0-shade materials of methods 4, 12, 48 and 3, and fronts lying over backs that
// read different things.
void WriteUnheldValuesModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/T64.PCX", Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/T1.PCX", Pcx(1, 1, Plain));
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  // GONE.PCX is named but not written.
  const std::vector<MaterialEntry> materials = {
      {"CHECK", 0, 32, 0},        {"GONE", 1, 16, 0},           {"ONE", 2, 16, 0},
      {"INK", 0, 0, 0, 0, 4},     {"LITTEX", 0, 0, 0, 0, 12},   {"COLTEX", 0, 0, 0, 0, 48},
      {"NOSHADE", 0, 0, 0, 0, 3}, {"GOURTEX", 0, 32, 0, 0, 30}, {"NEAR", 1, 16, 0, 2},  // distance material ONE
  };
  // ReadModelFile keeps face values as raw 32-bit patterns, so a comparison shows whether these
  // exact NaN bits survive a save.
  const float nan = std::bit_cast<float>(0x7FC00123u), inf = std::numeric_limits<float>::infinity();
  const std::vector<float> square = {-2, -2, -1, 2, -2, -1, 2, 2, -1, -2, 2, -1};
  // Off the 16.16 grid, far outside 0..1, and no numbers at all.
  const SegmentEntry odd{"ODD",
                         square,
                         {{0, {0, 1, 2}, {0.755804181f, 150.0f, -5000.0f}, {40000.0f, nan, inf}, {-5000.0f, -inf, nan}},
                          {0, {0, 2, 3}, {0.1f, 0.3f, 0.7f}, {0.2f, 0.6f, 0.9f}, {0.33f, 0.66f, 0.99f}}}};
  // 0-shade materials whose handlers draw the face's own shade; a front without a readable
  // texture or without shades over a back that reads them; a distance material reading the
  // faces of one whose texture was not read.
  FaceEntry noTexture{1, {0, 1, 2}, {0.125f, 0.5f, 0.875f}, {0.25f, 0.75f, 0.5f}, {0.25f, 0.5f, 0.75f}, 0};
  FaceEntry noShades{6, {0, 2, 3}, {0.125f, 0.5f, 0.875f}, {0.25f, 0.75f, 0.5f}, {0.25f, 0.5f, 0.75f}, 7};
  const SegmentEntry sides{"SIDES",
                           {-2, -5, -1, 2, -5, -1, 2, -3, -1, -2, -3, -1},
                           {{3, {0, 1, 2}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.25f, 0.5f, 0.75f}},
                            {4, {0, 2, 3}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.25f, 0.5f, 0.75f}},
                            {5, {0, 1, 3}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.25f, 0.5f, 0.75f}},
                            noTexture,
                            noShades,
                            {8, {0, 1, 3}, {0.375f, 0.625f, 0.0625f}, {0.5f, 0.25f, 0.125f}, {0.1f, 0.2f, 0.3f}}},
                           OV_SEG_VISIBLE};
  // The texture list names three files, of which only the first and third exist.
  testutil::WriteFile(folder + "/" + name, ModelFile("UNHELD", {"SHADE.TAB"}, {"T64.PCX", "GONE.PCX", "T1.PCX"},
                                                     materials, {odd, sides}));
}

// Writes one textured face over a w x h check texture. The material names table 0 although the
// model names no tables.
void WriteAspectModel(const std::string& folder, const std::string& name, int w, int h) {
  testutil::WriteFile(folder + "/ASPECT.PCX", Pcx(w, h, Squares));
  const SegmentEntry plate{"PLATE",
                           {-2, -2, -1, 2, -2, -1, 2, 2, -1},
                           {{0, {0, 1, 2}, {0.125f, 0.875f, 0.875f}, {0.875f, 0.125f, 0.875f}, {0.5f, 0.5f, 0.5f}}}};
  testutil::WriteFile(folder + "/" + name, ModelFile("ASPECT", {}, {"ASPECT.PCX"}, {{"PLATE", 0, 16, 0}}, {plate}));
}

// Writes a square of four faces fanned round a centre vertex, index 4, all on one material. That
// material has the given method, 0 shades, base colour 230 and colour 255, 150, 0, and no textures
// or tables are named.
void WriteWireModel(const std::string& folder, const std::string& name, int32_t method) {
  // Orange: entry 230 of the engine's palette (the colour cube's 5, 3, 0) and near it in RGB.
  const std::vector<MaterialEntry> materials = {{"WIRE", 0, 0, 0, 0, method, 230, 255, 150, 0}};
  const SegmentEntry plate{"PLATE",
                           {-2, -2, -1, 2, -2, -1, 2, 2, -1, -2, 2, -1, 0, 0, -1},
                           {{0, {0, 1, 4}, {}, {}, {1, 1, 1}},
                            {0, {1, 2, 4}, {}, {}, {1, 1, 1}},
                            {0, {2, 3, 4}, {}, {}, {1, 1, 1}},
                            {0, {3, 0, 4}, {}, {}, {1, 1, 1}}}};
  testutil::WriteFile(folder + "/" + name, ModelFile("WIRES", {}, {}, materials, {plate}));
}

void WriteTwoSidedModel(const std::string& folder, const std::string& name, int backWidth, int backHeight) {
  static int w, h;  // the back texture's size, for the pixel function
  w = backWidth, h = backHeight;
  testutil::WriteFile(folder + "/FRONT.PCX", Pcx(64, 64, Plain));
  // The lambda must turn into a plain function pointer, so it captures nothing and reads the size
  // from the statics set above.
  testutil::WriteFile(folder + "/BACK.PCX", Pcx(w, h, [](int x, int y) { return BackQuadrant(x, y, w, h); }));
  // Both faces draw FRONT on the front and BACK, file 1, on the back.
  const std::vector<MaterialEntry> materials = {{"FRONT", 0, 32, 0}, {"BACK", 1, 16, 0}};
  // Seen from the start's camera the plate shows its back.
  const SegmentEntry plate{"PLATE",
                           {-2, -2, -1, 2, -2, -1, 2, 2, -1, -2, 2, -1},
                           {{0, {0, 1, 2}, {0, 1, 1}, {1, 1, 0}, {0.5f, 0.5f, 0.5f}, 1},
                            {0, {0, 2, 3}, {0, 1, 0}, {1, 0, 0}, {0.5f, 0.5f, 0.5f}, 1}}};
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  testutil::WriteFile(folder + "/" + name,
                      ModelFile("TWOSIDED", {"SHADE.TAB"}, {"FRONT.PCX", "BACK.PCX"}, materials, {plate}));
}

// One face whose corner shades 1.7 and -0.5 lie outside 0..1, on either side of a middle 0.5.
void WriteShadesBeyondRangeModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/T64.PCX", Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  const SegmentEntry plate{"PLATE",
                           {-2, -2, -1, 2, -2, -1, 2, 2, -1},
                           {{0, {0, 1, 2}, {0.125f, 0.875f, 0.875f}, {0.875f, 0.125f, 0.875f}, {1.7f, -0.5f, 0.5f}}}};
  testutil::WriteFile(folder + "/" + name,
                      ModelFile("SHADES", {"SHADE.TAB"}, {"T64.PCX"}, {{"PLATE", 0, 32, 0}}, {plate}));
}

// Splits `faces` faces over ten segments on one shared grid. Each segment is built once as bytes
// and copied with only its name digit changed, so even a large model needs just two segment
// builds.
void WriteLargeModel(const std::string& folder, const std::string& name, int faces) {
  testutil::WriteFile(folder + "/T64.PCX", Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  // Ten segments "PART0" to "PART9" alike but for their names: a grid of 64 x 64 points,
  // each face spanning two neighbours in a row and the point below the first, the grid
  // covered again and again. The last takes what the division leaves.
  constexpr int kSegments = 10, kRow = 64, kPoints = kRow * kRow, kCorners = kPoints - kRow - 1;
  auto segment = [&](int n) {
    SegmentEntry seg{"PART0", {}, {}};
    for (int k = 0; k < kPoints; ++k)
      seg.xyz.insert(seg.xyz.end(), {4.0f * float(k % kRow) / kRow - 2, 4.0f * float(k / kRow) / kRow - 2, -1});
    for (int i = 0; i < n; ++i) {
      const int a = i % kCorners;
      seg.faces.push_back({0, {a, a + 1, a + kRow}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}});
    }
    Bytes b;
    Segment(b, seg);
    return b.b;
  };
  // For faces = 25, nine segments get 25 / 10 = 2 faces each and the last gets 25 - 9 * 2 = 7.
  const std::vector<uint8_t> each = segment(faces / kSegments), last = segment(faces - (kSegments - 1) * (faces / kSegments));
  const size_t digit = 6 + 4;  // in "PART0", after the name chunk's header
  testutil::WriteFile(folder + "/" + name,
                      ModelFileWith("LARGE", {"SHADE.TAB"}, {"T64.PCX"}, {{"PLATE", 0, 32, 0}}, false, [&](Bytes& b) {
                        b.i32(kSegments);
                        for (int s = 0; s < kSegments; ++s) {
                          const size_t at = b.b.size();
                          b.raw(s + 1 < kSegments ? each : last);
                          // Overwrites the '0' of PART0 with the segment's own digit, so the names
                          // run from PART0 to PART9.
                          b.b[at + digit] = static_cast<uint8_t>('0' + s);
                        }
                      }));
}

// Texture and table names each appear twice (A.PCX and S.TAB at 0 and 2), and so does material A,
// at 0 and 2. The faces use the second A and C, and C's distance material is file 3, which is C
// itself.
void WriteRepeatedNamesModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/A.PCX", Pcx(8, 8, Squares));
  testutil::WriteFile(folder + "/B.PCX", Pcx(8, 8, Stripes));
  testutil::WriteFile(folder + "/S.TAB", TableFile(8));
  testutil::WriteFile(folder + "/T.TAB", TableFile(8));
  const std::vector<MaterialEntry> materials = {{"A", 0, 8, 0}, {"B", 1, 8, 1}, {"A", 2, 8, 2}, {"C", 2, 8, 2, 3}};
  const SegmentEntry pair{"PAIR",
                          {-2, -2, -1, 2, -2, -1, 2, 2, -1, -2, 2, -1},
                          {{2, {0, 1, 2}, {0, 1, 1}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}},
                           {3, {0, 2, 3}, {0, 1, 0}, {0, 1, 1}, {0.5f, 0.5f, 0.5f}}}};
  testutil::WriteFile(folder + "/" + name, ModelFile("REPEATED", {"S.TAB", "T.TAB", "S.TAB"},
                                                     {"A.PCX", "B.PCX", "A.PCX"}, materials, {pair}));
}

// 49 letters, the alphabet and then A to W, before the extension, which makes 53 characters with
// it.
std::string LongFileName(const char* extension) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return (letters + letters).substr(0, 49) + extension;
}

// A texture and a table under the 53-character names from LongFileName, with one face drawn on
// them.
void WriteLongFileNamesModel(const std::string& folder, const std::string& name) {
  const std::string texture = LongFileName(".PCX"), table = LongFileName(".TAB");
  testutil::WriteFile(folder + "/" + texture, Pcx(16, 16, Squares));
  testutil::WriteFile(folder + "/" + table, TableFile(16));
  const SegmentEntry plate{"PLATE",
                           {-2, -2, -1, 2, -2, -1, 2, 2, -1},
                           {{0, {0, 1, 2}, {0.125f, 0.875f, 0.875f}, {0.875f, 0.125f, 0.875f}, {0.5f, 0.5f, 0.5f}}}};
  testutil::WriteFile(folder + "/" + name, ModelFile("LONGNAMES", {table}, {texture}, {{"PLATE", 0, 16, 0}}, {plate}));
}

// Two faces of a square, on materials front0/back0 and front1/back1, mapped on values
// every driver holds exactly.
SegmentEntry Square(const std::string& name, uint16_t front0, int32_t back0, uint16_t front1, int32_t back1) {
  return {name,
          {-2, -2, -1, 2, -2, -1, 2, 2, -1, -2, 2, -1},
          {{front0, {0, 1, 2}, {0, 0.5f, 1}, {0.25f, 0.75f, 0}, {0.25f, 0.5f, 1}, back0},
           {front1, {0, 2, 3}, {0.125f, 1, 0}, {1, 0.5f, 0.375f}, {0.5f, 0.75f, 0.125f}, back1}}};
}

// materialsFirst puts the material list ahead of the table and texture names, so the file gives
// materials before the lists their numbers point into.
void WriteLateNamesModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/A.PCX", Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/B.PCX", Pcx(32, 32, Stripes));
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  testutil::WriteFile(folder + "/T2.TAB", TableFile(16));
  const std::vector<MaterialEntry> materials = {{"GTEXA", 0, 32, 0}, {"GTEXB", 1, 16, 1}};
  testutil::WriteFile(folder + "/" + name, ModelFile("LATE", {"SHADE.TAB", "T2.TAB"}, {"A.PCX", "B.PCX"}, materials,
                                                     {Square("PLATE", 0, -1, 1, -1)}, true));
}

// The model and segment names are 255 characters each, cut from repeated words.
const std::string kLongModelName = [] {
  std::string s;
  while (s.size() < 255) s += "Model name of many words, ";
  return s.substr(0, 255);
}();
const std::string kLongSegmentName = [] {
  std::string s;
  while (s.size() < 255) s += "segment-";
  return s.substr(0, 255);
}();
const std::string kLongMaterialName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
// Beyond 79 characters; the first 79 end in the extension too.
const std::string kLongTextureName = std::string(75, 'T') + ".PCX" + "_TEXTURE_OF_A_LONG_NAME.PCX";
// The first 75 + 4 = 79 characters end in .TAB, and the whole name is 110 characters long.
const std::string kLongTableName = std::string(75, 'S') + ".TAB" + "_SHADE_TABLE_OF_A_LONG_NAME.TAB";

void WriteLongNamesModel(const std::string& folder, const std::string& name) {
  // Beside them, files under the first 79 characters of their names, which must not be read.
  testutil::WriteFile(folder + "/" + kLongTextureName, Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/" + kLongTableName, TableFile(32));
  // The decoys hold text that is neither an image nor a table, so reading one of them in place of
  // the full name shows up.
  testutil::WriteText(folder + "/" + kLongTextureName.substr(0, 79), "not an image");
  testutil::WriteText(folder + "/" + kLongTableName.substr(0, 79), "no table");
  const std::vector<MaterialEntry> materials = {{kLongMaterialName, 0, 32, 0}};
  testutil::WriteFile(folder + "/" + name, ModelFile(kLongModelName, {kLongTableName}, {kLongTextureName}, materials,
                                                     {Square(kLongSegmentName, 0, -1, 0, -1)}));
}

// Face 0 is PLAIN in front and BACKY behind, and face 1 is NESTY on both sides. Distance materials
// are therefore reached through a back and through a chain that comes round to its start, while
// nothing reaches UNUSED.
void WriteDistanceModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/T64.PCX", Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  // File numbers: 0 PLAIN, 1 BACKY (distance FARB), 2 FARB, 3 NESTY (distance MIDN), 4 MIDN
  // (distance DEEP), 5 DEEP (distance NESTY: a circle), 6 UNUSED.
  const std::vector<MaterialEntry> materials = {{"PLAIN", 0, 32, 0},    {"BACKY", 0, 16, 0, 2}, {"FARB", 0, 8, 0},
                                                {"NESTY", 0, 32, 0, 4}, {"MIDN", 0, 16, 0, 5},  {"DEEP", 0, 8, 0, 3},
                                                {"UNUSED", 0, 4, 0}};
  testutil::WriteFile(folder + "/" + name, ModelFile("DISTANCE", {"SHADE.TAB"}, {"T64.PCX"}, materials,
                                                     {Square("PLATE", 0, 1, 3, 3)}));
}

void WriteFlagsModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/T64.PCX", Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  // OFFREF names FARO, file 2, but mipOff writes the flag byte as 0, so the number is kept while
  // distance is off.
  MaterialEntry off{"OFFREF", 0, 16, 0, 2};
  off.mipOff = true;
  // EDGE's faces are environment-mapped: TINTBOX's save sets the bit that rotates normals
  // for them, so that every bit of its flags is what the file has.
  MaterialEntry shiny{"SHINY", 0, 16, 0};
  shiny.environment = 1;
  const std::vector<MaterialEntry> materials = {{"PLAIN", 0, 32, 0}, off, {"FARO", 0, 8, 0}, shiny};
  SegmentEntry plate = Square("PLATE", 0, -1, 1, -1), edge = Square("EDGE", 3, -1, 3, -1);
  // PLATE's faces are on PLAIN and OFFREF. EDGE has every flag bit set and both of its faces on
  // SHINY, file 3.
  plate.flags = OV_SEG_SPRITE;
  edge.flags = 0xFFFFFFFFu;
  testutil::WriteFile(folder + "/" + name, ModelFile("FLAGS", {"SHADE.TAB"}, {"T64.PCX"}, materials, {plate, edge}));
}

// The two material names differ only in the last three of their 21 characters. The texture and
// table names are 86 characters long and differ only after the 79th.
const std::string kApartMaterialNames[2] = {"QQQQQQQQQQQQQQQQQQONE", "QQQQQQQQQQQQQQQQQQTWO"};
const std::string kApartTextureNames[2] = {std::string(79, 'X') + "ONE.PCX", std::string(79, 'X') + "TWO.PCX"};
const std::string kApartTableNames[2] = {std::string(79, 'Y') + "ONE.TAB", std::string(79, 'Y') + "TWO.TAB"};

void WriteApartNamesModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/" + kApartTextureNames[0], Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/" + kApartTextureNames[1], Pcx(32, 32, Stripes));
  testutil::WriteFile(folder + "/" + kApartTableNames[0], TableFile(32));
  testutil::WriteFile(folder + "/" + kApartTableNames[1], TableFile(16));
  // Material 2 has an empty name, and TWICE appears three times with a different texture, table or
  // shade count each time.
  const std::vector<MaterialEntry> materials = {{kApartMaterialNames[0], 0, 32, 0}, {kApartMaterialNames[1], 1, 16, 1},
                                                {"", 1, 32, 1},  {"TWICE", 0, 32, 0},
                                                {"TWICE", 1, 16, 1}, {"TWICE", 0, 16, 1}};
  // Face 3 (file 3) has file 4 as its back and face 4 (file 4) has file 3, so two TWICE materials
  // name each other.
  const SegmentEntry faces{"FIVE",
                           {-2, -2, -1, 2, -2, -1, 2, 2, -1, -2, 2, -1},
                           {{0, {0, 1, 2}, {0, 0.5f, 1}, {0.25f, 0.75f, 0}, {0.25f, 0.5f, 1}},
                            {1, {0, 2, 3}, {0.125f, 1, 0}, {1, 0.5f, 0.375f}, {0.5f, 0.75f, 0.125f}},
                            {2, {1, 2, 3}, {0, 0.5f, 1}, {0.25f, 0.75f, 0}, {0.25f, 0.5f, 1}},
                            {3, {0, 1, 3}, {0.125f, 1, 0}, {1, 0.5f, 0.375f}, {0.5f, 0.75f, 0.125f}, 4},
                            {4, {0, 1, 2}, {0, 0.5f, 1}, {0.25f, 0.75f, 0}, {0.25f, 0.5f, 1}, 3},
                            {5, {0, 2, 3}, {0.125f, 1, 0}, {1, 0.5f, 0.375f}, {0.5f, 0.75f, 0.125f}}}};
  testutil::WriteFile(folder + "/" + name,
                      ModelFile("APART", {kApartTableNames[0], kApartTableNames[1]},
                                {kApartTextureNames[0], kApartTextureNames[1]}, materials, {faces}));
}

// FARM, or LONE when `alone` is set, names texture 7, table 5 and distance material 9, while the
// model lists two textures, one table and two materials (one when alone). `alone` drops NEARM, so
// the faces use file 0.
void WriteBeyondListsModel(const std::string& folder, const std::string& name, bool alone) {
  testutil::WriteFile(folder + "/A.PCX", Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/B.PCX", Pcx(32, 32, Stripes));
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  MaterialEntry far{alone ? "LONE" : "FARM", 7, 16, 5, 9};
  std::vector<MaterialEntry> materials = {{"NEARM", 1, 32, 0}, far};
  if (alone) materials.erase(materials.begin());
  const uint16_t face = alone ? 0 : 1;
  testutil::WriteFile(folder + "/" + name, ModelFile(alone ? "ALONE" : "BEYOND", {"SHADE.TAB"}, {"A.PCX", "B.PCX"},
                                                     materials, {Square("PLATE", face, -1, face, -1)}));
}

// The two-argument form, which is the shape the writers in kKeptModels share.
void WriteBeyondListsModel(const std::string& folder, const std::string& name) {
  WriteBeyondListsModel(folder, name, false);
}

// One material names texture 3 although there is no texture list at all, and the faces name
// material 4 front and back where only material 0 exists. FileModel::Entry reads such numbers as
// entry 0.
void WriteStrayNumbersModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  testutil::WriteFile(folder + "/" + name, ModelFile("STRAY", {"SHADE.TAB"}, {}, {{"STRAY", 3, 16, 0}},
                                                     {Square("PLATE", 4, 4, 4, 4)}));
}

// Each row gives the file to write, a description of what it holds, and the writer.
const KeptModel kKeptModels[6] = {
    {"LATE.OVM", "materials ahead of the names", WriteLateNamesModel},
    {"LONG.OVM", "names beyond the records", WriteLongNamesModel},
    {"DISTANCE.OVM", "distance materials of a back and nested", WriteDistanceModel},
    {"FLAGS.OVM", "distance materials with the flag off, sprite flags on small segments", WriteFlagsModel},
    {"APART.OVM", "names that differ only late, an empty name, one name twice", WriteApartNamesModel},
    {"BEYOND.OVM", "texture, table and distance-material numbers beyond their lists", WriteBeyondListsModel},
};

// One square per given name, all on PLAIN. Repeated or empty names go in as given.
void WriteSegmentsModel(const std::string& folder, const std::string& name, const std::vector<std::string>& segments) {
  testutil::WriteFile(folder + "/T64.PCX", Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  std::vector<SegmentEntry> segs;
  for (const std::string& s : segments) segs.push_back(Square(s, 0, -1, 0, -1));
  testutil::WriteFile(folder + "/" + name,
                      ModelFile("SEGMENTS", {"SHADE.TAB"}, {"T64.PCX"}, {{"PLAIN", 0, 32, 0}}, segs));
}

namespace {

// The model of DamagedModels, with a camera of one key as its last chunk.
std::vector<uint8_t> UndamagedModel() {
  // The camera goes after the end of the main chunk. Then bytes 2 to 5, the main chunk's length,
  // are set to the file's new size so the camera lies inside it. The main chunk starts at byte 0,
  // and its length counts its own 6-byte header.
  std::vector<uint8_t> f =
      ModelFile("DAMAGED", {"SHADE.TAB"}, {"T64.PCX"}, {{"CHECK", 0, 32, 0}}, {Square("PLATE", 0, -1, 0, -1)});
  Bytes camera;
  camera.chunk(0x3000, [](Bytes& b) {
    b.u32(0).f32(0).f32(0).f32(-10).f32(0).f32(0).f32(0);  // position, target
    b.f32(0).f32(10);                                       // roll, distance
    b.f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).zeros(12);  // up, direction, angles
    // Body byte 105 is the 32-bit 1 here, after 28 + 8 + 36 + 1 + 4 + 16 + 4 + 4 + 4 bytes.
    // DisagreeingModels sets it to 0 to leave the one key beyond the count.
    b.u8(0).u32(0).f32(1.6f).f32(1.0f).f32(1).f32(1000).u32(0).i32(-1).i32(0).i32(1).u32(0);
    b.i32(0).u16(0).zeros(20).f32(0).f32(0).f32(-10).zeros(12).f32(1.0f).f32(0);  // the key
  });
  f.insert(f.end(), camera.b.begin(), camera.b.end());
  const uint32_t length = static_cast<uint32_t>(f.size());
  for (int k = 0; k < 4; ++k) f[2 + static_cast<size_t>(k)] = static_cast<uint8_t>(length >> (8 * k));
  return f;
}

// Hex(0x1F50) is "0x1F50" and Hex(0x100) is "0x0100", matching how the error messages write ids.
std::string Hex(uint16_t id) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", id);
  return text;
}

// Little-endian writes over bytes that are already there; the vector does not grow.
void Put16(std::vector<uint8_t>& f, size_t at, uint16_t value) {
  for (int k = 0; k < 2; ++k) f[at + static_cast<size_t>(k)] = static_cast<uint8_t>(value >> (8 * k));
}
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) f[at + static_cast<size_t>(k)] = static_cast<uint8_t>(value >> (8 * k));
}

// The chunks of a file whose lengths are right, walked by the tests' own reader.
std::vector<ovmtest::Chunk> ChunksOf(const std::vector<uint8_t>& f) {
  std::string error;
  std::vector<ovmtest::Chunk> chunks = ovmtest::WalkChunks(f, &error);
  EXPECT_EQ(error, "");
  return chunks;
}

// The n-th chunk of an id (from 0).
ovmtest::Chunk Find(const std::vector<ovmtest::Chunk>& chunks, uint16_t id, int n = 0) {
  for (const ovmtest::Chunk& c : chunks)
    if (c.id == id && n-- == 0) return c;
  ADD_FAILURE() << "no chunk " << Hex(id);
  return chunks.front();
}

// `bytes` put in at `at`, inside every chunk that holds that place and inside `into` (a chunk
// that ends there), each of them that much longer: every length stays right.
std::vector<uint8_t> Inserted(const std::vector<uint8_t>& f, size_t at, const std::vector<uint8_t>& bytes,
                              const ovmtest::Chunk* into = nullptr) {
  std::vector<uint8_t> d = f;
  for (const ovmtest::Chunk& c : ChunksOf(f))
    if ((c.offset < at && at < c.offset + c.length) || (into && c.offset == into->offset))
      Put32(d, c.offset + 2, c.length + static_cast<uint32_t>(bytes.size()));
  d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
  return d;
}

// The bytes of a chunk.
std::vector<uint8_t> BytesOf(const std::vector<uint8_t>& f, const ovmtest::Chunk& c) {
  return {f.begin() + static_cast<std::ptrdiff_t>(c.offset), f.begin() + static_cast<std::ptrdiff_t>(c.offset + c.length)};
}

// The model of DamagedModels whose lengths are all right but whose counts, order or vertex
// indices disagree with what it holds; `fault` after " is damaged: ".
std::vector<DamagedModel> DisagreeingModels() {
  const std::vector<uint8_t> f = UndamagedModel();
  const std::vector<ovmtest::Chunk> chunks = ChunksOf(f);
  const ovmtest::Chunk segments = Find(chunks, 0x1000), name = Find(chunks, 0x1010), flags = Find(chunks, 0x1020),
                       vertices = Find(chunks, 0x1030), faces = Find(chunks, 0x1040), positions = Find(chunks, 0x1F30),
                       camera = Find(chunks, 0x3000), textures = Find(chunks, 0x2010),
                       materialName = Find(chunks, 0x2101), materialEnd = Find(chunks, 0x2199),
                       method = Find(chunks, 0x2102), materials = Find(chunks, 0x2100);
  // A two-segment variant, whose second segment is a one-face triangle, used for counts that fall
  // short of two segments.
  const std::vector<uint8_t> two =
      ModelFile("DAMAGED", {"SHADE.TAB"}, {"T64.PCX"}, {{"CHECK", 0, 32, 0}},
                {Square("PLATE", 0, -1, 0, -1), {"BAND", {-2, -2, 1, 2, -2, 1, 2, 2, 1}, {{0, {0, 1, 2}, {0, 0.5f, 1},
                                                                                       {0.25f, 0.75f, 0}, {0.25f, 0.5f, 1}}}}});
  const ovmtest::Chunk twoSegments = Find(ChunksOf(two), 0x1000);
  // The common start of each fault message, naming the chunk by id and by its offset in the file
  // it is found in.
  auto at = [](const ovmtest::Chunk& c) { return " is damaged: chunk " + Hex(c.id) + " at byte " + std::to_string(c.offset); };
  auto with = [](std::vector<uint8_t> d, size_t pos, uint32_t value) {
    Put32(d, pos, value);
    return d;
  };
  // A copy with one chunk's id changed to `id`, its length unchanged.
  auto renamed = [&](const ovmtest::Chunk& c, uint16_t id) {
    std::vector<uint8_t> d = f;
    Put16(d, c.offset, id);
    return d;
  };
  // The segment's name after its faces; the vertices after the faces.
  std::vector<uint8_t> nameLate = f, facesFirst = f;
  // Rotating the span from name to the end of faces so that flags comes first leaves the order
  // flags, vertices, faces, name. The error then names 0x1020 at the byte where the name used to
  // start.
  std::rotate(nameLate.begin() + static_cast<std::ptrdiff_t>(name.offset),
              nameLate.begin() + static_cast<std::ptrdiff_t>(flags.offset),
              nameLate.begin() + static_cast<std::ptrdiff_t>(faces.offset + faces.length));
  // Swaps the vertex and face chunks, which lie next to each other, so the faces start where the
  // vertices did.
  std::rotate(facesFirst.begin() + static_cast<std::ptrdiff_t>(vertices.offset),
              facesFirst.begin() + static_cast<std::ptrdiff_t>(faces.offset),
              facesFirst.begin() + static_cast<std::ptrdiff_t>(faces.offset + faces.length));
  // Skips the 6 header bytes, the 4-byte count, the two 16-bit materials and two 4-byte corners to
  // reach face 0's third corner. The value 7 then lies past the square's 4 vertices.
  const size_t faceCorner = faces.offset + 6 + 4 + 4 + 8;  // the third corner of face 0
  const size_t afterFaces = faces.offset + faces.length, afterSegments = segments.offset + segments.length;
  const size_t afterPositions = positions.offset + positions.length;
  const size_t afterMaterials = materials.offset + materials.length;
  // The segment list moved to the end of the material list; the material inside the segment
  // list, after the segment's links.
  std::vector<uint8_t> segmentsInMaterials = f;
  segmentsInMaterials.erase(segmentsInMaterials.begin() + static_cast<std::ptrdiff_t>(segments.offset),
                            segmentsInMaterials.begin() + static_cast<std::ptrdiff_t>(afterSegments));
  const std::vector<uint8_t> segmentList = BytesOf(f, segments);
  segmentsInMaterials.insert(segmentsInMaterials.begin() + static_cast<std::ptrdiff_t>(afterMaterials),
                             segmentList.begin(), segmentList.end());
  Put32(segmentsInMaterials, materials.offset + 2, materials.length + segments.length);
  // One material's run of chunks, from its name to its end chunk, which has no container of its
  // own.
  const std::vector<uint8_t> material(f.begin() + static_cast<std::ptrdiff_t>(materialName.offset),
                                      f.begin() + static_cast<std::ptrdiff_t>(materialEnd.offset + materialEnd.length));
  const ovmtest::Chunk main = Find(chunks, 0x0303);
  // Three segments whose links (first child, next sibling, parent) are set as each row says.
  const std::vector<uint8_t> three =
      ModelFile("DAMAGED", {"SHADE.TAB"}, {"T64.PCX"}, {{"CHECK", 0, 32, 0}},
                {Square("PLATE", 0, -1, 0, -1), Square("BAND", 0, -1, 0, -1), Square("TOP", 0, -1, 0, -1)});
  const std::vector<ovmtest::Chunk> threeChunks = ChunksOf(three);
  // Each {segment, link, to} writes `to` into the link-th 32-bit value of that segment's 0x1F50
  // body, so {1, 2, 1} makes segment 1 its own parent.
  auto linked = [&](std::initializer_list<std::array<int32_t, 3>> links) {  // {segment, link, to}
    std::vector<uint8_t> d = three;
    for (const auto& [segment, link, to] : links)
      Put32(d, Find(threeChunks, 0x1F50, segment).offset + 6 + 4 * static_cast<size_t>(link),
            static_cast<uint32_t>(to));
    return d;
  };
  auto linksOf = [&](int segment) {
    return " is damaged: chunk 0x1F50 at byte " + std::to_string(Find(threeChunks, 0x1F50, segment).offset);
  };
  // Each count sits 6 bytes into its chunk, so with(..., offset + 6, n) rewrites a count. The
  // texture count is 16 bits wide and is rewritten with Put16.
  return {
      {"segment count one low", with(two, twoSegments.offset + 6, 1), at(twoSegments) + " counts 1 segment and holds 2"},
      {"segment count zero", with(two, twoSegments.offset + 6, 0), at(twoSegments) + " counts 0 segments and holds 2"},
      {"segment count one high", with(f, segments.offset + 6, 2), at(segments) + " counts 2 segments and holds 1"},
      {"segment parts before its name", nameLate,
       " is damaged: chunk 0x1020 at byte " + std::to_string(name.offset) + " comes before its segment's name"},
      {"corner beyond the vertices", with(f, faceCorner, 7), at(faces) + " has a corner naming vertex 7 of 4, in face 0"},
      {"second vertex list", Inserted(f, faces.offset, BytesOf(f, vertices)),
       " is damaged: chunk 0x1030 at byte " + std::to_string(faces.offset) + " is a second vertex list of its segment"},
      {"second face list", Inserted(f, afterFaces, BytesOf(f, faces)),
       " is damaged: chunk 0x1040 at byte " + std::to_string(afterFaces) + " is a second face list of its segment"},
      {"faces before vertices", facesFirst,
       " is damaged: chunk 0x1040 at byte " + std::to_string(vertices.offset) +
           " holds faces before the segment's vertices"},
      {"vertex count one low", with(f, vertices.offset + 6, 3), at(vertices) + " counts 3 vertices and holds 4"},
      {"face count one low", with(f, faces.offset + 6, 1), at(faces) + " counts 1 face and holds 2"},
      {"position key beyond the count", Inserted(f, afterPositions, std::vector<uint8_t>(102, 0), &positions),
       at(positions) + " counts 0 position keys and holds 1"},
      {"camera key beyond the count", with(f, camera.offset + 6 + 105, 0), at(camera) + " counts 0 keys and holds 1"},
      {"texture name beyond the count", [&] {
         std::vector<uint8_t> d = f;
         Put16(d, textures.offset + 6, 0);
         return d;
       }(), at(textures) + " counts 0 names and holds 1"},
      {"material never ended", renamed(materialEnd, 0x21AA), at(materials) + " ends inside a material that is never ended"},
      {"material field before its name", renamed(materialName, 0x21AA), at(method) + " comes before its material's name"},
      {"second segment list", Inserted(f, afterSegments, BytesOf(f, segments)),
       " is damaged: chunk 0x1000 at byte " + std::to_string(afterSegments) + " is a second segment list of the model"},
      {"second camera", Inserted(f, f.size(), BytesOf(f, camera), &main),
       " is damaged: chunk 0x3000 at byte " + std::to_string(f.size()) + " is a second camera of the model"},
      {"segment list in the material list", segmentsInMaterials,
       " is damaged: chunk 0x1000 at byte " + std::to_string(afterMaterials) + " is a segment list inside the material list"},
      {"material in the segment list", Inserted(f, afterSegments, material, &segments),
       " is damaged: chunk 0x2101 at byte " + std::to_string(afterSegments) + " is a material name inside the segment list"},
      {"segment count far beyond", with(f, segments.offset + 6, 1000), at(segments) + " counts 1000 segments and holds 1"},
      {"segment count negative", with(f, segments.offset + 6, static_cast<uint32_t>(-1)),
       at(segments) + " counts -1 segments and holds 1"},
      {"vertex count negative", with(f, vertices.offset + 6, static_cast<uint32_t>(-3)),
       at(vertices) + " counts -3 vertices and holds 4"},
      {"texture names far beyond the count", [&] {
         std::vector<uint8_t> d = f;
         Put16(d, textures.offset + 6, 3);
         return d;
       }(), at(textures) + " counts 3 names and holds 1"},
      {"segment its own parent", linked({{1, 2, 1}}), linksOf(1) + " makes segment 1 its own parent"},
      {"two segments parents of each other", linked({{0, 2, 1}, {1, 2, 0}}),
       linksOf(1) + " makes segment 0 the parent of segment 1, which closes a circle of parents"},
      {"child of two unrelated segments", linked({{0, 0, 2}, {1, 0, 2}, {2, 2, 0}}),
       linksOf(1) + " makes segment 2 the first child of segment 1, but segment 0 links to it already"},
  };
}

}  // namespace

// Writes the undamaged model together with the texture and table it names, so a damaged copy
// written over it still finds them.
void WriteUndamagedModel(const std::string& folder, const std::string& name) {
  testutil::WriteFile(folder + "/T64.PCX", Pcx(64, 64, Squares));
  testutil::WriteFile(folder + "/SHADE.TAB", TableFile(32));
  testutil::WriteFile(folder + "/" + name, UndamagedModel());
}

namespace {

// Copies of the model of DamagedModels, one length field wrong each.
std::vector<DamagedModel> LengthDamagedModels() {
  const std::vector<uint8_t> f = UndamagedModel();
  const std::vector<ovmtest::Chunk> chunks = ChunksOf(f);
  auto find = [&](uint16_t id) { return Find(chunks, id); };
  // A copy with one chunk's length moved by delta, its bytes untouched.
  auto changed = [&](const ovmtest::Chunk& c, int delta) {
    std::vector<uint8_t> d = f;
    Put32(d, c.offset + 2, c.length + static_cast<uint32_t>(delta));
    return d;
  };
  auto at = [](const ovmtest::Chunk& c) { return " is damaged: chunk " + Hex(c.id) + " at byte " + std::to_string(c.offset); };
  const std::string past = " runs 1 byte past the end of the chunk that holds it";
  const ovmtest::Chunk main = find(0x0303), materials = find(0x2100), segments = find(0x1000),
                       camera = find(0x3000), vertices = find(0x1030), links = find(0x1F50), colour = find(0x2109),
                       end = find(0x2199), textures = find(0x2010), name = find(0x0100);
  auto end_of = [](const ovmtest::Chunk& c) { return std::to_string(c.offset + c.length); };
  // Three zero bytes after the main chunk, covered by no length.
  std::vector<uint8_t> trailing = f;
  trailing.insert(trailing.end(), 3, 0);
  // Shortening the material list by one cuts its last chunk, the 6-byte end chunk, down to 5
  // bytes, too few for a chunk head; that gives the "5 bytes" of that row. Rows that give only "
  // is damaged: chunk 0x" accept whichever chunk the reader names.
  return {
      {"main one short", changed(main, -1), at(camera) + past},
      {"main one long", changed(main, 1), ": truncated at byte " + std::to_string(f.size())},
      {"bytes after the main chunk", trailing,
       at(main) + " ends 3 bytes before the end of the file, at byte " + std::to_string(f.size())},
      {"texture names one short", changed(textures, -1), " is damaged: chunk 0x"},
      {"texture names one long", changed(textures, 1), " is damaged: chunk 0x"},
      {"model name one long", changed(name, 1), " is damaged: chunk 0x"},
      {"materials one short", changed(materials, -1),
       at(materials) + " ends with 5 bytes that hold no chunk, at byte " + std::to_string(end.offset)},
      {"materials one long", changed(materials, 1),
       at(materials) + " ends with 1 byte that holds no chunk, at byte " + end_of(materials)},
      {"material colour one short", changed(colour, -1), at(colour) + " is too short for what it holds"},
      {"material end one long", changed(end, 1), at(end) + past},
      {"segments one short", changed(segments, -1), at(links) + past},
      {"segments one long", changed(segments, 1),
       at(segments) + " ends with 1 byte that holds no chunk, at byte " + end_of(segments)},
      {"vertices one short", changed(vertices, -1), at(vertices) + " is too short for what it holds"},
      {"vertices one long", changed(vertices, 1), " is damaged: chunk 0x"},
      {"segment links one long", changed(links, 1), at(links) + past},
      {"camera one short", changed(camera, -1), at(camera) + " is too short for what it holds"},
      {"camera one long", changed(camera, 1), at(camera) + past},
  };
}

}  // namespace

// Length faults come first, then disagreements; DamagedModelRows and ExpectDamagedRefused both
// walk the list in this order.
std::vector<DamagedModel> DamagedModels() {
  std::vector<DamagedModel> all = LengthDamagedModels();
  for (DamagedModel& m : DisagreeingModels()) all.push_back(std::move(m));
  return all;
}

// The row names, with "" first for the undamaged model. DamagedTestName turns each of them into a
// test name.
std::vector<std::string> DamagedModelRows() {
  std::vector<std::string> names = {""};
  for (const DamagedModel& m : DamagedModels()) names.push_back(m.what);
  return names;
}

// "segment count one low" becomes "SegmentCountOneLow". Only spaces are dropped and other
// characters stay, while the empty row becomes "Undamaged".
std::string DamagedTestName(const std::string& what) {
  if (what.empty()) return "Undamaged";
  std::string name;
  bool start = true;
  for (const char c : what) {
    if (c == ' ') {
      start = true;
      continue;
    }
    name += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    start = false;
  }
  return name;
}

// Goes over each driver and each row, or only the row `what` when it is not empty. It writes the
// undamaged files, puts the damaged bytes into `file`, snapshots every file, runs, and expects
// code 1 with `before` + file + fault in standard error. Every file must be byte for byte as it
// was, and only .txt files may be new.
void ExpectDamagedRefused(const std::vector<std::string>& drivers, const std::string& file, const std::string& before,
                          const std::function<Run(const std::string& folder, const std::string& driver)>& run,
                          const std::string& what) {
  for (const std::string& driver : drivers) {
    for (const DamagedModel& m : DamagedModels()) {
      if (!what.empty() && m.what != what) continue;
      SCOPED_TRACE(m.what + ", Direct3D " + driver);
      testutil::TempDir dir;
      WriteUndamagedModel(dir.path(), file);
      testutil::WriteFile(dir.file(file), m.bytes);
      std::map<std::string, std::vector<uint8_t>> files;
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files[e.path().filename().string()] = testutil::ReadFile(e.path().string());
      const Run r = run(dir.path(), driver);
      EXPECT_EQ(r.code, 1) << r.err;
      EXPECT_NE(r.err.find(before + file + m.fault), std::string::npos) << r.err;
      std::map<std::string, std::vector<uint8_t>> now;
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        now[e.path().filename().string()] = testutil::ReadFile(e.path().string());
      // now[name] creates an empty entry for a file that vanished, which then differs from its
      // recorded bytes.
      for (const auto& [name, bytes] : files) EXPECT_TRUE(now[name] == bytes) << name << " changed";
      for (const auto& [name, bytes] : now) EXPECT_TRUE(files.count(name) || name.ends_with(".txt")) << name << " is new";
    }
  }
}

void ExpectDamagedRow(const std::vector<std::string>& drivers, const std::string& program,
                      const std::function<Run(const std::string& folder, const std::string& driver)>& run,
                      const std::string& row) {
  // A named row expects the message-box text for a failed load. The empty row expects the
  // undamaged model to open, end with code 0 and still hold its one segment, PLATE.
  if (!row.empty()) {
    ExpectDamagedRefused(drivers, "DAMAGED.OVM",
                         "[message box] " + program + ": An error has occurred when loading the OVM file.\n", run, row);
    return;
  }
  for (const std::string& driver : drivers) {
    SCOPED_TRACE("Direct3D " + driver);
    testutil::TempDir dir;
    WriteUndamagedModel(dir.path(), "DAMAGED.OVM");
    const Run r = run(dir.path(), driver);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadModelFile(testutil::ReadFile(dir.file("DAMAGED.OVM"))).segmentNames,
              std::vector<std::string>{"PLATE"});
  }
}

// Without materials, this gives the number itself. Otherwise it gives something like "CHECK" of
// texture T64.PCX, table SHADE.TAB, 32 shades, distance off, followed by the names of its four
// distance materials. Numbers past the list read as entry 0.
std::string FileModel::MeaningOf(uint16_t number) const {
  if (materials.empty()) return MaterialOf(number);
  const FileMaterial& m = materials[Entry(number, materials.size())];
  std::string s = "\"" + m.name + "\" of texture " + TextureOf(m) + ", table " + TableOf(m) + ", " +
                  std::to_string(m.shades) + " shades";
  s += m.mipMap ? ", distance on" : ", distance off";
  for (const uint16_t mip : m.mips) s += " " + MaterialOf(mip);
  return s;
}

// Compares a saved model with the written one by meaning rather than by position. Name, segment
// names and flags must match exactly, and every material the faces reach through fronts, backs and
// distance chains must be saved with the same meaning. No saved texture, table or material may be
// new, and each face must keep its values and the meanings of its materials; unused materials may
// be dropped and lists reordered.
void ExpectSavedAsMeant(const FileModel& was, const FileModel& now) {
  ASSERT_TRUE(was.ok);
  ASSERT_TRUE(now.ok);
  EXPECT_EQ(now.name, was.name);
  EXPECT_EQ(now.segmentNames, was.segmentNames);
  EXPECT_EQ(now.segmentFlags, was.segmentFlags);
  // Materials by what they say (name, texture, table, shades, distance materials), so that
  // materials of one name are told apart.
  auto meanings = [](const FileModel& m) {
    std::vector<std::string> all;
    for (size_t i = 0; i < m.materials.size(); ++i) all.push_back(m.MeaningOf(static_cast<uint16_t>(i)));
    return all;
  };
  const std::vector<std::string> wasMeanings = meanings(was), nowMeanings = meanings(now);
  auto holds = [](const std::vector<std::string>& all, const std::string& m) {
    return std::find(all.begin(), all.end(), m) != all.end();
  };
  // Every material the faces use, and every one those name for distance, to any depth.
  std::vector<uint16_t> needed;
  std::function<void(uint16_t)> need = [&](uint16_t number) {
    // Numbers past the list count as entry 0, and a number already seen stops the walk, so a
    // circle of distance materials like the one in DISTANCE.OVM comes to an end.
    number = static_cast<uint16_t>(FileModel::Entry(number, was.materials.size()));
    if (std::find(needed.begin(), needed.end(), number) != needed.end()) return;
    needed.push_back(number);
    // Covers the empty list, where Entry gives 0 but there is no material 0.
    if (number < was.materials.size())
      for (const uint16_t mip : was.materials[number].mips) need(mip);
  };
  for (const FileFace& f : was.faces) {
    need(f.material);
    need(f.back);
  }
  for (const uint16_t n : needed) EXPECT_TRUE(holds(nowMeanings, was.MeaningOf(n))) << was.MeaningOf(n) << " is not saved";
  for (const std::string& t : now.textures)
    EXPECT_NE(std::find(was.textures.begin(), was.textures.end(), t), was.textures.end()) << t;
  for (const std::string& t : now.tables)
    EXPECT_NE(std::find(was.tables.begin(), was.tables.end(), t), was.tables.end()) << t;
  for (const std::string& m : nowMeanings) EXPECT_TRUE(holds(wasMeanings, m)) << m << " is not the file's";
  ExpectSameFaces(was, now);
  for (size_t i = 0; i < was.faces.size() && i < now.faces.size(); ++i) {
    EXPECT_EQ(now.MeaningOf(now.faces[i].material), was.MeaningOf(was.faces[i].material)) << "face " << i;
    EXPECT_EQ(now.MeaningOf(now.faces[i].back), was.MeaningOf(was.faces[i].back)) << "face " << i << " back";
  }
}

// Compares face by face, with values as raw 32-bit patterns, so a NaN equals only the same bits
// and 0.0 differs from -0.0.
void ExpectSameFaces(const FileModel& was, const FileModel& now) {
  ASSERT_EQ(now.faces.size(), was.faces.size());
  for (size_t i = 0; i < was.faces.size(); ++i) {
    SCOPED_TRACE("face " + std::to_string(i));
    EXPECT_EQ(now.MaterialOf(now.faces[i].material), was.MaterialOf(was.faces[i].material));
    EXPECT_EQ(now.MaterialOf(now.faces[i].back), was.MaterialOf(was.faces[i].back));
    for (int k = 0; k < 9; ++k) EXPECT_EQ(now.faces[i].values[k], was.faces[i].values[k]) << "value " << k;
  }
}

// Entry(1, 2) is 1, while Entry(7, 2) and Entry(-1, 5) are 0, as is any number when listed is 0.
size_t FileModel::Entry(int64_t number, size_t listed) {
  return number >= 0 && static_cast<uint64_t>(number) < listed ? static_cast<size_t>(number) : 0;
}
// Gives "(material n)" when the model has no materials, and otherwise the name at Entry's
// position.
std::string FileModel::MaterialOf(uint16_t number) const {
  return materials.empty() ? "(material " + std::to_string(number) + ")" : materials[Entry(number, materials.size())].name;
}
// Gives "(none)" when the list is empty; an out-of-range number names entry 0.
std::string FileModel::TextureOf(const FileMaterial& m) const {
  return textures.empty() ? "(none)" : textures[Entry(m.texture, textures.size())];
}
std::string FileModel::TableOf(const FileMaterial& m) const {
  return tables.empty() ? "(none)" : tables[Entry(m.table, tables.size())];
}

// Walks every chunk in file order, nested ones included, and fills a FileModel; a walk error
// returns it with ok false. Material fields go to the material that the last 0x2101 started, and
// the faces of all segments are gathered into one list.
FileModel ReadModelFile(const std::vector<uint8_t>& f) {
  using ovmtest::I32At;
  using ovmtest::U16At;
  FileModel model;
  std::string error;
  const std::vector<ovmtest::Chunk> chunks = ovmtest::WalkChunks(f, &error);
  if (!error.empty()) return model;
  // Reads a 16-bit count at body, then names from body + 2, stepping over each by its length plus
  // its zero byte.
  auto names = [&](size_t body, std::vector<std::string>* out) {
    size_t p = body + 2;
    for (int i = 0; i < U16At(f, body); ++i) {
      out->emplace_back(reinterpret_cast<const char*>(&f[p]));
      p += out->back().size() + 1;
    }
  };
  for (const ovmtest::Chunk& c : chunks) {
    const size_t body = c.offset + 6;
    switch (c.id) {
      case 0x2000:
        names(body, &model.tables);
        break;
      case 0x2010:
        names(body, &model.textures);
        break;
      case 0x0100:
        model.name = reinterpret_cast<const char*>(&f[body]);
        break;
      case 0x1010:
        model.segmentNames.emplace_back(reinterpret_cast<const char*>(&f[body]));
        break;
      case 0x2101:
        model.materials.emplace_back();
        model.materials.back().name = reinterpret_cast<const char*>(&f[body]);
        break;
      case 0x2103:
        model.materials.back().texture = I32At(f, body);
        break;
      case 0x2105:
        model.materials.back().shades = I32At(f, body);
        break;
      case 0x2106:
        model.materials.back().table = f[body];
        break;
      case 0x2108:
        model.materials.back().mipMap = f[body];
        for (int k = 0; k < 4; ++k) model.materials.back().mips[k] = U16At(f, body + 1 + 2 * k);
        break;
      case 0x1020:
        model.segmentFlags.push_back(static_cast<uint32_t>(I32At(f, body)));
        break;
      case 0x1040:
        for (int32_t i = 0; i < I32At(f, body); ++i) {
          // Records are 61 bytes each, as Segment writes them. The nine values start 16 bytes in,
          // after two 16-bit materials and three 32-bit corners.
          const size_t p = body + 4 + static_cast<size_t>(i) * 61;
          FileFace face;
          face.material = U16At(f, p);
          face.back = U16At(f, p + 2);
          for (int k = 0; k < 9; ++k) face.values[k] = static_cast<uint32_t>(I32At(f, p + 16 + 4 * k));
          model.faces.push_back(face);
        }
        break;
    }
  }
  model.ok = true;
  return model;
}

}  // namespace handmodel
