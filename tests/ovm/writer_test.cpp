// The writer: renumbering, units, the camera chunk, load-save stability and safe saving.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>
#include <random>

#include "ddraw/ovglobal.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_ovm_writer.h"
#include "engine/ov_save_failure.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "ovm_fixture.h"
#include "support/hand_models.h"
#include "support/required_tool.h"
#include "support/sanitizer.h"
#include "support/owned_model.h"
#include "support/test_util.h"
#include "engine/ov_face_values.h"

namespace {

using namespace ovmtest;

// A model of one segment with a vertex triangle and one face per entry of faces (front and
// back material), every corner value given in driver units.
testutil::ModelPtr MakeModel(const std::vector<std::pair<uint16_t, uint16_t>>& faces, int32_t uBits = 0) {
  OV_Model* m = OV_AllocModel();
  m->segmentCount = 1;
  m->segments = static_cast<OV_Segment*>(std::calloc(1, sizeof(OV_Segment)));
  OV_Segment& s = m->segments[0];
  s.vertexCount = 3;
  s.vertices = static_cast<OV_Vertex*>(std::calloc(3, sizeof(OV_Vertex)));
  s.faceCount = static_cast<int32_t>(faces.size());
  s.faces = static_cast<OV_Face*>(std::calloc(faces.size() + 1, sizeof(OV_Face)));
  for (size_t i = 0; i < faces.size(); ++i) {
    OV_Face& f = s.faces[i];
    f.material = faces[i].first;
    f.backMaterial = faces[i].second;
    for (int k = 0; k < 3; ++k) {
      f.vertices[k] = &s.vertices[k];
      f.u[k].bits = static_cast<uint32_t>(uBits);
    }
  }
  return testutil::ModelPtr(m);
}

int AddMaterial(int slot, const char* name, int32_t texture, uint8_t table = 0, int32_t shades = 16) {
  OV_Material& m = OV_Materials[slot];
  std::memset(m.name, 0, sizeof(m.name));
  std::strcpy(m.name, name);
  m.texture = texture;
  m.shadeTable = table;
  m.shades = shades;
  return slot;
}

void NameTexture(int slot, const char* name, int32_t width = 64, int32_t height = 64) {
  OV_Textures[slot].name = strdup(name);
  OV_Textures[slot].width = width;
  OV_Textures[slot].height = height;
  OV_Textures[slot].uScale = OV_Textures[slot].vScale = 1.0f;
}

// What the writer put into a file, read back with the test's own walker.
struct Decoded {
  std::vector<std::string> tables, textures, materials;
  std::vector<int32_t> materialTextures;
  std::vector<uint16_t> faceMaterials, faceBacks;
  std::vector<float> faceU;
  bool hasCamera = false;
  size_t cameraOffset = 0;
  uint32_t mainLength = 0;
};

Decoded Decode(const std::vector<uint8_t>& f) {
  Decoded d;
  std::string error;
  const std::vector<Chunk> chunks = WalkChunks(f, &error);
  EXPECT_EQ(error, "");
  auto strings = [&](size_t p, int n, std::vector<std::string>* out) {
    for (int i = 0; i < n; ++i) {
      const std::string s(reinterpret_cast<const char*>(&f[p]));
      out->push_back(s);
      p += s.size() + 1;
    }
  };
  d.mainLength = static_cast<uint32_t>(I32At(f, 2));
  for (const Chunk& c : chunks) {
    const size_t body = c.offset + 6;
    switch (c.id) {
      case 0x2000:
        strings(body + 2, U16At(f, body), &d.tables);
        break;
      case 0x2010:
        strings(body + 2, U16At(f, body), &d.textures);
        break;
      case 0x2101:
        d.materials.emplace_back(reinterpret_cast<const char*>(&f[body]));
        break;
      case 0x2103:
        d.materialTextures.push_back(I32At(f, body));
        break;
      case 0x1040:
        for (int32_t i = 0; i < I32At(f, body); ++i) {
          const size_t p = body + 4 + static_cast<size_t>(i) * 61;
          d.faceMaterials.push_back(U16At(f, p));
          d.faceBacks.push_back(U16At(f, p + 2));
          for (int k = 0; k < 3; ++k) d.faceU.push_back(F32At(f, p + 16 + 4 * k));
        }
        break;
      case 0x3000:
        d.hasCamera = true;
        d.cameraOffset = body;
        break;
    }
  }
  return d;
}

std::vector<uint8_t> Build(OV_Model* m, int all) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(OV_BuildOVM(m, all, &out));
  return out;
}

class Writer : public testing::Test {
 protected:
  void SetUp() override { SetUpTables(); }
  testutil::TempDir dir_;
};

