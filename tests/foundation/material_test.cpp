/*
 * Checks the global material table: OV_AllocMaterials sizes OV_Materials and OV_MaxMaterials,
 * OV_AddMaterial places a record and returns its slot, and OV_FindMaterial looks names up with
 * ASCII case ignored. Every test reallocates the table first, because it is global state shared by
 * all the tests. The tests also cover the defaults of a fresh table, the field setters and the
 * table of render-method names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/ov_material.h"
#include "engine/ov_results.h"

namespace {

OV_Material Named(const char* name) {
  OV_Material m{};
  // At most size - 1 bytes are copied into the zeroed record, so the name stays terminated and
  // longer names are cut.
  std::strncpy(m.name, name, sizeof m.name - 1);
  return m;
}

TEST(Materials, FillAllSlotsThenTableFull) {
  ASSERT_EQ(OV_AllocMaterials(512), OV_SUCCESS);
  ASSERT_EQ(OV_MaxMaterials, 512);
  for (int i = 0; i < 512; ++i) {
    OV_Material m = Named(("M" + std::to_string(i)).c_str());
    ASSERT_EQ(OV_AddMaterial(&m), i);
  }
  OV_Material extra = Named("EXTRA");
  EXPECT_EQ(OV_AddMaterial(&extra), OV_MATERIAL_TABLE_FULL);
}

TEST(Materials, EmptiedSlotIsReused) {
  ASSERT_EQ(OV_AllocMaterials(8), OV_SUCCESS);
  for (int i = 0; i < 5; ++i) {
    OV_Material m = Named(("M" + std::to_string(i)).c_str());
    OV_AddMaterial(&m);
  }
  // With slot 3's name cleared, the next add takes slot 3 rather than slot 5.
  OV_Materials[3].name[0] = 0;
  OV_Material m = Named("AGAIN");
  EXPECT_EQ(OV_AddMaterial(&m), 3);
  EXPECT_STREQ(OV_Materials[3].name, "AGAIN");
}

TEST(Materials, FindIgnoresCase) {
  ASSERT_EQ(OV_AllocMaterials(16), OV_SUCCESS);
  OV_Material a = Named("STONE"), b = Named("WOOD");
  OV_AddMaterial(&a);
  OV_AddMaterial(&b);
  // A literal is only read.
  EXPECT_EQ(OV_FindMaterial("wood"), 1);
  // A writable name is upper-cased in place.
  char name[] = "wood";
  EXPECT_EQ(OV_FindMaterial(name), 1);
  EXPECT_STREQ(name, "WOOD");
  EXPECT_EQ(OV_FindMaterial("WoOd"), 1);
  // Names must match whole: "woods" does not find "WOOD".
  EXPECT_EQ(OV_FindMaterial("woods"), OV_MATERIAL_NOT_FOUND);
  // A null name gives OV_MATERIAL_NOT_FOUND.
  EXPECT_EQ(OV_FindMaterial(static_cast<const char*>(nullptr)), OV_MATERIAL_NOT_FOUND);
  // An empty name is a name: it finds no free slot.
  EXPECT_EQ(OV_FindMaterial(""), OV_MATERIAL_NOT_FOUND);
  // Only ASCII letters change case; other bytes must match exactly.
  OV_Material c = Named("\xe9t\xe9");
  OV_AddMaterial(&c);
  EXPECT_EQ(OV_FindMaterial("\xe9T\xe9"), 2);
  EXPECT_EQ(OV_FindMaterial("\xc9T\xc9"), OV_MATERIAL_NOT_FOUND);
}

// Names are compared whole: names alike in the 18 characters a record holds are two, and a
// material named "" holds its slot (a slot cleared whole is free again).
TEST(Materials, NamesAreComparedWholeAndAnEmptyNameIsAName) {
  ASSERT_EQ(OV_AllocMaterials(8), OV_SUCCESS);
  OV_Material one{}, two{}, empty{};
  OV_SetMaterialName(&one, "QQQQQQQQQQQQQQQQQQONE");
  OV_SetMaterialName(&two, "QQQQQQQQQQQQQQQQQQTWO");
  OV_SetMaterialName(&empty, "");
  EXPECT_EQ(OV_AddMaterial(&one), 0);
  EXPECT_EQ(OV_AddMaterial(&two), 1);
  EXPECT_EQ(OV_AddMaterial(&empty), 2);
  // The stored field keeps only the first 18 characters of each name, yet finding the full
  // lowercase name returns slot 1 and not slot 0.
  EXPECT_STREQ(OV_Materials[1].name, "QQQQQQQQQQQQQQQQQQ");
  char name[] = "qqqqqqqqqqqqqqqqqqtwo";
  EXPECT_EQ(OV_FindMaterial(name), 1);
  EXPECT_STREQ(name, "QQQQQQQQQQQQQQQQQQTWO");
  // The cut 18-character text alone matches neither record.
  EXPECT_EQ(OV_FindMaterial("QQQQQQQQQQQQQQQQQQ"), OV_MATERIAL_NOT_FOUND);
  EXPECT_EQ(OV_FindMaterial(""), 2);
  EXPECT_TRUE(OV_MaterialUsed(OV_Materials[2]));
  OV_Material next = Named("NEXT");
  EXPECT_EQ(OV_AddMaterial(&next), 3);
  // Zeroing the whole record frees slot 2, so "" is no longer found and the second NEXT lands in
  // slot 2, beside the first NEXT in slot 3.
  OV_Materials[2] = OV_Material{};
  EXPECT_FALSE(OV_MaterialUsed(OV_Materials[2]));
  EXPECT_EQ(OV_FindMaterial(""), OV_MATERIAL_NOT_FOUND);
  EXPECT_EQ(OV_AddMaterial(&next), 2);
}

TEST(Materials, FullLengthNameWithoutTerminatorIsBounded) {
  ASSERT_EQ(OV_AllocMaterials(2), OV_SUCCESS);
  // The field is filled with 'A' and has no terminator: a 19-character key matches and a
  // 20-character one does not, so the compare stops at the field's end.
  std::memset(OV_Materials[0].name, 'A', sizeof OV_Materials[0].name);  // no terminator
  EXPECT_EQ(OV_FindMaterial("AAAAAAAAAAAAAAAAAAA"), 0);
  EXPECT_EQ(OV_FindMaterial("AAAAAAAAAAAAAAAAAAAA"), OV_MATERIAL_NOT_FOUND);
}

TEST(Materials, DefaultsOfANewTable) {
  ASSERT_EQ(OV_AllocMaterials(512), OV_SUCCESS);
  const OV_Material& m = OV_Materials[7];
  EXPECT_EQ(m.name[0], 0);
  // Each mip-map entry of a fresh record points back to its own slot, here 7.
  for (auto n : m.mipMapMaterial) EXPECT_EQ(n, 7);
  EXPECT_FLOAT_EQ(m.r, 255.0f);
  EXPECT_FLOAT_EQ(m.g, 255.0f);
  EXPECT_FLOAT_EQ(m.b, 255.0f);
  EXPECT_FLOAT_EQ(m.a, 0.0f);
  EXPECT_EQ(m.mipMap, 0);
  EXPECT_EQ(m.renderMethod, 0);
}

TEST(Materials, FailedAllocationKeepsTheOldTable) {
  ASSERT_EQ(OV_AllocMaterials(4), OV_SUCCESS);
  OV_Material* before = OV_Materials;
  // Counts of 0 and -1 fail with OV_OUT_OF_MEMORY and leave both the table pointer and its size as
  // they were.
  EXPECT_EQ(OV_AllocMaterials(0), OV_OUT_OF_MEMORY);
  EXPECT_EQ(OV_AllocMaterials(-1), OV_OUT_OF_MEMORY);
  EXPECT_EQ(OV_Materials, before);
  EXPECT_EQ(OV_MaxMaterials, 4);
}

TEST(Materials, Setters) {
  OV_Material m{};
  OV_SetMipMapMaterial(&m, 0, 9);
  OV_SetMipMapMaterial(&m, 5, 9);
  for (auto n : m.mipMapMaterial) EXPECT_EQ(n, 0);
  OV_SetMipMapMaterial(&m, 1, 9);
  OV_SetMipMapMaterial(&m, 4, 11);
  EXPECT_EQ(m.mipMapMaterial[0], 9);
  EXPECT_EQ(m.mipMapMaterial[3], 11);
  m.a = 42.0f;
  // Setting the colour leaves alpha untouched.
  OV_SetMaterialColor(&m, 1, 2, 3);
  EXPECT_FLOAT_EQ(m.r, 1);
  EXPECT_FLOAT_EQ(m.b, 3);
  EXPECT_FLOAT_EQ(m.a, 42.0f);
  OV_SetMipMap(&m, 1);
  EXPECT_EQ(m.mipMap, 1);
}

TEST(RenderMethodNames, SeventyOneUniqueNames) {
  // All 71 entries must be distinct, so a duplicated name makes the set smaller than 71.
  std::set<std::string> unique(OV_RenderMethodNames, OV_RenderMethodNames + OV_RENDER_METHOD_COUNT);
  EXPECT_EQ(unique.size(), 71u);
  EXPECT_STREQ(OV_RenderMethodName(0), "NULL_TYPE");
  EXPECT_STREQ(OV_RenderMethodName(1), "T_WIREFRAME");
  EXPECT_STREQ(OV_RenderMethodName(26), "T_CGOURAUD_TEXTURED8");
  EXPECT_STREQ(OV_RenderMethodName(42), "T_PCGOURAUD");
  EXPECT_STREQ(OV_RenderMethodName(63), "T_PXWGOURAUD_TEXTURED");
  EXPECT_STREQ(OV_RenderMethodName(68), "T_SOURCETRANSFORM");
  EXPECT_STREQ(OV_RenderMethodName(70), "T_LIGHTMAP_TIMES");
}

}  // namespace
