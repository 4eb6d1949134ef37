// The Direct3D driver's 2D slots: RGB565 pixels in the page, blocks through their palette,
// the clear, the texture blits and the vertex fill, against a recording device.
#include <cmath>

#include "d3d_engine_fixture.h"
#include "engine/ov_camera.h"
#include "engine/ov_model.h"
#include "engine/ov_viewport.h"
#include "support/recording_d3d.h"

namespace {

using d3dtest::Block;
using d3dtest::Pixel565;

// None of the colours drawn in these tests give this value, so an untouched pixel of the filled
// page is recognisable.
constexpr uint16_t kPaper = 0x1234;

// MakeColor takes 6-bit components (0..63), shifts each left by 2 and packs them as RRGGBBAA with
// alpha FF. For example, 63 gives FC and 32 gives 80. ColorTo565 keeps the top 5, 6 and 5 bits.
// PaletteTo565 also takes 6-bit entries, so (10, 20, 30) becomes red 5, green 20 and blue 15.
TEST(Direct3D2D, ColourValues) {
  EXPECT_EQ(OVGFX_D3DMakeColor(63, 63, 63), 0xFCFCFCFFu);
  EXPECT_EQ(OVGFX_ColorTo565(OVGFX_D3DMakeColor(63, 63, 63)), 0xFFFF);
  EXPECT_EQ(OVGFX_D3DMakeColor(32, 0, 0), 0x800000FFu);
  EXPECT_EQ(OVGFX_ColorTo565(OVGFX_D3DMakeColor(32, 0, 0)), 0x8000);
  EXPECT_EQ(OVGFX_ColorTo565(OVGFX_D3DMakeColor(0, 63, 0)), 0x07E0);
  EXPECT_EQ(OVGFX_ColorTo565(OVGFX_D3DMakeColor(0, 0, 63)), 0x001F);
  uint16_t v = 0;
  OVGFX_PaletteTo565(&v, 63, 63, 63);
  EXPECT_EQ(v, 0xFFFF);
  OVGFX_PaletteTo565(&v, 10, 20, 30);
  EXPECT_EQ(v, (5 << 11) | (20 << 5) | 15);
}

// The recorder member is constructed before SetUp runs, so StartD3DMode and every drawing call in
// these tests go to it. SetUp fills the back buffer with kPaper and selects pure red, which is
// 0xF800.
class Page : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(d3dtest::StartD3DMode());
    d3dtest::FillPage(OV_BackBuffer, kPaper);
    OVGFX_SetColor(OVGFX_MakeColor(63, 0, 0));
  }
  uint16_t At(int x, int y) { return Pixel565(OV_BackBuffer, x, y); }
  RecordingD3D rec_;
};

// The corners are inclusive, so 10..12 are drawn and 13 is not.
TEST_F(Page, BarStoresAndClipping) {
  OVGFX_Bar(10, 10, 12, 10);
  EXPECT_EQ(At(9, 10), kPaper);
  for (int x = 10; x <= 12; ++x) EXPECT_EQ(At(x, 10), 0xF800) << x;
  EXPECT_EQ(At(13, 10), kPaper);
  EXPECT_EQ(At(10, 11), kPaper);
  OVGFX_SetColor(OVGFX_MakeColor(0, 63, 0));
  OVGFX_Bar(12, 20, 10, 20);  // corners not swapped: nothing
  EXPECT_EQ(At(11, 20), kPaper);
  // The clip window is inclusive as well: 100..109 on both axes.
  OVGFX_SetClip(100, 100, 109, 109);
  OVGFX_Bar(90, 95, 200, 102);
  EXPECT_EQ(At(99, 100), kPaper);
  EXPECT_EQ(At(100, 99), kPaper);
  EXPECT_EQ(At(100, 100), 0x07E0);
  EXPECT_EQ(At(109, 102), 0x07E0);
  EXPECT_EQ(At(110, 102), kPaper);
  EXPECT_EQ(At(105, 103), kPaper);
  // This bar lies entirely above and to the left of the window.
  OVGFX_Bar(0, 0, 99, 99);  // wholly outside
  EXPECT_EQ(At(99, 99), kPaper);
}

