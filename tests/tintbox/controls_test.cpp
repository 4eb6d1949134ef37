// The controls, the add, delete and edit commands and the save of what they changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ddraw/ovglobal.h"
#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_ovm_writer.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "platform/headless.h"
#include "shell/ov_input.h"
#include "shell/ov_shell.h"
#include "support/hand_models.h"
#include "support/owned_model.h"
#include "support/required_tool.h"
#include "tintbox/tintbox_fixture.h"
#include "tools/tintbox/layout.h"
#include "tools/tintbox/tintbox.h"

namespace {

using tintboxtest::Tintbox;

int CenterX(const GUI_Box& b) { return (b.x1 + b.x2) / 2 / 4 * 4; }
int CenterY(const GUI_Box& b) { return (b.y1 + b.y2) / 2; }

class Controls : public Tintbox {
 protected:
  // One left click on a box: 1 when a control acted.
  int Click(const GUI_Box& b, int buttons = 1) { return Press(CenterX(b), CenterY(b), buttons); }
  int Minus(int row, int buttons = 1) { return Click(MaterialPair(row).minus, buttons); }
  int Plus(int row, int buttons = 1) { return Click(MaterialPair(row).plus, buttons); }
  // Answers the next question box with "Yes" or "No".
  void Answer(const std::vector<std::string>& lines, bool yes) {
    ASSERT_TRUE(PL_ScriptLoad(tintboxtest::Script().Line("wait").Answer(lines, yes).text().c_str()));
  }
};

TEST_F(Controls, LimitsStopTheSteps) {
  const struct {
    int row;
    bool plus;
    void (*set)();
    int32_t (*get)();
  } atLimit[] = {
      {kMethodRow, true, [] { materialptr->renderMethod = 255; }, [] { return materialptr->renderMethod; }},
      {kMethodRow, false, [] { materialptr->renderMethod = 0; }, [] { return materialptr->renderMethod; }},
      {kMethodRow, false, [] { materialptr->renderMethod = -5; }, [] { return materialptr->renderMethod; }},
      {kMipShiftRow, true, [] { materialptr->mipMapShift[0] = 15; }, [] { return int32_t{materialptr->mipMapShift[0]}; }},
      {kMipMaterialRow + 1, false, [] { materialptr->mipMapMaterial[1] = 0xFFFF; },
       [] { return int32_t{materialptr->mipMapMaterial[1]}; }},
      {kMipMaterialRow + 2, true, [] { materialptr->mipMapMaterial[2] = static_cast<uint16_t>(materialsused - 1); },
       [] { return int32_t{materialptr->mipMapMaterial[2]}; }},
      {kTableRow, true, [] { materialptr->shadeTable = static_cast<uint8_t>(tablesused - 1); },
       [] { return int32_t{materialptr->shadeTable}; }},
      {kTextureRow, true, [] { materialptr->texture = texturesused - 1; }, [] { return materialptr->texture; }},
      {kColorRow, true, [] { materialptr->r = 255.0f; }, [] { return static_cast<int32_t>(materialptr->r); }},
  };
  for (size_t i = 0; i < std::size(atLimit); ++i) {
    atLimit[i].set();
    const int32_t before = atLimit[i].get();
    EXPECT_EQ(atLimit[i].plus ? Plus(atLimit[i].row) : Minus(atLimit[i].row), 0) << i;
    EXPECT_EQ(atLimit[i].get(), before) << i;
    EXPECT_TRUE(texts().empty()) << i << ": a control at its limit draws nothing";
  }
  // One step inside the limits; a value from the file outside them moves back only.
  materialptr->renderMethod = 254;
  EXPECT_EQ(Plus(kMethodRow), 1);
  EXPECT_EQ(materialptr->renderMethod, 255);
  EXPECT_EQ(TextAt(180, 80), "255 (User Defined)");
  materialptr->renderMethod = -5;
  EXPECT_EQ(Plus(kMethodRow), 1);
  EXPECT_EQ(materialptr->renderMethod, -4);
  materialptr->a = 0.5f;  // a fraction steps to below zero
  EXPECT_EQ(Minus(kColorRow + 3), 1);
  EXPECT_FLOAT_EQ(materialptr->a, -0.5f);
  // The right button repeats: each pass one step.
  materialptr->shades = 10;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Plus(kShadesRow, 2), 1);
  EXPECT_EQ(materialptr->shades, 13);
}

