/*
 * Checks the camera and frame start. OV_SetActiveCamera turns a camera's position, target, up,
 * roll, fov, aspect and flags into the global view and projection matrices, which the tests read
 * back by pushing points through OV_TransformPoint. The BeginFrame tests check that OV_BeginFrame
 * empties the frame's lists, calls BeginScene on a recording Direct3D device only for driver kind
 * 6 with a device set, and advances the frame stamp, wrapping it and the textures' stamps to 0.
 * All this state is global and shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "engine/ov_camera.h"
#include "engine/ov_lights.h"
#include "engine/ov_matrix.h"
#include "engine/ov_model.h"
#include "engine/ov_texture.h"
#include "render/ov_facepipe.h"
#include "scene_helpers.h"
#include "support/recording_d3d.h"

namespace {

using scenetest::Mat;

// Zero-fills the camera before OV_InitCamera sets its defaults; those defaults give the 1.732 and
// 2.771 scales the tests expect.
OV_Camera MakeCamera() {
  OV_Camera c{};
  OV_InitCamera(&c);
  return c;
}

// OV_TransformPoint transforms the global OV_Point in place; through the view matrix, camera x and
// y come out scaled (by 1.732 and 2.771 with the defaults) and z is the depth.
void ToCamera(float x, float y, float z, float out[3]) {
  OV_Point[0] = x;
  OV_Point[1] = y;
  OV_Point[2] = z;
  OV_TransformPoint(OV_ViewMatrix);
  for (int k = 0; k < 3; ++k) out[k] = OV_Point[k];
}

TEST(Camera, LookingAlongZFromMinusR) {
  for (float r : {1.0f, 250.0f, 4000.0f}) {
    OV_Camera c = MakeCamera();
    OV_SetCameraPosition(&c, 0, 0, -r);
    OV_SetCameraTarget(&c, 0, 0, 0);
    c.flags = OV_CAM_FIXED_TARGET;
    OV_SetActiveCamera(&c);
    EXPECT_EQ(OV_CurrentCamera, &c);
    // The translation sits in elements 12 to 14, so the origin lands at depth r; element 15 is 0.
    const float expected[16] = {1.732f, 0, 0, 0, 0, 2.771f, 0, 0, 0, 0, 1, 0, 0, 0, r, 0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(OV_ViewMatrix[i], expected[i], 1e-3f) << "r " << r << " element " << i;
    const float proj[16] = {1.732f, 0, 0, 0, 0, 2.771f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(OV_ProjectionMatrix[i], proj[i], 1e-3f) << i;
    float p[3];
    ToCamera(0, 0, 0, p);
    EXPECT_NEAR(p[2], r, 1e-3f);
    // Camera x points right and y up.
    ToCamera(1, 2, 0, p);
    EXPECT_GT(p[0], 0);
    EXPECT_GT(p[1], 0);
  }
}

TEST(Camera, TargetMapsToTheViewAxisAtItsDistance) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> coord(-500, 500);
  std::uniform_real_distribution<float> angle(-180, 180);
  for (int trial = 0; trial < 200; ++trial) {
    OV_Camera c = MakeCamera();
    OV_SetCameraPosition(&c, coord(rng), coord(rng), coord(rng));
    OV_SetCameraTarget(&c, coord(rng), coord(rng), coord(rng));
    if (trial % 2) OV_SetCameraUp(&c, coord(rng), coord(rng), coord(rng));
    c.roll = angle(rng);
    c.fov = 0.3f + 0.01f * static_cast<float>(trial % 100);
    c.aspect = 0.5f + 0.01f * static_cast<float>(trial);
    c.flags = OV_CAM_FIXED_TARGET;
    OV_SetActiveCamera(&c);
    float p[3];
    ToCamera(c.target[0], c.target[1], c.target[2], p);
    const float dx = c.target[0] - c.position[0], dy = c.target[1] - c.position[1], dz = c.target[2] - c.position[2];
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The target lies on the view axis whatever the fov, aspect, roll or up, so x and y must
    // vanish; the tolerance grows with distance. Elements 3, 7, 11 and 15 must be exactly 0.
    const float tol = 1e-4f * (dist + 500);
    EXPECT_NEAR(p[0], 0, tol) << trial;
    EXPECT_NEAR(p[1], 0, tol) << trial;
    EXPECT_NEAR(p[2], dist, tol) << trial;
    EXPECT_EQ(OV_ViewMatrix[3], 0);
    EXPECT_EQ(OV_ViewMatrix[7], 0);
    EXPECT_EQ(OV_ViewMatrix[11], 0);
    EXPECT_EQ(OV_ViewMatrix[15], 0);
  }
}

TEST(Camera, VerticalViewIgnoresTheUpVector) {
  float first[16];
  for (int pass = 0; pass < 2; ++pass) {
    OV_Camera c = MakeCamera();
    OV_SetCameraPosition(&c, 5, 0, 5);
    OV_SetCameraTarget(&c, 5, 100, 5);  // straight above
    if (pass == 1) OV_SetCameraUp(&c, 3, -7, 11);
    c.flags = OV_CAM_FIXED_TARGET;
    OV_SetActiveCamera(&c);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(OV_ViewMatrix[i])) << i;
    if (pass == 0)
      for (int i = 0; i < 16; ++i) first[i] = OV_ViewMatrix[i];
    else
      for (int i = 0; i < 16; ++i) EXPECT_EQ(OV_ViewMatrix[i], first[i]) << i;
  }
  // The chosen up is (-1, 0, 0): camera x = up x f = (0, 0, -1) in the world.
  float p[3];
  // (5, 50, 4) is 50 above the camera and one unit along -z, so camera x is 1, scaled to 1.732, at
  // depth 50.
  ToCamera(5, 50, 4, p);
  EXPECT_NEAR(p[0], 1.732f, 1e-3f);
  EXPECT_NEAR(p[2], 50, 1e-3f);
}

TEST(Camera, TargetAtThePositionMapsEverythingToDepthZero) {
  OV_Camera c = MakeCamera();
  OV_SetCameraPosition(&c, 1, 2, 3);
  OV_SetCameraTarget(&c, 1, 2, 3);
  c.flags = OV_CAM_FIXED_TARGET;
  OV_SetActiveCamera(&c);
  // A zero direction leaves all-zero rotation rows rather than non-finite values, so every point
  // lands at depth 0.
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) EXPECT_EQ(OV_ViewMatrix[4 * r + col], 0.0f);
  float p[3];
  ToCamera(100, -40, 7, p);
  EXPECT_EQ(p[2], 0.0f);
  for (float d : c.direction) EXPECT_EQ(d, 0.0f);
}

TEST(Camera, KeepRotationFlagRebuildsOnlyTheTranslation) {
  OV_Camera c = MakeCamera();
  OV_SetCameraPosition(&c, 0, 0, -100);
  OV_SetCameraTarget(&c, 0, 0, 0);
  c.flags = OV_CAM_FIXED_TARGET;
  OV_SetActiveCamera(&c);
  float rotation[16];
  for (int i = 0; i < 16; ++i) rotation[i] = OV_ViewMatrix[i];

  OV_SetCameraFlags(&c, OV_CAM_FIXED_TARGET | OV_CAM_KEEP_ROTATION);
  OV_SetCameraTarget(&c, 500, 0, 0);  // a turn: ignored
  c.roll = 45;
  OV_SetCameraPosition(&c, 10, 0, -100);  // a move: seen
  OV_SetActiveCamera(&c);
  // The first 12 elements, the rotation and its zero column, are unchanged; the 10-unit move along
  // x brings (10, 0, 0) onto the axis at depth 100.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(OV_ViewMatrix[i], rotation[i]) << i;
  float p[3];
  ToCamera(10, 0, 0, p);
  EXPECT_NEAR(p[0], 0, 1e-4f);
  EXPECT_NEAR(p[2], 100, 1e-4f);
}

TEST(Camera, DerivedTargetFromAnglesAndDistance) {
  OV_Camera c = MakeCamera();
  OV_SetCameraPosition(&c, 10, 20, -300);
  c.angles[1] = 180;
  c.distance = 500;
  // Flags 0 derive the target from the angles and distance: angles[1] = 180 puts it 500 along +z
  // from (10, 20, -300), at z 200.
  OV_SetCameraFlags(&c, 0);
  OV_SetActiveCamera(&c);
  EXPECT_NEAR(c.target[0], 10, 1e-3f);
  EXPECT_NEAR(c.target[1], 20, 1e-3f);
  EXPECT_NEAR(c.target[2], 200, 1e-3f);
  EXPECT_NEAR(c.direction[0], 0, 1e-6f);
  EXPECT_NEAR(c.direction[1], 0, 1e-6f);
  EXPECT_NEAR(c.direction[2], -1, 1e-6f);
}

TEST(Camera, DerivedTargetFollowsAMoveOneCallLate) {
  OV_Camera c = MakeCamera();
  OV_SetCameraPosition(&c, 0, 0, -500);
  c.angles[1] = 180;
  c.distance = 500;
  OV_SetCameraFlags(&c, 0);
  OV_SetActiveCamera(&c);
  OV_SetActiveCamera(&c);  // now straight: target (0, 0, 0)

  OV_SetCameraPosition(&c, 100, 0, -500);
  // The derived target is recomputed after the view is built, so this build still aims at (0, 0,
  // 0) and only the next one follows the move.
  OV_SetActiveCamera(&c);
  float p[3];
  ToCamera(100, 0, 0, p);  // straight ahead of the moved camera
  EXPECT_GT(std::fabs(p[0]), 1e-2f) << "the first build still looks at the old target";
  OV_SetActiveCamera(&c);
  ToCamera(100, 0, 0, p);
  EXPECT_NEAR(p[0], 0, 1e-3f);
  EXPECT_NEAR(p[2], 500, 1e-3f);
}

TEST(Camera, RotateCameraPointTurnsThenScales) {
  OV_Camera c = MakeCamera();
  OV_SetCameraPosition(&c, 1, 0, 0);
  // Turns (1, 0, 0) by 90 degrees about z and scales it by 3, giving (0, 3, 0).
  OV_RotateCameraPoint(&c, 0, 0, 90, 3);
  EXPECT_NEAR(c.position[0], 0, 1e-5f);
  EXPECT_NEAR(c.position[1], 3, 1e-5f);
  EXPECT_NEAR(c.position[2], 0, 1e-5f);
}

// A null camera is not taken for the active one: nothing is written.
TEST(Camera, SettersIgnoreANullCamera) {
  // SimpleView returns the active camera; the byte compare shows the null calls wrote nothing into
  // it.
  OV_Camera* active = scenetest::SimpleView();
  const OV_Camera before = *active;
  OV_SetCameraPosition(nullptr, 1, 2, 3);
  OV_SetCameraTarget(nullptr, 1, 2, 3);
  OV_SetCameraUp(nullptr, 1, 2, 3);
  EXPECT_EQ(OV_CurrentCamera, active);
  EXPECT_EQ(std::memcmp(active, &before, sizeof before), 0);
}

// BeginFrame: the frame's lists, the Direct3D scene and the frame stamp.
TEST(BeginFrame, EmptiesTheFrameListsAndBeginsTheSceneOnlyUnderDirect3D) {
  RecordingD3D rec;
  LPDIRECT3D2 d3d = nullptr;
  ASSERT_EQ(rec.QueryDirect3D(nullptr, &d3d), DD_OK);
  static int surface;  // the recording device never looks at its surface
  LPDIRECT3DDEVICE2 device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, reinterpret_cast<LPDIRECTDRAWSURFACE>(&surface), &device),
            DD_OK);
  OV_Material material{};
  OV_Light lights[1] = {};
  OV_ActiveLights = {1, 1, lights};
  OV_PolygonCount = 40;
  OV_D3DQueueCount = 12;
  OV_LastStateMaterial = &material;
  OV_D3DDeviceInterface = device;
  OV_DriverKind = 2;
  // The polygon and queue counts, the light count and the last material are reset here.
  OV_BeginFrame();
  EXPECT_EQ(OV_PolygonCount, 0);
  EXPECT_EQ(OV_D3DQueueCount, 0);
  EXPECT_EQ(OV_ActiveLights.count, 0);
  EXPECT_EQ(OV_LastStateMaterial, nullptr);
  EXPECT_EQ(rec.Count("BeginScene"), 0) << "the software driver never touches Direct3D";

  // Driver kind 2 leaves BeginScene uncalled; kind 6 calls it once per BeginFrame, but only while
  // a device is set.
  OV_DriverKind = 6;
  OV_BeginFrame();
  EXPECT_EQ(rec.Count("BeginScene"), 1);
  OV_D3DDeviceInterface = nullptr;  // Direct3D chosen but no device yet: nothing to call
  OV_BeginFrame();
  EXPECT_EQ(rec.Count("BeginScene"), 1);
}

TEST(BeginFrame, FrameStampAdvancesAndWrapsBeforePassingItsRange) {
  OV_Texture textures[3] = {};
  for (OV_Texture& t : textures) t.lastUsed = 77;
  OV_Textures = textures;
  OV_MaxTextures = 3;
  OV_FrameStamp = 5;
  OV_BeginFrame();
  EXPECT_EQ(OV_FrameStamp, 6u);
  EXPECT_EQ(textures[1].lastUsed, 77u);

  OV_FrameStamp = 2147483646u;
  OV_BeginFrame();
  EXPECT_EQ(OV_FrameStamp, 2147483647u);
  EXPECT_EQ(textures[0].lastUsed, 77u);
  // Past 2147483647 the stamp restarts at 0 and every texture's lastUsed becomes 0, so none is
  // left above the current stamp; before that the stamp advances and textures are untouched.
  OV_BeginFrame();
  EXPECT_EQ(OV_FrameStamp, 0u);
  for (const OV_Texture& t : textures) EXPECT_EQ(t.lastUsed, 0u);
  OV_BeginFrame();
  EXPECT_EQ(OV_FrameStamp, 1u);
}

TEST(BeginFrame, FrameStampWrapsWithoutATextureTable) {
  // With no texture table the stamp still wraps.
  OV_Textures = nullptr;
  OV_MaxTextures = 0;
  OV_FrameStamp = 2147483647u;
  OV_BeginFrame();
  EXPECT_EQ(OV_FrameStamp, 0u);
}

TEST(Camera, BlitDepth) {
  // Expected 1 before any OV_SetBlitDepth; the setter stores the reciprocal, 1 / 4 = 0.25.
  EXPECT_EQ(OV_BlitRHW, 1.0f);
  OV_SetBlitDepth(4.0f);
  EXPECT_EQ(OV_BlitRHW, 0.25f);
}

}  // namespace
