// The software driver's texture slots over real image files and blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_driver.h"
#include "engine/ov_errorlog.h"
#include "engine/ov_results.h"
#include "engine/ov_texture.h"
#include "jix95/jix.h"
#include "platform/ddraw.h"
#include "platform/win32.h"
#include "shell/ov_shell.h"
#include "support/image_bytes.h"
#include "support/test_util.h"

namespace {

std::vector<uint8_t> Blk(uint16_t w, uint16_t h) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < w * h; ++i) pixels.push_back(static_cast<uint8_t>(i + 1));
  return testutil::Small(w, h, pixels);
}

// An uncompressed-looking 8-bit PCX (every byte below 0xC0 is a literal) with a palette whose
// entry i is (4i, 8i, 12i) mod 256.
std::vector<uint8_t> Pcx(uint16_t w, uint16_t h) {
  std::vector<uint8_t> f(128, 0);
  f[0] = 10;
  f[1] = 5;
  f[2] = 1;
  f[3] = 8;
  f[8] = static_cast<uint8_t>(w - 1);
  f[10] = static_cast<uint8_t>(h - 1);
  f[65] = 1;
  f[66] = static_cast<uint8_t>(w);
  for (int i = 0; i < w * h; ++i) f.push_back(static_cast<uint8_t>(i % 0xC0));
  f.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    f.push_back(static_cast<uint8_t>(4 * i));
    f.push_back(static_cast<uint8_t>(8 * i));
    f.push_back(static_cast<uint8_t>(12 * i));
  }
  return f;
}

// A bottom-up 8-bit BMP with a grey palette.
std::vector<uint8_t> Bmp(int32_t w, int32_t h) {
  std::vector<uint8_t> grey;
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    grey.insert(grey.end(), {v, v, v, 0});
  }
  const uint32_t row = (static_cast<uint32_t>(w) + 3) & ~3u;
  return testutil::Bmp(w, h, 8, grey, std::vector<uint8_t>(row * h, 7));
}

// The engine starts on its own palette, the grey ramp first; any entry changed (as a texture
// with a palette changes them all) makes it another.
TEST(EnginePalette, IsTheDefaultOneUntilAnEntryChanges) {
  ASSERT_TRUE(OV_PaletteIsDefault());
  EXPECT_EQ(OV_Palette[3 * 0], 0);
  EXPECT_EQ(OV_Palette[3 * 31 + 2], 63);
  for (const int entry : {0, 31, 32, 247, 255}) {
    SCOPED_TRACE(entry);
    ++OV_Palette[3 * entry + 1];
    EXPECT_FALSE(OV_PaletteIsDefault());
    --OV_Palette[3 * entry + 1];
    EXPECT_TRUE(OV_PaletteIsDefault());
  }
}

class SoftTextures : public testing::Test {
 protected:
  void SetUp() override {
    OV_CreateMainWindow(nullptr);
    OV_Init(50);  // blocks are DirectDraw surfaces
    OVGFX_Driver.AddTexture = OV_SoftAddTexture;
    OVGFX_Driver.AllocTextures = OV_SoftAllocTextures;
    OVGFX_Driver.FreeTextures = OV_SoftFreeTextures;
    OVGFX_Driver.LoadTexture = OV_SoftLoadTexture;
    OVGFX_AllocTextures(256);
    testutil::WriteFile(dir_.file("tile.blk"), Blk(4, 3));
    testutil::WriteFile(dir_.file("tile.pcx"), Pcx(8, 2));
    testutil::WriteFile(dir_.file("card.3df"), Bmp(5, 2));
    testutil::WriteFile(dir_.file("plain.tga"), Blk(4, 3));
    for (int i = 0; i < 768; ++i) OV_Palette[i] = 0x2A;
  }
  static bool PaletteUntouched() {
    for (const uint8_t v : OV_Palette)
      if (v != 0x2A) return false;
    return true;
  }
  testutil::TempDir dir_;
  testutil::ScopedChdir in_{dir_.path()};
};

TEST_F(SoftTextures, LoadsByExtensionAndRegistersUnderTheUpperCaseName) {
  const int32_t blk = OVGFX_LoadTexture("tile.blk");
  ASSERT_EQ(blk, 0);
  EXPECT_STREQ(OV_Textures[0].name, "TILE.BLK");
  ASSERT_NE(OV_Textures[0].image, nullptr);
  EXPECT_EQ(OV_Textures[0].width, 4);
  EXPECT_EQ(OV_Textures[0].height, 3);
  EXPECT_EQ(OV_Textures[0].uScale, 1.0f);
  EXPECT_TRUE(PaletteUntouched());  // BLK carries no palette

  EXPECT_EQ(OVGFX_LoadTexture("Tile.Pcx"), 1);
  EXPECT_EQ(OV_Textures[1].width, 8);
  EXPECT_EQ(OV_Palette[3 * 5 + 1], (8 * 5) >> 2);  // the texture's palette, in 6-bit values

  // A ".3df" file goes to the BMP reader.
  EXPECT_EQ(OVGFX_LoadTexture("card.3df"), 2);
  EXPECT_EQ(OV_Textures[2].width, 5);
  EXPECT_EQ(OV_Textures[2].height, 2);

  EXPECT_EQ(OVGFX_LoadTexture("TILE.BLK"), OV_TEXTURE_ALREADY_LOADED);
  char writable[] = "tile.pcx";
  EXPECT_EQ(OVGFX_LoadTexture(writable), OV_TEXTURE_ALREADY_LOADED);
}