TEST_F(Writer, AllModeRenumbersPastEmptySlots) {
  NameTexture(0, "T0.PCX");
  NameTexture(1, "LOW.PCX");
  NameTexture(2, "T2.PCX");
  OV_FirstTexture = 2;  // textures below it are never saved
  AddMaterial(0, "A", 2);
  AddMaterial(1, "B", 1);
  AddMaterial(3, "D", 2);
  const testutil::ModelPtr m(MakeModel({{3, 0}, {1, 3}}));
  const Decoded d = Decode(Build(m.get(), 1));
  EXPECT_EQ(d.materials, (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_EQ(d.textures, (std::vector<std::string>{"T2.PCX"}));
  EXPECT_EQ(d.materialTextures, (std::vector<int32_t>{0, 0, 0}));  // B's texture is below the first
  EXPECT_EQ(d.faceMaterials, (std::vector<uint16_t>{2, 1}));
  EXPECT_EQ(d.faceBacks, (std::vector<uint16_t>{0, 2}));
}

TEST_F(Writer, UsedModeSavesOnlyWhatFacesReach) {
  NameTexture(0, "UNUSED.PCX");
  NameTexture(1, "SHARED.PCX");
  NameTexture(2, "MIP.PCX");
  OV_AddTable("ONLY.TAB", 0, 0, nullptr);
  OV_AddTable("USED.TAB", 0, 0, nullptr);
  AddMaterial(0, "NOFACE", 0, 0);
  AddMaterial(1, "FRONT", 1, 1);
  AddMaterial(2, "BACK", 1, 1);
  AddMaterial(3, "FAR", 2, 1);
  OV_Materials[1].mipMap = 1;
  for (uint16_t& mip : OV_Materials[1].mipMapMaterial) mip = 3;
  const testutil::ModelPtr m(MakeModel({{1, 2}}));
  const Decoded d = Decode(Build(m.get(), 0));
  EXPECT_EQ(d.materials, (std::vector<std::string>{"FRONT", "FAR", "BACK"}));
  // Two materials share one texture: it is listed once and both refer to it.
  EXPECT_EQ(d.textures, (std::vector<std::string>{"SHARED.PCX", "MIP.PCX"}));
  EXPECT_EQ(d.materialTextures, (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(d.tables, (std::vector<std::string>{"USED.TAB"}));
  EXPECT_EQ(d.faceMaterials, (std::vector<uint16_t>{0}));
  EXPECT_EQ(d.faceBacks, (std::vector<uint16_t>{2}));
  EXPECT_EQ(OV_ModelTextureCount, 2);
  EXPECT_EQ(OV_ModelTableCount, 1);
}

TEST_F(Writer, CameraChunk) {
  const testutil::ModelPtr m(MakeModel({}));
  // No camera: no chunk, and the main length still spans the file.
  std::vector<uint8_t> f = Build(m.get(), 1);
  Decoded d = Decode(f);
  EXPECT_FALSE(d.hasCamera);
  EXPECT_EQ(d.mainLength, f.size());

  // The last camera of the list is saved; one without keys gets a key from its own values,
  // in memory too, and the length counts it. The link words are written as zero.
  OV_Camera* first = OV_AllocCamera();
  OV_InitCamera(first);
  OV_AddCamera(first);
  OV_Camera* last = OV_AllocCamera();
  OV_InitCamera(last);
  last->position[0] = 9.0f;
  last->target[1] = 4.0f;
  last->fov = 0.5f;
  last->roll = 12.0f;
  OV_AddCamera(last);
  f = Build(m.get(), 1);
  d = Decode(f);
  ASSERT_TRUE(d.hasCamera);
  EXPECT_EQ(d.mainLength, f.size());
  ASSERT_EQ(last->keyCount, 1);
  EXPECT_EQ(last->keys[0].header.frame, 0);
  EXPECT_EQ(F32At(f, d.cameraOffset + 4), 9.0f);
  EXPECT_EQ(I32At(f, d.cameraOffset + 105), 1);
  EXPECT_EQ(I32At(f, d.cameraOffset + 73), 0);
  EXPECT_EQ(I32At(f, d.cameraOffset + 109), 0);
  const size_t key = d.cameraOffset + 113;
  EXPECT_EQ(F32At(f, key + 26), 9.0f);   // position
  EXPECT_EQ(F32At(f, key + 42), 4.0f);   // target y
  EXPECT_EQ(F32At(f, key + 50), 0.5f);   // field of view
  EXPECT_EQ(F32At(f, key + 54), 12.0f);  // roll
  EXPECT_EQ(f.size() - d.cameraOffset, 113u + 58u);
}

TEST_F(Writer, NullNamesAndOverlongStrings) {
  const testutil::ModelPtr m(MakeModel({}));
  const std::string longName(200, 'S');
  m->segments[0].name = strdup(longName.c_str());
  const std::vector<uint8_t> f = Build(m.get(), 1);
  std::string error;
  for (const Chunk& c : WalkChunks(f, &error)) {
    if (c.id == 0x0100) {
      EXPECT_EQ(c.length, 7u);  // a null model name is the single 0 byte
    }
    if (c.id == 0x1010) {
      EXPECT_EQ(c.length, 6u + 80u);
    }
  }
  const testutil::ModelPtr back(OV_ParseOVM(f.data(), f.size(), 0));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(back->segments[0].name), std::string(79, 'S'));
}

// The names a file gives its model, segment, material, texture and table.
struct FileNames {
  std::string model, segment;
  std::vector<std::string> materials;
  std::string texture, table;
};

std::vector<uint8_t> NamesFile(const FileNames& n) {
  return MainFile([&](Bytes& o) {
    o.chunk(0x2000, [&](Bytes& b) { b.u16(1).str(n.table); });
    o.chunk(0x2010, [&](Bytes& b) { b.u16(1).str(n.texture); });
    o.chunk(0x2100, [&](Bytes& m) { Material(m, n.materials[0], 8, 0, 16, 0); });
    o.chunk(0x0100, [&](Bytes& b) { b.str(n.model); });
    o.chunk(0x1000, [&](Bytes& s) {
      s.i32(1);
      s.chunk(0x1010, [&](Bytes& b) { b.str(n.segment); });
      s.chunk(0x1030, [](Bytes& b) {
        b.i32(3);
        for (int i = 0; i < 3; ++i) Vertex(b, static_cast<float>(i), 0, 0);
      });
      s.chunk(0x1040, [](Bytes& b) {
        b.i32(1);
        Face(b, 0, 0, 0, 1, 2);
      });
    });
  });
}

FileNames SavedNames(const std::vector<uint8_t>& bytes) {
  const handmodel::FileModel f = handmodel::ReadModelFile(bytes);
  EXPECT_TRUE(f.ok);
  FileNames n{f.name, f.segmentNames.empty() ? "" : f.segmentNames[0], {}, "", ""};
  for (const auto& m : f.materials) n.materials.push_back(m.name);
  if (!f.textures.empty()) n.texture = f.textures[0];
  if (!f.tables.empty()) n.table = f.tables[0];
  return n;
}

// Longer than any record takes them.
const FileNames kLongNames = {std::string(100, 'M'), std::string(90, 'S'), {"MATERIAL_NAMED_AT_GREATER_LENGTH"},
                              std::string(85, 'T') + ".PCX", std::string(85, 'B') + ".TAB"};
// The same names cut as the records hold them.
const FileNames kCutNames = {std::string(79, 'M'), std::string(79, 'S'), {"MATERIAL_NAMED_AT_"},
                             std::string(79, 'T'), std::string(79, 'B')};

testutil::ModelPtr Parse(const std::vector<uint8_t>& f) {
  testutil::ModelPtr m(OV_ParseOVM(f.data(), f.size(), 0));
  EXPECT_NE(m, nullptr);
  return m;
}

// The engine's tables freed and made again, their storage free for reuse.
void FreshTables() {
  OV_SoftFreeTextures();
  OV_FreeTables();
  std::free(OV_Materials);
  OV_Materials = nullptr;
  SetUpTables();
}

struct StaleName {
  const char* what;
  std::vector<uint8_t> (*save)();  // a full save after what the case does
  FileNames expected;
};

const StaleName kStaleNames[] = {
    {"ModelFreedAndAnotherOfItsCutNamesLoaded",
     [] {
       Parse(NamesFile(kLongNames)).reset();
       FreshTables();
       const testutil::ModelPtr m(Parse(NamesFile(kCutNames)));
       return Build(m.get(), 1);
     },
     kCutNames},
    {"MaterialDeletedAndItsCutNameAddedInItsSlot",
     [] {
       const testutil::ModelPtr m(Parse(NamesFile(kLongNames)));
       OV_Material& slot = OV_Materials[0];
       std::memset(&slot, 0, sizeof slot);
       std::strcpy(slot.name, kCutNames.materials[0].c_str());
       return Build(m.get(), 1);
     },
     {kLongNames.model, kLongNames.segment, kCutNames.materials, kLongNames.texture, kLongNames.table}},
    {"CopiedMaterialKeepsTheWholeName",
     [] {
       const testutil::ModelPtr m(Parse(NamesFile(kLongNames)));
       const OV_Material copy = OV_Materials[0];
       std::memset(&OV_Materials[0], 0, sizeof OV_Materials[0]);
       OV_Material filler{};
       std::strcpy(filler.name, "FILLER");
       EXPECT_EQ(OV_AddMaterial(&filler), 0);
       EXPECT_EQ(OV_AddMaterial(&copy), 1);
       return Build(m.get(), 1);
     },
     {kLongNames.model, kLongNames.segment, {"FILLER", kLongNames.materials[0]}, kLongNames.texture,
      kLongNames.table}},
};

void PrintTo(const StaleName& c, std::ostream* os) { *os << c.what; }

class StaleNames : public testing::TestWithParam<StaleName> {
 protected:
  void SetUp() override { SetUpTables(); }
};

// A save writes the whole name a record was read with, and never one that another record
// (or the storage it had) was read with.
TEST_P(StaleNames, SaveWritesTheRecordsOwnName) {
  const FileNames saved = SavedNames(GetParam().save());
  const FileNames& want = GetParam().expected;
  EXPECT_EQ(saved.model, want.model);
  EXPECT_EQ(saved.segment, want.segment);
  EXPECT_EQ(saved.materials, want.materials);
  EXPECT_EQ(saved.texture, want.texture);
  EXPECT_EQ(saved.table, want.table);
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleNames, testing::ValuesIn(kStaleNames),
                         [](const testing::TestParamInfo<StaleName>& i) { return std::string(i.param.what); });

TEST_F(Writer, ZeroTextureSizeOrShadeCountWritesNoNaN) {
  NameTexture(0, "EMPTY.PCX", 0, 0);  // a name whose image could not be read
  AddMaterial(0, "FLAT", 0, 0, 0);
  // Values that no file gave have no fraction to stand for: written as 0.
  const testutil::ModelPtr m(MakeModel({{0, 0}}, static_cast<int32_t>(std::bit_cast<uint32_t>(0.25f))));
  m->segments[0].faces[0].shade[1].setFixed(0x30000);
  const std::vector<uint8_t> f = Build(m.get(), 1);
  const Decoded d = Decode(f);
  for (float u : d.faceU) EXPECT_EQ(u, 0.0f);
  // Bits that are no number (NaN, infinity) as floats are written as 0.
  for (const uint32_t bits : {0x7FC00000u, 0x7F800000u}) {
    m->segments[0].faces[0].u[0].bits = bits;
    EXPECT_EQ(Decode(Build(m.get(), 1)).faceU[0], 0.0f) << bits;
  }
  std::string error;
  for (const Chunk& c : WalkChunks(f, &error)) {
    if (c.id != 0x1040) continue;
    for (int k = 0; k < 9; ++k) EXPECT_FALSE(std::isnan(F32At(f, c.offset + 10 + 16 + 4 * k))) << k;
  }
}

// The segment chunk of a file: one segment "S" with three vertices at the origin and the
// face chunk that `faces` fills (its count and records).
void TriangleSegment(Bytes& o, const std::function<void(Bytes&)>& faces) {
  o.chunk(0x1000, [&](Bytes& s) {
    s.i32(1);
    s.chunk(0x1010, [](Bytes& b) { b.str("S"); });
    s.chunk(0x1030, [](Bytes& b) {
      b.i32(3);
      for (int i = 0; i < 3; ++i) Vertex(b, 0, 0, 0);
    });
    s.chunk(0x1040, faces);
  });
}

// Corner values in both units, read from fractions and written back.
struct UnitCase {
  const char* name;
  bool floatUnits;
  bool textured;
  float fraction;
  uint32_t expected;  // bits in memory
};

TEST_F(Writer, UnitsOfTheInstalledDriver) {
  const UnitCase cases[] = {
      {"software u on 64 texels", false, true, 0.5f, 0x200000},
      {"software untextured truncates", false, false, 0.7f, 0},
      {"direct3d loaded texture", true, true, 0.5f, std::bit_cast<uint32_t>(0.5f * (0.0039215689f * 255.0f))},
      {"direct3d untextured", true, false, 0.7f, std::bit_cast<uint32_t>(0.7f * 255.0f)},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.name);
    OV_FloatTexCoords = c.floatUnits;
    std::free(OV_Textures[0].name);
    OV_Textures[0].name = c.textured ? strdup("T.PCX") : nullptr;
    OV_Textures[0].width = OV_Textures[0].height = 64;
    OV_Textures[0].uScale = OV_Textures[0].vScale = c.floatUnits ? 0.0039215689f : 1.0f;
    AddMaterial(0, "M", 0, 0, 32);
    const OV_FaceUnits units = OV_FaceUnitsFor(0);
    const uint32_t bits = OV_FaceValueFromFile(c.fraction, units.ku, units.floatUnits);
    EXPECT_EQ(bits, c.expected);
    if (c.textured) {
      EXPECT_EQ(OV_FaceValueToFile(bits, units.ku, units.floatUnits), c.fraction);
    }
  }
  EXPECT_FLOAT_EQ(std::bit_cast<float>(cases[3].expected), 178.5f);
  OV_FloatTexCoords = 0;
  AddMaterial(0, "M", 0, 0, 32);
  EXPECT_EQ(OV_FaceValueFromFile(0.25f, OV_FaceUnitsFor(0).ks, false), 0x80000u);  // 0.25 of 32 shades
}

// A model opened where its texture file is missing (a name-only slot, size 0) and saved
// keeps its mapping: loaded again with the texture there, its faces have the u and v a
// direct load gives.
TEST_F(Writer, MissingTextureKeepsTheMappingThroughASave) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> fraction(-0.5f, 1.5f);
  const std::vector<uint8_t> f0 = MainFile([&](Bytes& o) {
    o.chunk(0x2010, [](Bytes& b) { b.u16(1).str("W.PCX"); });
    o.chunk(0x2100, [&](Bytes& m) { Material(m, "TEX", 8, 0, 32, 0); });
    TriangleSegment(o, [&](Bytes& b) {
      b.i32(50);
      for (int i = 0; i < 50; ++i) {
        b.u16(0).u16(0).i32(0).i32(1).i32(2);
        for (int k = 0; k < 6; ++k) b.f32(fraction(random));
        for (int k = 0; k < 3; ++k) b.f32(0.5f);
        b.zeros(9);
      }
    });
  });
  for (const bool floatUnits : {false, true}) {
    SCOPED_TRACE(floatUnits ? "direct3d" : "software");
    // Without the texture: the slot has its name and no size.
    SetUpTables(floatUnits);
    SetTextureSize("W.PCX", 0, 0);
    const testutil::ModelPtr missing(OV_ParseOVM(f0.data(), f0.size(), 0));
    ASSERT_NE(missing, nullptr);
    const std::vector<uint8_t> f1 = Build(missing.get(), 1);
    // With it: the saved file and the original give the same faces.
    SetUpTables(floatUnits);
    SetTextureSize("W.PCX", 100, 60);
    const testutil::ModelPtr direct(OV_ParseOVM(f0.data(), f0.size(), 0));
    const testutil::ModelPtr resaved(OV_ParseOVM(f1.data(), f1.size(), 0));
    ASSERT_NE(direct, nullptr);
    ASSERT_NE(resaved, nullptr);
    ASSERT_EQ(resaved->segments[0].faceCount, 50);
    int nonZero = 0;
    for (int32_t i = 0; i < 50; ++i) {
      const OV_Face& a = direct->segments[0].faces[i];
      const OV_Face& b = resaved->segments[0].faces[i];
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(a.u[k].bits, b.u[k].bits) << i;
        ASSERT_EQ(a.v[k].bits, b.v[k].bits) << i;
        nonZero += a.u[k].bits != 0;
      }
    }
    EXPECT_GT(nonZero, 100);
    // And the second save is the bytes of a save made with the texture there.
    EXPECT_EQ(Build(resaved.get(), 1), Build(direct.get(), 1));
  }
}

