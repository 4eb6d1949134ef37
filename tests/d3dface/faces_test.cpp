// Face submission, the deferred queue, the render list and the method table.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "d3d_world.h"
#include "ddraw/softdriver.h"

namespace {

using d3dtest::D3DWorld;

// Walks every slot of the two tables that OV_D3D_InitMethodTable filled in D3DWorld's constructor.
// Each slot's setup must be the one belonging to the family that lists it, or null when no family
// lists it. Each slot's deferred flag must be 1 exactly when the slot is in the set below.
TEST(D3DMethodTable, SetupsAndDeferredFlagsOfAllMethods) {
  D3DWorld w;
  const std::set<int> deferred{7,  10, 11, 13, 16, 17, 20, 21, 23, 25, 28, 29, 31, 34, 35, 36, 37, 38, 39,
                               40, 41, 46, 47, 50, 51, 54, 55, 58, 59, 62, 63, 64, 65, 66, 67, 68, 69, 70};
  // A set drops doubles, so this count catches a number that is missing or written twice in the
  // literal list above.
  ASSERT_EQ(deferred.size(), 38u);
  struct Family {
    OV_D3DSetup setup;
    std::set<int> methods;
  };
  const Family families[] = {
      {OV_D3D_SetupCFlat, {1, 2}},
      {OV_D3D_SetupFlat, {3, 68}},
      {OV_D3D_SetupCGouraud, {4, 42}},
      {OV_D3D_SetupGouraud, {5, 43}},
      {OV_D3D_SetupTextured, {6, 8, 9, 44, 45}},
      {OV_D3D_SetupXTextured, {7, 10, 11, 46, 47}},
      {OV_D3D_SetupCFlatTextured, {12, 14, 15, 48, 49}},
      {OV_D3D_SetupXCFlatTextured, {13, 16, 17, 50, 51}},
      {OV_D3D_SetupFlatTextured, {18, 19, 22, 52, 53}},
      {OV_D3D_SetupXFlatTextured, {20, 21, 23, 54, 55}},
      {OV_D3D_SetupCGouraudTextured, {24, 26, 27, 56, 57}},
      {OV_D3D_SetupXCGouraudTextured, {25, 28, 29, 58, 59}},
      {OV_D3D_SetupGouraudTextured, {30, 32, 33, 60, 61}},
      {OV_D3D_SetupXGouraudTextured, {31, 34, 35, 62, 63}},
      {OV_D3D_SetupTranslucent, {36, 38, 39, 64, 65}},
      {OV_D3D_SetupXTranslucent, {37, 40, 41, 66, 67}},
      {OV_D3D_SetupLightmap, {69, 70}},
  };
  // No method appears in two families, so the inner loop finds at most one match. Slot 0 and every
  // slot above 70 therefore expect a null setup.
  for (int m = 0; m < OV_D3D_METHOD_SLOTS; ++m) {
    SCOPED_TRACE(m);
    OV_D3DSetup expected = nullptr;
    for (const Family& f : families)
      if (f.methods.count(m)) expected = f.setup;
    EXPECT_EQ(OV_D3D_MethodSetup[m], expected);
    EXPECT_EQ(OV_D3D_MethodDeferred[m], deferred.count(m) ? 1 : 0);
    // The family list covers each of 1 to 70. This check fails if a number is left out of it,
    // instead of quietly expecting null for that slot.
    if (m >= 1 && m <= 70) {
      EXPECT_NE(expected, nullptr);
    }
  }
  OV_D3D_SetMethodHandler(256, OV_D3D_SetupCFlat, 1);  // ignored
  OV_D3D_SetMethodHandler(-1, OV_D3D_SetupCFlat, 1);
  // Nothing reads back the out-of-range calls above; they only have to return. Slot 200 is inside
  // the table and must take both the setup and the deferred flag.
  OV_D3D_SetMethodHandler(200, OV_D3D_SetupCFlat, 1);
  EXPECT_EQ(OV_D3D_MethodSetup[200], OV_D3D_SetupCFlat);
  EXPECT_EQ(OV_D3D_MethodDeferred[200], 1);
}

// Method 10 is deferred, so the face is only queued: it is counted, it gets a key, and no draw
// reaches the device.
TEST(D3DQueue, DepthKeyOfSortMethodThree) {
  D3DWorld w;
  w.Material(1, 10);
  w.AddD3D(w.Face(w.Vertex(-1, 1, 10), w.Vertex(1, 1, 20), w.Vertex(0, -1, 31), 1));
  ASSERT_EQ(OV_D3DQueueCount, 1);
  // The key is compared as an integer, so the fraction of the mean depth is dropped.
  EXPECT_EQ(OV_SortKeys[0], 20);  // 61 x 0.33333 = 20.333
  EXPECT_EQ(OV_PolygonCount, 1);
  EXPECT_EQ(w.Draws(), 0);
}

// An empty render list still ends the scene. Four deferred faces at depths 10, 30, 10 and 20 must
// then come out farthest first, and the two at depth 10 must keep their queue order.
TEST(D3DQueue, FarthestFirstEqualKeysInQueueOrderAndEndSceneAlways) {
  D3DWorld w;
  OV_D3D_RenderList();
  EXPECT_EQ(w.rec.log, std::vector<std::string>{"EndScene"});

  for (int i = 1; i <= 4; ++i) w.Material(i, 36);
  const float depth[] = {10, 30, 10, 20};
  for (int i = 0; i < 4; ++i) {
    OV_Face f = w.Face(w.Vertex(-1, 1, depth[i]), w.Vertex(1, 1, depth[i]), w.Vertex(0, -1, depth[i]), i + 1);
    // The face's index rides in u[0] to the first vertex's tu, which identifies the face among the
    // recorded vertices.
    f.u[0].setReal(static_cast<float>(i));
    w.AddD3D(f);
  }
  ASSERT_EQ(OV_D3DQueueCount, 4);
  w.rec.log.clear();
  OV_D3D_RenderList();
  // Four triangles of three vertices each.
  ASSERT_EQ(w.rec.vertices.size(), 12u);
  // Depth 30 (face 1), then 20 (face 3), then the two at 10 in submission order (faces 0 and 2).
  const float order[] = {1, 3, 0, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.rec.vertices[3 * i].tu, order[i]) << i;
  EXPECT_EQ(w.rec.log.back(), "EndScene");
}

// Material 1 has four substitutes, 2 to 5, with shifts 1 to 4 and thresholds at 100, 200, 300 and
// 400.
TEST(D3DQueue, DistanceMaterialTakesTheFirstThresholdPassed) {
  D3DWorld w;
  OV_Material& m = w.Material(1, 6);
  m.mipMap = 1;
  for (int k = 0; k < 4; ++k) {
    w.Material(2 + k, 6);
    m.mipMapMaterial[k] = static_cast<uint16_t>(2 + k);
    m.mipMapShift[k] = static_cast<uint8_t>(k + 1);
    OV_MipMapDistance[k] = 100.0f * (k + 1);
  }
  OV_MipMapping = 1;
  OV_MipMapDepth = 1;
  // Raising the far plane keeps the face at 450 inside the volume.
  w.camera().farClip = 5000;
  // Two of the three vertices are 5 nearer than z. The lambda returns the number the submission
  // left in OV_CurMaterialNumber, which shows which material was used.
  const auto FaceAt = [&](float z) {
    w.AddD3D(w.Face(w.Vertex(-1, 1, z - 5), w.Vertex(1, 1, z), w.Vertex(0, -1, z - 5), 1));
    return OV_CurMaterialNumber;
  };
  EXPECT_EQ(FaceAt(200), 2);  // passes 100, not 200
  EXPECT_EQ(OV_CurMipShift, 1);
  EXPECT_EQ(FaceAt(450), 5);
  EXPECT_EQ(FaceAt(100), 1);
  // With OV_MipMapDepth off, the same face at 450 keeps material 1, so the substitution depends on
  // this flag as well as on OV_MipMapping.
  OV_MipMapDepth = 0;
  EXPECT_EQ(FaceAt(450), 1);
}

// A face reversed on screen draws only when it allows back faces. It then uses back material 2
// (method 6), which selects a texture. Flags of 0 draw nothing.
TEST(D3DFaces, FacingSidesAndZeroArea) {
  D3DWorld w;
  w.Material(1, 2);
  w.Material(2, 6);
  OV_Vertex* a = w.Vertex(-1, 1, 10);
  OV_Vertex* b = w.Vertex(1, 1, 10);
  OV_Vertex* c = w.Vertex(0, -1, 10);
  struct Case {
    bool reversed;
    uint8_t flags;
    int draws;
    const char* texture;  // the back material selects texture 0
  };
  const Case cases[] = {
      {false, OV_FACE_FRONT, 1, nullptr}, {true, OV_FACE_FRONT, 0, nullptr}, {false, 0, 0, nullptr},
      {false, OV_FACE_BACK, 0, nullptr},  {true, OV_FACE_BACK, 1, "SelectTexture 0"},
  };
  for (const Case& k : cases) {
    w.rec.log.clear();
    // Clearing the last-state material makes each case log its own states, so the texture-select
    // count does not depend on earlier cases.
    OV_LastStateMaterial = nullptr;
    OV_Face f = k.reversed ? w.Face(a, c, b, 1, k.flags) : w.Face(a, b, c, 1, k.flags);
    f.backMaterial = 2;
    w.AddD3D(f);
    EXPECT_EQ(w.Draws(), k.draws);
    EXPECT_EQ(w.rec.Count("SelectTexture"), k.texture ? 1 : 0);
  }
  // A zero-area face is front-facing, also when its area comes out as -0.0.
  OV_Vertex* d = w.Vertex(0, 0, 10);
  OV_Vertex* e = w.Vertex(0, 0, 10);
  OV_Vertex* g = w.Vertex(0.3f, 0.5f, 10);  // (x1 - x0) = 0 times (y2 - y0) < 0 is -0.0
  ASSERT_LT(g->transformed->sy, d->transformed->sy);
  // The cross product is recomputed in the order used for the area, so the test really exercises
  // -0.0 and not +0.0.
  ASSERT_TRUE(std::signbit((e->transformed->sx - d->transformed->sx) * (g->transformed->sy - d->transformed->sy) -
                           (e->transformed->sy - d->transformed->sy) * (g->transformed->sx - d->transformed->sx)));
  w.rec.log.clear();
  w.AddD3D(w.Face(d, e, g, 1));
  // The -0.0 area must count as front-facing, so this front-only face draws once.
  EXPECT_EQ(w.Draws(), 1);
}

TEST(D3DFaces, BadNumbersSkipTheFace) {
  D3DWorld w;  // 16 materials
  OV_Material& m = w.Material(1, 6);
  m.mipMap = 1;
  m.mipMapMaterial[0] = 999;
  w.Material(3, 300);
  w.Material(4, -2);
  w.Material(5, 0);
  OV_Vertex* a = w.Vertex(-1, 1, 10);
  OV_Vertex* b = w.Vertex(1, 1, 10);
  OV_Vertex* c = w.Vertex(0, -1, 10);
  OV_Vertex* near = w.Vertex(0, -1, 0.5f);
  // Each face has one bad number: a material beyond the 16, a back material of 40000, render
  // methods 300, -2 and 0, and two faces that cross the near plane, so the clipping path must
  // reject them as well.
  std::vector<OV_Face> faces{w.Face(a, b, c, 999), w.Face(a, c, b, 1, OV_FACE_BACK), w.Face(a, b, c, 3),
                             w.Face(a, b, c, 4), w.Face(a, b, c, 5), w.Face(a, b, near, 999),
                             w.Face(a, b, near, 5)};
  faces[1].backMaterial = 40000;
  OV_Face unlinked = w.Face(a, b, c, 1);
  unlinked.vertices[2] = nullptr;
  faces.push_back(unlinked);
  w.AddD3D(faces);
  // Method 6 is not deferred, so a face that got through would show up as a draw.
  EXPECT_EQ(w.Draws(), 0);
  // Distance substitute out of range: skipped as well.
  OV_MipMapping = OV_MipMapDepth = 1;
  // Depth 10 passes only the first threshold, which selects mipMapMaterial[0] = 999, beyond the
  // materials.
  OV_MipMapDistance[0] = 1;
  OV_MipMapDistance[1] = OV_MipMapDistance[2] = OV_MipMapDistance[3] = 1000;
  w.AddD3D(w.Face(a, b, c, 1));
  EXPECT_EQ(w.Draws(), 0);
  // Rejected faces never reach the queue either.
  EXPECT_EQ(OV_D3DQueueCount, 0);
}

// The 2D colours set while a face is drawn, in the log beside its lines.
void RecordColour(uint32_t colour) { d3dtest::recorder->Record("SetColor " + std::to_string(colour)); }

// "T_WIREFRAME" draws the triangle's three edges in the face's flat colour (material colour x
// shade[0]) as the device would draw a flat triangle of it: each channel rounded to the page's
// 5, 6 and 5 bits. The 2D colour is set back afterwards.
TEST(D3DFaces, WireframeDrawsThreeEdgesInTheFaceColour) {
  // Colours are packed as red, green, blue and 0xFF from the top byte down. A full channel keeps
  // only its top 5 or 6 bits, so 255 becomes 0xF8 or 0xFC.
  const struct {
    float r, g, b, shade;
    uint32_t colour;  // as OVGFX_SetColor takes it
  } cases[] = {
      {255, 255, 255, 1.0f, 0xF8FCF8FFu},
      {200, 100, 15, 0.5f, 0x603008FFu},  // 100, 50 and 8 (7.5 to even): 12/31, 12/63, 1/31
      {255, 0, 0, 2.0f, 0xF80000FFu},             // above 255: clamped as the vertex fill does
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    D3DWorld w;
    // This is set inside the loop because each world's destructor calls OVGFX_ResetDriver.
    OVGFX_Driver.SetColor = RecordColour;
    OV_Material& m = w.Material(1, 1);
    m.r = c.r, m.g = c.g, m.b = c.b;
    OV_Vertex* a = w.Vertex(-1, 1, 10);
    OV_Vertex* b = w.Vertex(1, 1, 10);
    OV_Vertex* d = w.Vertex(0, -1, 10);
    OV_Face f = w.Face(a, b, d, 1);
    for (auto& s : f.shade) s.setReal(c.shade);
    // A known current colour lets the final "SetColor 1234" show that the 2D colour was put back.
    OV_CurColor = 1234;
    w.AddD3D(f);
    // The expected line ends are the screen positions cast to int, matching the int32_t arguments
    // that RecordLine receives.
    auto at = [](const OV_Vertex* v) {
      return std::to_string(static_cast<int>(v->transformed->sx)) + " " +
             std::to_string(static_cast<int>(v->transformed->sy));
    };
    const std::vector<std::string> expected = {"SetColor " + std::to_string(c.colour), "Line " + at(a) + " " + at(b),
                                               "Line " + at(b) + " " + at(d), "Line " + at(d) + " " + at(a),
                                               "SetColor 1234"};
    std::vector<std::string> drawn;
    for (const std::string& l : w.rec.log)
      if (l.rfind("SetColor ", 0) == 0 || l.rfind("Line ", 0) == 0) drawn.push_back(l);
    EXPECT_EQ(drawn, expected);
    // The wireframe goes only through the 2D line slot; no DrawPrimitive is issued.
    EXPECT_EQ(w.Draws(), 0);
  }
}

TEST(D3DFaces, FogBlendsTowardTheFogColour) {
  D3DWorld w;
  w.Material(1, 4).r = 100;
  OV_Face f = w.Face(w.Vertex(-1, 1, 5), w.Vertex(1, 1, 15), w.Vertex(0, -1, 30), 1);
  for (int k = 0; k < 3; ++k) f.shade[k].setReal(1.0f);
  OV_D3D_SetFogColor(0xC8000000u);  // red 200
  // The fog range is 10 to 20, and the vertices sit at 5, 15 and 30. Red is 100 up to the start,
  // 100 + 0.5 × (200 − 100) = 150 at 15, and the fog's 200 past the end.
  OV_D3D_SetFogRange(10, 20);
  OV_FogEnable = 1;
  w.AddD3D(f);
  ASSERT_EQ(w.rec.vertices.size(), 3u);
  EXPECT_EQ((w.rec.vertices[0].color >> 16) & 0xFF, 100u);  // before the start
  EXPECT_EQ((w.rec.vertices[1].color >> 16) & 0xFF, 150u);  // half way
  EXPECT_EQ((w.rec.vertices[2].color >> 16) & 0xFF, 200u);  // past the end
  // Fog is global, so it is switched off before the next test.
  OV_FogEnable = 0;
}

// A face cut into many pieces with room for four: the rest are drawn at once, nothing is
// written past the queue (the sanitizer build checks), and the render list draws the four.
TEST(D3DQueue, FullQueueDrawsTheRestAtOnce) {
  D3DWorld w(4);
  w.Material(1, 36);
  // With the near vertex at 0.2 and the far pair at 60 beyond a far plane of 50, the face is cut
  // into more pieces than the four slots hold.
  w.camera().farClip = 50;
  w.AddD3D(w.Face(w.Vertex(-300, 0, 0.2f), w.Vertex(300, 300, 60), w.Vertex(300, -300, 60), 1,
                  OV_FACE_FRONT | OV_FACE_BACK));
  EXPECT_EQ(OV_D3DQueueCount, 4);
  const int overflow = OV_D3DQueueOverflow;
  EXPECT_GT(overflow, 0);
  EXPECT_EQ(w.Draws(), overflow);
  EXPECT_EQ(w.rec.Count("SetRenderState ALPHABLENDENABLE 1"), 1);  // states set for the first one drawn
  OV_D3D_RenderList();
  EXPECT_EQ(w.Draws(), overflow + 4);
  // The render list draws the four queued pieces and resets the overflow count.
  EXPECT_EQ(OV_D3DQueueOverflow, 0);
}

}  // namespace
