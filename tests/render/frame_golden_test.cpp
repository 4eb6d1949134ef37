// One whole frame through the software driver's face pipeline and render list: a small
// hand-built scene of several render methods (a face crossing the near plane included),
// compared with a reviewed golden image. A failing run writes frame.actual.png beside it;
// ORVANE_UPDATE_GOLDEN=1 rewrites the golden image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "block_fixture.h"
#include "engine/ov_lights.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "pipe_fixture.h"
#include "render/ov_renderlist.h"
#include "support/indexed_png.h"

namespace {

using rtest::Page;
using rtest::PageSlots;
using rtest::PipeWorld;

constexpr int kW = 160, kH = 120;

struct Scene {
  PipeWorld world{256, kW, kH};
  std::vector<OV_Face> faces;
  std::vector<uint8_t> shade, blend, darken;
  OV_Texture textures[2] = {};
  OV_ShadeTable tables[3] = {};
  OV_Light light{};

  Scene() {
    // Texture 0: 256 x 64 checks (the W contract); texture 1: 64 x 64 rings with holes.
    textures[0].image = rtest::MakeBlock(256, 64, [](int u, int v) {
      return ((u / 16 + v / 16) & 1) ? 70 + u / 8 : 230 - v;
    });
    textures[1].image = rtest::MakeBlock(64, 64, [](int u, int v) {
      const int d = (u - 32) * (u - 32) + (v - 32) * (v - 32);
      return (d / 64) % 3 == 0 ? 0 : 120 + (d / 8) % 130;
    });
    OV_Textures = textures;
    OV_MaxTextures = 2;
    // Table 0: 32 shade rows, row r scales the index toward 0; table 1: translucency (the
    // mean of screen and texel); table 2: a source transform that darkens.
    shade.resize(32 * 256);
    for (int r = 0; r < 32; ++r)
      for (int t = 0; t < 256; ++t) shade[r * 256 + t] = static_cast<uint8_t>(t * (r + 1) / 32);
    blend.resize(256 * 256);
    for (int s = 0; s < 256; ++s)
      for (int t = 0; t < 256; ++t) blend[s * 256 + t] = static_cast<uint8_t>((s + t) / 2);
    darken.resize(256);
    for (int p = 0; p < 256; ++p) darken[p] = static_cast<uint8_t>(p / 2);
    tables[0] = {nullptr, 0, 32, OV_NeutralShade(32, shade.data()), shade.data()};
    tables[1] = {nullptr, 0, 256, OV_NO_NEUTRAL_SHADE, blend.data()};
    tables[2] = {nullptr, 0, 1, OV_NO_NEUTRAL_SHADE, darken.data()};
    OV_ShadeTables = tables;
    OV_MaxShadeTables = 3;

    light.on = 1;
    light.type = 0;
    light.direction[0] = 400;
    light.direction[1] = 500;
    light.direction[2] = -760;
    light.intensity = 0.6f;
    OV_ActiveLights.lights = &light;
    OV_ActiveLights.count = 1;
    OV_AmbientLevel = 200;

    struct M {
      int number, method, texture, table, base, shades;
    };
    const M materials[] = {
        {1, 5, 0, 0, 20, 60},   // T_GOURAUD backdrop
        {2, 9, 0, 0, 0, 0},     // T_WTEXTURED
        {3, 45, 0, 0, 0, 0},    // T_PWTEXTURED floor, crossing the near plane
        {4, 18, 1, 0, 0, 30},   // T_FLAT_TEXTURED
        {5, 32, 0, 0, 0, 30},   // T_GOURAUD_TEXTURED8
        {6, 10, 1, 0, 0, 0},    // T_XTEXTURED (holes)
        {7, 38, 1, 1, 0, 0},    // T_TRANSLUCENT_TEXTURED
        {8, 68, 0, 2, 0, 0},    // T_SOURCETRANSFORM
        {9, 1, 0, 0, 250, 0},   // T_WIREFRAME
        {10, 6, 1, 0, 0, 0},    // T_LTEXTURED
        {11, 2, 0, 0, 200, 0},  // T_CFLAT
    };
    for (const M& m : materials) {
      OV_Material& r = world.Material(m.number, m.method);
      r.texture = m.texture;
      r.shadeTable = static_cast<uint8_t>(m.table);
      r.baseColor = static_cast<uint8_t>(m.base);
      r.shades = m.shades;
    }
    // Backdrop far away.
    Quad(1, {-40, 30, 40}, {40, 30, 40}, {-40, -30, 40}, {40, -30, 40}, 0, 0);
    // Floor from behind the camera to far, perspective-textured, v wrapping four times.
    Quad(3, {-6, -2, 30}, {6, -2, 30}, {-6, -2, 0.5f}, {6, -2, 0.5f}, 255, 255);
    // A tilted wall, W-textured (u runs past 256 and wraps).
    Quad(2, {-9, 6, 24}, {-2, 6, 18}, {-9, -1, 24}, {-2, -1, 18}, 400, 63);
    Quad(5, {2, 6, 18}, {9, 6, 24}, {2, -1, 18}, {9, -1, 24}, 255, 63, true);
    Quad(4, {-5, 1, 10}, {-1, 1, 10}, {-5, -2, 10}, {-1, -2, 10}, 63, 63);
    Quad(6, {1, 1, 9}, {5, 1, 9}, {1, -2, 9}, {5, -2, 9}, 63, 63);
    Quad(10, {-2, 4, 14}, {2, 4, 14}, {-2, 2, 14}, {2, 2, 14}, 63, 31);
    Quad(7, {-3, 0.5f, 7}, {1, 0.5f, 7}, {-3, -1.5f, 7}, {1, -1.5f, 7}, 63, 63);
    Triangle(8, {1.5f, 2.5f, 6}, {4, 2.5f, 6}, {1.5f, 0.2f, 6});
    Triangle(9, {-4, 3.5f, 8}, {-1.5f, 3, 8}, {-3.5f, 1.5f, 8});
    Triangle(11, {3.2f, 3.6f, 12}, {4.6f, 3.6f, 12}, {3.9f, 2.6f, 12});
  }

