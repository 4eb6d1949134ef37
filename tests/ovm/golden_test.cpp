// The golden model file: what the reader makes of every chunk kind, and that the writer
// gives back the same bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "ddraw/ovglobal.h"
#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_ovm_writer.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "ovm_fixture.h"
#include "support/owned_model.h"
#include "support/test_util.h"

namespace {

using namespace ovmtest;

class Golden : public testing::Test {
 protected:
  void SetUp() override {
    SetUpTables();
    WriteShadeFile(dir_.path());
    testutil::WriteFile(dir_.file("cube.ovm"), GoldenFile());
  }
  OV_Model* Load() {
    testutil::ScopedChdir in(dir_.path());
    loaded_.emplace_back(OV_LoadOVM("CUBE.OVM", 0));  // the file is cube.ovm: the open ignores case
    return loaded_.back().get();
  }
  testutil::TempDir dir_;
  std::vector<testutil::ModelPtr> loaded_;
};

TEST_F(Golden, ReaderFillsEveryRecord) {
  OV_Model* model = Load();
  ASSERT_NE(model, nullptr);
  EXPECT_STREQ(model->name, "CUBE");
  EXPECT_EQ(model->lastFrame, 30);  // the highest segment key; camera keys do not count

  // Tables, textures and materials were registered and renumbered.
  EXPECT_EQ(OV_ModelTableCount, 2);
  EXPECT_EQ(OV_ModelTextureCount, 2);
  EXPECT_EQ(OV_ModelMaterialCount, 2);
  EXPECT_STREQ(OV_ShadeTables[0].name, "SHADE.TAB");
  EXPECT_EQ(OV_ShadeTables[0].value, 7);
  EXPECT_EQ(OV_ShadeTables[0].rows, 4);
  EXPECT_EQ(OV_ShadeTables[0].neutralShade, 2 << 16);
  EXPECT_STREQ(OV_ShadeTables[1].name, "MISSING.TAB");
  EXPECT_EQ(OV_ShadeTables[1].data, nullptr);
  EXPECT_STREQ(OV_Textures[1].name, "STONE.BMP");
  const OV_Material& bark = OV_Materials[0];
  EXPECT_STREQ(bark.name, "BARK");
  EXPECT_EQ(bark.renderMethod, 32);
  EXPECT_EQ(bark.texture, 0);
  EXPECT_EQ(bark.baseColor, 16);
  EXPECT_EQ(bark.shades, 32);
  EXPECT_EQ(bark.shadeTable, 0);
  EXPECT_EQ(bark.environmentMap, 1);
  EXPECT_EQ(bark.environmentAxis, 2);
  EXPECT_EQ(bark.mipMap, 1);
  EXPECT_EQ(bark.mipMapMaterial[0], 1);
  EXPECT_EQ(bark.mipMapMaterial[3], 0);
  EXPECT_EQ(bark.mipMapShift[3], 4);
  EXPECT_EQ(bark.a, 40.0f);
  EXPECT_STREQ(OV_Materials[1].name, "ROCK");
  EXPECT_EQ(OV_Materials[1].texture, 1);
  EXPECT_EQ(OV_Materials[1].shadeTable, 1);

  ASSERT_EQ(model->segmentCount, 2);
  OV_Segment& body = model->segments[0];
  OV_Segment& arm = model->segments[1];
  EXPECT_STREQ(body.name, "BODY");
  EXPECT_EQ(body.index, 0);
  EXPECT_EQ(arm.index, 1);
  EXPECT_EQ(body.flags, 0x200u);
  ASSERT_EQ(body.vertexCount, 4);
  EXPECT_EQ(body.vertices[1].nx, 724);
  EXPECT_EQ(body.vertices[3].z, 3.0f);
  EXPECT_EQ(body.vertices[2].transformed, &body.transformed[2]);

  // Faces: vertex links, and the fractions in software units of the face's own material.
  ASSERT_EQ(body.faceCount, 2);
  const OV_Face& f0 = body.faces[0];
  EXPECT_EQ(f0.material, 0);
  EXPECT_EQ(f0.backMaterial, 1);
  EXPECT_EQ(f0.vertices[2], &body.vertices[2]);
  EXPECT_EQ(f0.u[0].fixed(), 0x200000);  // 0.5 x 64 texels
  EXPECT_EQ(f0.u[2].fixed(), 0x400000);
  EXPECT_EQ(f0.v[0].fixed(), 0x100000);  // 0.5 x 32 texels
  EXPECT_EQ(f0.shade[0].fixed(), 0x80000);  // 0.25 x 32 shades
  EXPECT_EQ(f0.nx, -1024);
  EXPECT_EQ(f0.flags, 0x2);
  EXPECT_EQ(f0.reserved[1], 0xCD);
  const OV_Face& f1 = body.faces[1];
  EXPECT_EQ(f1.u[0].fixed(), 15728640);  // 0.75 x 320 texels of STONE
  EXPECT_EQ(f1.v[1].fixed(), 200 << 16);
  EXPECT_EQ(f1.shade[1].fixed(), 8 << 16);  // 0.5 x 16 shades of ROCK

  EXPECT_EQ(body.pivot[2], -2.5f);
  EXPECT_EQ(body.localMatrix[13], 20.0f);
  ASSERT_EQ(body.rotationKeyCount, 1);
  EXPECT_EQ(body.rotationKeys[0].header.flags, 0x80);
  EXPECT_EQ(body.rotationKeys[0].header.reserved[7], 8);
  EXPECT_EQ(body.rotationKeys[0].reserved[63], 0xC0 + 63);
  EXPECT_EQ(body.rotationKeys[0].absolute[3], 0.75f);
  ASSERT_EQ(body.positionKeyCount, 2);
  EXPECT_EQ(body.positionKeys[1].header.frame, 30);
  EXPECT_EQ(body.positionKeys[1].value[2], 6.0f);
  ASSERT_EQ(body.scaleKeyCount, 1);
  EXPECT_EQ(body.scaleKeys[0].header.tension, 0.5f);
  EXPECT_EQ(arm.rotationKeyCount, 0);
  EXPECT_EQ(arm.rotationKeys, nullptr);

  EXPECT_EQ(body.firstChild, &arm);
  EXPECT_EQ(body.nextSibling, nullptr);
  EXPECT_EQ(body.parent, nullptr);
  EXPECT_EQ(arm.parent, &body);

  // Bounds over both segments.
  EXPECT_EQ(body.bounds.maxZ, 3.0f);
  EXPECT_EQ(model->bounds.minX, -1.0f);
  EXPECT_EQ(model->bounds.maxX, 6.0f);
  EXPECT_EQ(model->bounds.maxY, 8.0f);

  // The camera joined the list with its keys; its last frame comes from them.
  OV_Camera* camera = OV_GetFirstCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->next, nullptr);
  EXPECT_EQ(camera->position[2], 3.0f);
  EXPECT_EQ(camera->distance, 250.0f);
  EXPECT_EQ(camera->angles[2], 30.0f);
  EXPECT_EQ(camera->flags, 0x3);
  EXPECT_EQ(camera->farClip, 5000.0f);
  EXPECT_EQ(camera->targetIndex, 1);
  EXPECT_EQ(camera->lastFrame, 60);
  ASSERT_EQ(camera->keyCount, 2);
  EXPECT_EQ(camera->keys[1].header.frame, 60);
  EXPECT_EQ(camera->keys[1].roll, -15.0f);
}

