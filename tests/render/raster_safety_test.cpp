// Whatever the vertices, texture coordinates, shades and clip window, no rasterizer writes
// outside the surface or the clip window, and none reads outside its texture or tables
// (textures are allocated at their exact size: the sanitizer build catches any stray read).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_viewport.h"
#include "render/ov_cover.h"
#include "render_harness.h"

namespace {

using rtest::Page;

// Gives every rasterizer one signature so a single loop can drive all fifteen. Each lambda ignores
// the arguments its rasterizer does not take, and Flat always draws colour 200.
struct Rasterizer {
  const char* name;
  std::function<void(OV_Triangle*, const OV_TexImage*, const uint8_t*, int32_t)> draw;
};

std::vector<Rasterizer> AllRasterizers() {
  return {
      {"Textured", [](OV_Triangle* t, const OV_TexImage* i, const uint8_t*, int32_t) { OV_TriTextured(t, i); }},
      {"PTextured", [](OV_Triangle* t, const OV_TexImage* i, const uint8_t*, int32_t) { OV_TriPTextured(t, i); }},
      {"LTextured", [](OV_Triangle* t, const OV_TexImage* i, const uint8_t*, int32_t) { OV_TriLTextured(t, i); }},
      {"FlatTextured", [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t) { OV_TriFlatTextured(t, i, s); }},
      {"PFlatTextured", [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t) { OV_TriPFlatTextured(t, i, s); }},
      {"LFlatTextured", [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t) { OV_TriLFlatTextured(t, i, s); }},
      {"GouraudTextured", [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t r) { OV_TriGouraudTextured(t, i, s, r); }},
      {"PGouraudTextured", [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t r) { OV_TriPGouraudTextured(t, i, s, r); }},
      {"LGouraudTextured", [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t r) { OV_TriLGouraudTextured(t, i, s, r); }},
      {"Translucent", [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t) { OV_TriTranslucent(t, i, s); }},
      {"PTranslucent", [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t) { OV_TriPTranslucent(t, i, s); }},
      {"LTranslucent", [](OV_Triangle* t, const OV_TexImage* i, const uint8_t* s, int32_t) { OV_TriLTranslucent(t, i, s); }},
      {"Flat", [](OV_Triangle* t, const OV_TexImage*, const uint8_t*, int32_t) { OV_TriFlat(t, 200); }},
      {"Gouraud", [](OV_Triangle* t, const OV_TexImage*, const uint8_t*, int32_t) { OV_TriGouraud(t); }},
      {"SourceTransform", [](OV_Triangle* t, const OV_TexImage*, const uint8_t* s, int32_t) { OV_TriSourceTransform(t, s); }},
  };
}

TEST(RasterSafety, RandomTrianglesStayInsideSurfaceClipAndTextures) {
  std::mt19937 rng(31337);
  // The range is inclusive at both ends: pick(-20, 30) yields one of 51 values.
  auto pick = [&](int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
  // Textures of awkward sizes; one meets the W contract.
  std::vector<rtest::Texture> textures;
  // The 256-wide texture is the one that meets the W contract. The 37 by 11 texture has a pitch of
  // 40, and the 1 by 1 texture is the smallest case.
  textures.push_back(rtest::PatternTexture(256, 32));
  textures.push_back(rtest::PatternTexture(37, 11, 40));
  textures.push_back(rtest::PatternTexture(1, 1));
  // A full 256-row table is needed by the translucent family; the gouraud family gets a
  // short one so that lights run past its rows.
  const std::vector<uint8_t> full = rtest::ShiftTable(256);
  // This table is passed with a row count of 3, so random shades land past its rows.
  const std::vector<uint8_t> shortTable = rtest::ShiftTable(3);
  for (const Rasterizer& setup : AllRasterizers()) {
    for (int round = 0; round < 150; ++round) {
      Page page(48, 24, 8, 0x11);
      page.Select();
      // Kind 0 uses the full-surface clip window. Kinds 1 and 2 place vertices within 60 or 4000
      // pixels, and kind 3 uses raw 32-bit positions.
      const int kind = round % 4;
      // Clip windows inside, overhanging, inverted or far outside the surface.
      int x1 = pick(-20, 30), y1 = pick(-20, 20), x2 = pick(-5, 80), y2 = pick(-5, 50);
      if (kind == 0) x1 = 0, y1 = 0, x2 = 47, y2 = 23;
      // The window can be inverted (x1 > x2). In that case every column counts as outside it, and
      // the check below expects the whole page untouched.
      OV_SetRasterClip(x1, y1, x2, y2);
      OV_TextureMode = pick(0, 3);
      // Every fifth round in front-to-back coverage mode, over a viewport that may overhang.
      OV_FrontToBack = round % 5 == 4;
      if (OV_FrontToBack) {
        OV_CurrentViewport = {};
        OV_CurrentViewport.x1 = pick(-10, 10);
        OV_CurrentViewport.x2 = pick(20, 70);
        OV_CurrentViewport.y1 = pick(-10, 10);
        OV_CurrentViewport.y2 = pick(10, 40);
        // Width is taken from the inclusive bounds. The coverage state is reset only after the
        // viewport is set.
        OV_CurrentViewport.width = static_cast<float>(OV_CurrentViewport.x2 - OV_CurrentViewport.x1 + 1);
        OV_CoverReset();
      }
      OV_Triangle tri{};
      for (auto& v : tri.v) {
        if (kind == 3) {  // anything at all, up to the saturated extremes
          v.x = static_cast<int32_t>(rng());
          v.y = static_cast<int32_t>(rng());
        } else {
          const int32_t range = kind == 2 ? 4000 : 60;
          // Whole pixels times 65536 plus a random fraction make a 16.16 value.
          v.x = pick(-range, range) * 65536 + pick(0, 65535);
          v.y = pick(-range, range) * 65536 + pick(0, 65535);
        }
        // A random shift of 0 to 16 spreads texture coordinates from full 32-bit values down to
        // small ones.
        v.u = static_cast<int32_t>(rng()) >> pick(0, 16);
        v.v = static_cast<int32_t>(rng()) >> pick(0, 16);
        v.shade = static_cast<int32_t>(rng()) >> pick(0, 12);
        // One vertex in five gets invZ 0 to exercise the perspective division edge.
        v.invZ = (rng() % 5 == 0) ? 0.0f : static_cast<float>(rng() % 1000) / 100.0f;
        v.cz = 1.0f;
      }
      const rtest::Texture& tex = textures[round % textures.size()];
      const OV_TexImage img = tex.image();
      // Matched by name, so the untextured Gouraud rasterizer also receives the short table, which
      // it ignores.
      const bool gouraud = std::string(setup.name).find("Gouraud") != std::string::npos;
      const std::vector<uint8_t>& table = gouraud ? shortTable : full;
      setup.draw(&tri, &img, table.data(), gouraud ? 3 : 256);
      // Catches any write past the surface edges, separately from the clip window check below.
      ASSERT_TRUE(page.GuardsIntact()) << setup.name << " round " << round;
      // Nothing outside the clip window either.
      for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
          if (x < x1 || x > x2 || y < y1 || y > y2) {
            // Pixels outside the window must keep the 0x11 fill.
            ASSERT_EQ(page.at(x, y), 0x11) << setup.name << " round " << round << " at " << x << "," << y;
          }
    }
  }
  // Coverage mode is a global, so it is switched off for the tests that follow.
  OV_FrontToBack = 0;
}

// A null texel pointer, image, table or target, or a row count of 0, must leave the page
// unwritten.
TEST(RasterSafety, MissingTargetsImagesAndTablesDrawNothing) {
  rtest::Texture tex = rtest::PatternTexture(16, 16);
  OV_TexImage img = tex.image();
  const std::vector<uint8_t> table = rtest::ShiftTable(256);
  OV_Triangle tri = rtest::Tri(rtest::SV(1, 1, 1, 1), rtest::SV(30, 2, 9, 1), rtest::SV(3, 20, 1, 9));
  Page page(32, 24);
  page.Select();
  OV_TexImage none = img;
  none.pixels = nullptr;
  OV_TriTextured(&tri, &none);
  OV_TriPTextured(&tri, nullptr);
  OV_TriFlatTextured(&tri, &img, nullptr);
  OV_TriGouraudTextured(&tri, &img, table.data(), 0);
  OV_TriTranslucent(&tri, &img, nullptr);
  OV_TriSourceTransform(&tri, nullptr);
  EXPECT_EQ(page.CountWritten(), 0);
  // After the target is removed, the page's pixels must stay untouched even though the triangle
  // and image are valid.
  OV_SetRasterTarget(nullptr, 0, 0, 0);
  OV_TriTextured(&tri, &img);
  OV_TriFlat(&tri, 9);
  OV_TriGouraud(&tri);
  EXPECT_EQ(page.CountWritten(), 0);
}

}  // namespace
