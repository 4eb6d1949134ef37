/*
 * Tests the light lists: the fields lights start with, intensity and falloff in both hardware
 * modes, collecting lights that are on into the active list, moving light positions into view
 * space, computing per-segment light vectors, and what the driver sees when faces are submitted.
 * OV_ActiveLights is shared global state. OV_AddActiveLights and OV_TransformLights copy lights
 * that are on into it while it has room, OV_BeginFrame empties it, and OV_ComputeLightVectors
 * rewrites each entry's direction and distance for one segment. The Submit fixture runs a frame in
 * the order begin, transform lights, transform entity, render, with a recording AddFaces capturing
 * the direction at submission time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_camera.h"
#include "engine/ov_entity.h"
#include "engine/ov_lights.h"
#include "scene_helpers.h"

namespace {

using scenetest::ModelBuilder;

TEST(Lights, InitGivesResetLightsWithDefinedFields) {
  OV_LightList list{};
  OV_InitLights(&list, 2);
  const scenetest::LightsOwner listOwner(&list);
  EXPECT_EQ(list.max, 2);
  EXPECT_EQ(list.count, 0);
  for (int i = 0; i < 2; ++i) {
    const OV_Light& l = list.lights[i];
    EXPECT_EQ(l.r, 1.0f);
    EXPECT_EQ(l.g, 1.0f);
    EXPECT_EQ(l.b, 1.0f);
    EXPECT_EQ(l.on, 0);
    EXPECT_EQ(l.type, 0);
    EXPECT_EQ(l.range, 1.0f);
    EXPECT_EQ(l.intensity, 1.0f);
    EXPECT_EQ(l.falloff, 1024.0f);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(l.position[k], 0.0f);
      EXPECT_EQ(l.viewPosition[k], 0.0f);
    }
    // Not set by any setter: defined before the first segment computes them.
    EXPECT_EQ(l.direction[0], 0);
    EXPECT_EQ(l.direction[1], 0);
    // Direction (0, 0, 1024) is a unit vector along +z in 1024ths, the same scale the vector tests
    // expect.
    EXPECT_EQ(l.direction[2], 1024);
    EXPECT_EQ(l.distance, 0.0f);
  }
}

TEST(Lights, InitUnderHardwareModeKeepsIntensityIn1024ths) {
  // OV_HardwareMode is global and stays 1 after this test; IntensityAndFalloff sets it before each
  // use.
  OV_HardwareMode = 1;
  OV_LightList list{};
  OV_InitLights(&list, 1);
  const scenetest::LightsOwner listOwner(&list);
  EXPECT_EQ(list.lights[0].intensity, 1.0f / 1024);
  EXPECT_EQ(list.lights[0].falloff, 1.0f);
}

TEST(Lights, IntensityAndFalloff) {
  struct Case {
    uint8_t hardware;
    float range, intensity, expectIntensity, expectFalloff;
  } cases[] = {
      {0, 10, 2, 2, 204.8f},
      {1, 10, 2, 0.001953125f, 0.2f},
  };
  // Software mode: falloff = 1024 × 2 / 10 = 204.8. Hardware mode: intensity 2 is stored as 2/1024
  // = 0.001953125 and falloff as 2 / 10 = 0.2.
  for (const Case& c : cases) {
    OV_HardwareMode = c.hardware;
    OV_LightList list{};
    OV_InitLights(&list, 1);
    const scenetest::LightsOwner listOwner(&list);
    OV_SetLightFalloff(&list, 0, c.range);
    OV_SetLightIntensity(&list, 0, c.intensity);
    EXPECT_FLOAT_EQ(list.lights[0].intensity, c.expectIntensity) << int(c.hardware);
    EXPECT_FLOAT_EQ(list.lights[0].falloff, c.expectFalloff) << int(c.hardware);
    // The falloff setter recomputes from the stored intensity.
    OV_SetLightFalloff(&list, 0, c.range * 2);
    EXPECT_FLOAT_EQ(list.lights[0].falloff, c.expectFalloff / 2) << int(c.hardware);
  }
  // Falloff set before any intensity uses the default intensity 1: 1024 / 5 = 204.8.
  OV_HardwareMode = 0;
  OV_LightList list{};
  OV_InitLights(&list, 1);
  const scenetest::LightsOwner listOwner(&list);
  OV_SetLightFalloff(&list, 0, 5.0f);
  EXPECT_FLOAT_EQ(list.lights[0].falloff, 204.8f);
}

TEST(Lights, ActiveListTakesLightsThatAreOnWhileItHasRoom) {
  // A one-slot active list, so only the first light that is on fits.
  OV_InitLights(&OV_ActiveLights, 1);
  OV_LightList list{};
  OV_InitLights(&list, 3);
  const scenetest::LightsOwner listOwner(&list);
  list.count = 3;
  OV_SetLightPosition(&list, 0, 1, 0, 0);
  OV_SetLightPosition(&list, 1, 2, 0, 0);
  OV_SetLightPosition(&list, 2, 3, 0, 0);
  OV_LightOn(&list, 1);
  OV_LightOn(&list, 2);
  OV_AddActiveLights(&list);
  ASSERT_EQ(OV_ActiveLights.count, 1);
  EXPECT_EQ(OV_ActiveLights.lights[0].position[0], 2.0f) << "the first light that is on";
  OV_AddActiveLights(&list);
  EXPECT_EQ(OV_ActiveLights.count, 1) << "a full list takes nothing more";
  // The frame reset empties the active list.
  OV_BeginFrame();
  EXPECT_EQ(OV_ActiveLights.count, 0);
}

TEST(Lights, TransformMovesEveryLightButCopiesOnlyThoseThatAreOn) {
  scenetest::SimpleView();
  OV_Camera cam{};
  OV_InitCamera(&cam);
  // Camera at z -100 looking at the origin: view depth = world z + 100.
  OV_SetCameraPosition(&cam, 0, 0, -100);
  OV_SetCameraTarget(&cam, 0, 0, 0);
  cam.flags = OV_CAM_FIXED_TARGET;
  OV_SetActiveCamera(&cam);
  OV_InitLights(&OV_ActiveLights, 4);
  OV_LightList list{};
  OV_InitLights(&list, 2);
  const scenetest::LightsOwner listOwner(&list);
  list.count = 2;
  OV_SetLightPosition(&list, 0, 0, 0, 50);
  OV_SetLightPosition(&list, 1, 0, 0, 20);
  OV_LightOn(&list, 0);
  OV_TransformLights(&list);
  // 50 + 100 = 150.
  EXPECT_NEAR(list.lights[0].viewPosition[2], 150, 1e-3f);
  EXPECT_NEAR(list.lights[1].viewPosition[2], 120, 1e-3f) << "off, but transformed";
  ASSERT_EQ(OV_ActiveLights.count, 1);
  EXPECT_NEAR(OV_ActiveLights.lights[0].viewPosition[2], 150, 1e-3f);
  EXPECT_EQ(OV_ActiveLights.lights[0].position[2], 50.0f) << "the world position travels with the copy";
}

// Light vectors: one directional light, one segment whose world matrix is a turn.
struct VectorCase {
  const char* what;
  float yTurn;  // degrees about y
  float light[3];
  float segmentAt[3];
  // Expected direction in 1024ths, truncated.
  int32_t direction[3];
  // Expected distance from the entity position to the light.
  float distance;
};

TEST(Lights, VectorsAreInTheSegmentsOwnAxes) {
  // Light (3, 4, 0) is 5 from the origin: 3/5 × 1024 = 614.4 gives 614, and 4/5 × 1024 = 819.2
  // gives 819. With the entity at (4, 0, 0), light (10, 0, 0) is 6 away. A 90° turn about y
  // carries world +z to the segment's -x.
  const VectorCase cases[] = {
      {"identity", 0, {0, 0, 10000}, {0, 0, 0}, {0, 0, 1024}, 10000},
      {"turned 90 about y", 90, {0, 0, 10000}, {0, 0, 0}, {-1024, 0, 0}, 10000},
      {"segment away from the origin", 0, {3, 4, 0}, {0, 0, 0}, {614, 819, 0}, 5},
      {"entity position counts", 0, {10, 0, 0}, {4, 0, 0}, {1024, 0, 0}, 6},
  };
  for (const VectorCase& c : cases) {
    SCOPED_TRACE(c.what);
    ModelBuilder mb(1);
    OV_Entity* e = OV_CreateEntity(mb.model(), "E");
    const scenetest::EntityOwner eOwner(e);
    e->position[0] = c.segmentAt[0];
    e->position[1] = c.segmentAt[1];
    e->position[2] = c.segmentAt[2];
    scenetest::Mat w = scenetest::Mat::Rotate(1, c.yTurn);
    for (int i = 0; i < 16; ++i) mb.seg(0).worldMatrix[i] = w.m[i];
    OV_InitLights(&OV_ActiveLights, 1);
    const scenetest::LightsOwner activeOwner(&OV_ActiveLights);
    OV_LightList list{};
    OV_InitLights(&list, 1);
    const scenetest::LightsOwner listOwner(&list);
    list.count = 1;
    OV_SetLightPosition(&list, 0, c.light[0], c.light[1], c.light[2]);
    OV_LightOn(&list, 0);
    OV_AddActiveLights(&list);
    // Reads the entity position and the world matrix written above; no transform has run.
    OV_ComputeLightVectors(e, &mb.seg(0), &e->transforms[0]);
    const OV_Light& l = OV_ActiveLights.lights[0];
    for (int k = 0; k < 3; ++k) EXPECT_EQ(l.direction[k], c.direction[k]) << k;
    EXPECT_FLOAT_EQ(l.distance, c.distance);
  }
}

TEST(Lights, ALightAtTheSegmentKeepsThePreviousVectorAndPointLightsAreSkipped) {
  ModelBuilder mb(1);
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  // Identity world matrix with the entity at the origin.
  for (int i = 0; i < 16; ++i) mb.seg(0).worldMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  OV_InitLights(&OV_ActiveLights, 2);
  OV_ActiveLights.count = 2;
  for (int i = 0; i < 2; ++i) {
    OV_LightOn(&OV_ActiveLights, i);
    OV_ActiveLights.lights[i].direction[0] = 7;
    OV_ActiveLights.lights[i].distance = 9;
  }
  // Light 1 becomes type 1 and moves away; light 0 stays at the origin, where the segment is.
  OV_SetLightType(&OV_ActiveLights, 1, 1);
  OV_SetLightPosition(&OV_ActiveLights, 1, 100, 0, 0);
  OV_ComputeLightVectors(e, &mb.seg(0), &e->transforms[0]);
  for (int i = 0; i < 2; ++i) {
    // Neither entry is rewritten: light 0 is at zero distance and light 1 is type 1.
    EXPECT_EQ(OV_ActiveLights.lights[i].direction[0], 7) << i;
    EXPECT_EQ(OV_ActiveLights.lights[i].distance, 9.0f) << i;
  }
}

// A recording AddFaces: what the driver sees of the light while it lights the faces.
struct Submission {
  OV_Face* faces;
  int32_t count;
  int32_t direction[3];
};
std::vector<Submission> g_submissions;
// Reads active slot 0 at the moment of each call, so each record holds the direction computed for
// that segment.
void RecordAddFaces(OV_Face* faces, OV_Vertex*, OV_TransformedVertex*, int32_t count) {
  const OV_Light& l = OV_ActiveLights.lights[0];
  g_submissions.push_back({faces, count, {l.direction[0], l.direction[1], l.direction[2]}});
}

class Submit : public testing::Test {
 protected:
  void SetUp() override {
    scenetest::SimpleView();
    OVGFX_Driver.AddFaces = RecordAddFaces;
    g_submissions.clear();
    OV_InitLights(&OV_ActiveLights, 1);
    OV_InitLights(&head_, 1);
    head_.count = 1;
    OV_SetLightPosition(&head_, 0, 0, 0, -10000);  // behind the camera, shining along +z
    OV_LightOn(&head_, 0);
  }
  // Lights go into the active list before the entity is transformed and rendered, so they are
  // there when faces are submitted.
  void Frame(OV_Entity* e) {
    OV_BeginFrame();
    OV_TransformLights(&head_);
    OV_TransformEntity(e);
    OV_RenderEntity(e);
  }
  OV_LightList head_{};
  // Declared after head_, so it is destroyed first and frees the lights while head_ still exists.
  const scenetest::LightsOwner headOwner_{&head_};
};

TEST_F(Submit, EachSegmentIsLitInItsOwnAxesAtAddFacesTime) {
  ModelBuilder mb(2);
  for (int i = 0; i < 2; ++i) {
    mb.SetVertices(i, {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}});
    mb.AddFace(i);
  }
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  e->position[2] = 50;
  // Segment 1 turned 90 degrees about y: the light behind the camera lies on its +x axis.
  scenetest::Mat r = scenetest::Mat::Rotate(1, 90);
  for (int i = 0; i < 16; ++i) e->transforms[1].rotation[i] = r.m[i];
  Frame(e);
  ASSERT_EQ(g_submissions.size(), 2u);
  EXPECT_EQ(g_submissions[0].faces, mb.seg(0).faces);
  EXPECT_EQ(g_submissions[0].count, 1);
  // The light lies behind the camera, so the direction from a segment at z 50 towards it is -z:
  // -1024.
  EXPECT_EQ(g_submissions[0].direction[0], 0);
  EXPECT_EQ(g_submissions[0].direction[1], 0);
  EXPECT_EQ(g_submissions[0].direction[2], -1024);
  EXPECT_EQ(g_submissions[1].faces, mb.seg(1).faces);
  // Segment 1 is turned 90° about y, which makes world -z its +x.
  EXPECT_EQ(g_submissions[1].direction[0], 1024);
  EXPECT_EQ(g_submissions[1].direction[1], 0);
  EXPECT_EQ(g_submissions[1].direction[2], 0);
}

TEST_F(Submit, HiddenEntitiesAndInvisibleSegmentsSendNothing) {
  ModelBuilder mb(2);
  mb.SetVertices(0, {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}});
  mb.AddFace(0);
  mb.SetVertices(1, {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}});
  mb.AddFace(1);
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  e->position[2] = 50;
  e->transforms[1].position[2] = -5000;  // behind the camera: culled
  e->flags = OV_ENT_HIDDEN;
  Frame(e);
  EXPECT_TRUE(g_submissions.empty());
  EXPECT_TRUE(mb.seg(0).flags & OV_SEG_VISIBLE) << "still transformed and culled";
  EXPECT_FALSE(mb.seg(1).flags & OV_SEG_VISIBLE);

  e->flags = 0;
  OV_ActiveLights.lights[0].direction[0] = 55;
  OV_BeginFrame();
  OV_AddActiveLights(&head_);
  OV_ActiveLights.lights[0].direction[0] = 55;
  // A segment that is not visible reaches neither AddFaces nor the light vector computation.
  OV_SubmitSegment(e, &mb.seg(1));
  EXPECT_TRUE(g_submissions.empty());
  EXPECT_EQ(OV_ActiveLights.lights[0].direction[0], 55) << "no vectors for a segment that is not visible";
}

// AddressSanitizer reports an impossible allocation instead of failing it. GCC says it is
// on with __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LIGHTS_TEST_ASAN 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(LIGHTS_TEST_ASAN)
TEST(LightsDeathTest, AFailedAllocationIsFatalWithAMessage) {
  // Asks for the largest int32 count of lights, which cannot be allocated; the process must exit
  // with code 1 and print the message.
  EXPECT_EXIT(OV_InitLights(&OV_ActiveLights, 0x7FFFFFFF), testing::ExitedWithCode(1),
              testing::HasSubstr("Out of memory allocating the light list"));
}
#endif

}  // namespace
