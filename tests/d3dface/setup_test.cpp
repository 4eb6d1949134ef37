// The render-method setups: their state sequences under each device capability, the states
// set once per material, and the colour, alpha and texture-coordinate rules.
#include <gtest/gtest.h>

#include <cstring>

#include "ddraw/d3dsetup.h"
#include "d3d_world.h"

namespace {

using d3dtest::Caps;
using d3dtest::D3DWorld;

// Blend off and colour key on, as each capability gives them.
std::string BlendOff(Caps c) { return c == Caps::Blend ? "ALPHABLENDENABLE 0" : c == Caps::Stipple ? "STIPPLEDALPHA 0" : ""; }
// The colour-key sequence each capability is expected to give. With Blend it turns on source-alpha
// blending and an alpha test that passes alpha of 1 or more. With Stipple it turns stippled alpha
// off first. With no capability it only enables the colour key.
std::string KeyOn(Caps c) {
  if (c == Caps::Blend)
    return "ALPHABLENDENABLE 1,SRCBLEND SRCALPHA,DESTBLEND INVSRCALPHA,ALPHATESTENABLE 1,ALPHAREF 1,"
           "ALPHAFUNC GREATEREQUAL,COLORKEYENABLE 1";
  return c == Caps::Stipple ? "STIPPLEDALPHA 0,COLORKEYENABLE 1" : "COLORKEYENABLE 1";
}
// Joins the non-empty parts with commas, so an empty piece for a capability leaves no stray comma:
// Join({"A", "", "B"}) gives "A,B".
std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += ",";
    out += p;
  }
  return out;
}

// The prefix every textured setup is expected to start with; 5 is the texture number the
// state-sequence test gives the material.
const std::string kTex = "SelectTexture 5,TEXTUREPERSPECTIVE 1";

// Pairs a setup with a function that builds its expected comma-joined state string for a given
// capability.
struct SetupCase {
  const char* name;
  OV_D3DSetup setup;
  std::string (*expected)(Caps);
};

