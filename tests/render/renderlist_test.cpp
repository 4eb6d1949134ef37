// The software render list: sort, page lock, dispatch and drawing of a frame.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "block_fixture.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "platform/headless.h"
#include "platform/logs.h"
#include "pipe_fixture.h"
#include "render/ov_cover.h"
#include "render/ov_renderlist.h"
#include "support/test_util.h"

namespace {

using rtest::Page;
using rtest::PageSlots;
using rtest::SV;
using rtest::Tri;

class RenderListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = std::make_unique<rtest::PipeWorld>(16, 40, 20);
    page_ = std::make_unique<Page>(40, 20);
    PageSlots::Use(page_.get());
    for (int c = 1; c <= 4; ++c) world_->Material(c, 2).baseColor = static_cast<uint8_t>(10 * c);
    OV_FrontToBack = 0;
  }
  // A flat triangle of colour 10 x material over the rectangle x0..x1 (rows 0..19).
  void Queue(int material, double x0, double x1, int32_t key) {
    OV_Triangle t = Tri(SV(x0, 0), SV(x1, 0), SV(x1, 20));
    OV_Triangle t2 = Tri(SV(x0, 0), SV(x1, 20), SV(x0, 20));
    for (OV_Triangle* p : {&t, &t2}) {
      for (auto& v : p->v) v.shade = 10 * material;
      p->material = static_cast<uint32_t>(material);
      OV_SortKeys[OV_PolygonCount] = key;
      OV_TriangleList[OV_PolygonCount++] = *p;
    }
  }
  std::unique_ptr<rtest::PipeWorld> world_;
  std::unique_ptr<Page> page_;
};

TEST_F(RenderListTest, EmptyFrameLocksOnce) {
  OV_PolygonCount = 0;
  OV_SoftRenderList();
  EXPECT_EQ(PageSlots::locks, 1);
  EXPECT_EQ(PageSlots::unlocks, 1);
  EXPECT_EQ(page_->CountWritten(), 0);
}

// While tracing is on, a frame whose list lost triangles says how many; one that lost none
// says nothing.
TEST_F(RenderListTest, TracesTheTrianglesTheListLost) {
  testutil::TempDir dir;
  testutil::ScopedChdir in(dir.path());
  OV_DebugFlags = 2;
  Queue(1, 0, 20, 5);
  OV_SoftRenderList();
  EXPECT_FALSE(testutil::FileExists(dir.file("jix95.log")));
  OV_DroppedTriangles = 3;
  OV_SoftRenderList();
  OV_DebugFlags = 0;
  const std::string log = testutil::FileExists(dir.file("jix95.log")) ? testutil::ReadText(dir.file("jix95.log")) : "";
  EXPECT_NE(log.find(" OV_SoftRenderList: 3 triangles did not fit the list\n"), std::string::npos) << log;
  EXPECT_EQ(OV_DroppedTriangles, 0);
}

TEST_F(RenderListTest, FarthestFirstEqualKeysInQueueOrder) {
  // Entries 0, 1, 2 with keys 5, 9, 5: drawn 1, 0, 2.
  Queue(1, 0, 20, 5);   // left half
  Queue(2, 0, 40, 9);   // everything
  Queue(3, 30, 40, 5);  // right quarter
  OV_SoftRenderList();
  EXPECT_EQ(PageSlots::locks, 1);
  EXPECT_EQ(PageSlots::unlocks, 1);
  EXPECT_EQ(page_->at(5, 10), 10);
  EXPECT_EQ(page_->at(25, 10), 20);
  EXPECT_EQ(page_->at(35, 10), 30);
  // Sort method 0 draws in queue order.
  OV_SortMethod = 0;
  OV_SoftRenderList();
  EXPECT_EQ(page_->at(5, 10), 20);
  EXPECT_EQ(page_->at(35, 10), 30);
}

TEST_F(RenderListTest, FarDistanceSwitchesTheSortAndNoCameraMeansSixteenBits) {
  const struct {
    bool camera;
    float far;
    uint8_t left;
  } cases[] = {{true, 65535.0f, 10}, {true, 65536.0f, 20}, {false, 0, 10}};
  for (const auto& c : cases) {
    OV_PolygonCount = 0;
    Queue(1, 0, 20, 65537);  // 16 bits: 1, nearer than 2
    Queue(2, 0, 40, 2);
    world_->camera().farClip = c.far;
    OV_CurrentCamera = c.camera ? &world_->camera() : nullptr;
    OV_SoftRenderList();
    EXPECT_EQ(page_->at(5, 10), c.left) << c.camera << " " << c.far;
  }
}

TEST_F(RenderListTest, FogMarksAreClearedAndPCGouraudIsNotDrawn) {
  Queue(1, 0, 40, 1);
  OV_TriangleList[0].flags = OV_TRI_FOGGED;
  world_->Material(4, 42);  // T_PCGOURAUD
  Queue(4, 0, 40, 0);
  OV_SoftRenderList();
  EXPECT_EQ(OV_TriangleList[0].flags, 0);
  EXPECT_EQ(page_->at(20, 10), 10);
}