// save(load(save(load(F)))) gives the bytes of save(load(F)): textures whose width makes the
// file's fractions inexact in 16.16 (320, 100) and random fractions in both units.
TEST_F(Writer, SecondGenerationIsByteIdentical) {
  for (const bool floatUnits : {false, true}) {
    SCOPED_TRACE(floatUnits ? "direct3d" : "software");
    for (const int32_t width : {320, 100, 64}) {
      SetUpTables(floatUnits);
      SetTextureSize("W.PCX", width, 3 * width / 5);
      std::mt19937 random(static_cast<uint32_t>(width));
      std::uniform_real_distribution<float> fraction(-0.5f, 1.5f);
      const std::vector<uint8_t> f0 = MainFile([&](Bytes& o) {
        o.chunk(0x2010, [](Bytes& b) { b.u16(1).str("W.PCX"); });
        o.chunk(0x2100, [&](Bytes& m) {
          Material(m, "TEX" + std::to_string(width), 8, 0, 37, 0);
          Material(m, "PLAIN" + std::to_string(width), 8, 5, 32, 0);
        });
        TriangleSegment(o, [&](Bytes& b) {
          const int n = 400;
          b.i32(n);
          for (int i = 0; i < n; ++i) {
            b.u16(static_cast<uint16_t>(i % 2)).u16(0).i32(0).i32(1).i32(2);
            for (int k = 0; k < 9; ++k) b.f32(fraction(random));
            b.zeros(9);
          }
        });
      });
      const testutil::ModelPtr m0(OV_ParseOVM(f0.data(), f0.size(), 0));
      ASSERT_NE(m0, nullptr);
      const std::vector<uint8_t> f1 = Build(m0.get(), 1);
      const testutil::ModelPtr m1(OV_ParseOVM(f1.data(), f1.size(), 0));
      ASSERT_NE(m1, nullptr);
      const std::vector<uint8_t> f2 = Build(m1.get(), 1);
      EXPECT_EQ(f1, f2) << "width " << width;
      // And the faces in memory survive the round trip exactly.
      for (int32_t i = 0; i < m0->segments[0].faceCount; ++i)
        ASSERT_EQ(0, std::memcmp(m0->segments[0].faces[i].u, m1->segments[0].faces[i].u, 36)) << i;
    }
  }
}