const SetupCase kSetups[] = {
    {"CFlat", OV_D3D_SetupCFlat,
     [](Caps c) { return Join({"TEXTUREHANDLE 0,ALPHATESTENABLE 0,COLORKEYENABLE 0", BlendOff(c)}); }},
    {"Flat", OV_D3D_SetupFlat,
     [](Caps c) { return Join({"TEXTUREHANDLE 0,ALPHATESTENABLE 0,COLORKEYENABLE 0", BlendOff(c)}); }},
    {"CGouraud", OV_D3D_SetupCGouraud,
     [](Caps c) { return Join({"TEXTUREHANDLE 0,ALPHATESTENABLE 0,COLORKEYENABLE 0", BlendOff(c), "SHADEMODE GOURAUD"}); }},
    {"Gouraud", OV_D3D_SetupGouraud,
     [](Caps c) { return Join({"TEXTUREHANDLE 0,ALPHATESTENABLE 0,COLORKEYENABLE 0", BlendOff(c), "SHADEMODE GOURAUD"}); }},
    {"Textured", OV_D3D_SetupTextured,
     [](Caps c) {
       // Unlike the other textured rows, this one sets ALPHAFUNC ALWAYS and sets no SHADEMODE.
       return Join({kTex, "TEXTUREMAPBLEND DECAL,ALPHATESTENABLE 0,ALPHAFUNC ALWAYS,COLORKEYENABLE 0", BlendOff(c)});
     }},
    {"XTextured", OV_D3D_SetupXTextured,
     [](Caps c) { return Join({kTex, "TEXTUREMAPBLEND DECAL,SHADEMODE FLAT", KeyOn(c)}); }},
    {"CFlatTextured", OV_D3D_SetupCFlatTextured,
     [](Caps c) {
       return Join({kTex, "TEXTUREMAPBLEND MODULATE,SHADEMODE FLAT,ALPHATESTENABLE 0,COLORKEYENABLE 0", BlendOff(c)});
     }},
    {"XCFlatTextured", OV_D3D_SetupXCFlatTextured,
     [](Caps c) { return Join({kTex, "TEXTUREMAPBLEND MODULATE,SHADEMODE FLAT", KeyOn(c)}); }},
    {"FlatTextured", OV_D3D_SetupFlatTextured,
     [](Caps c) {
       return Join({kTex, "TEXTUREMAPBLEND MODULATE,SHADEMODE FLAT,COLORKEYENABLE 0,ALPHATESTENABLE 0", BlendOff(c)});
     }},
    {"XFlatTextured", OV_D3D_SetupXFlatTextured,
     [](Caps c) { return Join({kTex, "TEXTUREMAPBLEND MODULATE,SHADEMODE FLAT", KeyOn(c)}); }},
    {"CGouraudTextured", OV_D3D_SetupCGouraudTextured,
     [](Caps c) {
       return Join({kTex, "TEXTUREMAPBLEND MODULATE,SHADEMODE GOURAUD,COLORKEYENABLE 0,ALPHATESTENABLE 0", BlendOff(c)});
     }},
    {"XCGouraudTextured", OV_D3D_SetupXCGouraudTextured,
     [](Caps c) { return Join({kTex, "TEXTUREMAPBLEND MODULATE,SHADEMODE GOURAUD", KeyOn(c)}); }},
    {"GouraudTextured", OV_D3D_SetupGouraudTextured,
     [](Caps c) {
       // Under Stipple this row expects STIPPLEDALPHA 0 twice, once from BlendOff and once more at
       // the end.
       return Join({kTex, "TEXTUREMAPBLEND MODULATE,SHADEMODE GOURAUD,COLORKEYENABLE 0,ALPHATESTENABLE 0", BlendOff(c),
                    c == Caps::Stipple ? "STIPPLEDALPHA 0" : ""});
     }},
    {"XGouraudTextured", OV_D3D_SetupXGouraudTextured,
     [](Caps c) { return Join({kTex, "TEXTUREMAPBLEND MODULATEALPHA,SHADEMODE GOURAUD", KeyOn(c)}); }},
    {"Translucent", OV_D3D_SetupTranslucent,
     [](Caps c) {
       // Without either capability no blend state follows the flat decal states at all.
       return Join({kTex, "TEXTUREMAPBLEND DECAL,SHADEMODE FLAT",
                    c == Caps::Blend ? "ALPHABLENDENABLE 1,ALPHATESTENABLE 0,SRCBLEND SRCALPHA,DESTBLEND INVSRCALPHA,"
                                       "COLORKEYENABLE 0"
                    : c == Caps::Stipple ? "STIPPLEDALPHA 1"
                                         : ""});
     }},
    {"XTranslucent", OV_D3D_SetupXTranslucent,
     [](Caps c) {
       // The map-blend mode depends on the capability: MODULATEALPHA with Blend, DECAL with
       // Stipple, and none without either.
       return Join({kTex, "SHADEMODE FLAT,COLORKEYENABLE 1",
                    c == Caps::Blend ? "TEXTUREMAPBLEND MODULATEALPHA,ALPHABLENDENABLE 1,SRCBLEND SRCALPHA,"
                                       "DESTBLEND INVSRCALPHA,ALPHATESTENABLE 1,ALPHAREF 1,ALPHAFUNC GREATEREQUAL"
                    : c == Caps::Stipple ? "TEXTUREMAPBLEND DECAL,STIPPLEDALPHA 1"
                                         : ""});
     }},
    {"Lightmap", OV_D3D_SetupLightmap,
     [](Caps c) {
       // The blend here adds the source onto the destination (DESTBLEND ONE) rather than mixing by
       // inverse alpha. COLORKEYENABLE 0 is expected last, after the blend states.
       return Join({kTex, "SHADEMODE FLAT,TEXTUREMAPBLEND DECAL",
                    c == Caps::Blend     ? "ALPHABLENDENABLE 1,ALPHATESTENABLE 0,SRCBLEND SRCALPHA,DESTBLEND ONE"
                    : c == Caps::Stipple ? "STIPPLEDALPHA 1"
                                         : "",
                    "COLORKEYENABLE 0"});
     }},
};