// A file that cannot be read whole registers the name without an image and says why. A
// truncated file gives neither the part of the image read nor the palette past its end.
TEST_F(SoftTextures, UnreadableFilesRegisterTheNameWithoutAnImage) {
  auto cut = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  testutil::WriteFile(dir_.file("short.pcx"), cut(Pcx(8, 2), 150));
  testutil::WriteFile(dir_.file("short.bmp"), cut(Bmp(5, 2), Bmp(5, 2).size() - 4));
  testutil::WriteFile(dir_.file("short.blk"), cut(Blk(4, 3), 10));
  testutil::WriteFile(dir_.file("empty.pcx"), {});
  testutil::WriteText(dir_.file("words.bmp"), "not an image at all, but long enough for a header of 54 bytes");
  std::filesystem::create_directory(dir_.file("folder.pcx"));
  const struct {
    const char* name;
    std::string fault;
  } cases[] = {{"missing.pcx", "missing"},
               {"plain.tga", "not an image type the engine reads (by its extension)"},
               {"missing.tga", "missing"},
               {"short.pcx", "truncated at byte 150"},
               {"short.bmp", "truncated at byte " + std::to_string(Bmp(5, 2).size() - 4)},
               {"short.blk", "truncated at byte 10"},
               {"empty.pcx", "empty"},
               {"words.bmp", "not a BMP image"},
               {"folder.pcx", "a folder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t r = OVGFX_LoadTexture(c.name);
    ASSERT_GE(r, 0);
    EXPECT_NE(OV_Textures[r].name, nullptr);
    EXPECT_EQ(OV_Textures[r].image, nullptr);
    EXPECT_EQ(OV_Textures[r].width, 0);
    EXPECT_EQ(OV_Textures[r].height, 0);
    EXPECT_EQ(OV_LoadFault, c.fault);
  }
  EXPECT_TRUE(PaletteUntouched());
  ASSERT_GE(OVGFX_LoadTexture("tile.pcx"), 0);
  EXPECT_EQ(OV_LoadFault, "");
}

TEST_F(SoftTextures, PaletteCopyCanBeSwitchedOff) {
  OV_CopyTexturePalette = 0;
  ASSERT_GE(OVGFX_LoadTexture("tile.pcx"), 0);
  EXPECT_TRUE(PaletteUntouched());
}

TEST_F(SoftTextures, LoadsAreLogged) {
  OV_ErrorLogName = "errors.log";
  OVGFX_LoadTexture("tile.pcx");
  OVGFX_LoadTexture("tile.blk");
  EXPECT_EQ(testutil::ReadText("errors.log"), "TILE.PCX (Loading PCX)\nTILE.BLK (Loading BLK)\n");
  OV_ErrorLogName = nullptr;
}

// The table takes references the driver gives back: a full table must release the image it
// read, or it leaks one surface per load.
jblock g_refused = nullptr;
int32_t AddKeepingRefused(const char* name, jblock image) {
  const int32_t r = OV_SoftAddTexture(name, image);
  if (r < 0 && image) {
    image->AddRef();
    g_refused = image;
  }
  return r;
}

TEST_F(SoftTextures, FullTableRefusesTheLoadAndReleasesTheImage) {
  for (int i = 0; i < 256; ++i) ASSERT_EQ(OV_SoftAddTexture(("T" + std::to_string(i)).c_str(), nullptr), i);
  OVGFX_Driver.AddTexture = AddKeepingRefused;
  EXPECT_EQ(OVGFX_LoadTexture("tile.blk"), OV_TEXTURE_TABLE_FULL);
  ASSERT_NE(g_refused, nullptr);
  EXPECT_EQ(g_refused->Release(), 0u);  // ours was the last reference
  EXPECT_EQ(OV_FindTexture("TILE.BLK"), OV_TEXTURE_NOT_FOUND);
}

TEST_F(SoftTextures, AllocatingAgainFreesNamesAndImages) {
  ASSERT_EQ(OVGFX_LoadTexture("tile.blk"), 0);
  jblock image = OV_Textures[0].image;
  image->AddRef();
  OVGFX_AllocTextures(8);
  EXPECT_EQ(OV_MaxTextures, 8);
  EXPECT_EQ(OV_Textures[0].name, nullptr);
  EXPECT_EQ(image->Release(), 0u);
  OVGFX_FreeTextures();
  EXPECT_EQ(OV_Textures, nullptr);
  EXPECT_EQ(OV_MaxTextures, 0);
}

}  // namespace