// Whatever becomes of a face's material or its texture after loading (emptied, resized,
// given other shades or another texture), the face is written with the fractions it was
// read with; a reference to an emptied slot names the file's first item.
TEST_F(Writer, FacesKeepTheirFractionsWhateverBecomesOfTheirMaterial) {
  const std::vector<uint8_t> f0 = MainFile([&](Bytes& o) {
    o.chunk(0x2010, [](Bytes& b) { b.u16(2).str("WOOD.PCX").str("STONE.BMP"); });
    o.chunk(0x2100, [&](Bytes& m) {
      Material(m, "BARK", 8, 0, 32, 0);
      Material(m, "ROCK", 8, 1, 16, 0);
    });
    TriangleSegment(o, [](Bytes& b) {
      b.i32(2);
      Face(b, 0, 0, 0, 1, 2, 0.75f, -0.5f, 0.25f);
      Face(b, 1, 1, 0, 1, 2, 2.5f, 0.125f, 0.625f);
    });
  });
  const handmodel::FileModel was = handmodel::ReadModelFile(f0);
  ASSERT_EQ(was.faces.size(), 2u);
  const struct {
    const char* what;
    void (*change)();
  } changes[] = {
      {"material emptied", [] { OV_Materials[1] = OV_Material{}; }},
      {"texture emptied",
       [] {
         std::free(OV_Textures[1].name);
         OV_Textures[1] = OV_Texture{};
       }},
      {"texture resized", [] { OV_Textures[1].width = 8; }},
      {"shades changed", [] { OV_Materials[1].shades = 3; }},
      {"other texture", [] { OV_Materials[1].texture = 0; }},
  };
  for (const bool floatUnits : {false, true}) {
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(c.what) + (floatUnits ? ", direct3d" : ", software"));
      SetUpTables(floatUnits);
      const testutil::ModelPtr m(OV_ParseOVM(f0.data(), f0.size(), 0));
      ASSERT_NE(m, nullptr);
      c.change();
      const std::vector<uint8_t> f1 = Build(m.get(), 1);
      EXPECT_EQ(f1, Build(m.get(), 1));
      const handmodel::FileModel now = handmodel::ReadModelFile(f1);
      ASSERT_EQ(now.faces.size(), 2u);
      for (size_t i = 0; i < 2; ++i)
        for (int k = 0; k < 9; ++k) EXPECT_EQ(now.faces[i].values[k], was.faces[i].values[k]) << i << " " << k;
      EXPECT_EQ(now.faces[1].material, c.change == changes[0].change ? 0 : 1);
    }
  }
}