TEST_F(Golden, WriterGivesTheBuilderBytesInBothModes) {
  OV_Model* model = Load();
  ASSERT_NE(model, nullptr);
  for (int all : {1, 0}) {
    const std::string out = dir_.file(all ? "all.ovm" : "used.ovm");
    ASSERT_EQ(OV_SaveOVM(out.c_str(), model, all), 1);
    const std::vector<uint8_t> written = testutil::ReadFile(out);
    EXPECT_EQ(written, GoldenFile()) << (all ? "all" : "used");
    std::string error;
    WalkChunks(written, &error);
    EXPECT_EQ(error, "");
  }
}

TEST_F(Golden, SecondLoadInOneProcessMapsThroughItsOwnMaterials) {
  // The first read fills the tables; the second finds every name registered already and
  // maps to the same slots: nothing is added twice.
  ASSERT_NE(Load(), nullptr);
  OV_Model* again = Load();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(OV_Materials[2].name[0], 0);
  EXPECT_EQ(OV_Textures[2].name, nullptr);
  EXPECT_EQ(OV_ShadeTables[2].name, nullptr);
  EXPECT_EQ(again->segments[0].faces[1].material, 1);
  // A second camera joined the list.
  ASSERT_NE(OV_GetFirstCamera()->next, nullptr);
}

// The names, the materials and the segments in every order: each material gets the texture
// and table the file names for it, each face its material and that material's units. The
// tables already hold a material and a texture, so that no file number equals its slot.
TEST(ChunkOrder, EveryOrderIsReadAsItMeans) {
  for (const std::string order : {"NMS", "MNS", "SMN", "SNM", "NSM", "MSN"}) {
    SCOPED_TRACE(order);
    SetUpTables();
    SetTextureSize("B.PCX", 16, 8);
    ASSERT_EQ(OVGFX_LoadTexture("OLD.PCX"), 0);
    OV_Material other{};
    std::strcpy(other.name, "OTHER");
    ASSERT_EQ(OV_AddMaterial(&other), 0);
    const std::vector<uint8_t> file = MainFile([&](Bytes& o) {
      for (const char part : order) {
        if (part == 'N') {
          o.chunk(0x2000, [](Bytes& b) { b.u16(2).str("SHADE.TAB").str("T2.TAB"); });
          o.chunk(0x2010, [](Bytes& b) { b.u16(2).str("A.PCX").str("B.PCX"); });
        } else if (part == 'M') {
          o.chunk(0x2100, [](Bytes& m) {
            Material(m, "GTEXA", 8, 0, 32, 0);
            Material(m, "GTEXB", 8, 1, 16, 1);
          });
        } else {
          o.chunk(0x1000, [](Bytes& b) {
            b.i32(1);
            b.chunk(0x1010, [](Bytes& c) { c.str("S"); });
            b.chunk(0x1030, [](Bytes& c) {
              c.i32(3);
              for (int i = 0; i < 3; ++i) Vertex(c, 0, 0, 0);
            });
            b.chunk(0x1040, [](Bytes& c) {
              c.i32(1);
              Face(c, 1, 1, 0, 1, 2, 0.5f, 0.25f, 0.5f);
            });
          });
        }
      }
    });
    const testutil::ModelPtr model(OV_ParseOVM(file.data(), file.size(), 0));
    ASSERT_NE(model, nullptr);
    const OV_Face& face = model->segments[0].faces[0];
    const OV_Material& m = OV_Materials[face.material];
    EXPECT_STREQ(m.name, "GTEXB");
    EXPECT_STREQ(OV_Textures[m.texture].name, "B.PCX");
    EXPECT_STREQ(OV_ShadeTables[m.shadeTable].name, "T2.TAB");
    EXPECT_EQ(face.backMaterial, face.material);
    EXPECT_EQ(face.u[0].fixed(), 8 << 16);
    EXPECT_EQ(face.v[0].fixed(), 2 << 16);
    EXPECT_EQ(face.shade[0].fixed(), 8 << 16);
  }
}

}  // namespace