// Every setup runs under each of the three capabilities; each one is run twice so the per-material
// skip is checked as well.
TEST(D3DSetups, StateSequencePerCapability) {
  for (Caps caps : {Caps::Blend, Caps::Stipple, Caps::None}) {
    D3DWorld w(8, caps);
    OV_Material& m = w.Material(1, 6);
    m.texture = 5;
    for (const SetupCase& s : kSetups) {
      SCOPED_TRACE(std::string(s.name) + " caps " + std::to_string(static_cast<int>(caps)));
      w.rec.log.clear();
      // Clearing the last state material makes the first call see a new material, so it must emit
      // its full sequence.
      OV_LastStateMaterial = nullptr;
      // State setting is on and vertex computation off, so only render states are recorded.
      OV_CurMaterial = &m;
      OV_D3DSetStates = 1;
      OV_D3DComputeVertices = 0;
      s.setup();
      EXPECT_EQ(w.States(), s.expected(caps));
      // The setup records the material it set states for; this is why the second call below emits
      // nothing.
      EXPECT_EQ(OV_LastStateMaterial, &m);
      // The same material again sets nothing.
      w.rec.log.clear();
      s.setup();
      EXPECT_EQ(w.States(), "");
    }
  }
}

// Faces of a material drawn at once share one texture selection and one blend state. A deferred
// face sets nothing when added; its states come when the render list is drawn.
TEST(D3DSetups, SecondFaceOfMaterialSetsNoStateAndRenderListOnlySetsStates) {
  D3DWorld w;
  OV_Material& m = w.Material(1, 6);  // T_LTEXTURED, drawn at once
  m.texture = 3;
  OV_Vertex* a = w.Vertex(-1, 1, 10);
  OV_Vertex* b = w.Vertex(1, 1, 10);
  OV_Vertex* c = w.Vertex(0, -1, 10);
  OV_Vertex* d = w.Vertex(2, -1, 10);
  std::vector<OV_Face> faces{w.Face(a, b, c, 1), w.Face(b, d, c, 1)};
  w.AddD3D(faces);
  // One draw per face, while the texture and map-blend states above are counted once for both.
  EXPECT_EQ(w.Draws(), 2);
  EXPECT_EQ(w.rec.Count("SelectTexture"), 1);
  EXPECT_EQ(w.rec.Count("SetRenderState TEXTUREMAPBLEND"), 1);

  // A queued face: the render list's setup sets states and leaves the stored vertices alone.
  OV_Material& x = w.Material(2, 10);  // T_XTEXTURED, deferred
  x.texture = 4;
  OV_Face f = w.Face(a, b, c, 2);
  f.u[0].setReal(0.25f);
  w.rec.log.clear();
  w.AddD3D(f);
  // The deferred material queues the face instead of drawing it, and sets no state at add time.
  ASSERT_EQ(OV_D3DQueueCount, 1);
  EXPECT_EQ(w.States(), "");
  // A copy of the queued triangle, taken before the shared vertex changes, to compare against
  // after the render list runs.
  const OV_D3DTriangle before = w.queued(0);
  a->transformed->u = 0.9f;  // a later face rewrites the shared vertex
  OV_D3D_RenderList();
  EXPECT_EQ(w.rec.Count("SelectTexture 4"), 1);
  // There are nine vertices in all: six from the two faces drawn at once plus the three of the
  // queued face, so index 6 is the queued face's first corner.
  ASSERT_EQ(w.rec.vertices.size(), 9u);
  // The coordinate comes from the queued copy (0.25), not from the rewritten shared vertex (0.9).
  EXPECT_FLOAT_EQ(w.rec.vertices[6].tu, 0.25f);
  // The top byte of the packed colour is the alpha, and it is 255 for this colour-keyed material.
  EXPECT_EQ(w.rec.vertices[6].color >> 24, 255u);
  // Drawing the render list leaves the queued triangle byte for byte as it was.
  EXPECT_EQ(std::memcmp(&before, &w.queued(0), sizeof before), 0);
}