// Only the outline is drawn, so the interior pixel (22, 21) keeps the paper.
TEST_F(Page, RectangleAndLines) {
  OVGFX_Rectangle(20, 20, 24, 23);
  EXPECT_EQ(At(20, 20), 0xF800);
  EXPECT_EQ(At(24, 23), 0xF800);
  EXPECT_EQ(At(22, 21), kPaper);
  EXPECT_EQ(At(20, 22), 0xF800);
  OVGFX_HLine(40, 30, 5);  // a bar from x1 to x2: nothing when x2 < x1
  EXPECT_EQ(At(35, 5), kPaper);
  OVGFX_HLine(30, 40, 5);
  EXPECT_EQ(At(35, 5), 0xF800);
  OVGFX_VLine(50, 1, 3);
  EXPECT_EQ(At(50, 2), 0xF800);

  // Line: x-major, the minor step when the sum reaches the major length.
  OVGFX_Line(100, 100, 104, 102);
  // With dx 4 and dy 2, a sum that gains 2 per x step reaches 4 at steps 2 and 4. The row
  // therefore steps there.
  const int ys[] = {100, 100, 101, 101, 102};
  for (int i = 0; i < 5; ++i)
    for (int y = 99; y <= 103; ++y) EXPECT_EQ(At(100 + i, y), y == ys[i] ? 0xF800 : kPaper) << i << " " << y;
  // y-major, drawn upwards and to the left.
  OVGFX_Line(210, 203, 208, 200);
  // Both end points are drawn.
  EXPECT_EQ(At(210, 203), 0xF800);
  EXPECT_EQ(At(208, 200), 0xF800);
}

// Coordinates far outside the page are clipped to columns 0..639 before the page is touched.
TEST_F(Page, LinesLeavingThePageAreClipped) {
  OVGFX_Line(-1000, 10, 5000, 10);
  EXPECT_EQ(At(0, 10), 0xF800);
  EXPECT_EQ(At(639, 10), 0xF800);
  OVGFX_SetClip(100, 100, 199, 199);
  // A diagonal through the window keeps the pixels the whole line would have.
  OVGFX_Line(0, 0, 300, 300);
  EXPECT_EQ(At(99, 99), kPaper);
  EXPECT_EQ(At(100, 100), 0xF800);
  EXPECT_EQ(At(199, 199), 0xF800);
  EXPECT_EQ(At(200, 200), kPaper);
  // Extreme y values are cut to the window's rows 100..199.
  OVGFX_Line(150, -70000, 150, 70000);
  EXPECT_EQ(At(150, 100), 0xF800);
  EXPECT_EQ(At(150, 199), 0xF800);
  EXPECT_EQ(At(150, 99), kPaper);
  // Nothing is checked here. The call must only finish without writing anywhere.
  OVGFX_Line(-5, 700, -5, 900);  // nowhere on the page
}

// A font with one 16-pixel-wide glyph of two rows for 'A': columns 0, 1, 2 and 15 set in
// row 0, every even column in row 1.
std::vector<uint8_t> WideFont() {
  // The font has a 17-byte header, then a little-endian 2-byte glyph offset for each of 128
  // characters. Every offset points at the one glyph appended at byte 273. The glyph starts with
  // width 16 and height 2 as 16-bit values, followed by two bytes per row, most significant bit
  // first. 0xE0 0x01 gives columns 0, 1, 2 and 15.
  std::vector<uint8_t> f(17 + 256, 0);
  f[15] = 17;
  const int glyph = static_cast<int>(f.size());
  f[17 + 2 * 'A'] = static_cast<uint8_t>(glyph);
  f[17 + 2 * 'A' + 1] = static_cast<uint8_t>(glyph >> 8);
  for (int c = 0; c < 128; ++c)
    if (c != 'A') {
      f[17 + 2 * c] = static_cast<uint8_t>(glyph);
      f[17 + 2 * c + 1] = static_cast<uint8_t>(glyph >> 8);
    }
  const uint8_t bits[] = {16, 0, 2, 0, 0xE0, 0x01, 0xAA, 0xAA};
  f.insert(f.end(), bits, bits + sizeof bits);
  return f;
}