TEST_F(Controls, MaterialNumberStopsAtTheLastInUse) {
  ASSERT_EQ(materialsused, 8);
  curmaterial = 7;
  materialptr = &OV_Materials[7];
  EXPECT_EQ(Click(kNumberPair.plus), 0);
  EXPECT_EQ(curmaterial, 7);
  EXPECT_EQ(Click(kNumberPair.minus), 1);
  EXPECT_EQ(curmaterial, 6);
  EXPECT_EQ(materialptr, &OV_Materials[6]);
  EXPECT_EQ(TextAt(140, 60), "FAR_FLOOR");  // the whole page was drawn again
  // Texture page: from OV_FirstTexture to the last texture in use.
  editmode = 1;
  EXPECT_EQ(Click(kNumberPair.minus), 0);
  curtexture = 3;
  EXPECT_EQ(Click(kNumberPair.plus), 0);
  EXPECT_EQ(Click(kNumberPair.minus), 1);
  EXPECT_EQ(textureptr, &OV_Textures[2]);
  EXPECT_EQ(TextAt(140, 60), "CHECKER.PCX");
}

TEST_F(Controls, EnvironmentAxisCyclesAndSwitchesFlip) {
  const char* const shown[] = {"Y", "Z", "X", "Y"};
  for (const char* s : shown) {
    EXPECT_EQ(Click(kEnvAxisSwitch), 1);
    EXPECT_EQ(texts().at(0).text, s);
  }
  materialptr->environmentAxis = 5;  // stored above 2: shown as Z, the next click gives X
  Clear();
  showenvaxis();
  EXPECT_EQ(texts().at(0).text, "Z");
  EXPECT_EQ(Click(kEnvAxisSwitch), 1);
  EXPECT_EQ(materialptr->environmentAxis, 0);
  EXPECT_EQ(texts().at(0).text, "X");

  materialptr->environmentMap = 7;
  EXPECT_EQ(Click(kEnvMapSwitch), 1);
  EXPECT_EQ(materialptr->environmentMap, 0);
  EXPECT_EQ(Click(kEnvMapSwitch), 1);
  EXPECT_EQ(materialptr->environmentMap, 1);
  EXPECT_EQ(Click(kMipMapSwitch), 1);
  EXPECT_EQ(materialptr->mipMap, 1);
}

TEST_F(Controls, DeleteAndAddReuseTheSlotAndKeepTheCount) {
  while (materialsused < 10) addmaterial();
  ASSERT_EQ(materialsused, 10);
  curmaterial = 3;
  materialptr = &OV_Materials[3];
  Answer({"Are you sure you want to DELETE", "this material?"}, true);
  EXPECT_EQ(Click(kDeleteButton), 1);
  EXPECT_EQ(OV_Materials[3].name[0], 0);
  EXPECT_EQ(materialsused, 10);
  EXPECT_EQ(curmaterial, 3);
  curmaterial = 0;
  materialptr = &OV_Materials[0];
  Answer({"Are you sure you want to ADD", "a new material?"}, true);
  EXPECT_EQ(Click(kAddButton), 1);
  EXPECT_EQ(curmaterial, 3);
  EXPECT_STREQ(OV_Materials[3].name, "New");
  EXPECT_EQ(OV_Materials[3].renderMethod, 0);
  EXPECT_EQ(OV_Materials[3].r, 0.0f);
  EXPECT_EQ(materialsused, 10);
  // "No" changes nothing.
  Answer({"Are you sure you want to DELETE", "this material?"}, false);
  EXPECT_EQ(Click(kDeleteButton), 1);
  EXPECT_STREQ(OV_Materials[3].name, "New");
}