// Faces of a material without a texture, or without shades, hold what the driver's units
// make of their fractions (software: u's and v's integer parts, no shade), as every face
// pipeline reads them; the save writes the file's fractions back.
TEST_F(Writer, FacesWithoutTextureOrShadesKeepTheirFractions) {
  const std::vector<uint8_t> f0 = MainFile([&](Bytes& o) {
    o.chunk(0x2100, [&](Bytes& m) {
      Material(m, "FLAT", 3, 0, 0, 0);
      Material(m, "INKED", 4, 0, 0, 0);  // vertex colours: the face's shades as they stand
      Material(m, "SIDED", 3, 0, 0, 0);
      Material(m, "VCOL", 4, 0, 32, 0);
    });
    TriangleSegment(o, [](Bytes& b) {
      b.i32(3);
      for (const auto& [front, back, flags] : {std::tuple{0, 0, 2}, std::tuple{1, 1, 2}, std::tuple{2, 3, 6}}) {
        b.u16(static_cast<uint16_t>(front)).u16(static_cast<uint16_t>(back)).i32(0).i32(1).i32(2);
        for (const float u : {0.25f, 0.75f, 2.5f}) b.f32(u);
        for (const float v : {-0.5f, 1.25f, 0.125f}) b.f32(v);
        for (const float shade : {0.25f, 0.5f, 1.5f}) b.f32(shade);
        b.i16(0).i16(0).i16(1024).u8(static_cast<uint8_t>(flags)).u8(0).u8(0);
      }
    });
  });
  const handmodel::FileModel was = handmodel::ReadModelFile(f0);
  ASSERT_EQ(was.faces.size(), 3u);
  for (const bool floatUnits : {false, true}) {
    SCOPED_TRACE(floatUnits ? "direct3d" : "software");
    SetUpTables(floatUnits);
    const testutil::ModelPtr m(OV_ParseOVM(f0.data(), f0.size(), 0));
    ASSERT_NE(m, nullptr);
    const OV_Face* faces = m->segments[0].faces;
    if (!floatUnits) {
      EXPECT_EQ(faces[0].u[2].fixed(), 2);
      EXPECT_EQ(faces[2].v[0].fixed(), 0);
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(faces[i].shade[k].bits, 0u) << i << " " << k;  // no shades
    }
    const std::vector<uint8_t> f1 = Build(m.get(), 1);
    EXPECT_EQ(f1, Build(m.get(), 1));
    const handmodel::FileModel now = handmodel::ReadModelFile(f1);
    ASSERT_EQ(now.faces.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
      for (int k = 0; k < 9; ++k) EXPECT_EQ(now.faces[i].values[k], was.faces[i].values[k]) << i << " " << k;
  }
}

// Three segments (flags OV_SEG_VISIBLE, OV_SEG_ROTATE_NORMALS, both) of four faces over
// materials TEX (a 100-texel texture: its 16.16 units miss most fractions) and FLAT (neither
// texture nor shades: software keeps u's and v's integer parts, no shade). Every face's
// fractions are its own, the last a NaN that names the face, which neither driver's units hold.
std::vector<uint8_t> MovesFile() {
  return MainFile([](Bytes& o) {
    o.chunk(0x2010, [](Bytes& b) { b.u16(1).str("W.PCX"); });
    o.chunk(0x2100, [](Bytes& m) {
      Material(m, "TEX", 8, 0, 37, 0);
      Material(m, "FLAT", 3, 7, 0, 0);
    });
    o.chunk(0x1000, [](Bytes& segments) {
      segments.i32(3);
      const uint32_t flags[3] = {OV_SEG_VISIBLE, OV_SEG_ROTATE_NORMALS, OV_SEG_VISIBLE | OV_SEG_ROTATE_NORMALS};
      for (int s = 0; s < 3; ++s) {
        segments.chunk(0x1010, [s](Bytes& b) { b.str("S" + std::to_string(s)); });
        segments.chunk(0x1020, [&](Bytes& b) { b.u32(flags[s]); });
        segments.chunk(0x1030, [](Bytes& b) {
          b.i32(3);
          for (int i = 0; i < 3; ++i) Vertex(b, static_cast<float>(i), 0, 0);
        });
        segments.chunk(0x1040, [s](Bytes& b) {
          b.i32(4);
          for (int i = 0; i < 4; ++i) {
            b.u16(static_cast<uint16_t>(i % 2)).u16(0).i32(0).i32(1).i32(2);
            for (int k = 0; k < 8; ++k) b.f32(static_cast<float>((s * 4 + i) * 9 + k) * 0.0371f - 0.3f);
            b.u32(0x7FC00000u | static_cast<uint32_t>(s * 4 + i));
            b.i16(0).i16(0).i16(1024).u8(2).u8(0).u8(0);
          }
        });
      }
    });
  });
}

// A copy of a model's segments and their arrays, the faces linked to the copy's vertices.
OV_Model* CopyModel(const OV_Model* m) {
  OV_Model* copy = OV_AllocModel();
  copy->segmentCount = m->segmentCount;
  copy->segments = static_cast<OV_Segment*>(std::calloc(static_cast<size_t>(m->segmentCount), sizeof(OV_Segment)));
  for (int32_t k = 0; k < m->segmentCount; ++k) {
    const OV_Segment& from = m->segments[k];
    OV_Segment& to = copy->segments[k];
    to = from;
    to.name = strdup(from.name);
    to.transformed = nullptr;
    to.vertices = static_cast<OV_Vertex*>(std::malloc(static_cast<size_t>(from.vertexCount) * sizeof(OV_Vertex)));
    std::memcpy(to.vertices, from.vertices, static_cast<size_t>(from.vertexCount) * sizeof(OV_Vertex));
    to.faces = static_cast<OV_Face*>(std::malloc(static_cast<size_t>(from.faceCount) * sizeof(OV_Face)));
    std::memcpy(to.faces, from.faces, static_cast<size_t>(from.faceCount) * sizeof(OV_Face));
    for (int32_t i = 0; i < from.faceCount; ++i)
      for (OV_Vertex*& v : to.faces[i].vertices) v = to.vertices + (v - from.vertices);
  }
  return copy;
}

// What a face and a segment were read as stays with them through the engine's model calls,
// wherever their arrays go: each save writes a face's own fractions (raw bits) and a
// segment's own visibility bit as read, though the view has turned every segment's bit over.
TEST_F(Writer, FacesAndSegmentsKeepWhatTheyWereReadAsWhereverTheirArraysGo) {
  const std::vector<uint8_t> f0 = MovesFile();
  const handmodel::FileModel file = handmodel::ReadModelFile(f0);
  ASSERT_EQ(file.faces.size(), 12u);
  ASSERT_EQ(file.segmentFlags.size(), 3u);
  // What a save must write: the file's faces and segments by number, or (-1) a face made anew.
  struct Expected {
    std::vector<int> faces, segments;
  };
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const struct {
    const char* what;
    // Moves the loaded model's arrays and gives the model that is saved.
    OV_Model* (*move)(OV_Model*);
    Expected expected;
  } cases[] = {
      {"face array moved",
       [](OV_Model* m) {
         OV_Segment& s = m->segments[0];
         auto* moved = static_cast<OV_Face*>(std::malloc(static_cast<size_t>(s.faceCount) * sizeof(OV_Face)));
         std::memcpy(moved, s.faces, static_cast<size_t>(s.faceCount) * sizeof(OV_Face));
         std::free(s.faces);
         s.faces = moved;
         return m;
       },
       {all, {0, 1, 2}}},
      {"face array reallocated",
       [](OV_Model* m) {
         // Beyond the heap's largest chunks: the array is moved into memory of its own.
         OV_Segment& s = m->segments[1];
         s.faces = static_cast<OV_Face*>(std::realloc(s.faces, size_t{1} << 20));
         return m;
       },
       {all, {0, 1, 2}}},
      {"face arrays copied", [](OV_Model* m) { return CopyModel(m); }, {all, {0, 1, 2}}},
      {"face deleted, the rest moved down",
       [](OV_Model* m) {
         OV_Segment& s = m->segments[0];
         std::memmove(s.faces, s.faces + 1, static_cast<size_t>(s.faceCount - 1) * sizeof(OV_Face));
         --s.faceCount;
         return m;
       },
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 1, 2}}},
      {"a new model's zeroed faces in the memory of a freed model's",
       [](OV_Model* m) {
         OV_Face* memory = m->segments[0].faces;
         const int32_t count = m->segments[0].faceCount;
         m->segments[0].faces = nullptr;
         OV_FreeModel(m);
         std::memset(memory, 0, static_cast<size_t>(count) * sizeof(OV_Face));
         OV_Model* made = OV_AllocModel();
         made->segmentCount = 1;
         made->segments = static_cast<OV_Segment*>(std::calloc(1, sizeof(OV_Segment)));
         made->segments[0].faces = memory;
         made->segments[0].faceCount = count;
         return made;
       },
       {{-1, -1, -1, -1}, {-1}}},
      {"segment deleted, the rest moved down",
       [](OV_Model* m) {
         OV_FreeSegmentArrays(&m->segments[0]);
         std::free(m->segments[0].name);
         std::memmove(m->segments, m->segments + 1, 2 * sizeof(OV_Segment));
         m->segmentCount = 2;
         return m;
       },
       {{4, 5, 6, 7, 8, 9, 10, 11}, {1, 2}}},
  };
  for (const bool floatUnits : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (floatUnits ? ", direct3d" : ", software"));
      SetUpTables(floatUnits);
      SetTextureSize("W.PCX", 100, 60);
      OV_Model* loaded = OV_ParseOVM(f0.data(), f0.size(), 0);
      ASSERT_NE(loaded, nullptr);
      OV_Model* saved = c.move(loaded);
      for (int32_t k = 0; k < saved->segmentCount; ++k) saved->segments[k].flags ^= OV_SEG_VISIBLE;
      const handmodel::FileModel now = handmodel::ReadModelFile(Build(saved, 1));
      ASSERT_EQ(now.faces.size(), c.expected.faces.size());
      for (size_t i = 0; i < now.faces.size(); ++i) {
        const int from = c.expected.faces[i];
        for (int k = 0; k < 9; ++k)
          EXPECT_EQ(now.faces[i].values[k], from < 0 ? 0u : file.faces[static_cast<size_t>(from)].values[k])
              << "face " << i << " value " << k;
      }
      ASSERT_EQ(now.segmentFlags.size(), c.expected.segments.size());
      for (size_t k = 0; k < now.segmentFlags.size(); ++k) {
        const int from = c.expected.segments[k];
        EXPECT_EQ(now.segmentFlags[k], from < 0 ? uint32_t{OV_SEG_VISIBLE} : file.segmentFlags[static_cast<size_t>(from)])
            << "segment " << k;
      }
      if (saved != loaded) {
        if (c.move == cases[2].move) {
          // The original saves its own values too.
          for (int32_t k = 0; k < loaded->segmentCount; ++k) loaded->segments[k].flags ^= OV_SEG_VISIBLE;
          const handmodel::FileModel original = handmodel::ReadModelFile(Build(loaded, 1));
          ASSERT_EQ(original.faces.size(), 12u);
          for (size_t i = 0; i < 12; ++i)
            for (int k = 0; k < 9; ++k) EXPECT_EQ(original.faces[i].values[k], file.faces[i].values[k]) << i << " " << k;
          OV_FreeModel(loaded);
        }
      }
      OV_FreeModel(saved);
    }
  }
}

