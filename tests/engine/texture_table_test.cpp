/*
 * Tests the texture table's lookups on tables built by hand, with no driver: finding a name,
 * telling the image type from a file's extension, and choosing the oldest resident texture. Each
 * test puts a fresh zeroed table into the globals OV_Textures and OV_MaxTextures, which every
 * function under test reads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/ov_results.h"
#include "engine/ov_texture.h"

namespace {

// calloc zeroes every slot, so each name is null and each slot counts as free until a test fills
// it.
void TableOf(int32_t n) {
  OV_Textures = static_cast<OV_Texture*>(std::calloc(static_cast<size_t>(n), sizeof(OV_Texture)));
  OV_MaxTextures = n;
}

TEST(TextureTable, FindIgnoresCaseAndSkipsFreeSlots) {
  EXPECT_EQ(OV_FindTexture("A.PCX"), OV_TEXTURE_NOT_FOUND);  // no table
  TableOf(4);
  OV_Textures[2].name = strdup("WOOD.PCX");
  EXPECT_EQ(OV_FindTexture("wood.pcx"), 2);  // a literal is only read
  // A writable buffer is upper-cased in place by the lookup, as the next check shows, so callers
  // must not count on their spelling surviving.
  char writable[] = "Wood.Pcx";
  EXPECT_EQ(OV_FindTexture(writable), 2);
  EXPECT_STREQ(writable, "WOOD.PCX");
  EXPECT_EQ(OV_FindTexture("STONE.PCX"), OV_TEXTURE_NOT_FOUND);
  EXPECT_EQ(OV_FindTexture(static_cast<const char*>(nullptr)), OV_TEXTURE_NOT_FOUND);
}

// Only the extension of the last path part counts, whichever separator is used: "dir.pcx/file" has
// none, "two.pcx.bmp" is BMP, and ".pcxx" must match whole to count.
TEST(TextureTable, ImageTypeByExtensionOfTheFilePart) {
  const struct {
    const char* path;
    int32_t type;
  } cases[] = {
      {"a.pcx", OV_IMAGE_PCX},        {"A.BLK", OV_IMAGE_BLK},        {"x/y.Pak", OV_IMAGE_PAK},
      {"tex.lbm", OV_IMAGE_LBM},      {"tex.iff", OV_IMAGE_LBM},      {"C:\\MAPS\\T.BMP", OV_IMAGE_BMP},
      {"card.3df", OV_IMAGE_3DF},     {"plain.tga", OV_IMAGE_UNKNOWN}, {"noext", OV_IMAGE_UNKNOWN},
      {"dir.pcx/file", OV_IMAGE_UNKNOWN}, {"two.pcx.bmp", OV_IMAGE_BMP}, {"x.pcxx", OV_IMAGE_UNKNOWN},
  };
  for (const auto& c : cases) EXPECT_EQ(OV_ImageType(c.path), c.type) << c.path;
}

TEST(TextureTable, OldestResidentTexture) {
  TableOf(5);
  EXPECT_EQ(OV_OldestTexture(), -1);
  OV_Textures[1] = {nullptr, 0, 0, nullptr, 0, 0, 1, 40, nullptr};
  OV_Textures[3] = {nullptr, 0, 0, nullptr, 0, 0, 1, 40, nullptr};
  OV_Textures[4] = {nullptr, 0, 0, nullptr, 0, 0, 0, 1, nullptr};  // not resident
  EXPECT_EQ(OV_OldestTexture(), 1);  // equal stamps: the lower index
  OV_Textures[3].lastUsed = 39;
  EXPECT_EQ(OV_OldestTexture(), 3);
  // With slot 4 still not resident, no slot qualifies once both resident stamps are at the
  // maximum, so the result is -1.
  OV_Textures[1].lastUsed = OV_Textures[3].lastUsed = 0x7FFFFFFF;  // never chosen
  EXPECT_EQ(OV_OldestTexture(), -1);
}

}  // namespace
