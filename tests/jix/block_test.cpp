// Blocks, the drawing surface, palette and mode calls, and the image readers producing blocks,
// on the in-memory DirectDraw of the platform layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "data/tools/ovb_writer.h"
#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "jix95/jix.h"
#include "platform/ddraw.h"
#include "platform/win32.h"
#include "shell/ov_archive.h"
#include "support/image_bytes.h"
#include "support/test_util.h"

namespace {

// Window procedure for the test window class; it hands every message to the default handler.
LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// The engine's DirectDraw object in exclusive mode, an 8-bit display mode and its primary
// surface with a back buffer, as the software set-mode leaves them.
struct Display : ::testing::Test {
  // Filled in by the last step of SetUp from the surface attached to the primary as its back
  // buffer.
  IDirectDrawSurface2* back = nullptr;
  // The order matters: the window must exist before SetCooperativeLevel can take its handle,
  // exclusive mode is set before jsetmode changes the display mode, and the primary is created
  // after the mode, so it gets the 320 x 200 size that SetModeAndScreenSelection checks.
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "JixTest";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "JixTest", "t", WS_POPUP, 0, 0, 320, 40, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    // The objects go straight into the engine globals OV_DirectDraw, OV_DirectDraw2 and
    // OV_PrimarySurface, which the jix calls under test read.
    ASSERT_EQ(DirectDrawCreate(nullptr, &OV_DirectDraw, nullptr), DD_OK);
    ASSERT_EQ(OV_DirectDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&OV_DirectDraw2)), DD_OK);
    ASSERT_EQ(OV_DirectDraw2->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX), DD_OK);
    ASSERT_EQ(jsetmode(320, 200, 8, 0, DDSDM_STANDARDVGAMODE), DD_OK);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.dwBackBufferCount = 1;
    // A complex, flippable primary with one back buffer; the IDirectDrawSurface it returns is
    // queried for the Surface2 interface and then released, so the reference held in
    // OV_PrimarySurface is the one kept.
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    IDirectDrawSurface* s = nullptr;
    ASSERT_EQ(OV_DirectDraw2->CreateSurface(&d, &s, nullptr), DD_OK);
    ASSERT_EQ(s->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&OV_PrimarySurface)), DD_OK);
    s->Release();
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    ASSERT_EQ(OV_PrimarySurface->GetAttachedSurface(&caps, &back), DD_OK);
  }
};

// A block filled by f(x, y).
template <class F>
jblock Filled(int w, int h, F f) {
  // Rows are written through the pitch the lock reports, not through the width, because rows may
  // be padded; the helper uses EXPECT because gtest's ASSERT macros only work in functions that
  // return void.
  jblock b = jnewblock(w, h);
  EXPECT_NE(b, nullptr);
  int32_t pitch = 0;
  uint8_t* p = jlockblock(b, &pitch);
  EXPECT_NE(p, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[y * pitch + x] = static_cast<uint8_t>(f(x, y));
  junlockblock(b);
  return b;
}

// Reads one pixel with a lock and unlock of its own; a failed lock, for example on a block that is
// still locked, yields 0xFF, so the expectation fails without a null dereference.
uint8_t At(jblock b, int x, int y) {
  int32_t pitch = 0;
  uint8_t* p = jlockblock(b, &pitch);
  const uint8_t v = p ? p[y * pitch + x] : 0xFF;
  junlockblock(b);
  return v;
}

}  // namespace