class Saving : public Writer {
 protected:
  void SetUp() override {
    Writer::SetUp();
    model_ = MakeModel({{0, 0}});
    path_ = dir_.file("model.ovm");
    testutil::WriteText(path_, "old contents");
    chmod(path_.c_str(), 0640);
  }
  size_t FilesInDir() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++n;
    return n;
  }
  testutil::ModelPtr model_;
  std::string path_;
};

TEST_F(Saving, ReplacesTheFileKeepingItsPermissions) {
  ASSERT_EQ(OV_SaveOVM(path_.c_str(), model_.get(), 1), 1);
  EXPECT_EQ(testutil::ReadFile(path_), Build(model_.get(), 1));
  struct stat st {};
  stat(path_.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(FilesInDir(), 1u);  // no temporary file left behind
}

// The saved file is a new one in the old one's place: another hard link to the old file
// keeps its bytes, and a symbolic link still leads to the saved file.
TEST_F(Saving, AnotherHardLinkKeepsTheOldBytes) {
  const std::string hard = dir_.file("hard.ovm"), soft = dir_.file("soft.ovm");
  ASSERT_EQ(link(path_.c_str(), hard.c_str()), 0);
  ASSERT_EQ(symlink("model.ovm", soft.c_str()), 0);
  ASSERT_EQ(OV_SaveOVM(soft.c_str(), model_.get(), 1), 1);
  EXPECT_EQ(testutil::ReadFile(path_), Build(model_.get(), 1));
  EXPECT_EQ(testutil::ReadText(hard), "old contents");
  EXPECT_TRUE(std::filesystem::is_symlink(soft));
}

// The whole mode is kept, set-group-ID and sticky bits too: the owner may set both on a file
// of one of the owner's groups, which the new file is.
TEST_F(Saving, ReplacesTheFileKeepingItsSetGroupIDAndStickyBits) {
  for (const mode_t mode : {02664, 01644, 03660}) {
    SCOPED_TRACE(testing::Message() << "mode 0" << std::oct << mode);
    ASSERT_EQ(chmod(path_.c_str(), mode), 0);
    ASSERT_EQ(OV_SaveOVM(path_.c_str(), model_.get(), 1), 1);
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

#ifndef ORVANE_ADDRESS_SANITIZER
// The process's data in bytes (VmData: what a limit on its data counts).
size_t DataInUse() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  size_t kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmData: %zu kB", &kib) == 1) break;
  std::fclose(f);
  return kib * 1024;
}

// A save into a file writes the model as it builds it, never holding the whole file in memory
// as well as the model: a model that only just fits is still saved, here under a limit on the
// process's data a third of the file's size above what it uses before the save. (The
// sanitizers' runtime takes its memory past any such limit.)
TEST_F(Saving, WritesAsItBuildsWithoutHoldingTheWholeFile) {
  model_ = MakeModel(std::vector<std::pair<uint16_t, uint16_t>>(600000, {0, 0}));
  size_t size = 0;
  {
    std::vector<uint8_t> whole;
    ASSERT_TRUE(OV_BuildOVM(model_.get(), 1, &whole));
    size = whole.size();
  }
  const auto saveLimited = [&] {
    struct rlimit limit {};
    getrlimit(RLIMIT_DATA, &limit);
    limit.rlim_cur = DataInUse() + size / 3;
    if (DataInUse() == 0 || setrlimit(RLIMIT_DATA, &limit) != 0) std::exit(2);
    std::exit(OV_SaveOVM(path_.c_str(), model_.get(), 1) == 1 ? 0 : 1);
  };
  EXPECT_EXIT(saveLimited(), testing::ExitedWithCode(0), "") << size << " bytes";
  EXPECT_EQ(std::filesystem::file_size(path_), size);
}
#endif

TEST_F(Saving, NameInAnotherCaseReplacesTheExistingFile) {
  const std::string upper = dir_.path() + "/MODEL.OVM";
  ASSERT_EQ(OV_SaveOVM(upper.c_str(), model_.get(), 1), 1);
  EXPECT_EQ(testutil::ReadFile(path_), Build(model_.get(), 1));
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(Saving, MissingFolderFailsAndWritesNothing) {
  EXPECT_EQ(OV_SaveOVM(dir_.file("no/such/folder/model.ovm").c_str(), model_.get(), 1), 0);
  EXPECT_EQ(FilesInDir(), 1u);
}

// Where the save cannot even begin, the report gives the system's reason for the call that
// failed and says that nothing was written; a device takes what it takes, and that is all
// it says.
TEST_F(Saving, EachFailureGivesTheSystemsReason) {
  std::filesystem::create_directory(dir_.file("folder.ovm"));
  const struct {
    std::string name, text;
  } cases[] = {
      {"no/such/folder/model.ovm", ": No such file or directory.\nNothing was written."},
      {"model.ovm/inner.ovm", ": Not a directory.\nNothing was written."},
      {"folder.ovm", ": Is a directory.\nNothing was written."},
      {"/dev/full", ": No space left on device."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name[0] == '/' ? c.name : dir_.file(c.name);
    EXPECT_EQ(OV_SaveOVM(name.c_str(), model_.get(), 1), 0);
    EXPECT_EQ(OV_SaveFailureText(name.c_str()), "Cannot write " + name + c.text);
    EXPECT_EQ(testutil::ReadText(path_), "old contents");
    EXPECT_EQ(FilesInDir(), 2u);  // the model and the folder, no temporary file
    EXPECT_TRUE(std::filesystem::is_empty(dir_.file("folder.ovm")));
  }
}

TEST_F(Saving, ReadOnlyFileIsRefusedAndKept) {
  // A file the user may not write, in a folder the user may: the save refuses it as a write
  // in place would, and keeps the old file and its owner. Root may write anything, so the
  // save runs as an ordinary user then.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  struct stat before {};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  auto saveAsUser = [this] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::exit(4);
    if (OV_SaveOVM(path_.c_str(), model_.get(), 1) != 0) std::exit(3);
    std::fprintf(stderr, "%s", OV_SaveFailureText("model.ovm").c_str());
    std::exit(0);
  };
  EXPECT_EXIT(saveAsUser(), testing::ExitedWithCode(0), "^Cannot write model.ovm: Permission denied.\nThe old file is kept.$");
  EXPECT_EQ(testutil::ReadText(path_), "old contents");
  struct stat after {};
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_mode & 0777, 0444u);
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(Saving, FullDeviceFails) { EXPECT_EQ(OV_SaveOVM("/dev/full", model_.get(), 1), 0); }

TEST_F(Saving, WriteFailingPartwayLeavesTheOldFile) {
  // In a child limited to 100 bytes per file, the save's writes fail past that size.
  auto saveLimited = [this] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    if (OV_SaveOVM(path_.c_str(), model_.get(), 1) != 0) std::exit(3);
    std::fprintf(stderr, "%s", OV_SaveFailureText("model.ovm").c_str());
    std::exit(0);
  };
  EXPECT_EXIT(saveLimited(), testing::ExitedWithCode(0), "^Cannot write model.ovm: File too large.\nThe old file is kept.$");
  EXPECT_EQ(testutil::ReadText(path_), "old contents");
  EXPECT_EQ(FilesInDir(), 1u);
}

// The writer itself keeps a save beyond the file-size limit from ending the program, and
// leaves every signal's disposition as it found it: ignored, handled, or at the default.
TEST_F(Saving, FileSizeLimitFailsTheSaveAndSignalsAreLeftAsTheyWere) {
  auto saveLimited = [this] {
    for (const int s : {SIGHUP, SIGPIPE}) std::signal(s, SIG_IGN);
    for (const int s : {SIGTERM, SIGUSR1}) std::signal(s, [](int) {});
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int saved = OV_SaveOVM(path_.c_str(), model_.get(), 1);
    struct sigaction act {};
    for (const int s : {SIGINT, SIGXFSZ, SIGQUIT, SIGUSR2, SIGALRM, SIGPROF})
      if (sigaction(s, nullptr, &act) != 0 || act.sa_handler != SIG_DFL) std::exit(4);
    for (const int s : {SIGHUP, SIGPIPE})
      if (sigaction(s, nullptr, &act) != 0 || act.sa_handler != SIG_IGN) std::exit(5);
    for (const int s : {SIGTERM, SIGUSR1})
      if (sigaction(s, nullptr, &act) != 0 || act.sa_handler == SIG_DFL || act.sa_handler == SIG_IGN) std::exit(6);
    if (saved != 0) std::exit(3);
    std::fprintf(stderr, "%s", OV_SaveFailureText("model.ovm").c_str());
    std::exit(0);
  };
  EXPECT_EXIT(saveLimited(), testing::ExitedWithCode(0), "^Cannot write model.ovm: File too large.\nThe old file is kept.$");
  EXPECT_EQ(testutil::ReadText(path_), "old contents");
  EXPECT_EQ(FilesInDir(), 1u);
}

// Root's save keeps the owner and group of a file another user owns, as it keeps the mode.
TEST_F(Saving, RootKeepsTheOwnerAndGroup) {
  ORVANE_SKIP_WITHOUT_TOOL(geteuid() == 0, "root", "needed to give the model to another user");
  ASSERT_EQ(chown(path_.c_str(), 4242, 4343), 0);
  ASSERT_EQ(OV_SaveOVM(path_.c_str(), model_.get(), 1), 1);
  EXPECT_EQ(testutil::ReadFile(path_), Build(model_.get(), 1));
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// ---- Writing one segment at a time ----

// Three segments: the first of 40,000 faces (its file form spans several of the writer's
// blocks), all with corner values, keys on the second.
testutil::ModelPtr ThreeSegments() {
  OV_Model* m = OV_AllocModel();
  m->name = strdup("SCENE");
  m->segmentCount = 3;
  m->segments = static_cast<OV_Segment*>(std::calloc(3, sizeof(OV_Segment)));
  const int32_t faces[3] = {40000, 2, 1};
  for (int32_t k = 0; k < 3; ++k) {
    OV_Segment& s = m->segments[k];
    s.name = strdup(("PART" + std::to_string(k)).c_str());
    s.index = k;
    s.flags = 0x40;
    s.vertexCount = 3;
    s.vertices = static_cast<OV_Vertex*>(std::calloc(3, sizeof(OV_Vertex)));
    for (int i = 0; i < 3; ++i) s.vertices[i].x = static_cast<float>(k + i);
    s.faceCount = faces[k];
    s.faces = static_cast<OV_Face*>(std::calloc(static_cast<size_t>(faces[k]), sizeof(OV_Face)));
    for (int32_t i = 0; i < faces[k]; ++i) {
      OV_Face& f = s.faces[i];
      f.material = static_cast<uint16_t>(i % 3);
      f.backMaterial = 1;
      for (int c = 0; c < 3; ++c) {
        f.vertices[c] = &s.vertices[c];
        f.u[c].setFixed((i % 64) << 16);
        f.shade[c].setFixed(c << 16);
      }
      f.nx = static_cast<int16_t>(i % 1024);
    }
  }
  OV_Segment& keyed = m->segments[1];
  keyed.positionKeyCount = 2;
  keyed.positionKeys = static_cast<OV_VectorKey*>(std::calloc(2, sizeof(OV_VectorKey)));
  keyed.positionKeys[1].header.frame = 30;
  keyed.positionKeys[1].value[1] = 5.0f;
  return testutil::ModelPtr(m);
}

class Streaming : public Writer {
 protected:
  void SetUp() override {
    Writer::SetUp();
    NameTexture(0, "WOOD.PCX");
    AddMaterial(0, "BARK", 0);
    AddMaterial(1, "LEAF", 0);
    AddMaterial(2, "MOSS", -1);
    model_ = ThreeSegments();
    path_ = dir_.file("streamed.ovm");
    testutil::WriteText(path_, "old contents");
  }
  // Adds every segment to a new stream.
  OV_OVMStream* Stream() {
    OV_OVMStream* s = OV_BeginOVM();
    for (int32_t k = 0; k < model_->segmentCount; ++k) EXPECT_TRUE(OV_AddOVMSegment(s, &model_->segments[k]));
    return s;
  }
  testutil::ModelPtr model_;
  std::string path_;
};

TEST_F(Streaming, WritesWhatTheWholeModelWrites) {
  OV_OVMStream* s = Stream();
  // What is known only once every segment has been read: the hierarchy and its flag, the
  // camera, and items the later segments brought into the tables.
  OV_Segment* seg = model_->segments;
  seg[2].firstChild = &seg[0];
  seg[0].parent = &seg[2];
  seg[0].nextSibling = &seg[1];
  seg[1].parent = &seg[2];
  seg[0].flags |= OV_SEG_HAS_PARENT;
  seg[1].flags |= OV_SEG_HAS_PARENT | OV_SEG_LOOP;
  OV_Camera* camera = OV_AllocCamera();
  OV_InitCamera(camera);
  OV_AddCamera(camera);
  NameTexture(1, "STONE.BMP");
  AddMaterial(3, "ROCK", 1);
  ASSERT_EQ(OV_FinishOVM(s, path_.c_str(), model_.get()), 1);
  const std::vector<uint8_t> file = testutil::ReadFile(path_);
  EXPECT_GT(file.size(), size_t{2} << 20);
  EXPECT_TRUE(file == Build(model_.get(), 1));  // (not EXPECT_EQ: a mismatch would print megabytes)
  EXPECT_EQ(OV_ModelTextureCount, 2);
}

TEST_F(Streaming, RefusesWhereAWrittenFaceWouldReadBackOtherwise) {
  struct Case {
    const char* what;
    bool values;      // the faces carry corner values
    int expected;     // OV_FinishOVM's result
    void (*change)();  // made to the tables after the segments were added
  } cases[] = {
      {"a material emptied, the one after it renumbered", false, 0, [] { OV_Materials[1].name[0] = 0; }},
      {"the texture of faces with values resized", true, 0, [] { OV_Textures[0].width = 128; }},
      {"the shades of faces with values changed", true, 0, [] { OV_Materials[0].shades = 32; }},
      {"the texture of faces without values resized", false, 1, [] { OV_Textures[0].width = 128; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (!c.values)
      for (int32_t k = 0; k < model_->segmentCount; ++k)
        for (int32_t i = 0; i < model_->segments[k].faceCount; ++i) {
          OV_Face& f = model_->segments[k].faces[i];
          std::memset(f.u, 0, sizeof f.u + sizeof f.v + sizeof f.shade);
        }
    OV_OVMStream* s = Stream();
    c.change();
    ASSERT_EQ(OV_FinishOVM(s, path_.c_str(), model_.get()), c.expected);
    if (c.expected == 1) {
      EXPECT_TRUE(testutil::ReadFile(path_) == Build(model_.get(), 1));
    } else {
      EXPECT_EQ(testutil::ReadText(path_), "old contents");
      EXPECT_EQ(OV_SaveFailureText("streamed.ovm"),
                "Cannot write streamed.ovm: A material of faces already written has changed its number or its "
                "units.\nThe old file is kept.");
    }
  }
}

TEST_F(Streaming, FailuresWriteNothing) {
  // A model whose segments are not those added, and a device that takes no bytes.
  OV_OVMStream* s = Stream();
  model_->segmentCount = 2;
  EXPECT_EQ(OV_FinishOVM(s, path_.c_str(), model_.get()), 0);
  EXPECT_EQ(testutil::ReadText(path_), "old contents");
  model_->segmentCount = 3;
  EXPECT_EQ(OV_FinishOVM(Stream(), "/dev/full", model_.get()), 0);
  EXPECT_EQ(OV_SaveFailureText("/dev/full"), "Cannot write /dev/full: No space left on device.");
  EXPECT_EQ(OV_FinishOVM(Stream(), dir_.file("no/such/folder/m.ovm").c_str(), model_.get()), 0);
  EXPECT_EQ(OV_SaveFailureText("m.ovm"), "Cannot write m.ovm: No such file or directory.\nNothing was written.");
}

}  // namespace
