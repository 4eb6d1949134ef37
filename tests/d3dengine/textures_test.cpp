// The Direct3D texture slots against a recording device: fit, conversion, download, least
// recently used eviction and selection.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "d3d_engine_fixture.h"
#include "engine/ov_results.h"
#include "support/image_bytes.h"
#include "support/recording_d3d.h"

namespace {

using d3dtest::Block;

// The 16-bit texel at x, y of a texture's system-memory image.
uint16_t Texel16(jblock image, int x, int y) { return d3dtest::Pixel565(image, x, y); }

// A side rounds up to a power of two and is capped at 256. A width is at least 2, while a height
// may stay 1. For example, 300 wide gives 256, 10 high gives 16, and 129 gives 256.
TEST(Direct3DTextures, FitToPowersOfTwoUpTo256) {
  struct Case {
    int w, h, fw, fh;
  };
  const Case cases[] = {{320, 200, 256, 256}, {64, 64, 64, 64}, {1, 1, 2, 1}, {300, 10, 256, 16},
                        {2, 2, 2, 2},         {3, 129, 4, 256}, {17, 1, 32, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(OV_D3D_FitTextureSide(c.w, false), c.fw) << c.w;
    EXPECT_EQ(OV_D3D_FitTextureSide(c.h, true), c.fh) << c.h;
  }
  RecordingD3D rec;
  ASSERT_TRUE(d3dtest::StartD3DMode());
  jblock kept = Block(64, 64, [](int, int) { return 1; });
  // A block whose sides already fit is returned as the same block.
  EXPECT_EQ(OV_D3D_FitTextureBlock(kept), kept);  // no copy
  jfreeblock(kept);
  // Nearest-neighbour scaling: a 2 x 1 block of colours 3 and 4 becomes 4 x 1 of 3, 3, 4, 4.
  jblock fitted = OV_D3D_FitTextureBlock(Block(3, 1, [](int x, int) { return x + 3; }));
  ASSERT_NE(fitted, nullptr);
  // Width 3 rounds up to 4, and height 1 stays 1.
  EXPECT_EQ(jblockwidth(fitted), 4);
  EXPECT_EQ(jblockheight(fitted), 1);
  jfreeblock(fitted);
}

TEST(Direct3DTextures, PaletteValuesAndTexelPacking) {
  // trunc(c x 4.0476190476190474), the product exact in long double.
  for (int c = 0; c < 64; ++c)
    EXPECT_EQ(OV_D3D_Scale6To8(static_cast<uint8_t>(c)),
              static_cast<int>(static_cast<long double>(c) * 4.0476190476190474L))
        << c;
  EXPECT_EQ(OV_D3D_Scale6To8(63), 254);
  EXPECT_EQ(OV_D3D_Scale6To8(21), 84);
  EXPECT_EQ(OV_D3D_Scale6To8(42), 169);
  EXPECT_EQ(OV_D3D_Scale6To8(1), 4);
  uint8_t bgra[4];
  // The output bytes are ordered blue, green, red, alpha. Red 63 and green 21 become 254 and 84,
  // and alpha is always 255.
  OV_D3D_PaletteToRGBA(bgra, 63, 21, 0);
  EXPECT_EQ(bgra[0], 0);
  EXPECT_EQ(bgra[1], 84);
  EXPECT_EQ(bgra[2], 254);
  EXPECT_EQ(bgra[3], 255);

  int32_t right = -1, left = -1;
  // 0xF800 has 5 bits starting at bit 11, so an 8-bit value is shifted right 3 and then left 11.
  // 0x07E0 has 6 bits, so it is shifted right 2 and left 5.
  OV_D3D_MaskShift(0xF800, &right, &left);
  EXPECT_EQ(right, 3);
  EXPECT_EQ(left, 11);
  OV_D3D_MaskShift(0x07E0, &right, &left);
  EXPECT_EQ(right, 2);
  EXPECT_EQ(left, 5);
  OV_D3D_MaskShift(0, &right, &left);  // contributes nothing
  EXPECT_EQ(255 >> right << left, 0);

  // Palette: 0 black, 1 red, 2 white, 3 a grey of 21.
  std::memset(OV_Palette, 0, sizeof OV_Palette);
  const uint8_t entries[][3] = {{0, 0, 0}, {63, 0, 0}, {63, 63, 63}, {21, 21, 21}};
  std::memcpy(OV_Palette, entries, sizeof entries);
  const uint8_t source[4] = {0, 1, 2, 3};
  struct Case {
    const char* what;
    DDSURFACEDESC format;
    uint16_t texels[4];
  };
  // Grey 21 scales to 84. In RGB565, 84>>3 = 10 placed at bit 11 gives 0x5000, 84>>2 = 21 placed
  // at bit 5 gives 0x2A0, and 10 in blue sums to 0x52AA.
  const Case cases[] = {
      {"RGB565", RecordingD3D::Format(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0), {0x0000, 0xF800, 0xFFFF, 0x52AA}},
      {"RGB555", RecordingD3D::Format(DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0), {0x0000, 0x7C00, 0x7FFF, 0x294A}},
      // Alpha 0 only for a colour that is black in the palette.
      {"ARGB1555", RecordingD3D::Format(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000),
       {0x0000, 0xFC00, 0xFFFF, 0xA94A}},
  };
  for (const Case& c : cases) {
    uint16_t out[4] = {};
    OV_D3D_ConvertTexels(OV_CONVERT_16, c.format, source, reinterpret_cast<uint8_t*>(out), 4, 8, 4, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.texels[i]) << c.what << " index " << i;
  }
}

// Palette entry i starts at byte 3i, so byte 3 set to 63 makes entry 1 red. The 320 x 200 image is
// scaled to 256 x 256, which keeps red on the left and black on the right.
TEST(Direct3DTextures, AddConvertsDownloadsAndReleasesTheSourceInterface) {
  RecordingD3D rec;
  ASSERT_TRUE(d3dtest::StartD3DMode());
  std::memset(OV_Palette, 0, sizeof OV_Palette);
  OV_Palette[3] = 63;  // entry 1 red, the rest black
  rec.log.clear();
  const int32_t t = OVGFX_AddTexture("brick.pcx", Block(320, 200, [](int x, int) { return x < 160 ? 1 : 0; }));
  ASSERT_EQ(t, 0);
  const OV_Texture& tex = OV_Textures[t];
  EXPECT_STREQ(tex.name, "brick.pcx");
  EXPECT_EQ(tex.width, 256);
  EXPECT_EQ(tex.height, 256);
  // The expected value is 1/255 in float.
  EXPECT_FLOAT_EQ(tex.uScale, 0.0039215689f);
  EXPECT_EQ(tex.resident, 1);
  EXPECT_NE(tex.videoSurface, nullptr);
  EXPECT_NE(OV_D3DTextureInterfaces[t], nullptr);
  EXPECT_EQ(Texel16(tex.image, 0, 0), 0xF800);
  EXPECT_EQ(Texel16(tex.image, 255, 255), 0x0000);
  DDSURFACEDESC d;
  ASSERT_EQ(OV_GetSurfaceDesc(&d, tex.videoSurface), DD_OK);
  EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
  DDCOLORKEY key{1, 1};
  EXPECT_EQ(tex.videoSurface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  // The source colour key is 0, so black texels are keyed out.
  EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
  // The source's texture interface is given back; the copy's is kept.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"QueryTexture 256x256", "QueryTexture 256x256", "Load",
                                                "Release Texture"}));
  // The fitted block was the drawing surface and is gone: the primary is selected instead.
  EXPECT_EQ(jcursurface, OV_PrimarySurface);
}