// ---- Colour rules and lighting ----------------------------------------------------------

class Lit : public ::testing::Test {
 protected:
  // One material coloured 100, 50, 25 on a triangle at depth 10, with light slot 0 prepared as
  // white. The active count starts at 0, so no light applies until a test sets it.
  Lit() {
    m_ = &w_.Material(1, 5);
    m_->r = 100;
    m_->g = 50;
    m_->b = 25;
    a_ = w_.Vertex(-1, 1, 10);
    b_ = w_.Vertex(1, 1, 10);
    c_ = w_.Vertex(0, -1, 10);
    face_ = w_.Face(a_, b_, c_, 1);
    lights_[0] = {};
    lights_[0].on = 1;
    lights_[0].r = lights_[0].g = lights_[0].b = 1.0f;
    // With a direction component of 1024 this intensity yields exactly the material colour, as the
    // flat test expects.
    lights_[0].intensity = 1.0f / 1024.0f;
    OV_ActiveLights = {0, 4, lights_};
    OV_CurMaterial = m_;
    OV_CurMaterialNumber = 1;
    OV_CurFace = &face_;
    OV_Vertex* v[3] = {a_, b_, c_};
    for (int k = 0; k < 3; ++k) {
      OV_CurVertex[k] = v[k];
      OV_CurTransformed[k] = v[k]->transformed;
    }
    // The setups read the face's texture mapping through this pointer, starting at its u
    // coordinates.
    OV_D3DFaceMapping = &face_.u[0];
    // The fixture computes vertices without setting render states, the opposite of the
    // state-sequence test.
    OV_D3DSetStates = 0;
    OV_D3DComputeVertices = 1;
  }
  // Points the light along z with the given sign and makes it the single active light.
  void Directional(int32_t dz) {
    lights_[0].type = 0;
    lights_[0].direction[2] = dz;
    OV_ActiveLights.count = 1;
  }
  static void ExpectLit(float r, float g, float b) {
    EXPECT_FLOAT_EQ(OV_LitRed, r);
    EXPECT_FLOAT_EQ(OV_LitGreen, g);
    EXPECT_FLOAT_EQ(OV_LitBlue, b);
  }
  static void ExpectColor(const OV_Vertex* v, float r, float g, float b) {
    EXPECT_FLOAT_EQ(v->transformed->r, r);
    EXPECT_FLOAT_EQ(v->transformed->g, g);
    EXPECT_FLOAT_EQ(v->transformed->b, b);
  }

  D3DWorld w_;
  OV_Material* m_;
  OV_Vertex *a_, *b_, *c_;
  OV_Face face_;
  OV_Light lights_[4];
};

// With no light the lit factor is 1. Each corner's colour is then 1 + shade × material, clamped to
// 255. Shade 2 gives 1 + 200 = 201, 101, 51. Shade 10 gives 1001 and 501, both clamped to 255, and
// 1 + 250 = 251.
TEST_F(Lit, NoLightsAndNoAmbientGiveOne) {
  OV_D3D_FaceLight(&face_);
  ExpectLit(1, 1, 1);
  face_.shade[0].setReal(0.0f);
  face_.shade[1].setReal(2.0f);
  face_.shade[2].setReal(10.0f);
  OV_D3D_SetupGouraud();
  ExpectColor(a_, 1, 1, 1);
  ExpectColor(b_, 201, 101, 51);
  ExpectColor(c_, 255, 255, 251);
}