// The glyph starts at 97 while the clip starts at 100, so columns 0..2 (x 97..99) are cut. The pen
// still advances by the full width of 16.
TEST_F(Page, GlyphCutAtTheLeftOfTheClipWindow) {
  const std::vector<uint8_t> font = WideFont();
  OVGFX_SetClip(100, 0, 639, 479);
  OV_TextColor(OVGFX_MakeColor(0, 0, 63));
  OV_TextMode(0);
  OVGFX_OutText(97, 50, font.data(), "A");
  EXPECT_EQ(jpenx, 97 + 16);
  for (int x = 94; x < 100; ++x) EXPECT_EQ(At(x, 50), kPaper) << x;  // the three columns cut
  EXPECT_EQ(At(112, 50), 0x001F);  // column 15 at its own place
  EXPECT_EQ(At(111, 50), kPaper);
  EXPECT_EQ(At(100, 51), kPaper);  // column 3 of row 1 is clear
  EXPECT_EQ(At(101, 51), 0x001F);  // column 4
  EXPECT_EQ(At(113, 50), kPaper);
}

// Each of the two drawn 8 x 8 cells holds 64 pixels, so 128 pixels lie between x 10 and 25. The
// pen moves 10 + 2 × 8 = 26.
TEST_F(Page, TextModesAndCharactersAbove127) {
  OV_TextColor(OVGFX_MakeColor(63, 63, 63));
  OV_TextBackground(OVGFX_MakeColor(0, 0, 0));
  OV_TextMode(2);
  const char text[] = {'I', static_cast<char>(200), 'I', 0};
  OVGFX_OutText(10, 10, nullptr, text);
  EXPECT_EQ(jpenx, 26);  // two cells; the character above 127 draws nothing and does not advance
  int set = 0, clear = 0;
  for (int y = 10; y < 18; ++y)
    for (int x = 10; x < 26; ++x) {
      const uint16_t v = At(x, y);
      set += v == 0xFFFF;
      clear += v == 0x0000;
    }
  EXPECT_GT(set, 0);
  EXPECT_EQ(set + clear, 128);  // mode 2 writes both kinds
  EXPECT_EQ(At(26, 10), kPaper);
  OV_TextMode(1);  // only the clear pixels
  d3dtest::FillPage(OV_BackBuffer, kPaper);
  OVGFX_OutText(10, 10, nullptr, "I");
  for (int y = 10; y < 18; ++y)
    for (int x = 10; x < 18; ++x) EXPECT_NE(At(x, y), 0xFFFF);
}

// Palette entries are 3 bytes of 6-bit components, so byte 15 is the red of entry 5. In mode 1,
// neither index 0 (whose entry is not black) nor entry 7 (black) is written. Mode 0 writes both.
TEST_F(Page, PutBlockPaletteModes) {
  uint8_t palette[768] = {};
  palette[0] = 10, palette[1] = 20, palette[2] = 30;  // entry 0 not black
  palette[15] = 63;                                   // entry 5 red; entry 7 black
  jblock block = Block(3, 1, [](int x, int) { return x == 0 ? 0 : x == 1 ? 7 : 5; });
  // (10, 20, 30) converted as in ColourValues.
  const uint16_t entry0 = (5 << 11) | (20 << 5) | 15;
  for (int mode : {1, 0}) {
    d3dtest::FillPage(OV_BackBuffer, kPaper);
    OVGFX_BeginDraw();
    OVGFX_PutBlockPalette(100, 100, block, palette, mode);
    OVGFX_EndDraw();
    EXPECT_EQ(At(100, 100), mode ? kPaper : entry0) << mode;
    EXPECT_EQ(At(101, 100), mode ? kPaper : 0x0000) << mode;
    EXPECT_EQ(At(102, 100), 0xF800) << mode;
  }
  // Clipped on the left and top.
  jblock square = Block(4, 4, [](int x, int y) { return x + y == 0 ? 5 : 0; });
  d3dtest::FillPage(OV_BackBuffer, kPaper);
  OVGFX_SetClip(201, 201, 639, 479);
  OVGFX_BeginDraw();
  OVGFX_PutBlockPalette(200, 200, square, palette, 0);
  OVGFX_EndDraw();
  EXPECT_EQ(At(200, 200), kPaper);
  EXPECT_EQ(At(201, 201), entry0);
  EXPECT_EQ(At(203, 203), entry0);
  EXPECT_EQ(At(204, 203), kPaper);
  jfreeblock(block);
  jfreeblock(square);
}

