// How the device rasterises: which pixels a triangle covers, shading, culling, and the
// states that decide a pixel's colour.
#include <gtest/gtest.h>

#include "d3d_scene.h"

namespace {

using d3dtest::Quad;
using d3dtest::Scene;
using d3dtest::To565;
using d3dtest::V;

// The page as rows of '#' (drawn) and '.' (black).
std::vector<std::string> Coverage(Scene& s) {
  const std::vector<uint16_t> px = s.Pixels();
  std::vector<std::string> rows(s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) rows[y] += px[y * s.width + x] ? '#' : '.';
  return rows;
}

TEST(DeviceRaster, AQuadCoversThePixelsWhoseCentresItHolds) {
  Scene s(8, 6);
  s.Clear(0, 0, 0);
  s.Draw(Quad(2, 1, 5, 3, 0.5f, 0xFFFFFFFF));
  EXPECT_EQ(Coverage(s), (std::vector<std::string>{"........", "..###...", "..###...", "........", "........",
                                                   "........"}));
}

TEST(DeviceRaster, ATriangleWithVerticesOnPixelCentresFollowsTheTopLeftRule) {
  // Edges through pixel centres: the top and left edges' pixels are drawn, the bottom and
  // right edges' are not, so two triangles sharing an edge never draw a pixel twice.
  Scene s(8, 8);
  s.Clear(0, 0, 0);
  s.Draw({V(1, 1, 0.5f, 0xFFFFFFFF), V(5, 1, 0.5f, 0xFFFFFFFF), V(5, 5, 0.5f, 0xFFFFFFFF),
          V(1, 1, 0.5f, 0xFFFFFFFF), V(5, 5, 0.5f, 0xFFFFFFFF), V(1, 5, 0.5f, 0xFFFFFFFF)});
  EXPECT_EQ(Coverage(s), (std::vector<std::string>{"........", ".####...", ".####...", ".####...", ".####...",
                                                   "........", "........", "........"}));
}

TEST(DeviceRaster, FlatShadingTakesTheFirstVertexColourAndGouraudBlends) {
  Scene s(16, 16);
  s.Clear(0, 0, 0);
  s.State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
  s.Draw({V(0, 0, 0.5f, 0xFFFF0000), V(16, 0, 0.5f, 0xFF00FF00), V(0, 16, 0.5f, 0xFF0000FF)});
  EXPECT_EQ(s.Pixel(1, 1), To565(255, 0, 0));
  EXPECT_EQ(s.Pixel(12, 1), To565(255, 0, 0));
  EXPECT_EQ(s.Pixel(1, 12), To565(255, 0, 0));
  s.State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
  s.Draw({V(0, 0, 0.5f, 0xFFFF0000), V(16, 0, 0.5f, 0xFF00FF00), V(0, 16, 0.5f, 0xFF0000FF)});
  const uint16_t p = s.Pixel(12, 1);
  EXPECT_GT(p & 0x07E0, p >> 11 << 5) << "mostly green near the second vertex";
}

// Which windings each cull mode draws: clockwise and counter-clockwise as seen on the screen
// (y down).
TEST(DeviceRaster, CullModesDropTheirWinding) {
  struct Case {
    DWORD mode;
    bool clockwiseDrawn, counterDrawn;
  };
  for (const Case c : {Case{D3DCULL_NONE, true, true}, Case{D3DCULL_CW, false, true}, Case{D3DCULL_CCW, true, false}}) {
    Scene s(16, 8);
    s.Clear(0, 0, 0);
    s.State(D3DRENDERSTATE_CULLMODE, c.mode);
    s.Draw({V(0, 0, 0.5f, 0xFFFFFFFF), V(8, 0, 0.5f, 0xFFFFFFFF), V(0, 8, 0.5f, 0xFFFFFFFF)});  // clockwise
    s.Draw({V(8, 0, 0.5f, 0xFFFFFFFF), V(8, 8, 0.5f, 0xFFFFFFFF), V(16, 0, 0.5f, 0xFFFFFFFF)});  // counter
    EXPECT_EQ(s.Pixel(1, 1) != 0, c.clockwiseDrawn) << "mode " << c.mode;
    EXPECT_EQ(s.Pixel(9, 1) != 0, c.counterDrawn) << "mode " << c.mode;
  }
}

// The pixel colour from a white texel and a vertex colour of half-transparent grey, per
// texture blend; the alpha test then keeps or drops it.
TEST(DeviceRaster, TextureBlendsAndTheAlphaTest) {
  struct Case {
    DWORD blend;
    DWORD alphaFunc;
    DWORD alphaRef;
    bool drawn;
    uint16_t colour;
  };
  const uint16_t white = 0xFFFF, grey = To565(128, 128, 128);
  for (const Case c : {Case{D3DTBLEND_DECAL, D3DCMP_ALWAYS, 0, true, white},
                       Case{D3DTBLEND_MODULATE, D3DCMP_ALWAYS, 0, true, grey},
                       Case{D3DTBLEND_MODULATEALPHA, D3DCMP_ALWAYS, 0, true, grey},
                       // Modulate keeps the vertex alpha (the texture has none): 128 passes >= 128.
                       Case{D3DTBLEND_MODULATE, D3DCMP_GREATEREQUAL, 128, true, grey},
                       Case{D3DTBLEND_MODULATE, D3DCMP_GREATEREQUAL, 129, false, 0},
                       // Decal takes the texel's colour and, the texture having no alpha,
                       // the vertex alpha: the translucent setups pass the material's alpha so.
                       Case{D3DTBLEND_DECAL, D3DCMP_GREATEREQUAL, 128, true, white},
                       Case{D3DTBLEND_DECAL, D3DCMP_GREATEREQUAL, 129, false, 0},
                       Case{D3DTBLEND_DECAL, D3DCMP_LESS, 255, true, white}}) {
    Scene s(8, 8);
    s.Clear(0, 0, 0);
    s.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Texture(2, 2, d3dtest::Rgb565(), {white, white, white, white}));
    s.State(D3DRENDERSTATE_TEXTUREMAPBLEND, c.blend);
    s.State(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    s.State(D3DRENDERSTATE_ALPHAFUNC, c.alphaFunc);
    s.State(D3DRENDERSTATE_ALPHAREF, c.alphaRef);
    s.Draw(Quad(0, 0, 8, 8, 0.5f, 0x80808080));
    const uint16_t p = s.Pixel(4, 4);
    EXPECT_EQ(p != 0, c.drawn) << "blend " << c.blend << " func " << c.alphaFunc << " ref " << c.alphaRef;
    if (c.drawn) {
      EXPECT_NEAR(p >> 11, c.colour >> 11, 1) << "blend " << c.blend;
    }
  }
}

// A texture of a black left half and a white right half on a quad whose right edge is far
// away (small rhw): with perspective the black half covers more of the screen than without.
TEST(DeviceRaster, PerspectiveCorrectTexturingUsesRhw) {
  auto blackColumns = [](bool perspective) {
    Scene s(32, 4);
    s.Clear(0, 0, 1);
    s.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Texture(2, 1, d3dtest::Rgb565(), {0x0000, 0xFFFF}));
    s.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
    s.State(D3DRENDERSTATE_TEXTUREPERSPECTIVE, perspective ? 1 : 0);
    const float l = -0.5f, r = 31.5f, t = -0.5f, b = 3.5f;
    s.Draw({V(l, t, 0.5f, ~0u, 0, 0, 1.0f), V(r, t, 0.5f, ~0u, 1, 0, 0.25f), V(r, b, 0.5f, ~0u, 1, 1, 0.25f),
            V(l, t, 0.5f, ~0u, 0, 0, 1.0f), V(r, b, 0.5f, ~0u, 1, 1, 0.25f), V(l, b, 0.5f, ~0u, 0, 1, 1.0f)});
    int n = 0;
    for (int x = 0; x < 32; ++x) n += s.Pixel(x, 2) == 0;
    return n;
  };
  EXPECT_EQ(blackColumns(false), 16);
  EXPECT_GT(blackColumns(true), 20);  // u reaches 0.5 at 4/5 of the way for rhw 1 .. 0.25
}

