// Face pipeline: shade handlers, light cache, outcode routing, facing, depth keys, capacity.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/ov_lighting.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_texture.h"
#include "pipe_fixture.h"
#include "engine/ov_fixed.h"

namespace {

using rtest::PipeWorld;

// A front-facing face (clockwise on the screen) at depth z; swap b and c for a back face.
struct Corners {
  OV_Vertex *a, *b, *c;
};
Corners Square(PipeWorld& w, float z, float s = 1.0f) {
  return {w.Vertex(-s, s, z), w.Vertex(s, s, z), w.Vertex(-s, -s, z)};
}

TEST(FixedPoint, DivisionAndFractionComplement) {
  const struct {
    int32_t a, b, q;
  } div[] = {
      {0x10000, 0, 16 * 0x10000},      // divisor raised to 1/16
      {0x10000, -1, -16 * 0x10000},    // divisor lowered to -1/16
      {-3 * 0x10000, 2 * 0x10000, -0x18000},
      {0x10000, 4096, 16 * 0x10000},
      {-0x10001, 3 * 0x10000, -0x5555},  // truncation toward zero
      {0x7FFFFFFF, 4096, INT32_MAX},     // saturates instead of trapping
  };
  for (const auto& c : div) EXPECT_EQ(OV_FixedDiv(c.a, c.b), c.q) << c.a << " / " << c.b;
  EXPECT_EQ(OV_FixedFracComplement(0x28000), 0x8000);
  EXPECT_EQ(OV_FixedFracComplement(0x30000), 0x10000);
  EXPECT_EQ(OV_FixedFracComplement(-0x8000), 0x8000);
}

TEST(FixedPoint, NearestRoundsTiesToEvenAndSaturates) {
  EXPECT_EQ(OV_Nearest(2.5f), 2);
  EXPECT_EQ(OV_Nearest(3.5f), 4);
  EXPECT_EQ(OV_Nearest(-2.5f), -2);
  EXPECT_EQ(OV_Nearest(1e20f), INT32_MAX);
  EXPECT_EQ(OV_Nearest(-1e20f), INT32_MIN);
  EXPECT_EQ(OV_Nearest(std::nanf("")), 0);
  EXPECT_EQ(OV_Trunc(-2.9f), -2);
}

// Toward zero into 32 bits: from 2^31 up the largest value (the conversion's own answer
// there would be the smallest), below -2^31 the smallest, NaN as 0.
TEST(FixedPoint, TruncTruncatesTowardZeroAndSaturates) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float f;
    int32_t t;
  } cases[] = {
      {2.9f, 2},
      {2147483520.0f, 2147483520},  // the largest float below 2^31
      {2147483648.0f, INT32_MAX},
      {inf, INT32_MAX},
      {-2147483648.0f, INT32_MIN},
      {-2147483904.0f, INT32_MIN},  // the next float below
      {-inf, INT32_MIN},
      {std::nanf(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(OV_Trunc(c.f), c.t) << c.f;
}

// A turned normal into 16 bits: toward zero, saturating at both bounds (a value past them
// keeps its sign, so its vertex stays on its side of the light), NaN as 0.
TEST(FixedPoint, Trunc16TruncatesTowardZeroAndSaturates) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float f;
    int16_t t;
  } cases[] = {
      {2.9f, 2},           {-2.9f, -2},          {-0.5f, 0},           {32766.5f, 32766},
      {32767.0f, 32767},   {32767.5f, 32767},    {32768.0f, 32767},    {40000.0f, 32767},
      {inf, 32767},        {-32767.5f, -32767},  {-32768.0f, -32768},  {-32768.5f, -32768},
      {-32769.0f, -32768}, {-40000.0f, -32768},  {-inf, -32768},       {std::nanf(""), 0},
      {-std::nanf(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(OV_Trunc16(c.f), c.t) << c.f;
}

TEST(FacePipeline, EveryDrawableMethodHasAHandler) {
  EXPECT_EQ(OV_ShadeHandlers[0], nullptr);
  for (int m = 1; m <= 70; ++m) EXPECT_NE(OV_ShadeHandlers[m], nullptr) << m;
  EXPECT_EQ(OV_ShadeHandlers[68], &OV_ShadeLitFlat);
  EXPECT_EQ(OV_ShadeHandlers[42], &OV_ShadeVertexColors);
  EXPECT_EQ(OV_ShadeHandlers[43], &OV_ShadeGouraud);
  EXPECT_EQ(OV_ShadeHandlers[69], &OV_ShadeTextured);
  EXPECT_EQ(OV_ShadeHandlers[63], &OV_ShadeGouraudTextured);
}

TEST(FacePipeline, LitFlatShades) {
  const struct {
    int32_t light, shade;
  } cases[] = {{512, 48}, {-512, 16}, {0, 32}, {1023, 63}};
  for (const auto& c : cases) {
    PipeWorld w;
    OV_Material& m = w.Material(1, 3);  // T_FLAT
    m.baseColor = 32;
    m.shades = 32;
    OV_AmbientLevel = c.light;  // no lights: the face light is the ambient level
    Corners q = Square(w, 10);
    w.Add(w.Face(q.a, q.b, q.c, 1));
    ASSERT_EQ(OV_PolygonCount, 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(w.tri(0).v[k].shade, c.shade) << c.light;
  }
}

TEST(FacePipeline, GouraudShadesClampAndUseTheLightCache) {
  PipeWorld w;
  OV_Material& m = w.Material(1, 5);  // T_GOURAUD
  m.baseColor = 3;
  m.shades = 32;
  OV_Vertex* a = w.Vertex(-1, 1, 10);
  OV_Vertex* b = w.Vertex(1, 1, 10);
  OV_Vertex* c = w.Vertex(-1, -1, 10);
  OV_Vertex* d = w.Vertex(1, -1, 10);
  a->transformed->cacheKey = 1023;
  b->transformed->cacheKey = 0;
  c->transformed->cacheKey = -200;
  OV_AmbientLevel = 700;  // d is lit now; later faces must reuse its cached value
  std::vector<OV_Face> faces{w.Face(a, b, c, 1), w.Face(b, d, c, 1)};
  w.Add(faces);
  ASSERT_EQ(OV_PolygonCount, 2);
  EXPECT_EQ(w.tri(0).v[0].shade, 1023 * 32 * 64 + (3 << 16));  // just under 32 << 16
  EXPECT_EQ(w.tri(0).v[1].shade, 0x10000 + (3 << 16));
  EXPECT_EQ(w.tri(0).v[2].shade, 0x10000 + (3 << 16));
  EXPECT_EQ(d->transformed->cacheKey, 700);
  OV_AmbientLevel = 100;
  w.Add(w.Face(c, d, b, 1));  // back-facing, not drawn, but the cache is untouched
  w.Add(w.Face(b, d, c, 1));
  ASSERT_EQ(OV_PolygonCount, 3);
  EXPECT_EQ(w.tri(2).v[1].shade, 700 * 32 * 64 + (3 << 16));
}

// A face that draws nothing is still shaded when its shading lights vertices: the first face
// to light a vertex decides its cached level, here a one-sided sliver lit from behind (0)
// before a two-sided face that would take the light from either side (1023).
TEST(FacePipeline, SliverThatLightsAVertexFirstDecidesItsLevel) {
  for (bool sliverFirst : {true, false}) {
    PipeWorld w;
    w.Material(1, 32).shades = 28;  // T_GOURAUD_TEXTURED8
    OV_Light light{};
    light.on = 1;
    light.direction[1] = -1024;
    light.intensity = 1.0f;
    OV_ActiveLights.lights = &light;
    OV_ActiveLights.count = 1;
    OV_Vertex* shared = w.Vertex(-1, 0, 10, 0, 1024, 0);
    std::vector<OV_Face> faces;
    // Rows 100.4, 100.4 and 100.9: within one pixel row, front-facing, front side only.
    if (sliverFirst) faces.push_back(w.Face(shared, w.Vertex(1, 0, 10), w.Vertex(0, -0.05f, 10), 1));
    faces.push_back(w.Face(shared, w.Vertex(1, -2, 10), w.Vertex(-1, -2, 10), 1, OV_FACE_FRONT | OV_FACE_BACK));
    w.Add(faces);
    ASSERT_EQ(OV_PolygonCount, 1);
    EXPECT_EQ(w.tri(0).v[0].shade, sliverFirst ? 0x10000 : 1023 * 28 * 64) << sliverFirst;
    OV_ActiveLights = {};
  }
}

// The remaining handler groups, with face light 256 (ambient) and vertex lights 512, 0, -512.
TEST(FacePipeline, TexturedHandlerGroups) {
  const struct {
    int method;
    int32_t s0, s1, s2;
  } cases[] = {
      {1, 7, 7, 7},                                              // colour flat: base colour
      {4, 0x10000, 0x20000, 0x30000},                            // vertex colours: face shades
      {12, 0x10000, 0x10000, 0x10000},                           // colour flat textured: shade[0]
      {18, 0x10000 + 256 * 8 * 64, 0x10000 + 256 * 8 * 64, 0x10000 + 256 * 8 * 64},  // lit flat textured
      {24, 0x10000, 0x20000, 0x30000},                           // colour gouraud textured
      {30, 0x10000 + 512 * 8 * 64, 0x20000, 0x10000},  // gouraud textured, raised to 1.0
      {60, 0x10000 + 512 * 8 * 64, 0x20000, 0x10000},
  };
  for (const auto& c : cases) {
    PipeWorld w;
    OV_Material& m = w.Material(1, c.method);
    m.baseColor = 7;
    m.shades = 8;
    OV_AmbientLevel = 256;
    Corners q = Square(w, 10);
    q.a->transformed->cacheKey = 512;
    q.b->transformed->cacheKey = 0;
    q.c->transformed->cacheKey = -512;
    OV_Face f = w.Face(q.a, q.b, q.c, 1);
    for (int k = 0; k < 3; ++k) {
      f.shade[k].setFixed((k + 1) << 16);
      f.u[k].setFixed((k + 5) << 16);
      f.v[k].setFixed((k + 9) << 16);
    }
    w.Add(f);
    ASSERT_EQ(OV_PolygonCount, 1) << c.method;
    EXPECT_EQ(w.tri(0).v[0].shade, c.s0) << c.method;
    EXPECT_EQ(w.tri(0).v[1].shade, c.s1) << c.method;
    EXPECT_EQ(w.tri(0).v[2].shade, c.s2) << c.method;
    if (c.method >= 6) {
      EXPECT_EQ(w.tri(0).v[2].u, 7 << 16) << c.method;
      EXPECT_EQ(w.tri(0).v[2].v, 11 << 16) << c.method;
    }
  }
}

TEST(FacePipeline, TexturedCoordinatesEnvironmentAndDistanceShift) {
  PipeWorld w;
  OV_Material& env = w.Material(1, 8);  // T_TEXTURED
  env.environmentMap = 1;
  env.environmentAxis = 2;  // u from rx, v from ry
  OV_Vertex* a = w.Vertex(-1, 1, 10, -1024, 0, 0);
  OV_Vertex* b = w.Vertex(1, 1, 10, 0, 1024, 0);
  OV_Vertex* c = w.Vertex(-1, -1, 10, 1024, -1024, 0);
  w.Add(w.Face(a, b, c, 1));
  ASSERT_EQ(OV_PolygonCount, 1);
  EXPECT_EQ(w.tri(0).v[0].u, 0);
  EXPECT_EQ(w.tri(0).v[1].u, 128 << 16);
  EXPECT_EQ(w.tri(0).v[2].u, 256 << 16);
  EXPECT_EQ(w.tri(0).v[1].v, 256 << 16);
  EXPECT_EQ(w.tri(0).v[2].v, 0);

  // A distance material with shift 2: u = 1.0 becomes 0.25, raised to 1.0.
  OV_Material& near = w.Material(2, 8);
  near.mipMap = 1;
  near.mipMapMaterial[0] = 3;
  near.mipMapShift[0] = 2;
  w.Material(3, 8);
  OV_MipMapping = 1;
  OV_MipMapDistance[0] = 5.0f;
  OV_MipMapDistance[1] = OV_MipMapDistance[2] = OV_MipMapDistance[3] = 100.0f;
  OV_Face f = w.Face(a, b, c, 2);
  for (int k = 0; k < 3; ++k) {
    f.u[k].setFixed(0x10000);
    f.v[k].setFixed(0x80000);
  }
  w.Add(f);
  ASSERT_EQ(OV_PolygonCount, 2);
  EXPECT_EQ(w.tri(1).material, 3u);
  EXPECT_EQ(w.tri(1).v[0].u, 0x10000);
  EXPECT_EQ(w.tri(1).v[0].v, 0x20000);
  OV_MipMapping = 0;
}

TEST(FacePipeline, OutcodeRouting) {
  PipeWorld w;
  w.Material(1, 2);  // T_CFLAT
  // All three beyond the right plane: dropped before any shading.
  OV_Vertex* r0 = w.Vertex(20, 1, 10);
  OV_Vertex* r1 = w.Vertex(30, 1, 10);
  OV_Vertex* r2 = w.Vertex(20, -1, 10);
  w.Add(w.Face(r0, r1, r2, 1));
  EXPECT_EQ(OV_PolygonCount, 0);
  // All inside: queued directly with the transformed screen positions.
  Corners q = Square(w, 10);
  w.Add(w.Face(q.a, q.b, q.c, 1));
  ASSERT_EQ(OV_PolygonCount, 1);
  EXPECT_EQ(w.tri(0).v[1].x, OV_Nearest(q.b->transformed->sx * 65536.0f));
  EXPECT_EQ(w.tri(0).v[2].y, OV_Nearest(q.c->transformed->sy * 65536.0f));
  // One corner behind the near plane: two pieces from the clipper.
  OV_Vertex* behind = w.Vertex(-0.1f, 0.1f, 0.5f);
  w.Add(w.Face(behind, q.b, q.c, 1));
  EXPECT_EQ(OV_PolygonCount, 3);
}

TEST(FacePipeline, FacingAndFlags) {
  const struct {
    bool front;
    uint8_t flags;
    bool queued;
    uint32_t material;
  } cases[] = {
      {true, OV_FACE_FRONT, true, 1},   {true, OV_FACE_BACK, false, 0},
      {true, 0, false, 0},              {true, 6, true, 1},
      {false, OV_FACE_FRONT, false, 0}, {false, OV_FACE_BACK, true, 2},
      {false, 0, false, 0},             {false, 6, true, 2},
  };
  for (bool clipped : {false, true}) {
    for (const auto& c : cases) {
      PipeWorld w;
      w.Material(1, 2).baseColor = 11;
      w.Material(2, 2).baseColor = 22;
      // A corner behind the near plane sends the face through the clipper.
      OV_Vertex* a = w.Vertex(-1, 1, clipped ? 0.5f : 10.0f);
      OV_Vertex* b = w.Vertex(1, 1, 10);
      OV_Vertex* d = w.Vertex(-1, -1, 10);
      OV_Face f = c.front ? w.Face(a, b, d, 1, c.flags) : w.Face(a, d, b, 1, c.flags);
      f.backMaterial = 2;
      w.Add(f);
      const char* what = clipped ? "clipped" : "direct";
      if (!c.queued) {
        EXPECT_EQ(OV_PolygonCount, 0) << what << " front " << c.front << " flags " << int(c.flags);
        continue;
      }
      ASSERT_GE(OV_PolygonCount, 1) << what;
      for (int i = 0; i < OV_PolygonCount; ++i) {
        EXPECT_EQ(w.tri(i).material, c.material) << what;
        // The drawn side's material shades it, on both paths.
        EXPECT_EQ(w.tri(i).v[0].shade, c.material == 1 ? 11 : 22) << what;
      }
    }
  }
}

// A two-sided face holds u and v in texels of its front material's texture and its shades in
// the front material's range; its back material draws the same fractions of its own texture
// and range (truncated). Faces drawn by their front, or whose back has the same size and
// range, keep their values bit for bit; without a front texture (or shades) they stand as
// they are.
TEST(FacePipeline, BackFacesTakeTheMappingInTheBackTexturesSize) {
  // Corner 1 holds u = 32, v = 16 and shade 16 (of a 64 x 64 texture and 32 shades), each a
  // little more, so that a value drawn as it stands shows.
  const int32_t u = 0x200001, v = 0x100003, shade = 0x100005;
  const struct {
    const char* what;
    int frontTexture, backTexture;  // 0: 64 x 64, 1: 128 x 128, 2: 32 x 32, 3: 128 x 32, -1: none
    int32_t frontShades, backShades;
    bool front, clipped;
    int32_t u, v, shade;  // corner 1 as drawn
  } cases[] = {
      {"128 x 128 behind 64 x 64", 0, 1, 32, 16, false, false, 2 * u, 2 * v, shade / 2},
      {"32 x 32", 0, 2, 32, 32, false, false, u / 2, v / 2, shade},
      {"128 x 32", 0, 3, 32, 64, false, false, 2 * u, v / 2, 2 * shade},
      {"128 x 32, clipped", 0, 3, 32, 8, false, true, 2 * u, v / 2, shade / 4},
      {"same size and range", 0, 0, 32, 32, false, false, u, v, shade},
      {"drawn by its front", 0, 1, 32, 16, true, false, u, v, shade},
      {"front without a texture", -1, 1, 32, 16, false, false, u, v, shade / 2},
      {"front without shades", 0, 1, 0, 16, false, false, 2 * u, 2 * v, shade},
      {"back without a texture", 0, -1, 32, 16, false, false, u, v, shade / 2},
      {"back without shades", 0, 0, 32, 0, false, false, u, v, 0},
  };
  OV_Texture textures[4] = {};
  const int32_t sizes[4][2] = {{64, 64}, {128, 128}, {32, 32}, {128, 32}};
  char name[] = "T.PCX";
  for (int i = 0; i < 4; ++i) {
    textures[i].name = name;
    textures[i].width = sizes[i][0];
    textures[i].height = sizes[i][1];
  }
  OV_Textures = textures;
  OV_MaxTextures = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PipeWorld w;
    // T_LCGOURAUD_TEXTURED draws the face's u, v and shades as they stand.
    OV_Material& front = w.Material(1, 24);
    front.texture = c.frontTexture;
    front.shades = c.frontShades;
    OV_Material& back = w.Material(2, 24);
    back.texture = c.backTexture;
    back.shades = c.backShades;
    OV_Vertex* a = w.Vertex(-1, 1, c.clipped ? 0.5f : 10.0f);
    OV_Vertex* b = w.Vertex(1, 1, 10);
    OV_Vertex* d = w.Vertex(-1, -1, 10);
    std::vector<OV_Face> faces{c.front ? w.Face(a, b, d, 1, 6) : w.Face(a, d, b, 1, 6)};
    OV_Face& f = faces[0];
    f.backMaterial = 2;
    f.u[1].setFixed(u);
    f.v[1].setFixed(v);
    f.shade[1].setFixed(shade);
    const OV_Face before = f;
    w.Add(faces);
    ASSERT_GE(OV_PolygonCount, 1);
    EXPECT_EQ(OV_CurFace, &f);
    EXPECT_EQ(std::memcmp(&before, &f, sizeof f), 0) << "the face itself is left alone";
    const OV_TransformedVertex* at = f.vertices[1]->transformed;
    const OV_ScreenVertex* corner = nullptr;
    for (int i = 0; i < OV_PolygonCount; ++i) {
      EXPECT_EQ(w.tri(i).material, c.front ? 1u : 2u);
      for (const OV_ScreenVertex& s : w.tri(i).v)
        if (s.x == OV_Nearest(at->sx * 65536.0f) && s.y == OV_Nearest(at->sy * 65536.0f)) corner = &s;
    }
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->u, c.u);
    EXPECT_EQ(corner->v, c.v);
    EXPECT_EQ(corner->shade, c.shade);
  }
  OV_Textures = nullptr;
  OV_MaxTextures = 0;
}

TEST(FacePipeline, FacesWithinOnePixelRowAreKeptOnlyAsWireFrames) {
  // Screen rows at z = 10: y 0 -> 100.4, y -0.05 -> 100.9 (both row 100), y -0.1 -> 101.4.
  const struct {
    int method;
    float lowest;  // camera-space y of the third corner
    bool kept;
  } cases[] = {
      {2, -0.05f, false}, {6, -0.05f, false}, {32, -0.05f, false},
      {1, -0.05f, true},  {6, -0.1f, true},
  };
  for (bool clipped : {false, true}) {
    for (const auto& c : cases) {
      PipeWorld w;
      w.Material(1, c.method);
      // A corner behind the near plane sends the face through the clipper: the cut points stay
      // within the same rows.
      OV_Vertex* a = w.Vertex(-1, 0, clipped ? 0.5f : 10.0f);
      OV_Vertex* b = w.Vertex(1, 0, 10);
      OV_Vertex* d = w.Vertex(0, c.lowest, 10);
      w.Add(w.Face(a, b, d, 1, OV_FACE_FRONT | OV_FACE_BACK));
      const char* what = clipped ? "clipped" : "direct";
      if (c.kept) {
        EXPECT_GE(OV_PolygonCount, 1) << what << " method " << c.method;
      } else {
        EXPECT_EQ(OV_PolygonCount, 0) << what << " method " << c.method;
      }
      EXPECT_EQ(OV_DroppedTriangles, 0) << what;
    }
  }
}

TEST(FacePipeline, DepthKeysOfBothPaths) {
  const float thirdDirect = std::bit_cast<float>(0x3EAAAAABu);
  const struct {
    int method;
    float z0, z1, z2;
    int32_t key;
  } direct[] = {
      {1, 10.0f, 12.5f, 11.0f, 12},  // largest, tie to even
      {1, 10.0f, 13.5f, 11.0f, 14},
      {2, 10.5f, 12.5f, 11.0f, 10},  // smallest
      {3, 1.5f, 1.5f, 1.5f, 2},      // 4.5 x 0x3EAAAAAB rounds to 1.5: tie to even 2
  };
  for (const auto& c : direct) {
    PipeWorld w;
    w.Material(1, 2);
    OV_SortMethod = c.method;
    w.Add(w.Face(w.Vertex(-1, 1, c.z0), w.Vertex(1, 1, c.z1), w.Vertex(-1, -1, c.z2), 1));
    ASSERT_EQ(OV_PolygonCount, 1);
    EXPECT_EQ(OV_SortKeys[0], c.key) << c.method << " " << c.z0;
  }
  EXPECT_EQ((1.5f + 1.5f + 1.5f) * thirdDirect, 1.5f);

  // Clipped pieces use 0x3EAAAA9F: the same depth 4.5 / 3 gives 1.
  PipeWorld w;
  w.Material(1, 2);
  OV_SortMethod = 3;
  w.Add(w.Face(w.Vertex(-1, 1, 1.5f), w.Vertex(3, 1, 1.5f), w.Vertex(-1, -1, 1.5f), 1));  // crosses x = z
  ASSERT_GE(OV_PolygonCount, 1);
  for (int i = 0; i < OV_PolygonCount; ++i) EXPECT_EQ(OV_SortKeys[i], 1) << i;
}

TEST(FacePipeline, CapacityIsNeverExceeded) {
  PipeWorld w(4);
  w.Material(1, 2);
  std::vector<OV_Face> faces;
  for (int i = 0; i < 10; ++i) {
    const float z = 10.0f + i;
    if (i % 2) faces.push_back(w.Face(w.Vertex(-1, 1, 0.5f), w.Vertex(1, 1, z), w.Vertex(-1, -1, z), 1));
    else faces.push_back(w.Face(w.Vertex(-1, 1, z), w.Vertex(1, 1, z), w.Vertex(-1, -1, z), 1));
  }
  w.Add(faces);
  EXPECT_EQ(OV_PolygonCount, 4);
  EXPECT_GT(OV_DroppedTriangles, 0);
}

TEST(FacePipeline, MissingMaterialsAndMethodsSkipTheFace) {
  PipeWorld w;
  w.Material(1, 0);   // NULL_TYPE
  w.Material(2, 71);  // no such method
  w.Material(3, 2);
  w.Material(4, 0);
  const struct {
    uint16_t material, back;
    bool front;
  } cases[] = {{1, 3, true}, {2, 3, true}, {500, 3, true}, {3, 4, false}, {3, 999, false}};
  for (const auto& c : cases) {
    OV_Vertex* a = w.Vertex(-1, 1, 10);
    OV_Vertex* b = w.Vertex(1, 1, 10);
    OV_Vertex* d = w.Vertex(-1, -1, 10);
    OV_Face f = c.front ? w.Face(a, b, d, c.material, 6) : w.Face(a, d, b, c.material, 6);
    f.backMaterial = c.back;
    w.Add(f);
    EXPECT_EQ(OV_PolygonCount, 0) << c.material << " " << c.back;
  }
  OV_Face unlinked = w.Face(w.Vertex(-1, 1, 10), nullptr, w.Vertex(-1, -1, 10), 3);
  w.Add(unlinked);
  EXPECT_EQ(OV_PolygonCount, 0);
}

TEST(FacePipeline, FogMarksAndBlendsShades) {
  PipeWorld w;
  OV_Material& m = w.Material(1, 4);  // T_CGOURAUD: shades from the face, no fog
  m.shades = 8;
  w.Material(2, 24);  // T_LCGOURAUD_TEXTURED: face shades, then fog
  OV_SoftSetFogRange(10.0f, 20.0f);
  EXPECT_FLOAT_EQ(OV_FogScale, 0.1f);
  OV_SetFog(1);
  OV_FogLevel = 0x100000;
  OV_Face f = w.Face(w.Vertex(-1, 1, 5), w.Vertex(1, 1, 15), w.Vertex(-1, -1, 25), 2);
  for (int k = 0; k < 3; ++k) f.shade[k].setFixed(0x20000);
  w.Add(f);
  ASSERT_EQ(OV_PolygonCount, 1);
  EXPECT_EQ(w.tri(0).flags, OV_TRI_FOGGED);
  EXPECT_EQ(w.tri(0).v[0].shade, 0x20000);
  EXPECT_EQ(w.tri(0).v[1].shade, 0x20000 + (0x100000 - 0x20000) / 2);
  EXPECT_EQ(w.tri(0).v[2].shade, 0x100000);
  f.material = 1;
  w.Add(f);
  EXPECT_EQ(w.tri(1).flags, 0);
  OV_SetFog(0);
}

}  // namespace