TEST(Direct3DTextures, PalettisedTexturesWhenOnlyP8IsOffered) {
  RecordingD3D rec;
  rec.textureFormats = {RecordingD3D::Format(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0)};
  ASSERT_TRUE(d3dtest::StartD3DMode());
  OV_Palette[3] = 63;
  OV_Palette[4] = 21;
  const int32_t t = OVGFX_AddTexture("P", Block(8, 8, [](int x, int) { return x; }));
  ASSERT_EQ(t, 0);
  const OV_Texture& tex = OV_Textures[t];
  IDirectDrawPalette* pal = nullptr;
  ASSERT_EQ(tex.image->GetPalette(&pal), DD_OK);
  PALETTEENTRY e[2];
  ASSERT_EQ(pal->GetEntries(0, 0, 2, e), DD_OK);
  // This palette path maps 63 to 255 and 21 to 85, unlike OV_D3D_Scale6To8, which gives 254 and
  // 84.
  EXPECT_EQ(e[1].peRed, 255);  // 63 gives 255 here
  EXPECT_EQ(e[1].peGreen, 85);
  pal->Release();
  int32_t pitch = 0;
  const uint8_t* p = jlockblock(tex.image, &pitch);
  EXPECT_EQ(p[5], 5);  // indices copied unchanged
  junlockblock(tex.image);
  EXPECT_EQ(tex.resident, 1);
}

