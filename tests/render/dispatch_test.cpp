// Render-method dispatch: rasterizer, texture mode, shade row and table per method.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/ov_material.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "render/ov_renderlist.h"

namespace {

using K = OV_RasterKind;
// The textured check below treats every kind from TEX to LTR as textured, by their order in the
// enum.
constexpr OV_RasterKind
  NONE = OV_RASTER_NONE, WIRE = OV_RASTER_WIRE, FLAT = OV_RASTER_FLAT, GOUR = OV_RASTER_GOURAUD,
  TEX = OV_RASTER_TEXTURED, PTEX = OV_RASTER_PTEXTURED, LTEX = OV_RASTER_LTEXTURED,
  FT = OV_RASTER_FLAT_TEXTURED, PFT = OV_RASTER_PFLAT_TEXTURED, LFT = OV_RASTER_LFLAT_TEXTURED,
  GT = OV_RASTER_GOURAUD_TEXTURED, PGT = OV_RASTER_PGOURAUD_TEXTURED, LGT = OV_RASTER_LGOURAUD_TEXTURED,
  TR = OV_RASTER_TRANSLUCENT, PTR = OV_RASTER_PTRANSLUCENT, LTR = OV_RASTER_LTRANSLUCENT,
  SRC = OV_RASTER_SOURCE_TRANSFORM;

// The dispatch table: methods with their modes, and the rasterizer for unequal shades,
// equal neutral shades and equal other shades.
struct Row {
  // methods and modes run in parallel: modes[i] is the texture mode expected for methods[i]. For
  // example, methods 14 to 21 cycle through modes 0 to 3 twice.
  std::vector<int> methods, modes;
  K unequal, neutral, other;
};
// The row with 42, 43, 0, 71 and 255 gathers methods that draw nothing, including 0 and numbers
// above 70.
const std::vector<Row> kTable = {
    {{1}, {0}, WIRE, WIRE, WIRE},
    {{2, 3}, {0, 0}, FLAT, FLAT, FLAT},
    {{4, 5}, {0, 0}, GOUR, FLAT, FLAT},
    {{6, 7}, {0, 2}, LTEX, LTEX, LTEX},
    {{8, 9, 10, 11}, {0, 1, 2, 3}, TEX, TEX, TEX},
    {{12, 13, 22, 23}, {0, 2, 0, 2}, LFT, LTEX, LFT},
    {{14, 15, 16, 17, 18, 19, 20, 21}, {0, 1, 2, 3, 0, 1, 2, 3}, FT, TEX, FT},
    {{24, 25, 30, 31}, {0, 2, 0, 2}, LGT, LTEX, LFT},
    {{26, 27, 28, 29, 32, 33, 34, 35}, {0, 1, 2, 3, 0, 1, 2, 3}, GT, TEX, FT},
    {{36, 37}, {0, 2}, LTR, LTR, LTR},
    {{38, 39, 40, 41}, {0, 1, 2, 3}, TR, TR, TR},
    {{42, 43, 0, 71, 255}, {0, 0, 0, 0, 0}, NONE, NONE, NONE},
    {{44, 45, 46, 47}, {0, 1, 2, 3}, PTEX, PTEX, PTEX},
    {{48, 49, 50, 51, 52, 53, 54, 55}, {0, 1, 2, 3, 0, 1, 2, 3}, PFT, PTEX, PFT},
    {{56, 57, 58, 59, 60, 61, 62, 63}, {0, 1, 2, 3, 0, 1, 2, 3}, PGT, PTEX, PFT},
    {{64, 65, 66, 67}, {0, 1, 2, 3}, PTR, PTR, PTR},
    {{68}, {0}, SRC, SRC, SRC},
    {{69, 70}, {0, 0}, TR, TR, TR},
};

class DispatchTest : public ::testing::Test {
 protected:
  // Only texture slot 2 has an image. Shade table 1 has 256 rows and table 3 has 8 rows, both with
  // neutral shade 0x30000, and table 3 is also the fog table. Tables 0 and 2 have no data.
  void SetUp() override {
    OV_AllocMaterials(8);
    textures_.assign(4, OV_Texture{});
    // The tests only compare call.image with this address.
    textures_[2].image = reinterpret_cast<jblock>(&imageStandIn_);
    OV_Textures = textures_.data();
    OV_MaxTextures = 4;
    tables_.assign(4, OV_ShadeTable{});
    full_.assign(256 * 256, 0);
    small_.assign(8 * 256, 0);
    tables_[1] = {nullptr, 0, 256, 0x30000, full_.data()};
    tables_[3] = {nullptr, 0, 8, 0x30000, small_.data()};
    OV_ShadeTables = tables_.data();
    OV_MaxShadeTables = 4;
    OV_FogShadeTable = 3;
  }
  // The globals point into this fixture's vectors, so they are cleared before those vectors go
  // away.
  void TearDown() override {
    OV_Textures = nullptr;
    OV_MaxTextures = 0;
    OV_ShadeTables = nullptr;
    OV_MaxShadeTables = 0;
  }
  // Material 5 is rewritten on every call. A later change to OV_Materials[5], such as its texture
  // or shade table, therefore applies to the next OV_SoftChooseRaster call.
  OV_Triangle Triangle(int method, int32_t s0, int32_t s1, int32_t s2) {
    OV_Material& m = OV_Materials[5];
    m.renderMethod = method;
    m.texture = 2;
    m.shadeTable = 1;
    OV_Triangle t{};
    t.material = 5;
    t.v[0].shade = s0;
    t.v[1].shade = s1;
    t.v[2].shade = s2;
    return t;
  }
  int imageStandIn_ = 0;
  std::vector<OV_Texture> textures_;
  std::vector<OV_ShadeTable> tables_;
  std::vector<uint8_t> full_, small_;
};

TEST_F(DispatchTest, EveryMethodTakesItsRasterizerModeRowAndTable) {
  for (const Row& row : kTable) {
    for (size_t i = 0; i < row.methods.size(); ++i) {
      const int method = row.methods[i];
      struct Shades {
        int32_t s0, s1, s2;
        K expected;
      };
      // The three cases are unequal shades, all three at the table's neutral 0x30000, and all
      // three at the non-neutral 0x20000.
      const Shades shades[] = {
          {0x30000, 0x50000, 0x30000, row.unequal},
          {0x30000, 0x30000, 0x30000, row.neutral},  // the table's neutral shade
          {0x20000, 0x20000, 0x20000, row.other},
      };
      for (const Shades& s : shades) {
        OV_Triangle t = Triangle(method, s.s0, s.s1, s.s2);
        OV_RasterCall call;
        const bool drawn = OV_SoftChooseRaster(&t, &call);
        EXPECT_EQ(call.kind, s.expected) << "method " << method << " shade " << s.s0 << "/" << s.s1;
        EXPECT_EQ(drawn, s.expected != NONE);
        if (!drawn) continue;
        const bool textured = call.kind >= TEX && call.kind <= LTR;
        if (textured) {
          EXPECT_EQ(call.mode, row.modes[i]) << method;
          EXPECT_EQ(call.image, textures_[2].image);
        }
        if (call.kind == FT || call.kind == PFT || call.kind == LFT) {
          // The row is the shade's integer byte times 256: for 0x30000 that is row 3, full_ + 768.
          EXPECT_EQ(call.row, full_.data() + ((s.s0 >> 16) & 0xFF) * 256) << method;
        }
        if (call.kind == GT || call.kind == PGT || call.kind == LGT || call.kind == TR || call.kind == PTR ||
            call.kind == LTR || call.kind == SRC) {
          EXPECT_EQ(call.table, full_.data()) << method;
          EXPECT_EQ(call.rows, 256);
        }
        if (call.kind == FLAT) {
          // Methods 2 and 3 take the colour from the shade's low byte; methods 4 and 5 take it
          // from the integer part, bits 16 to 23.
          EXPECT_EQ(call.colour, method <= 3 ? (s.s0 & 0xFF) : ((s.s0 >> 16) & 0xFF)) << method;
        }
      }
    }
  }
}

TEST_F(DispatchTest, FlatColoursAndNeutralChoices) {
  OV_RasterCall call;
  OV_Triangle g = Triangle(5, 37 << 16, 37 << 16, 37 << 16);
  ASSERT_TRUE(OV_SoftChooseRaster(&g, &call));
  EXPECT_EQ(call.kind, FLAT);
  EXPECT_EQ(call.colour, 37);
  OV_Triangle f = Triangle(3, 0x37, 0x37, 0x37);
  ASSERT_TRUE(OV_SoftChooseRaster(&f, &call));
  EXPECT_EQ(call.colour, 0x37);
  // T_GOURAUD_TEXTURED8 with neutral 0x30000: plain textured; with 0x20000: row 3.
  OV_Triangle t = Triangle(32, 0x30000, 0x30000, 0x30000);
  ASSERT_TRUE(OV_SoftChooseRaster(&t, &call));
  EXPECT_EQ(call.kind, TEX);
  EXPECT_EQ(call.mode, 0);
  // Moving the neutral shade to 0x20000 makes 0x30000 non-neutral, so method 32 moves from plain
  // TEX to FT on row 3.
  tables_[1].neutralShade = 0x20000;
  ASSERT_TRUE(OV_SoftChooseRaster(&t, &call));
  EXPECT_EQ(call.kind, FT);
  EXPECT_EQ(call.row, full_.data() + 3 * 256);
  // A shade of 3.5 selects row 3, 256.0 row 0.
  OV_Triangle r = Triangle(18, 0x38000, 0x38000, 0x38000);
  // 0x38000 is 3.5 and truncates to row 3. 256 << 16 wraps to row 0, since only the low integer
  // byte is used.
  ASSERT_TRUE(OV_SoftChooseRaster(&r, &call));
  EXPECT_EQ(call.row, full_.data() + 3 * 256);
  r = Triangle(18, 256 << 16, 256 << 16, 256 << 16);
  ASSERT_TRUE(OV_SoftChooseRaster(&r, &call));
  EXPECT_EQ(call.row, full_.data());
}

TEST_F(DispatchTest, FoggedTrianglesUseTheFogTableAndLoseTheirMark) {
  OV_RasterCall call;
  OV_Triangle t = Triangle(26, 0x10000, 0x20000, 0x30000);
  t.flags = OV_TRI_FOGGED;
  // The call clears the fogged mark and uses OV_FogShadeTable, table 3, in place of the material's
  // table 1.
  ASSERT_TRUE(OV_SoftChooseRaster(&t, &call));
  EXPECT_EQ(t.flags, 0);
  EXPECT_EQ(call.tableNumber, 3);
  EXPECT_EQ(call.table, small_.data());
  EXPECT_EQ(call.rows, 8);
}

TEST_F(DispatchTest, MissingResourcesSkipTheTriangleAndRowsAreClamped) {
  OV_RasterCall call;
  OV_Triangle t = Triangle(8, 0, 0, 0);
  // Texture slot 1 has a null image, 99 lies beyond OV_MaxTextures of 4, and -1 is negative.
  // Material 500 lies beyond the 8 that were allocated.
  OV_Materials[5].texture = 1;  // a slot without an image
  EXPECT_FALSE(OV_SoftChooseRaster(&t, &call));
  OV_Materials[5].texture = 99;
  EXPECT_FALSE(OV_SoftChooseRaster(&t, &call));
  OV_Materials[5].texture = -1;
  EXPECT_FALSE(OV_SoftChooseRaster(&t, &call));
  t.material = 500;
  EXPECT_FALSE(OV_SoftChooseRaster(&t, &call));
  // Shade-table numbers beyond the list, without data, or (translucent) under 256 rows.
  for (int table : {0, 2, 200}) {
    t = Triangle(18, 0x10000, 0x10000, 0x10000);
    OV_Materials[5].shadeTable = static_cast<uint8_t>(table);
    EXPECT_FALSE(OV_SoftChooseRaster(&t, &call)) << table;
  }
  t = Triangle(38, 0, 0, 0);
  OV_Materials[5].shadeTable = 3;
  // Translucent methods 38 and 69 refuse table 3, whose 8 rows fall short of the 256 they need.
  EXPECT_FALSE(OV_SoftChooseRaster(&t, &call));
  t = Triangle(69, 0, 0, 0);
  OV_Materials[5].shadeTable = 3;
  EXPECT_FALSE(OV_SoftChooseRaster(&t, &call));
  // Rows past an 8-row table take its last row (the Gouraud clamp reaches row == shades).
  t = Triangle(18, 8 << 16, 8 << 16, 8 << 16);
  OV_Materials[5].shadeTable = 3;
  ASSERT_TRUE(OV_SoftChooseRaster(&t, &call));
  EXPECT_EQ(call.row, small_.data() + 7 * 256);
  // Untextured methods need neither.
  t = Triangle(5, 1 << 16, 2 << 16, 3 << 16);
  OV_Materials[5].texture = 99;
  OV_Materials[5].shadeTable = 200;
  EXPECT_TRUE(OV_SoftChooseRaster(&t, &call));
}

}  // namespace