TEST_F(RenderListTest, TexturedTrianglesLockTheirBlock) {
  static OV_Texture textures[1] = {};
  textures[0].image = rtest::MakeBlock(64, 64, [](int u, int v) { return rtest::Pattern(u, v); });
  OV_Textures = textures;
  OV_MaxTextures = 1;
  OV_Material& m = world_->Material(5, 8);  // T_TEXTURED
  m.texture = 0;
  OV_Triangle t = Tri(SV(0, 0, 0, 0), SV(40, 0, 40, 0), SV(0, 20, 0, 20));
  t.material = 5;
  OV_TriangleList[0] = t;
  OV_SortKeys[0] = 1;
  OV_PolygonCount = 1;
  OV_SoftRenderList();
  EXPECT_EQ(page_->at(3, 2), rtest::Pattern(3, 2));
  int32_t pitch = 0;
  EXPECT_NE(jlockblock(textures[0].image, &pitch), nullptr);  // unlocked again
  junlockblock(textures[0].image);
  OV_Textures = nullptr;
  OV_MaxTextures = 0;
}

// The list keeps each texture locked from its first triangle to its end: textures that share
// a block, images replaced or removed between frames, materials changed between frames and a
// lock that fails for one triangle.
TEST_F(RenderListTest, TextureLocksAndMaterialChoicesFollowTheTables) {
  const auto inverse = [](int u, int v) { return static_cast<uint8_t>(255 - rtest::Pattern(u, v)); };
  jblock shared = rtest::MakeBlock(64, 64, [](int u, int v) { return rtest::Pattern(u, v); });
  jblock other = rtest::MakeBlock(64, 64, inverse);
  static OV_Texture textures[2] = {};
  textures[0].image = shared;
  textures[1].image = shared;
  OV_Textures = textures;
  OV_MaxTextures = 2;
  world_->Material(5, 8).texture = 0;  // T_TEXTURED
  world_->Material(6, 8).texture = 1;
  OV_SortMethod = 0;  // queue order: the first triangle queued is the first locked
  // Material 5 on columns 0..19, material 6 on 20..39; texel (u, v) = pixel (x, y).
  const auto frame = [&] {
    OV_PolygonCount = 0;
    for (int material : {5, 6}) {
      const double x0 = material == 5 ? 0 : 20, x1 = x0 + 20;
      OV_TriangleList[OV_PolygonCount++] = Tri(SV(x0, 0, x0, 0), SV(x1, 0, x1, 0), SV(x1, 20, x1, 20));
      OV_TriangleList[OV_PolygonCount++] = Tri(SV(x0, 0, x0, 0), SV(x1, 20, x1, 20), SV(x0, 20, x0, 20));
      for (OV_Triangle* t : {&OV_TriangleList[OV_PolygonCount - 2], &OV_TriangleList[OV_PolygonCount - 1]}) {
        t->material = static_cast<uint32_t>(material);
        for (auto& v : t->v) v.shade = 7;  // the colour of a flat material
      }
    }
    page_->Fill(0);
    OV_SoftRenderList();
    int32_t pitch = 0;
    for (jblock b : {shared, other}) {
      EXPECT_NE(jlockblock(b, &pitch), nullptr);  // unlocked at the end of the list
      junlockblock(b);
    }
  };
  // Upper-right and lower-left points of each half.
  const int points[4][2] = {{15, 3}, {3, 15}, {35, 3}, {23, 15}};
  const auto expect = [&](const char* what, std::initializer_list<int> want) {
    int k = 0;
    for (int w : want) {
      const int x = points[k][0], y = points[k][1];
      const int value = w == 0 ? 0 : w == 1 ? rtest::Pattern(x, y) : inverse(x, y);
      EXPECT_EQ(page_->at(x, y), value) << what << " at " << x << "," << y;
      ++k;
    }
  };
  frame();
  expect("one block under two numbers", {1, 1, 1, 1});
  textures[1].image = other;
  frame();
  expect("image replaced", {1, 1, 2, 2});
  textures[1].image = nullptr;
  frame();
  expect("image removed", {1, 1, 0, 0});
  world_->Material(6, 2);  // flat now
  frame();
  EXPECT_EQ(page_->at(35, 3), 7);
  world_->Material(6, 8).texture = 0;
  PL_InjectFailure(PL_FAIL_LOCK, 1);
  frame();
  expect("first lock failed", {0, 1, 1, 1});
  OV_Textures = nullptr;
  OV_MaxTextures = 0;
  jfreeblock(shared);
  jfreeblock(other);
}