  struct P {
    float x, y, z;
  };
  OV_Vertex* Vertex(P p) {
    // Normals toward the viewer, tipped by position so that the vertex lights differ.
    OV_Vertex* v = world.Vertex(p.x, p.y, p.z, static_cast<int16_t>(p.x * 10), static_cast<int16_t>(p.y * 10),
                                -1000);
    return v;
  }
  void Face(int material, OV_Vertex* a, OV_Vertex* b, OV_Vertex* c, const int32_t u[3], const int32_t v[3],
            const int32_t s[3]) {
    OV_Face f = world.Face(a, b, c, static_cast<uint16_t>(material), OV_FACE_FRONT | OV_FACE_BACK);
    f.backMaterial = static_cast<uint16_t>(material);
    f.nz = -1024;
    for (int k = 0; k < 3; ++k) {
      f.u[k].setFixed(u[k]);
      f.v[k].setFixed(v[k]);
      f.shade[k].setFixed(s[k]);
    }
    faces.push_back(f);
  }
  // a b / c d, texture 0..umax x 0..vmax.
  void Quad(int material, P a, P b, P c, P d, int umax, int vmax, bool shaded = false) {
    OV_Vertex *va = Vertex(a), *vb = Vertex(b), *vc = Vertex(c), *vd = Vertex(d);
    const int32_t U = umax << 16, V = vmax << 16;
    const int32_t s1[3] = {shaded ? 0x40000 : 0, shaded ? 0x180000 : 0, shaded ? 0x80000 : 0};
    const int32_t u1[3] = {0, U, 0}, v1[3] = {0, 0, V};
    const int32_t u2[3] = {U, U, 0}, v2[3] = {0, V, V};
    Face(material, va, vb, vc, u1, v1, s1);
    Face(material, vb, vd, vc, u2, v2, s1);
  }
  void Triangle(int material, P a, P b, P c) {
    const int32_t z[3] = {0, 0, 0};
    Face(material, Vertex(a), Vertex(b), Vertex(c), z, z, z);
  }
};

TEST(FrameGolden, SmallSceneOfSeveralMethods) {
  Scene scene;
  Page page(kW, kH, 8, 0);
  PageSlots::Use(&page);
  OV_SortMethod = 3;
  OV_PolygonCount = 0;
  OV_SoftAddFaces(scene.faces.data(), nullptr, nullptr, static_cast<int32_t>(scene.faces.size()));
  EXPECT_GT(OV_PolygonCount, static_cast<int32_t>(scene.faces.size()));  // the floor was clipped
  OV_SoftRenderList();
  ASSERT_TRUE(page.GuardsIntact());

  const std::string golden = std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/render/frame.png";
  bool updated = false;
  const auto match = testutil::MatchesGolden(golden, kW, kH, rtest::Indices(page), 1, &updated);
  if (updated) GTEST_SKIP() << "golden image rewritten: " << golden;
  EXPECT_TRUE(match);
  OV_Textures = nullptr;
  OV_ShadeTables = nullptr;
}

}  // namespace