TEST_F(Controls, EditOnAFreeSlotAsksTheAddQuestion) {
  // A deleted texture below the current one is where the add goes.
  editmode = 1;
  curtexture = 1;
  textureptr = &OV_Textures[1];
  deleteentry();
  EXPECT_EQ(OV_Textures[1].name, nullptr);
  EXPECT_EQ(OV_Textures[1].image, nullptr);
  curtexture = 3;
  textureptr = &OV_Textures[3];
  // EDIT on a slot in use would start the name entry; on a free one it asks to add.
  curtexture = 20;
  textureptr = &OV_Textures[20];
  Answer({"Are you sure you want to ADD", "a new texture?"}, true);
  EXPECT_EQ(Click(kEditButton), 1);
  EXPECT_EQ(curtexture, 1);
  EXPECT_STREQ(OV_Textures[1].name, "New");
  EXPECT_EQ(texturesused, 4);
  // Past the count, the count follows.
  Answer({"Are you sure you want to ADD", "a new texture?"}, true);
  EXPECT_EQ(Click(kAddButton), 1);
  EXPECT_EQ(curtexture, 4);
  EXPECT_EQ(texturesused, 5);
  EXPECT_EQ(TextAt(529, 25), "5");
  // The same on the material page.
  editmode = 0;
  curmaterial = 2;
  materialptr = &OV_Materials[2];
  deleteentry();
  Answer({"Are you sure you want to ADD", "a new material?"}, true);
  EXPECT_EQ(Click(kEditButton), 1);
  EXPECT_STREQ(OV_Materials[2].name, "New");
  EXPECT_EQ(materialsused, 8);
  // Past the count, the count follows.
  Answer({"Are you sure you want to ADD", "a new material?"}, true);
  EXPECT_EQ(Click(kAddButton), 1);
  EXPECT_EQ(curmaterial, 8);
  EXPECT_EQ(materialsused, 9);
  EXPECT_EQ(TextAt(459, 25), "9");
}

TEST_F(Controls, DeleteFreesWhatTheEntryHeld) {
  editmode = 2;
  curtable = 1;
  tableptr = &OV_ShadeTables[1];
  ASSERT_NE(tableptr->data, nullptr);
  deleteentry();
  EXPECT_EQ(tableptr->name, nullptr);
  EXPECT_EQ(tableptr->data, nullptr);
  EXPECT_EQ(tableptr->rows, 0);
  editmode = 1;
  ASSERT_NE(OV_Textures[0].image, nullptr);
  deleteentry();  // curtexture 0; the image is freed (leaks show under the sanitizers)
  EXPECT_EQ(OV_Textures[0].image, nullptr);
  EXPECT_EQ(OV_Textures[0].width, 0);
}

TEST_F(Controls, EnvironmentBitFollowsTheMaterials) {
  auto flags = [](int s) { return editmodel->segments[s].flags & 0x20u; };
  markenvsegments(editmodel);
  // Segments: FLOOR, CRATE, WALL, ORB (CHROME, environment mapped), PANE, POST.
  EXPECT_EQ(flags(3), 0x20u);
  for (int s : {0, 1, 2, 4, 5}) EXPECT_EQ(flags(s), 0u) << s;
  OV_Materials[3].environmentMap = 0;
  OV_Materials[0].environmentMap = 1;
  editmodel->segments[4].faces[0].backMaterial = 0;  // a back face counts too
  markenvsegments(editmodel);
  EXPECT_EQ(flags(3), 0u);
  EXPECT_EQ(flags(1), 0x20u);
  EXPECT_EQ(flags(4), 0x20u);
}