// The colour (32, 16, 0) becomes the background material's diffuse 128/255 and 64/255. Clear gets
// one rectangle, the viewport with x2 and y2 plus one (100, 200), and flags 3, which are the
// target and Z-buffer bits.
TEST_F(Page, ClearUsesTheBackgroundMaterialAndTheViewport) {
  OV_CurrentViewport.x1 = 10;
  OV_CurrentViewport.y1 = 20;
  OV_CurrentViewport.x2 = 99;
  OV_CurrentViewport.y2 = 199;
  OVGFX_SetColor(OVGFX_MakeColor(32, 16, 0));
  rec_.log.clear();
  OVGFX_ClearScreen();
  EXPECT_EQ(rec_.log, (std::vector<std::string>{"SetMaterial 0.501952 0.250976 0 0", "GetHandle material 1",
                                                 "SetBackground 1", "Clear 1 10 20 100 200 3"}));
  EXPECT_FLOAT_EQ(OV_BackgroundMaterialData.diffuse.r, 128 * 0.0039215f);
  EXPECT_EQ(OV_BackgroundMaterialData.dwRampSize, 1u);
}

// Debug flag 2 and a failing SetBackground make the driver exit with code 1 and print the message.
// Exit codes 3 and 4 mark a failed start and a missing exit. The temporary directory gives a fresh
// jix95.log, in which the error code's name must appear once.
TEST(Direct3D2DDeathTest, AFailedBackgroundIsNamedThroughTheDirect3DTable) {
  testutil::TempDir dir;
  testutil::ScopedChdir cd(dir.path());
  EXPECT_EXIT(
      {
        RecordingD3D rec;
        if (!d3dtest::StartD3DMode()) std::exit(3);
        OV_DebugFlags = 2;
        rec.failures["SetBackground"] = D3DERR_SETVIEWPORTDATA_FAILED;
        OVGFX_ClearScreen();
        std::exit(4);
      },
      testing::ExitedWithCode(1), "SetBackground Failed");
  EXPECT_EQ(d3dtest::Only(d3dtest::TraceLines(), {"Error: D3DERR_SETVIEWPORTDATA_FAILED"}).size(), 1u);
}

// The rectangle 0..639 is clipped to 0..319. The right vertices sit at 320, with u = 0.99 − 320 ×
// (1/639) ≈ 0.489. The sz of 0.01 equals 1 / farClip for this camera.
TEST_F(Page, TextureBlitVerticesAndStates) {
  OV_Camera camera{};
  camera.farClip = 100.0f;
  OV_CurrentCamera = &camera;
  const int32_t t = OVGFX_AddTexture("T", Block(64, 64, [](int, int) { return 1; }));
  OV_Material material{};
  OV_LastStateMaterial = &material;
  OVGFX_SetClip(0, 0, 319, 479);
  rec_.log.clear();
  rec_.vertices.clear();
  OVGFX_DrawTextureRect(0, 0, 639, 479, t, 1);
  // The blit clears the material pointer set just above.
  EXPECT_EQ(OV_LastStateMaterial, nullptr);
  // Lines keeps the log entries that begin with the given text.
  const std::vector<std::string> states = rec_.Lines("SetRenderState");
  ASSERT_EQ(states.size(), 7u);
  EXPECT_EQ(states[0].rfind("SetRenderState TEXTUREHANDLE ", 0), 0u);
  EXPECT_NE(states[0], "SetRenderState TEXTUREHANDLE 0");
  EXPECT_EQ(std::vector<std::string>(states.begin() + 1, states.end()),
            (std::vector<std::string>{"SetRenderState TEXTUREMAPBLEND DECAL", "SetRenderState TEXTUREPERSPECTIVE 1",
                                      "SetRenderState ALPHABLENDENABLE 0", "SetRenderState ALPHATESTENABLE 0",
                                      "SetRenderState COLORKEYENABLE 1", "SetRenderState COLORKEYENABLE 0"}));
  // Two triangles of three vertices each, with flags 0.
  EXPECT_EQ(rec_.Lines("DrawPrimitive"), std::vector<std::string>(2, "DrawPrimitive TRIANGLELIST TLVERTEX 3 0"));
  ASSERT_EQ(rec_.vertices.size(), 6u);
  const float uRight = 0.99f - 320.0f * (1.0f / 639.0f);
  struct V {
    float x, y, u, v;
  };
  // The two triangles share the diagonal from (0, 0) to the bottom-right corner.
  const V want[6] = {{0, 0, 0.01f, 0.01f},      {320, 480, uRight, 0.99f}, {0, 480, 0.01f, 0.99f},
                     {0, 0, 0.01f, 0.01f},      {320, 0, uRight, 0.01f},   {320, 480, uRight, 0.99f}};
  for (int i = 0; i < 6; ++i) {
    const D3DTLVERTEX& v = rec_.vertices[static_cast<size_t>(i)];
    EXPECT_EQ(v.sx, want[i].x) << i;
    EXPECT_EQ(v.sy, want[i].y) << i;
    EXPECT_FLOAT_EQ(v.tu, want[i].u) << i;
    EXPECT_FLOAT_EQ(v.tv, want[i].v) << i;
    EXPECT_FLOAT_EQ(v.sz, 0.01f) << i;
    EXPECT_EQ(v.rhw, 1.0f) << i;
    EXPECT_EQ(v.color, 0xFFFFFFFFu) << i;
    EXPECT_EQ(v.specular, 0u) << i;
  }
  OV_CurrentCamera = nullptr;
}

