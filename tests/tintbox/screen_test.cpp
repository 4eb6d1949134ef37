// The screen and the field drawers on the textured sample.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "engine/ov_material.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "platform/ddraw.h"
#include "support/hand_models.h"
#include "support/indexed_png.h"
#include "support/required_tool.h"
#include "support/rgb565_png.h"
#include "support/test_util.h"
#include "support/unreadable_files.h"
#include "tintbox/tintbox_fixture.h"
#include "tools/tintbox/tintbox.h"

namespace {

using tintboxtest::Tintbox;

// The sample naming a file more of each page that cannot be read.
class TintboxUnreadable : public Tintbox {
 protected:
  void Prepare() override {
    const std::string model = dir_.file("TEXTURED.OVM");
    testutil::WriteFile(model, testutil::NameMoreFiles(testutil::ReadFile(model), {"LOST.PCX"}, {"LOST.TAB"}));
  }
};

// The entries whose files were not read are marked on their pages while they keep the name;
// renamed or deleted, they are shown as any other entry.
TEST_F(TintboxUnreadable, MarksTheEntriesNotRead) {
  ASSERT_EQ(texturesused, 5);
  ASSERT_EQ(tablesused, 3);
  const struct {
    int32_t mode, entry;
    const char* shown;
  } cases[] = {{1, 3, "SKY.PCX"}, {1, 4, "LOST.PCX (not read)"}, {2, 1, "GLASS.TAB"}, {2, 2, "LOST.TAB (not read)"}};
  for (const auto& c : cases) {
    editmode = c.mode;
    (c.mode == 1 ? curtexture : curtable) = c.entry;
    reloadgui = 1;
    Clear();
    initmenu();
    EXPECT_EQ(TextAt(140, 60), c.shown);
  }
  char*& name = OV_ShadeTables[2].name;
  std::free(name);
  name = strdup("LOST2.TAB");
  Clear();
  showtablename();
  EXPECT_EQ(TextAt(140, 60), "LOST2.TAB");
  editmode = 1;
  curtexture = 4;
  textureptr = &OV_Textures[4];
  deleteentry();
  Clear();
  showtexturename();
  EXPECT_EQ(TextAt(140, 60), "EMPTY");
}

// A model of one material, one texture and one shade table, each in its table's first slot.
class TintboxOneOfEach : public Tintbox {
 protected:
  void Prepare() override { handmodel::WriteLongNamesModel(dir_.path(), "TEXTURED.OVM"); }
};

TEST_F(TintboxOneOfEach, CountersShowTheOne) {
  Clear();
  initmenu();
  EXPECT_EQ(TextAt(459, 25), "1");
  EXPECT_EQ(TextAt(529, 25), "1");
  EXPECT_EQ(TextAt(599, 25), "1");
}

TEST_F(Tintbox, RenderMethodNamesAndUserDefinedNumbers) {
  const struct {
    int32_t method;
    const char* shown;
  } cases[] = {{0, "NULL_TYPE"},
               {70, "T_LIGHTMAP_TIMES"},
               {71, "71 (User Defined)"},
               {255, "255 (User Defined)"},
               {-1, "-1 (User Defined)"},  // a negative number from a file never indexes the names
               {INT32_MIN, "-2147483648 (User Defined)"}};
  for (const auto& c : cases) {
    materialptr->renderMethod = c.method;
    Clear();
    showrendermethod();
    EXPECT_EQ(TextAt(180, 80), c.shown) << c.method;
  }
}

TEST_F(Tintbox, ReferencesToSlotsWithoutANameShowEmpty) {
  // The sample's first material uses texture 0 (CRATE.PCX) and table 0 (SHADE.TAB).
  Clear();
  showmattexture();
  showmattable();
  EXPECT_EQ(TextAt(180, 100), "0 (CRATE.PCX)");
  EXPECT_EQ(TextAt(180, 160), "0 (SHADE.TAB)");
  const struct {
    int32_t texture;
    uint8_t table;
    const char* textureShown;
    const char* tableShown;
  } cases[] = {{10, 10, "10 (EMPTY)", "10 (EMPTY)"},     // free slots
               {256, 200, "256 (EMPTY)", "200 (EMPTY)"},  // beyond the tables
               {-3, 31, "-3 (EMPTY)", "31 (EMPTY)"}};
  for (const auto& c : cases) {
    materialptr->texture = c.texture;
    materialptr->shadeTable = c.table;
    Clear();
    showmattexture();
    showmattable();
    EXPECT_EQ(TextAt(180, 100), c.textureShown);
    EXPECT_EQ(TextAt(180, 160), c.tableShown);
  }
  // The texture and table pages on a slot without a name.
  curtexture = 9;
  textureptr = &OV_Textures[9];
  curtable = 9;
  tableptr = &OV_ShadeTables[9];
  lastpage = 0;
  Clear();
  showtexturename();
  showtablename();
  ASSERT_EQ(texts().size(), 2u);
  EXPECT_EQ(texts()[0].text, "EMPTY");
  EXPECT_EQ(texts()[1].text, "EMPTY");
}

TEST_F(Tintbox, NumbersAsTheyAreShown) {
  materialptr->mipMapMaterial[0] = 0xFFFF;  // signed 16-bit
  materialptr->mipMapMaterial[3] = 40000;
  materialptr->mipMapShift[1] = 200;
  materialptr->r = 7.0f;
  materialptr->g = 254.6f;
  materialptr->b = -0.5f;
  materialptr->a = 1000.0f;
  materialptr->baseColor = 255;
  materialptr->shades = -4;
  Clear();
  for (void (*draw)() : {showmipmaterial1, showmipmaterial4, showmipshift2, showred, showgreen, showblue, showalpha,
                         showbasecolor, showshades})
    draw();
  EXPECT_EQ(TextAt(180, 240), "-1");
  EXPECT_EQ(TextAt(180, 300), "-25536");
  EXPECT_EQ(TextAt(480, 260), "200");
  EXPECT_EQ(TextAt(151, 333), "  7");
  EXPECT_EQ(TextAt(281, 333), "255");
  EXPECT_EQ(TextAt(411, 333), " -0");
  EXPECT_EQ(TextAt(541, 333), "1000");
  EXPECT_EQ(TextAt(180, 120), "255");
  EXPECT_EQ(TextAt(180, 140), "-4");
}

TEST_F(Tintbox, SwitchesShowTheirValues) {
  const struct {
    uint8_t value;
    const char* map;
    const char* axis;
  } cases[] = {{0, "No", "X"}, {1, "Yes", "Y"}, {2, "Yes", "Z"}, {5, "Yes", "Z"}};
  lastpage = 0;
  for (const auto& c : cases) {
    materialptr->environmentMap = materialptr->mipMap = c.value;
    materialptr->environmentAxis = c.value;
    Clear();
    showenvmap();
    showenvaxis();
    showmipmap();
    ASSERT_EQ(texts().size(), 3u);
    EXPECT_EQ(texts()[0].text, c.map);
    EXPECT_EQ(texts()[1].text, c.axis);
    EXPECT_EQ(texts()[2].text, c.map);
  }
}

// Every field is drawn on each video page, so whichever is shown holds the whole screen.
TEST_F(Tintbox, DrawsOnEveryPage) {
  ASSERT_EQ(OV_ScreenPages, 2);
  Clear();
  initmenu();
  std::set<int> pages;
  for (const auto& t : texts())
    if (t.text == "T_TEXTURED") pages.insert(t.page);
  EXPECT_EQ(pages, (std::set<int>{0, 1}));
  EXPECT_EQ(firstpage, 0);
  EXPECT_EQ(lastpage, 1);
  Clear();
  showrendermethod();
  EXPECT_EQ(texts().size(), 2u);

  OV_ScreenPages = 1;
  Clear();
  initmenu();
  for (const auto& t : texts()) EXPECT_EQ(t.page, 0) << t.text;
  EXPECT_EQ(lastpage, 0);
  Clear();
  showrendermethod();
  EXPECT_EQ(texts().size(), 1u);
}

const char* const kPageNames[3] = {"materials", "textures", "tables"};

// The front page's pixels, row by row, as the surface holds them.
template <class Pixel>
std::vector<Pixel> FrontPage() {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  std::vector<Pixel> pixels(640 * 480);
  if (OV_PrimarySurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return {};
  for (int y = 0; y < 480; ++y)
    std::memcpy(&pixels[static_cast<size_t>(y) * 640], static_cast<const uint8_t*>(d.lpSurface) + y * d.lPitch,
                640 * sizeof(Pixel));
  OV_PrimarySurface->Unlock(nullptr);
  return pixels;
}

std::string Golden(const char* name) { return std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/tintbox/" + name + ".png"; }

// The screen of each page compared with its reviewed picture (palette indices as greys).
TEST_F(Tintbox, PagesMatchTheirGoldenImages) {
  bool updated = false;
  for (int page = 0; page < 3; ++page) {
    editmode = page;
    initmenu();
    const std::vector<uint8_t> pixels = FrontPage<uint8_t>();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    EXPECT_TRUE(testutil::MatchesGolden(Golden(kPageNames[page]), 640, 480, pixels, 48, &updated));
  }
  if (updated) GTEST_SKIP() << "golden images written";
}

class TintboxDirect3D : public Tintbox {
 protected:
  bool Direct3D() const override { return true; }
};

// Under Direct3D the same screen in 16-bit colour, within one step per channel.
TEST_F(TintboxDirect3D, PagesMatchTheirGoldenImages) {
  ORVANE_SKIP_WITHOUT_TOOL(OV_DriverKind == 6, "OpenGL", "no Direct3D device here");
  ASSERT_EQ(OV_ScreenBits, 16);
  bool updated = false;
  for (int page = 0; page < 3; ++page) {
    editmode = page;
    initmenu();
    const std::vector<uint16_t> pixels = FrontPage<uint16_t>();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    EXPECT_TRUE(testutil::MatchesGolden565(Golden((std::string(kPageNames[page]) + "_d3d").c_str()), 640, 480,
                                           pixels, &updated));
  }
  if (updated) GTEST_SKIP() << "golden images written";
}

}  // namespace