// Faces and materials that name a deleted material, texture or shade table are saved with
// the file's first one of its kind; the faces keep the fractions they were loaded with, and
// read back on that entry in its units.
TEST_F(Controls, DeletedReferencesReadBackOnTheFirstEntry) {
  const OV_Segment& wall = editmodel->segments[2];
  ASSERT_EQ(wall.faces[0].material, 1);  // BRICK
  OV_Face before = wall.faces[0];
  // Delete BRICK (material 1), SKY.PCX (texture 3, used by CHROME and GLASS) and GLASS.TAB
  // (table 1, used by GLASS).
  editmode = 0;
  curmaterial = 1;
  materialptr = &OV_Materials[1];
  deleteentry();
  editmode = 1;
  curtexture = 3;
  textureptr = &OV_Textures[3];
  deleteentry();
  editmode = 2;
  curtable = 1;
  tableptr = &OV_ShadeTables[1];
  deleteentry();
  OV_Materials[0].mipMap = 1;
  OV_Materials[0].mipMapMaterial[2] = 1;  // the deleted material as a distance material
  const OV_Face orb = editmodel->segments[3].faces[0];
  {
    testutil::ScopedChdir cd(dir_.path());
    ASSERT_EQ(OV_SaveOVM("SAVED.OVM", editmodel, 1), 1);
    // Saved again in the same run, the file is the same; every face has the fractions of the
    // file it was loaded from.
    ASSERT_EQ(OV_SaveOVM("AGAIN.OVM", editmodel, 1), 1);
    EXPECT_EQ(testutil::ReadFile("AGAIN.OVM"), testutil::ReadFile("SAVED.OVM"));
    const handmodel::FileModel loaded = handmodel::ReadModelFile(testutil::ReadFile("TEXTURED.OVM"));
    const handmodel::FileModel saved = handmodel::ReadModelFile(testutil::ReadFile("SAVED.OVM"));
    ASSERT_EQ(saved.faces.size(), loaded.faces.size());
    for (size_t i = 0; i < loaded.faces.size(); ++i)
      for (int k = 0; k < 9; ++k) EXPECT_EQ(saved.faces[i].values[k], loaded.faces[i].values[k]) << i << " " << k;
  }
  // Read back into fresh tables, as the next run of the program would.
  ASSERT_EQ(OV_AllocMaterials(512), 0);
  OVGFX_AllocTextures(256);
  OV_AllocTables(32);
  testutil::ScopedChdir cd(dir_.path());
  const testutil::ModelPtr m(OV_LoadOVM("SAVED.OVM", 0));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(OV_ModelMaterialCount, 7);
  EXPECT_EQ(OV_ModelTextureCount, 3);
  EXPECT_EQ(OV_ModelTableCount, 1);
  // The wall's faces are on material 0 (CRATE), with the same texture coordinates; CRATE has
  // no shades to hold theirs in (the file keeps them as BRICK's fractions, above).
  const OV_Face& f = m->segments[2].faces[0];
  EXPECT_EQ(f.material, 0);
  EXPECT_EQ(f.backMaterial, 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(f.u[k].bits, before.u[k].bits) << k;
    EXPECT_EQ(f.v[k].bits, before.v[k].bits) << k;
    EXPECT_NE(before.shade[k].bits, 0u) << k;
    EXPECT_EQ(f.shade[k].bits, 0u) << k;
  }
  // CHROME and GLASS are on texture 0 (CRATE.PCX); GLASS on table 0 (SHADE.TAB).
  const int chrome = OV_FindMaterial("CHROME"), glass = OV_FindMaterial("GLASS");
  ASSERT_GE(chrome, 0);
  ASSERT_GE(glass, 0);
  EXPECT_EQ(OV_Materials[chrome].texture, 0);
  EXPECT_EQ(OV_Materials[glass].texture, 0);
  EXPECT_EQ(OV_Materials[glass].shadeTable, 0);
  EXPECT_STREQ(OV_Textures[0].name, "CRATE.PCX");
  EXPECT_STREQ(OV_ShadeTables[0].name, "SHADE.TAB");
  // The distance material read back as material 0 too.
  EXPECT_EQ(OV_Materials[0].mipMapMaterial[2], 0);
  // The orb's faces (CHROME) keep their corner values on the texture they now name: the same
  // fraction of CRATE.PCX (64 texels wide) as they were of SKY.PCX (256).
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(static_cast<int64_t>(m->segments[3].faces[0].u[k].bits), int64_t{orb.u[k].bits} * 64 / 256) << k;
}

}  // namespace