TEST(Direct3DTextures, ADeviceWithoutAConvertibleFormatRefusesTextures) {
  testutil::TempDir dir;
  testutil::ScopedChdir cd(dir.path());
  OV_DebugFlags = 2;
  RecordingD3D rec;
  rec.textureFormats = {RecordingD3D::Format(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0)};
  ASSERT_TRUE(d3dtest::StartD3DMode());
  jblock b = Block(8, 8, [](int, int) { return 1; });
  // A 32-bit RGB format without alpha is neither 16-bit RGB nor P8, so the texture is refused with
  // -2. No slot is taken, the block is not freed, and no texture is queried.
  EXPECT_EQ(OVGFX_AddTexture("X", b), -2);
  EXPECT_EQ(OV_Textures[0].name, nullptr);  // nothing stored
  jfreeblock(b);                             // still the caller's
  EXPECT_EQ(rec.Count("QueryTexture"), 0);
  // A refused texture does not fall back to the first format, so that trace line must be absent.
  EXPECT_EQ(d3dtest::Only(d3dtest::TraceLines(), {"  Still unknown texture format.. assuming first format"}).size(),
            0u);
  bool traced = false;
  for (const std::string& l : d3dtest::TraceLines()) traced |= l.find("Texture X refused") == 0;
  EXPECT_TRUE(traced);
  // A name without an image is still registered.
  EXPECT_EQ(OVGFX_AddTexture("NAMEONLY", nullptr), 0);
}