// The 200 x 100 block is drawn at the texture's fitted size of 256 x 128, so vertex 1, the
// bottom-right corner, lands at (266, 148).
TEST_F(Page, DrawTextureUsesTheFittedSize) {
  const int32_t t = OVGFX_AddTexture("T", Block(200, 100, [](int, int) { return 1; }));
  OVGFX_SetActivePage(1);
  rec_.vertices.clear();
  OVGFX_DrawTexture(10, 20, t, 0);
  ASSERT_EQ(rec_.vertices.size(), 6u);
  EXPECT_EQ(rec_.vertices[1].sx, 10.0f + 256.0f);
  EXPECT_EQ(rec_.vertices[1].sy, 20.0f + 128.0f);
  EXPECT_EQ(rec_.vertices[0].sz, 0.0f);  // no camera: the near plane
  // A texture without an image draws nothing.
  ASSERT_EQ(OVGFX_AddTexture("NONE", nullptr), 1);
  rec_.log.clear();
  OVGFX_DrawTexture(0, 0, 1, 0);
  OVGFX_DrawTextureRect(0, 0, 10, 10, 7, 0);
  EXPECT_TRUE(rec_.log.empty());
}

// Traced: sz = z / farClip = 500/1000 = 0.5, and rhw is invZ. Colours are clamped to 0..255,
// rounded half to even and packed as alpha, red, green, blue. For example, 300 becomes 255, −5
// becomes 0, 127.5 becomes 128 and 126.5 becomes 126.
TEST(Direct3DVertices, FillConvertsAndClampsColours) {
  OV_Camera camera{};
  camera.farClip = 1000.0f;
  OV_CurrentCamera = &camera;
  OV_TransformedVertex a{}, b{}, c{};
  a.sx = 1.5f, a.sy = 2.5f, a.z = 500.0f, a.invZ = 0.002f, a.u = 0.25f, a.v = 0.75f;
  a.r = 300.0f, a.g = -5.0f, a.b = 127.5f, a.alpha = 126.5f;
  b.r = 254.6f, b.g = 0.4f, b.b = 255.0f, b.alpha = 255.0f;
  c.z = 1000.0f;
  OV_D3D_FillTLVertices(&a, &b, &c);
  const D3DTLVERTEX& v = OV_D3DTLVertices[0];
  EXPECT_EQ(v.sx, 1.5f);
  EXPECT_EQ(v.sy, 2.5f);
  EXPECT_FLOAT_EQ(v.sz, 0.5f);
  EXPECT_EQ(v.rhw, 0.002f);
  EXPECT_EQ(v.tu, 0.25f);
  EXPECT_EQ(v.tv, 0.75f);
  EXPECT_EQ(v.color, 126u << 24 | 255u << 16 | 0u << 8 | 128u);  // halves to even, clamped
  EXPECT_EQ(v.specular, 0u);
  EXPECT_EQ(OV_D3DTLVertices[1].color, 255u << 24 | 255u << 16 | 0u << 8 | 255u);
  EXPECT_FLOAT_EQ(OV_D3DTLVertices[2].sz, 1.0f);
  // The global camera pointer is reset so that no later test sees this local camera.
  OV_CurrentCamera = nullptr;
}

}  // namespace
