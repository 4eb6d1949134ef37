/*
 * These tests exercise each software-driver slot on a 640 × 480 mode. The fixture draws on page 1,
 * the back buffer, after clearing it to colour 0, and reads pixels back through a surface lock.
 * The slots covered are clipping, colour masking, lines and bars, clearing, palette matching,
 * blocks and textures.
 */
#include <gtest/gtest.h>

#include "display_test_util.h"
#include "engine/ov_driver.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "jix95/jix.h"
#include "render/ov_raster.h"

namespace {

using displaytest::PixelAt;

class SoftSlots : public testing::Test {
 protected:
  // Page 1 makes the back buffer the drawing surface, which is the surface At reads.
  void SetUp() override {
    displaytest::StartSoftware();
    ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
    OVGFX_SetActivePage(1);
    OVGFX_SetColor(0);
    OVGFX_ClearScreen();
  }
  uint8_t At(int x, int y) { return PixelAt(OV_BackBuffer, x, y); }
};

TEST_F(SoftSlots, ClipSetsWindowAndFixedBounds) {
  OVGFX_SetClip(0, 0, 639, 479);
  EXPECT_EQ(OV_ClipLeftFixed, 0);
  EXPECT_EQ(OV_ClipTopFixed, 0);
  // The right and bottom bounds cover the whole last pixel: 639 << 16 | 0xFFFF is 0x027FFFFF, and
  // 479 gives 0x01DFFFFF.
  EXPECT_EQ(static_cast<uint32_t>(OV_ClipRightFixed), 0x027FFFFFu);
  EXPECT_EQ(static_cast<uint32_t>(OV_ClipBottomFixed), 0x01DFFFFFu);
  OVGFX_SetClip(10, 20, 30, 40);
  EXPECT_EQ(jclipx1, 10);
  EXPECT_EQ(jclipy2, 40);
  EXPECT_EQ(OV_ClipLeftFixed, 10 << 16);
  // Selecting a page resets the Jix window but not the fixed bounds.
  OVGFX_SetActivePage(1);
  EXPECT_EQ(jclipx2, 639);
  EXPECT_EQ(OV_ClipLeftFixed, 10 << 16);
}

TEST_F(SoftSlots, ColourIsMaskedToEightBits) {
  // 0x1FF keeps only its low byte, 255.
  OVGFX_SetColor(0x1FF);
  EXPECT_EQ(OV_CurColor, 255u);
  OVGFX_Bar(5, 5, 6, 6);
  EXPECT_EQ(At(5, 5), 255);
}

TEST_F(SoftSlots, LinesBarsRectanglesLockThemselves) {
  OVGFX_SetColor(7);
  // Both ends are drawn whatever their order, so columns 10 to 30 inclusive get the colour and
  // none beyond.
  OVGFX_HLine(30, 10, 5);  // reversed ends
  for (int x = 10; x <= 30; ++x) EXPECT_EQ(At(x, 5), 7) << x;
  EXPECT_EQ(At(9, 5), 0);
  EXPECT_EQ(At(31, 5), 0);
  OVGFX_VLine(50, 20, 22);
  EXPECT_EQ(At(50, 21), 7);
  OVGFX_SetColor(3);
  // The rectangle draws only its outline, so both corners are set but the inside point (102, 101)
  // is not.
  OVGFX_Rectangle(100, 100, 104, 103);
  EXPECT_EQ(At(100, 100), 3);
  EXPECT_EQ(At(104, 103), 3);
  EXPECT_EQ(At(102, 101), 0);
  OVGFX_Line(200, 200, 203, 203);
  EXPECT_EQ(At(202, 202), 3);
  OV_TextColor(5);
  OV_TextMode(0);
  // The test only asks that some pixel of the 8 × 8 cell at the text position changes.
  OVGFX_OutText(300, 300, nullptr, "I");
  bool any = false;
  for (int y = 300; y < 308; ++y)
    for (int x = 300; x < 308; ++x) any |= At(x, y) != 0;
  EXPECT_TRUE(any);
}

TEST_F(SoftSlots, ClearIgnoresTheClipWindow) {
  OVGFX_SetClip(10, 10, 20, 20);
  OVGFX_SetColor(4);
  OVGFX_ClearScreen();
  EXPECT_EQ(At(0, 0), 4);
  EXPECT_EQ(At(639, 479), 4);
}

TEST_F(SoftSlots, MakeColorTakesTheLowerIndexOnTies) {
  // Every other entry sits at 63, far from the targets: entry 5 is (10, 10, 10), and entries 2 and
  // 9 are (10, 10, 12).
  for (int i = 0; i < 768; ++i) OV_Palette[i] = 63;
  OV_Palette[3 * 5 + 0] = 10;
  OV_Palette[3 * 5 + 1] = 10;
  OV_Palette[3 * 5 + 2] = 10;
  OV_Palette[3 * 9 + 0] = 10;
  OV_Palette[3 * 9 + 1] = 10;
  OV_Palette[3 * 9 + 2] = 12;
  OV_Palette[3 * 2 + 0] = 10;
  OV_Palette[3 * 2 + 1] = 10;
  OV_Palette[3 * 2 + 2] = 12;
  EXPECT_EQ(OVGFX_MakeColor(10, 10, 10), 5u);
  EXPECT_EQ(OVGFX_MakeColor(10, 10, 11), 2u);  // 2, 5 and 9 all at distance 1: lowest wins
}

TEST_F(SoftSlots, BlocksAndTextures) {
  OVGFX_SetColor(6);
  OVGFX_Bar(0, 0, 9, 9);
  // The block is inclusive, 4 × 4, so putting it at 20 fills columns 20 to 23 and leaves 24 clear.
  jblock copy = OVGFX_GetBlock(0, 0, 3, 3);
  ASSERT_NE(copy, nullptr);
  OVGFX_PutBlock(20, 20, 0, 0, copy);
  EXPECT_EQ(At(23, 23), 6);
  EXPECT_EQ(At(24, 24), 0);

  jblock image = jnewblock(4, 4);
  int32_t pitch = 0;
  uint8_t* p = jlockblock(image, &pitch);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) p[y * pitch + x] = static_cast<uint8_t>(x == 0 ? 0 : 11);
  junlockblock(image);
  OVGFX_AllocTextures(4);
  const int32_t t = OVGFX_AddTexture("T.PCX", image);
  ASSERT_GE(t, 0);
  OVGFX_DrawTexture(40, 40, t, 1);  // colour 0 transparent
  EXPECT_EQ(At(40, 40), 0);
  EXPECT_EQ(At(41, 40), 11);
  // The 4 × 4 texture is stretched over 60 to 67 inclusive, 8 pixels each way.
  OVGFX_DrawTextureRect(60, 60, 67, 67, t, 0);  // stretched to 8 x 8
  EXPECT_EQ(At(67, 67), 11);
  EXPECT_EQ(At(68, 68), 0);
  // Numbers outside the table draw nothing.
  OVGFX_DrawTexture(100, 100, 99, 0);
  OVGFX_DrawTextureRect(100, 100, 110, 110, -1, 0);
  EXPECT_EQ(At(100, 100), 0);

  // Unlike the line and bar slots, the palette block put is bracketed by the begin and end calls
  // here.
  OVGFX_BeginDraw();
  OVGFX_PutBlockPalette(80, 80, copy, OV_Palette, 0);
  OVGFX_EndDraw();
  EXPECT_EQ(At(80, 80), 6);
  jfreeblock(copy);
}

}  // namespace