// The light alone gives the material colour. Shade 0.5 then adds half the material again: 100 + 50
// = 150, 75, 37.5.
TEST_F(Lit, LitFlatWithShadeZeroTakesTheLightAlone) {
  Directional(1024);
  OV_D3D_SetupFlat();
  ExpectColor(a_, 100, 50, 25);
  ExpectColor(c_, 100, 50, 25);
  face_.shade[0].setReal(0.5f);
  OV_D3D_SetupFlat();
  ExpectColor(b_, 150, 75, 37.5f);
}

// A light facing away leaves a one-sided face at 1, 1, 1. With the back flag set, the face is lit
// to the full material colour.
TEST_F(Lit, BehindTheFaceOnlyTwoSidedFacesAreLit) {
  Directional(-1024);
  OV_D3D_FaceLight(&face_);
  ExpectLit(1, 1, 1);
  face_.flags |= OV_FACE_BACK;
  OV_D3D_FaceLight(&face_);
  ExpectLit(100, 50, 25);
  // The vertex light takes its side from OV_OneSided.
  OV_OneSided = 1;
  OV_D3D_VertexLight(a_, a_->transformed);
  ExpectLit(1, 1, 1);
  OV_OneSided = 0;
  OV_D3D_VertexLight(a_, a_->transformed);
  ExpectLit(100, 50, 25);
}

// The light sits 4 units straight behind corner 0, at (−1, 1, 14) against (−1, 1, 10). Range 5
// lights the face to 200, 100, 50; range 4 does not.
TEST_F(Lit, PointLightOnlyInsideItsRange) {
  OV_Light& l = lights_[0];
  l.type = 1;
  l.viewPosition[0] = -1;
  l.viewPosition[1] = 1;
  l.viewPosition[2] = 14;  // 4 from corner 0
  l.falloff = 2;
  OV_ActiveLights.count = 1;
  l.range = 5;
  OV_D3D_FaceLight(&face_);
  ExpectLit(200, 100, 50);
  l.range = 4;  // the distance must be below the range
  OV_D3D_FaceLight(&face_);
  ExpectLit(1, 1, 1);
  l.on = 0;
  l.range = 5;
  OV_D3D_FaceLight(&face_);
  ExpectLit(1, 1, 1);
}

TEST_F(Lit, EnvironmentAxes) {
  m_->renderMethod = 6;
  m_->environmentMap = 1;
  a_->rx = 1024, a_->ry = -1024, a_->rz = 0;
  b_->rx = -1024, b_->ry = 0, b_->rz = 1024;
  c_->rx = 0, c_->ry = 1024, c_->rz = -1024;
  struct Case {
    uint8_t axis;
    float u[3], v[3];
  };
  const float hi = 0.5f + 0.000488f * 1024.0f, lo = 0.5f - 0.000488f * 1024.0f;
  const Case cases[] = {
      {0, {0.5f, hi, lo}, {hi, 0.5f, lo}},
      {1, {hi, lo, 0.5f}, {0.5f, lo, hi}},
      {2, {hi, lo, 0.5f}, {hi, 0.5f, lo}},
  };
  EXPECT_NEAR(hi, 0.9997f, 1e-4);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.axis));
    m_->environmentAxis = c.axis;
    OV_D3D_SetupTextured();
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(OV_CurTransformed[k]->u, c.u[k]);
      EXPECT_FLOAT_EQ(OV_CurTransformed[k]->v, c.v[k]);
    }
  }
  // Any other axis leaves the coordinates as they stand.
  for (OV_TransformedVertex* t : OV_CurTransformed) t->u = t->v = 7.0f;
  m_->environmentAxis = 3;
  OV_D3D_SetupTextured();
  EXPECT_EQ(a_->transformed->u, 7.0f);
  EXPECT_EQ(c_->transformed->v, 7.0f);
  // With environment mapping off, corner 1 takes its coordinates from the face's own mapping.
  m_->environmentMap = 0;
  face_.u[1].setReal(0.125f);
  face_.v[1].setReal(0.75f);
  OV_D3D_SetupTextured();
  EXPECT_EQ(b_->transformed->u, 0.125f);
  EXPECT_EQ(b_->transformed->v, 0.75f);
}