TEST(DeviceRaster, TextureCoordinatesWrap) {
  Scene s(16, 2);
  s.Clear(0, 0, 1);
  s.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Texture(2, 1, d3dtest::Rgb565(), {0x0000, 0xFFFF}));
  s.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
  // u runs 0 .. 2 across: black, white, black, white in quarters.
  std::vector<D3DTLVERTEX> q = Quad(0, 0, 16, 2, 0.5f, ~0u);
  for (D3DTLVERTEX& v : q) v.tu *= 2;
  s.Draw(q);
  std::string row;
  for (int x = 0; x < 16; ++x) row += s.Pixel(x, 1) == 0xFFFF ? 'W' : s.Pixel(x, 1) == 0 ? 'B' : '?';
  EXPECT_EQ(row, "BBBBWWWWBBBBWWWW");
}

TEST(DeviceRaster, PalettisedAndArgb1555Textures) {
  Scene s(8, 4);
  s.Clear(0, 0, 0);
  PALETTEENTRY pal[256] = {};
  pal[3] = {0, 255, 0, 0};
  DDPIXELFORMAT p8{};
  p8.dwSize = sizeof p8;
  p8.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  p8.dwRGBBitCount = 8;
  s.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
  s.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Texture(1, 1, p8, {3}, -1, pal));
  s.Draw(Quad(0, 0, 4, 4, 0.5f, ~0u));
  // ARGB1555 with the alpha bit clear: drawn with alpha 0, so blending lets the page through.
  s.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Texture(1, 1, Scene::Format16(0x7C00, 0x03E0, 0x001F, 0x8000), {0x7C00}));
  s.State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  s.State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  s.State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  s.Draw(Quad(2, 0, 8, 4, 0.5f, ~0u));
  EXPECT_EQ(s.Pixel(1, 1), To565(0, 255, 0));
  EXPECT_EQ(s.Pixel(3, 1), To565(0, 255, 0));
  EXPECT_EQ(s.Pixel(6, 1), 0);
}

// The translucent faces' states: a decal texture without alpha over the page, blended by the
// vertex alpha (96 of 255), lets the page show through.
TEST(DeviceRaster, DecalBlendsByTheVertexAlphaWhenTheTextureHasNone) {
  Scene s(8, 8);
  s.Clear(0, 0, 0);
  const uint16_t white = 0xFFFF;
  s.State(D3DRENDERSTATE_TEXTUREHANDLE, s.Texture(2, 2, d3dtest::Rgb565(), {white, white, white, white}));
  s.State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
  s.State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  s.State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  s.State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  s.Draw(Quad(0, 0, 8, 8, 0.5f, 0x60FFFFFF));
  const uint16_t p = s.Pixel(4, 4);
  EXPECT_NEAR(p >> 11, 96 * 31 / 255, 1);
  EXPECT_NEAR((p >> 5) & 63, 96 * 63 / 255, 1);
}

}  // namespace