// The trace of adding texture X on a device offering only the format given.
std::vector<std::string> TraceOfAddingOn(const DDSURFACEDESC& format) {
  testutil::TempDir dir;
  testutil::ScopedChdir cd(dir.path());
  OV_DebugFlags = 2;
  RecordingD3D rec;
  rec.textureFormats = {format};
  EXPECT_TRUE(d3dtest::StartD3DMode());
  jblock b = Block(8, 8, [](int, int) { return 1; });
  // A refused block still belongs to the caller, so it is freed here to avoid a leak.
  if (OVGFX_AddTexture("X", b) < 0) jfreeblock(b);
  OV_DebugFlags = 0;
  // The traces are read before the scratch directory and the recording device go out of scope.
  return d3dtest::TraceLines();
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The format choice is traced whole: a device with 8-bit indices but no 16-bit RGB takes the
// indices; one with neither refuses the texture and says why.
TEST(Direct3DTextures, AnIndexOnlyDeviceIsTracedTakingIndices) {
  EXPECT_TRUE(Has(TraceOfAddingOn(RecordingD3D::Format(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0)),
                  "  Still unknown texture format.. assuming 8 bit"));
}

TEST(Direct3DTextures, ARefusedTextureIsTracedWithItsReason) {
  EXPECT_TRUE(Has(TraceOfAddingOn(RecordingD3D::Format(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0)),
                  "Texture X refused: the device offers no 16-bit RGB or 8-bit palettised format"));
}

TEST(Direct3DTextures, TableFullAt33) {
  RecordingD3D rec;
  // Each of the 32 slots takes a name without an image. The 33rd add returns the table-full code
  // and neither stores its name nor frees its block.
  ASSERT_TRUE(d3dtest::StartD3DMode(32));
  for (int i = 0; i < 32; ++i) ASSERT_EQ(OVGFX_AddTexture(("T" + std::to_string(i)).c_str(), nullptr), i);
  jblock b = Block(4, 4, [](int, int) { return 0; });
  EXPECT_EQ(OVGFX_AddTexture("T32", b), OV_TEXTURE_TABLE_FULL);
  for (int i = 0; i < 32; ++i) EXPECT_STRNE(OV_Textures[i].name, "T32");
  jfreeblock(b);
}

// Four resident textures with their last frames.
void FourTextures(RecordingD3D& rec) {
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(OVGFX_AddTexture(("T" + std::to_string(i)).c_str(), Block(8, 8, [](int, int) { return 1; })), i);
  const uint32_t frames[4] = {20, 10, 7, 30};
  for (int i = 0; i < 4; ++i) OV_Textures[i].lastUsed = frames[i];
  // Releasing T3 makes it non-resident, so selecting it later needs a download. The log is cleared
  // so the tests see only calls made after setup.
  OVGFX_ReleaseTexture(3);
  rec.log.clear();
}

TEST(Direct3DTextures, SelectEvictsTheLeastRecentlyUsedFirst) {
  RecordingD3D rec;
  ASSERT_TRUE(d3dtest::StartD3DMode());
  FourTextures(rec);
  OV_FrameStamp = 31;
  // The first Load fails, so the resident texture with the oldest frame, T2 at 7, is evicted. The
  // retry succeeds, which makes two Loads in total, and T3 is stamped with frame 31.
  rec.failingLoads = 1;  // full until one copy goes
  OVGFX_SelectTexture(3);
  EXPECT_EQ(OV_Textures[2].resident, 0);  // frame 7 went first
  EXPECT_EQ(OV_Textures[1].resident, 1);  // frame 10 stays
  EXPECT_EQ(OV_Textures[0].resident, 1);
  EXPECT_EQ(OV_Textures[3].resident, 1);
  EXPECT_EQ(OV_Textures[3].lastUsed, 31u);
  EXPECT_EQ(OV_Textures[2].videoSurface, nullptr);
  EXPECT_EQ(OV_D3DTextureInterfaces[2], nullptr);
  EXPECT_EQ(rec.Count("Load"), 2);
  const std::vector<std::string> handles = rec.Lines("SetRenderState TEXTUREHANDLE");
  ASSERT_EQ(handles.size(), 1u);
  EXPECT_NE(handles[0], "SetRenderState TEXTUREHANDLE 0");
}

TEST(Direct3DTextures, NothingLeftToEvictLeavesTheTextureNotResident) {
  RecordingD3D rec;
  ASSERT_TRUE(d3dtest::StartD3DMode());
  FourTextures(rec);
  // Every Load fails, so resident textures are evicted one by one until none remain. T3 stays
  // without a video copy, and the handle 0 is set instead.
  rec.loadsLeft = 0;
  OVGFX_SelectTexture(3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(OV_Textures[i].resident, 0) << i;
  EXPECT_EQ(OV_Textures[3].videoSurface, nullptr);
  EXPECT_EQ(OV_D3DTextureInterfaces[3], nullptr);
  EXPECT_EQ(rec.Count("GetHandle texture"), 0);
  EXPECT_EQ(rec.Lines("SetRenderState TEXTUREHANDLE"), (std::vector<std::string>{"SetRenderState TEXTUREHANDLE 0"}));
  // Without eviction a failed copy is -2 and nothing else changes.
  OVGFX_SelectTexture(0);
  EXPECT_EQ(OVGFX_DownloadTexture(1, 0), -2);
  EXPECT_EQ(OV_Textures[1].resident, 0);
}

TEST(Direct3DTextures, TexturesWithoutAnImageSelectNoTexture) {
  RecordingD3D rec;
  ASSERT_TRUE(d3dtest::StartD3DMode());
  ASSERT_EQ(OVGFX_AddTexture("MISSING.PCX", nullptr), 0);
  rec.log.clear();
  // A slot without an image, an empty slot, and indices below 0 or at or beyond the table size all
  // select handle 0 without asking for a handle.
  for (int32_t t : {0, 5, 31, 32, -1, 1000}) OVGFX_SelectTexture(t);
  EXPECT_EQ(rec.Lines("SetRenderState TEXTUREHANDLE"),
            std::vector<std::string>(6, "SetRenderState TEXTUREHANDLE 0"));
  EXPECT_EQ(rec.Count("GetHandle"), 0);
  // DownloadTexture returns -1 both for a slot without an image and for an index out of range.
  EXPECT_EQ(OVGFX_DownloadTexture(0, 1), -1);
  EXPECT_EQ(OVGFX_DownloadTexture(99, 1), -1);
}

TEST(Direct3DTextures, FreeReleasesCopiesAndTheTable) {
  RecordingD3D rec;
  ASSERT_TRUE(d3dtest::StartD3DMode());
  ASSERT_EQ(OVGFX_AddTexture("A", Block(8, 8, [](int, int) { return 1; })), 0);
  ASSERT_EQ(OVGFX_AddTexture("B", Block(8, 8, [](int, int) { return 1; })), 1);
  rec.log.clear();
  // Each of the two texture interfaces is released, the table is dropped to null with a size of 0,
  // and a new allocation is then filled again from slot 0.
  OVGFX_FreeTextures();
  EXPECT_EQ(rec.Count("Release Texture"), 2);
  EXPECT_EQ(OV_Textures, nullptr);
  EXPECT_EQ(OV_D3DTextureInterfaces, nullptr);
  EXPECT_EQ(OV_MaxTextures, 0);
  OVGFX_AllocTextures(4);
  EXPECT_EQ(OV_MaxTextures, 4);
  EXPECT_EQ(OVGFX_AddTexture("C", nullptr), 0);
}

TEST(Direct3DTextures, LoadReadsTheImageFile) {
  RecordingD3D rec;
  ASSERT_TRUE(d3dtest::StartD3DMode());
  testutil::TempDir dir;
  testutil::ScopedChdir cd(dir.path());
  // The file is a 3 x 2 image, so the width of 3 fits to 4 and the height of 2 stays 2.
  testutil::WriteFile("wall.pcx", testutil::Pcx(3, 2, 4, {1, 2, 3, 0, 4, 5, 6, 0}));
  ASSERT_EQ(OVGFX_LoadTexture("wall.pcx"), 0);
  // The stored name is upper-cased, so a later load that differs only in case is reported as
  // already loaded.
  EXPECT_STREQ(OV_Textures[0].name, "WALL.PCX");
  EXPECT_EQ(OV_Textures[0].width, 4);
  EXPECT_EQ(OV_Textures[0].height, 2);
  EXPECT_EQ(OV_Textures[0].resident, 1);
  EXPECT_EQ(OVGFX_LoadTexture("Wall.Pcx"), OV_TEXTURE_ALREADY_LOADED);
  // A missing file still registers its name, in slot 1, with a null image.
  EXPECT_EQ(OVGFX_LoadTexture("NOFILE.PCX"), 1);  // the name without an image
  EXPECT_EQ(OV_Textures[1].image, nullptr);
}

}  // namespace