TEST_F(Display, NewBlocksAndLocks) {
  jblock b = jnewblock(13, 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(jblockwidth(b), 13);
  EXPECT_EQ(jblockheight(b), 5);
  int32_t pitch = -1;
  ASSERT_NE(jlockblock(b, &pitch), nullptr);
  EXPECT_GE(pitch, 13);
  // The sentinel -7 shows that a refused second lock leaves the pitch out-parameter unwritten.
  int32_t untouched = -7;
  EXPECT_EQ(jlockblock(b, &untouched), nullptr);  // already locked
  EXPECT_EQ(untouched, -7);
  junlockblock(b);
  EXPECT_EQ(jlockblock(nullptr, &untouched), nullptr);  // no block: a clean failure
  EXPECT_EQ(jblockwidth(nullptr), 0);
  // A zero width gives no block, and jfreeblock accepts null.
  EXPECT_EQ(jnewblock(0, 5), nullptr);
  jfreeblock(nullptr);
  jfreeblock(b);
}

TEST_F(Display, SetModeAndScreenSelection) {
  EXPECT_EQ(jsetmode(640, 480, 8, 0, 0), DD_OK);
  EXPECT_EQ(jscreenpitch, 640);
  EXPECT_EQ(jmodeheight, 480);
  // A mode of 123 x 45 is refused, and the earlier mode stays in force: the pitch is still 640.
  EXPECT_NE(jsetmode(123, 45, 8, 0, 0), DD_OK);
  EXPECT_EQ(jscreenpitch, 640);
  jblock b = jnewblock(64, 32);
  // Making a block the screen also resets the clip window to the whole block, here 0..63 by 0..31.
  jsetscreen(b);
  EXPECT_EQ(jscreenwidth, 64);
  EXPECT_EQ(jscreenheight, 32);
  EXPECT_EQ(jclipx2, 63);
  EXPECT_EQ(jclipy2, 31);
  // jsetclip clamps each corner to the current surface.
  jsetclip(-3, -3, 1000, 1000);
  EXPECT_EQ(jclipx1, 0);
  EXPECT_EQ(jclipx2, 63);
  uint8_t* p = jlockscreen();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(jscreenptr, p);
  EXPECT_EQ(jlockscreen(), nullptr);  // a second lock fails and keeps the values
  EXPECT_EQ(jscreenptr, p);
  jcurcolor = 7;
  // jbar fills the whole clip window with colour 7; the far corner is read after the unlock
  // because At needs a lock of its own.
  jbar(0, 0, 63, 31);
  junlockscreen();
  EXPECT_EQ(At(b, 63, 31), 7);
  jsetscreen(nullptr);  // back to the primary surface
  EXPECT_EQ(jcursurface, OV_PrimarySurface);
  EXPECT_EQ(jscreenwidth, 320);  // the primary made for the 320 x 200 mode
  EXPECT_EQ(jclipy2, 199);
}

TEST_F(Display, PutBlockClipsAndKeys) {
  jblock screen = jnewblock(20, 20);
  // Source pixel (x, y) holds 1 + x + 10y, so a probed value names the source pixel: 56 = 1 + 5 +
  // 50 is source (5, 5).
  jblock block = Filled(10, 10, [](int x, int y) { return 1 + x + 10 * y; });
  struct Case {
    const char* what;
    int x, y, mode;
    int clip[4];
    int probeX, probeY, expected;  // one pixel of the screen afterwards (0xEE: untouched)
  };
  // Worked cases: placed at (-5, -5), screen (0, 0) shows source (5, 5) and screen (4, 4) shows
  // source (9, 9) = 100. Placed at (15, 15) with the clip at 17, screen (17, 17) shows source (2,
  // 2) = 23. At x = -10 the block ends where the clip starts and nothing is drawn.
  const Case cases[] = {
      {"lower right 5 x 5 at the corner", -5, -5, 0, {0, 0, 19, 19}, 0, 0, 1 + 5 + 50},
      {"same, last pixel", -5, -5, 0, {0, 0, 19, 19}, 4, 4, 100},
      {"same, nothing beyond", -5, -5, 0, {0, 0, 19, 19}, 5, 5, 0xEE},
      {"wholly right of the window", 12, 0, 0, {0, 0, 11, 19}, 12, 0, 0xEE},
      {"x + w equal to clip x1", -10, 0, 0, {0, 0, 19, 19}, 0, 0, 0xEE},
      {"right and bottom clip", 15, 15, 0, {0, 0, 17, 17}, 17, 17, 1 + 2 + 20},
      {"right clip leaves the rest", 15, 15, 0, {0, 0, 17, 17}, 18, 18, 0xEE},
      {"inverted window", 0, 0, 0, {10, 10, 5, 5}, 7, 7, 0xEE},
  };
  for (const Case& c : cases) {
    jsetscreen(screen);
    // Each case reads 0xEE as untouched, which is what it expects the screen to hold after
    // jclearscreen(0) with jcurcolor at 0xEE.
    jcurcolor = 0xEE;
    jclearscreen(0);
    // The clip globals are set directly, not through jsetclip, so that the inverted window {10,
    // 10, 5, 5} reaches jputblock exactly as written.
    jclipx1 = static_cast<int16_t>(c.clip[0]), jclipy1 = static_cast<int16_t>(c.clip[1]);
    jclipx2 = static_cast<int16_t>(c.clip[2]), jclipy2 = static_cast<int16_t>(c.clip[3]);
    jputblock(c.x, c.y, block, c.mode);
    EXPECT_EQ(At(screen, c.probeX, c.probeY), c.expected) << c.what;
  }
  // Mode 1: colour 0 is transparent.
  jblock holes = Filled(2, 1, [](int x, int) { return x ? 9 : 0; });
  jsetscreen(screen);
  jclearscreen(0);
  // In mode 1 the 0 at (3, 3) is skipped and the 9 is drawn; mode 0 then copies the 0 over the
  // same spot.
  jputblock(3, 3, holes, 1);
  EXPECT_EQ(At(screen, 3, 3), 0xEE);
  EXPECT_EQ(At(screen, 4, 3), 9);
  jputblock(3, 3, holes, 0);
  EXPECT_EQ(At(screen, 3, 3), 0);
}

TEST_F(Display, CopyRectSwapsAndClamps) {
  jblock source = Filled(8, 4, [](int x, int y) { return 1 + x + 8 * y; });
  jblock dest = Filled(10, 10, [](int, int) { return 0; });
  // The corners (5, 3) and (2, 1) are swapped into a 4 x 3 copy starting at source (2, 1): dest
  // (0, 0) gets 1 + 2 + 8 = 11, dest (3, 2) gets source (5, 3) = 30, and dest (4, 0) is outside
  // the copy and stays 0.
  jcopyrect(5, 3, 2, 1, source, 0, 0, dest);  // corners swapped first
  EXPECT_EQ(At(dest, 0, 0), 1 + 2 + 8);
  EXPECT_EQ(At(dest, 3, 2), 1 + 5 + 24);
  EXPECT_EQ(At(dest, 4, 0), 0);
  // x2 = 100 is clamped to source column 7, so only columns 6 and 7 of row 0 land at dest (0, 5)
  // and (1, 5); (1, 5) gets 1 + 7 = 8.
  jcopyrect(6, 0, 100, 0, source, 0, 5, dest);  // stops at the last column
  EXPECT_EQ(At(dest, 1, 5), 8);
  EXPECT_EQ(At(dest, 2, 5), 0);
  jsetscreen(source);
  // jgetblock copies from the current screen, here the source block: the rectangle (1, 1)-(3, 2)
  // becomes a new 3-wide block whose (0, 0) is 1 + 1 + 8 = 10.
  jblock copy = jgetblock(1, 1, 3, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(jblockwidth(copy), 3);
  EXPECT_EQ(At(copy, 0, 0), 1 + 1 + 8);
}

TEST_F(Display, PaletteRangesAndTransfer) {
  jcreatepalette();
  ASSERT_NE(jddpalette, nullptr);
  uint8_t p[768];
  // The values cycle through 0..63, the 6-bit range that jsetpalette takes.
  for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(i % 64);
  jsetpalette(0, 255, p);
  PALETTEENTRY e[256];
  ASSERT_EQ(jddpalette->GetEntries(0, 0, 256, e), DD_OK);
  // Entries are scaled by 4 into DirectDraw's 8-bit components: entry 1's red is p[3] = 3, giving
  // 12, and entry 255's blue is 767 % 64 = 63, giving 252.
  EXPECT_EQ(e[1].peRed, 3 * 4);
  EXPECT_EQ(e[255].peBlue, (767 % 64) * 4);
  uint8_t back[768] = {};
  // Only entries 10..20 are written, which are bytes 30..62; byte 63 belongs to entry 21 and stays
  // 0.
  jgetpalette(10, 20, back);
  EXPECT_EQ(back[30], p[30]);
  EXPECT_EQ(back[3 * 21], 0);  // outside the asked range
  uint8_t other[768];
  std::memset(other, 9, sizeof other);
  // A start below 0, an end past 255 and a start after the end are all refused; entry 252's red
  // stays p[756] * 4 = 52 * 4 = 208.
  jsetpalette(-1, 10, other);  // refused ranges change nothing
  jsetpalette(250, 256, other);
  jsetpalette(20, 10, other);
  ASSERT_EQ(jddpalette->GetEntries(0, 0, 256, e), DD_OK);
  EXPECT_EQ(e[1].peRed, 3 * 4);
  EXPECT_EQ(e[252].peRed, p[756] * 4);
}

TEST_F(Display, ResizeThroughABlock) {
  jblock block = Filled(64, 64, [](int x, int y) { return (x + 3 * y) % 251 + 1; });
  jblock screen = jnewblock(128, 128);
  jsetscreen(screen);
  ASSERT_NE(jlockscreen(), nullptr);
  // Doubling 64 to 128 maps screen (6, 9) to block (3, 4) and the last pixel to the last pixel.
  jresize(0, 0, 127, 127, block, 0);
  junlockscreen();
  EXPECT_EQ(At(screen, 127, 127), At(block, 63, 63));
  EXPECT_EQ(At(screen, 6, 9), At(block, 3, 4));
  ASSERT_NE(jlockscreen(), nullptr);
  // Halving to 32 x 32 maps screen (5, 7) to block (10, 14).
  jresize(0, 0, 31, 31, block, 0);
  junlockscreen();
  EXPECT_EQ(At(screen, 0, 0), At(block, 0, 0));
  EXPECT_EQ(At(screen, 5, 7), At(block, 10, 14));
  // This call is made with the screen unlocked; the test only needs it to return.
  jresize(0, 0, 31, 31, nullptr, 0);  // no block: nothing happens
}

TEST_F(Display, ReadersMakeBlocks) {
  testutil::TempDir dir;
  // PAK 3 x 2, BLK 2 x 2, and a PCX 2 x 1 with a palette.
  const std::vector<uint8_t> pak = {3, 0, 2, 0, 3, 7, 0, 3, 1, 2, 3, 0, 1};
  const std::vector<uint8_t> blk = {2, 0, 2, 0, 1, 2, 3, 4};
  std::vector<uint8_t> pcx(128, 0);
  pcx[0] = 10, pcx[3] = 8, pcx[8] = 1, pcx[65] = 1, pcx[66] = 2;
  for (uint8_t v : {0xC2, 5, 12}) pcx.push_back(v);
  // The palette bytes are 4 * (i % 64); the reader returns them divided by 4, so palette[5] = 20 /
  // 4 = 5.
  for (int i = 0; i < 768; ++i) pcx.push_back(static_cast<uint8_t>(4 * (i % 64)));
  testutil::WriteFile(dir.file("a.pak"), pak);
  testutil::WriteFile(dir.file("a.blk"), blk);
  testutil::WriteFile(dir.file("a.pcx"), pcx);
  jblock b = jloadpak(dir.file("a.pak").c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(At(b, 2, 0), 7);
  EXPECT_EQ(At(b, 2, 1), 3);
  b = jloadblk(dir.file("a.blk").c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(At(b, 1, 1), 4);
  uint8_t palette[768] = {};
  b = jloadpcx(dir.file("a.pcx").c_str(), palette);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(jblockwidth(b), 2);
  EXPECT_EQ(At(b, 1, 0), 5);
  EXPECT_EQ(palette[5], 5);
  // The archive-handle global is null both after reading plain files and after a missing file or a
  // file that is not a BMP.
  EXPECT_EQ(OV_ArchiveFile, nullptr);
  EXPECT_EQ(jloadpcx(dir.file("missing.pcx").c_str(), palette), nullptr);
  EXPECT_EQ(jloadbmp(dir.file("a.pcx").c_str(), palette), nullptr);  // not a BMP
  EXPECT_EQ(OV_ArchiveFile, nullptr);

  // Remap: palette entry 5 of the file becomes the nearest entry of another palette.
  uint8_t target[768] = {};
  // The file's entry 5 comes back as (15, 16, 17); the target holds (5, 5, 5) at entry 200 and
  // black everywhere else, so entry 200 is the nearest.
  target[3 * 200] = target[3 * 200 + 1] = 5, target[3 * 200 + 2] = 5;
  jremapblock(palette, b, target);
  EXPECT_EQ(At(b, 0, 0), 200);

  // Rows that fill the whole pitch: every pixel is mapped once (1 -> 2, and 2 would go on to 5).
  uint8_t from[768] = {}, to[768] = {};
  // The file palette has entry 1 at 10 and entry 2 at 30; the target has entry 2 at 10 and entry 5
  // at 30. A pixel mapped once ends as 2, and a pixel mapped twice would end as 5.
  std::memset(from + 3, 10, 3), std::memset(from + 6, 30, 3);
  std::memset(to + 6, 10, 3), std::memset(to + 15, 30, 3);
  jblock full = Filled(8, 2, [](int, int) { return 1; });
  jremapblock(from, full, to);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(full, x, y), 2) << x << "," << y;

  // An IFF image from a stream the caller opened.
  const std::vector<uint8_t> pbm = testutil::Iff("PBM ", 2, 1, 8, 0, 0, {12, 8, 4}, {6, 9});
  FILE* stream = tmpfile();
  ASSERT_NE(stream, nullptr);
  std::fwrite(pbm.data(), 1, pbm.size(), stream);
  std::rewind(stream);
  jiffinfo info{};
  uint8_t iffPalette[768] = {};
  // jreadiff reads from the stream it is given and does not close it; the caller closes it.
  jblock iff = jreadiff(stream, &info, iffPalette);
  std::fclose(stream);
  ASSERT_NE(iff, nullptr);
  EXPECT_EQ(jblockwidth(iff), 2);
  EXPECT_EQ(At(iff, 1, 0), 9);
  EXPECT_EQ(info.width, 2);
  // Byte 1 of the palette comes back as 2, a quarter of the 8 passed to the builder.
  EXPECT_EQ(iffPalette[1], 2);
  EXPECT_EQ(jreadiff(nullptr, &info, iffPalette), nullptr);

  // The same files from an archive.
  testutil::WriteFile(dir.file("g.ovb"), OVB_Build(77, {{"A.PAK", pak}, {"A.PCX", pcx}}));
  OV_SetArchive(dir.file("g.ovb").c_str());
  b = jloadpak("a.pak");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(At(b, 0, 1), 1);
  ASSERT_NE(jloadpcx("a.pcx", palette), nullptr);
}

TEST_F(Display, ReaderPasswordMismatchExits) {
  testutil::TempDir dir;
  // The archive is built with a password, and the reader ends the process with code 1; EXPECT_EXIT
  // runs the call in a child process.
  testutil::WriteFile(dir.file("g.ovb"), OVB_Build(77, {{"A.BLK", {1, 0, 1, 0, 9}}}, "LOCKED"));
  OV_SetArchive(dir.file("g.ovb").c_str());
  EXPECT_EXIT(jloadblk("a.blk"), ::testing::ExitedWithCode(1), "");
}
