// The model reader and writer over the software driver's own texture slots and real images.
#include <gtest/gtest.h>

#include <bit>

#include "ddraw/ovglobal.h"
#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_ovm_writer.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "ovm_fixture.h"
#include "platform/win32.h"
#include "shell/ov_shell.h"
#include "support/hand_models.h"
#include "support/owned_model.h"
#include "support/test_util.h"

namespace {

using namespace ovmtest;

std::vector<uint8_t> Blk(uint16_t w, uint16_t h) {
  Bytes b;
  b.u16(w).u16(h).zeros(static_cast<size_t>(w) * h);
  return b.b;
}

TEST(SoftDriverModel, TextureSizesComeFromTheImagesAndSurviveASave) {
  OV_CreateMainWindow(nullptr);
  OV_Init(50);
  OVGFX_Driver.AddTexture = OV_SoftAddTexture;
  OVGFX_Driver.AllocTextures = OV_SoftAllocTextures;
  OVGFX_Driver.FreeTextures = OV_SoftFreeTextures;
  OVGFX_Driver.LoadTexture = OV_SoftLoadTexture;
  OV_AllocMaterials(512);
  OV_AllocTables(32);
  OVGFX_AllocTextures(256);

  testutil::TempDir dir;
  testutil::ScopedChdir in(dir.path());
  testutil::WriteFile("wood.blk", Blk(320, 40));
  // A missing file of a name longer than a string the writer makes is named whole.
  static const std::string gone = std::string(80, 'G') + "ONE.PCX";
  const std::vector<uint8_t> file = MainFile([](Bytes& o) {
    o.chunk(0x2010, [](Bytes& b) { b.u16(2).str("WOOD.BLK").str(gone); });
    o.chunk(0x2100, [](Bytes& m) {
      Material(m, "WOOD", 8, 0, 16, 0);
      Material(m, "GONE", 8, 1, 16, 0);
    });
    o.chunk(0x1000, [](Bytes& s) {
      s.i32(1);
      s.chunk(0x1010, [](Bytes& b) { b.str("S"); });
      s.chunk(0x1030, [](Bytes& b) {
        b.i32(3);
        for (int i = 0; i < 3; ++i) Vertex(b, 0, 0, 0);
      });
      s.chunk(0x1040, [](Bytes& b) {
        b.i32(2);
        Face(b, 0, 0, 0, 1, 2, 0.3f, 0.5f, 0.25f);
        Face(b, 1, 1, 0, 1, 2, 0.3f, 0.5f, 0.25f);
      });
    });
  });
  testutil::WriteFile("model.ovm", file);
  const testutil::ModelPtr model(OV_LoadOVM("model.ovm", 0));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(OV_Textures[0].width, 320);
  EXPECT_EQ(OV_Textures[1].image, nullptr);  // a missing image keeps its name
  ASSERT_EQ(OV_ModelLoadFailures.size(), 1u);  // and is listed with its entry and why
  EXPECT_TRUE(OV_ModelLoadFailures[0].texture);
  EXPECT_EQ(OV_ModelLoadFailures[0].number, 1);
  EXPECT_EQ(OV_ModelLoadFailures[0].name, gone);
  EXPECT_EQ(OV_ModelLoadFailures[0].reason, "missing");
  const OV_Face& wood = model->segments[0].faces[0];
  EXPECT_EQ(wood.u[0].fixed(), static_cast<int32_t>(0.3f * (320.0f * 65536.0f)));
  EXPECT_EQ(wood.v[0].fixed(), 20 << 16);
  EXPECT_EQ(wood.shade[0].fixed(), 4 << 16);
  // No image, no size: the coordinates scale to nothing, but the saves write the file's
  // fractions back.
  EXPECT_EQ(model->segments[0].faces[1].u[0].bits, 0u);
  EXPECT_EQ(model->segments[0].faces[1].v[0].bits, 0u);

  ASSERT_EQ(OV_SaveOVM("saved.ovm", model.get(), 1), 1);
  const testutil::ModelPtr again(OV_LoadOVM("saved.ovm", 0));
  ASSERT_NE(again, nullptr);
  // The names were registered by the first read: this one loads no file, and lists none.
  EXPECT_TRUE(OV_ModelLoadFailures.empty());
  ASSERT_EQ(OV_SaveOVM("again.ovm", again.get(), 1), 1);
  EXPECT_EQ(testutil::ReadFile("saved.ovm"), testutil::ReadFile("again.ovm"));
  EXPECT_EQ(again->segments[0].faces[0].u[0].bits, wood.u[0].bits);
  const handmodel::FileModel saved = handmodel::ReadModelFile(testutil::ReadFile("again.ovm"));
  ASSERT_EQ(saved.faces.size(), 2u);
  EXPECT_EQ(saved.faces[1].values[0], std::bit_cast<uint32_t>(0.3f));
  EXPECT_EQ(saved.faces[1].values[3], std::bit_cast<uint32_t>(0.5f));
}

}  // namespace