// Two faces of one material share corner a with different shades there.
TEST_F(Lit, CacheKeyFirstKeepsTheFirstFacesColourKeyAfterDoesNot) {
  // Corner a is shared: the first face gives it shade 1, the second face shade 2.
  OV_Vertex* d = w_.Vertex(-2, -1, 10);
  OV_Face second = w_.Face(a_, c_, d, 1);
  face_.shade[0].setReal(1.0f);
  second.shade[0].setReal(2.0f);
  // Empties every corner's cache key, then sets up the first face and then the second, returning
  // corner a's final red.
  const auto Run = [&](OV_D3DSetup setup) {
    for (OV_Vertex* v : {a_, b_, c_, d}) v->transformed->cacheKey = OV_LIGHT_CACHE_EMPTY;
    OV_CurFace = &face_;
    OV_D3DFaceMapping = &face_.u[0];
    OV_CurVertex[0] = a_, OV_CurVertex[1] = b_, OV_CurVertex[2] = c_;
    for (int k = 0; k < 3; ++k) OV_CurTransformed[k] = OV_CurVertex[k]->transformed;
    setup();
    OV_CurFace = &second;
    OV_D3DFaceMapping = &second.u[0];
    OV_CurVertex[0] = a_, OV_CurVertex[1] = c_, OV_CurVertex[2] = d;
    for (int k = 0; k < 3; ++k) OV_CurTransformed[k] = OV_CurVertex[k]->transformed;
    setup();
    return a_->transformed->r;
  };
  m_->renderMethod = 31;
  // 101 = 1 + 1 × 100 is the first face's result; a later face finding the key already set keeps
  // it.
  EXPECT_FLOAT_EQ(Run(OV_D3D_SetupXGouraudTextured), 101.0f);  // key first: the first face's
  EXPECT_EQ(a_->transformed->cacheKey, 1);
  // The key-after method lets the second face write its own colour there: 1 + 2 × 100 = 201.
  m_->renderMethod = 30;
  EXPECT_FLOAT_EQ(Run(OV_D3D_SetupGouraudTextured), 201.0f);  // key after: its own
  EXPECT_EQ(a_->transformed->cacheKey, -1);
  EXPECT_EQ(c_->transformed->cacheKey, 1);  // no shade of its own: shared
}

// The colour-keyed setups force alpha to 255 whatever the material's alpha is. The translucent and
// lightmap setups take the material's 77 instead.
TEST_F(Lit, ColourKeyedRowsGiveAlpha255TranslucentRowsTheMaterials) {
  m_->a = 77;
  for (OV_D3DSetup s : {OV_D3D_SetupXTextured, OV_D3D_SetupXCFlatTextured, OV_D3D_SetupXFlatTextured,
                        OV_D3D_SetupXCGouraudTextured, OV_D3D_SetupXGouraudTextured}) {
    // Alpha is zeroed before each setup so that each one must write the 255 itself.
    for (OV_TransformedVertex* t : OV_CurTransformed) t->alpha = 0;
    s();
    EXPECT_EQ(b_->transformed->alpha, 255.0f);
  }
  for (OV_D3DSetup s : {OV_D3D_SetupTranslucent, OV_D3D_SetupXTranslucent, OV_D3D_SetupLightmap}) {
    s();
    EXPECT_EQ(c_->transformed->alpha, 77.0f);
  }
  // The lightmap setup also makes each corner white.
  OV_D3D_SetupLightmap();
  ExpectColor(a_, 255, 255, 255);
}

}  // namespace