TEST_F(RenderListTest, WireframeEndsAreKeptInsideTheClip) {
  world_->Material(6, 1).baseColor = 9;
  OV_Triangle t = Tri(SV(2, 2), SV(40.0, 2), SV(2, 20.0));  // x2 + 1 and y2 + 1 corners
  for (auto& v : t.v) v.shade = 9;
  t.material = 6;
  OV_TriangleList[0] = t;
  OV_PolygonCount = 1;
  OV_SoftRenderList();
  EXPECT_EQ(page_->at(39, 2), 9);
  EXPECT_EQ(page_->at(2, 19), 9);
  EXPECT_EQ(page_->at(2, 10), 9);
  EXPECT_TRUE(page_->GuardsIntact());
  // Vertices outside the window on the left and top are raised into it as well.
  page_->Fill(0);
  OV_Triangle w = Tri(SV(-30, -30), SV(30, 10), SV(5, 15));
  for (auto& v : w.v) v.shade = 9;
  w.material = 6;
  OV_TriangleList[0] = w;
  OV_SoftRenderList();
  EXPECT_EQ(page_->at(0, 0), 9);
  EXPECT_TRUE(page_->GuardsIntact());
}


// Textured triangles crossing one row boundary that the face pipeline keeps out of the list
// draw nothing with the rasterizer the render list would choose for them, in either drawing
// order, and leave the front-to-back coverage as it was.
TEST(SliverFilter, TrianglesKeptOutOfTheListDrawNothing) {
  constexpr int kW = 64, kH = 24;
  constexpr int32_t kNeutral = 0x50000;
  rtest::PipeWorld world(4, kW, kH);
  Page page(kW, kH);
  jblock block = rtest::MakeBlock(64, 64, [](int u, int v) { return 1 + (u + 3 * v) % 200; });
  ASSERT_NE(block, nullptr);
  OV_Texture texture{};
  texture.image = block;
  texture.width = texture.height = 64;
  OV_Textures = &texture;
  OV_MaxTextures = 1;
  std::vector<uint8_t> data(256 * 256);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(1 + i % 251);
  OV_ShadeTable table{nullptr, 0, 256, kNeutral, data.data()};
  OV_ShadeTables = &table;
  OV_MaxShadeTables = 1;
  int32_t pitch = 0;
  uint8_t* texels = jlockblock(block, &pitch);
  ASSERT_NE(texels, nullptr);
  const OV_TexImage image{texels, pitch, 64, 64};

  // Every textured group: plain, W, X, XW; flat, gouraud, translucent and lightmap; affine,
  // perspective and offset-table (whose plain form starts its rows further left).
  const int methods[] = {6, 7, 8, 9, 10, 11, 12, 15, 18, 21, 22, 24, 26, 29, 30, 32, 35,
                         36, 37, 38, 39, 41, 44, 47, 48, 52, 56, 59, 60, 64, 67, 69, 70};
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int method : methods) {
    OV_Material& m = world.Material(1, method);
    m.texture = 0;
    m.shadeTable = 0;
    const OV_MaterialRaster raster = OV_ChooseMaterialRaster(m, 0);
    int dropped = 0;
    for (int n = 0; n < 1500; ++n) {
      // Corners on rows r and r + 1, less than two pixels apart across; shades unequal, equal,
      // or equal at the table's neutral shade.
      const double row = 4 + static_cast<int>(unit(rng) * 14), column = 8 + unit(rng) * 48;
      const int shading = n % 3;
      OV_ScreenVertex v[3];
      for (auto& c : v) {
        const int32_t shade = shading == 0 ? kNeutral : shading == 1 ? 0x30000 : 0x10000 + static_cast<int32_t>(unit(rng) * 0x100000);
        c = SV(column + unit(rng) * 2 - 1, row + unit(rng) * 2, 1 + unit(rng) * 60, 1 + unit(rng) * 60, shade, 0.5f);
      }
      OV_CurMaterial = &OV_Materials[1];
      OV_CurMaterialNumber = 1;
      OV_ClipFogged = 0;
      OV_PolygonCount = 0;
      OV_EmitTriangle(&v[0], &v[1], &v[2]);
      if (OV_PolygonCount == 1) continue;
      ++dropped;
      OV_Triangle t = Tri(v[0], v[1], v[2]);
      t.material = 1;
      OV_RasterCall call;
      ASSERT_TRUE(OV_FinishRaster(raster, &t, &call)) << "method " << method;
      for (int frontToBack : {0, 1}) {
        page.Fill(0);
        page.Select();
        OV_FrontToBack = frontToBack;
        if (frontToBack) OV_CoverReset();
        OV_SoftDrawRaster(&t, call, &image);
        ASSERT_EQ(page.CountWritten(), 0) << "method " << method << " kind " << call.kind << " front-to-back "
                                          << frontToBack << " corners " << v[0].x << "," << v[0].y << " " << v[1].x
                                          << "," << v[1].y << " " << v[2].x << "," << v[2].y;
        if (frontToBack) {
          for (int y = 0; y < kH; ++y) ASSERT_EQ(OV_CoverCount[y], 0) << "method " << method << " row " << y;
        }
      }
    }
    EXPECT_GT(dropped, 100) << "method " << method;
  }
  OV_FrontToBack = 0;
  junlockblock(block);
  OV_Textures = nullptr;
  OV_MaxTextures = 0;
  OV_ShadeTables = nullptr;
  OV_MaxShadeTables = 0;
}

}  // namespace