namespace {

// Names from a file reach 79 characters; the entry holds at most 12 of them: it starts as the
// first 12, keys beyond them type nothing, and an entry left as it was keeps the whole name,
// which the field then shows.
TEST_F(Controls, LongNamesAreEditedWithinTheEntrysLimit) {
  editmode = 1;
  const std::string longer(60, 'T');
  std::free(textureptr->name);
  textureptr->name = strdup(longer.c_str());
  ASSERT_TRUE(PL_ScriptLoad("key END\ntype X\nkey RETURN\n"));
  EXPECT_EQ(Click(kEditButton), 1);
  EXPECT_EQ(std::string(textureptr->name), longer);
  EXPECT_TRUE(OV_KeyboardAcquired);
  ASSERT_FALSE(texts().empty());
  EXPECT_EQ(texts().front().text, longer.substr(0, 12)) << "the entry's own text";
  EXPECT_EQ(texts().back().text, longer) << "the field after the entry";

  ASSERT_TRUE(PL_ScriptLoad("type Y\nkey END\nkey BACK\ntype Z\nkey RETURN\n"));
  EXPECT_EQ(Click(kEditButton), 1);
  EXPECT_EQ(std::string(textureptr->name), "yTTTTTTTTTTz");

  const std::string longest(79, 'U');
  std::free(textureptr->name);
  textureptr->name = strdup(longest.c_str());
  ASSERT_TRUE(PL_ScriptLoad("type Y\nkey ESCAPE\n"));
  EXPECT_EQ(Click(kEditButton), 1);
  EXPECT_EQ(std::string(textureptr->name), longest);

  // The material name in place, at most 18 characters.
  editmode = 0;
  ASSERT_TRUE(PL_ScriptLoad("key END\ntype ABCDEFGHIJKLMNOPQRSTUVWXYZ\nkey RETURN\n"));
  EXPECT_EQ(Click(kEditButton), 1);
  EXPECT_STREQ(materialptr->name, "CRATEabcdefghijklm");
}

TEST_F(Controls, RestoredSurfacesGetTheWholeScreenAgain) {
  // Another program took the display for a while.
  ASSERT_TRUE(PL_ScriptLoad("deactivate\nwait\nactivate\nwait 2\n"));
  for (int i = 0; i < 3; ++i) OV_ProcessMessages();
  ASSERT_EQ(OV_SurfacesLost, 1);
  PL_InjectFailure(PL_FAIL_RESTORE, 1);
  Clear();
  restorescreen();
  EXPECT_EQ(OV_SurfacesLost, 1);  // tried again on the next pass
  EXPECT_TRUE(texts().empty());
  restorescreen();
  EXPECT_EQ(OV_SurfacesLost, 0);
  EXPECT_EQ(reloadgui, 0);
  EXPECT_EQ(TextAt(10, 5), "TINTBOX 1.0");
  EXPECT_EQ(TextAt(140, 60), "CRATE");
}

}  // namespace

namespace {

class ControlsDirect3D : public Tintbox {
 protected:
  bool Direct3D() const override { return true; }
};

// Under Direct3D a deleted texture gives up its video-memory copy too; the page still works.
TEST_F(ControlsDirect3D, DeleteReleasesTheTexturesCopies) {
  ORVANE_SKIP_WITHOUT_TOOL(OV_DriverKind == 6, "OpenGL", "no Direct3D device here");
  editmode = 1;
  ASSERT_NE(OV_Textures[0].image, nullptr);
  deleteentry();
  EXPECT_EQ(OV_Textures[0].image, nullptr);
  EXPECT_EQ(OV_Textures[0].resident, 0);
  EXPECT_EQ(OV_Textures[0].videoSurface, nullptr);
  Clear();
  initmenu();
  EXPECT_EQ(TextAt(140, 60), "EMPTY");
  addtexture();
  EXPECT_STREQ(OV_Textures[0].name, "New");
}

}  // namespace
