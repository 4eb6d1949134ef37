/*
 * Tests the entity layer: creating an entity from a model, composing segment world matrices along
 * parent and sibling links, culling segments by bounding sphere against the near, far and side
 * planes, projecting vertices with outcodes and clamping, turning normals and sprite corners, and
 * the entity's orientation bookkeeping. Each test builds a small model with ModelBuilder and
 * creates an entity with OV_CreateEntity. It hands the entity to an EntityOwner so it is freed at
 * scope end, then sets pose fields and calls OV_TransformEntity. Results are checked against
 * values worked out independently with Mat. The fixture makes SimpleView current, resets the
 * active light list to eight slots and starts a frame before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_camera.h"
#include "engine/ov_entity.h"
#include "engine/ov_lights.h"
#include "engine/ov_matrix.h"
#include "engine/ov_scene_matrix.h"
#include "scene_helpers.h"

namespace {

using scenetest::Mat;
using scenetest::ModelBuilder;

class Entity : public testing::Test {
 protected:
  // SimpleView rebuilds the static camera, the clip callback and the viewport on every SetUp, so a
  // change a test makes through camera_ does not reach the next test; the frame starts only after
  // the lights are reset.
  void SetUp() override {
    camera_ = scenetest::SimpleView();
    OV_InitLights(&OV_ActiveLights, 8);
    OV_BeginFrame();
  }
  // Points at SimpleView's static camera; a test that changes it must call OV_SetActiveCamera
  // again for the change to apply.
  OV_Camera* camera_ = nullptr;
};

// A segment whose bounding sphere sits at centre depth z with radius 1 (a box of
// half-extent 1 around the origin, moved by the entity).
TEST_F(Entity, CullingAtTheNearAndFarPlanes) {
  // One row per depth: z moves the box centre, flags is written into the segment, and visible is
  // the expected state of OV_SEG_VISIBLE after the transform.
  struct Case {
    const char* what;
    float z;
    uint32_t flags;
    bool visible;
  } cases[] = {
      {"touching the near plane from in front", 0.0f, 0, false},  // 0 + 1 <= near (1)
      {"just past the near plane", 0.01f, 0, true},
      {"inside", 500, 0, true},
      {"touching the far plane", 1001, 0, false},  // 1001 - 1 >= far (1000)
      {"just short of the far plane", 1000.99f, 0, true},
      {"far behind, never culled", -5000, OV_SEG_NEVER_CULL, true},
  };
  // Each case builds a fresh model, so flags set by one case never reach another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelBuilder mb(1);
    mb.SetVertices(0, {{-1, -1, -1}, {1, 1, 1}});
    mb.seg(0).flags = c.flags;
    OV_Entity* e = OV_CreateEntity(mb.model(), "E");
    const scenetest::EntityOwner eOwner(e);
    e->position[2] = c.z;
    OV_TransformEntity(e);
    EXPECT_EQ((mb.seg(0).flags & OV_SEG_VISIBLE) != 0, c.visible);
    // The sphere centre is the box centre (the origin) moved by the entity, and the camera looks
    // along +z from the origin, so its view depth equals z whatever the flags.
    EXPECT_NEAR(mb.seg(0).bounds.viewCenter[2], c.z, 1e-3f);
    // A never-culled box at z -5000 has its corners at -5001 and -4999, both before the near plane
    // at 1, so each corner gets exactly OV_CLIP_NEAR and nothing else.
    if (c.flags & OV_SEG_NEVER_CULL) {
      EXPECT_EQ(mb.seg(0).transformed[0].clipFlags, OV_CLIP_NEAR);
      EXPECT_EQ(mb.seg(0).transformed[1].clipFlags, OV_CLIP_NEAR);
    }
  }
}

TEST_F(Entity, CullingRadiusGrowsWithTheLargestSegmentScale) {
  // Radius 10 scaled by (1, 3, 2): 30. A centre at depth 1 - 30 touches the near plane.
  for (float z : {-29.0f, -28.99f}) {
    ModelBuilder mb(1);
    mb.SetVertices(0, {{-10, -10, -10}, {10, 10, 10}});
    OV_Entity* e = OV_CreateEntity(mb.model(), "E");
    const scenetest::EntityOwner eOwner(e);
    OV_SetSegmentScale(e, 0, 1, 3, 2);
    e->position[2] = z;
    OV_TransformEntity(e);
    // At z -29 the sphere's far edge reaches -29 + 30 = 1 and touches the near plane, so it is
    // culled; at -28.99 it reaches 1.01 and stays visible.
    EXPECT_EQ((mb.seg(0).flags & OV_SEG_VISIBLE) != 0, z > -29.0f) << z;
  }
}

TEST_F(Entity, ProjectionOutcodesAndClamping) {
  ModelBuilder mb(1);
  // At depth 10 with projection factors 1: x/z and y/z decide.
  mb.SetVertices(0, {{0, 0, 10},       // centre of the view
                     {5, -2.5f, 10},   // inside
                     {10, 0, 10},      // on the right plane: inside, projected beyond x2 and clamped
                     {10.5f, 0, 10},   // right of the volume
                     {0, 0, 1},        // exactly on the near plane: outcode, not near flag
                     {0, 0, 0.5f},     // nearer than the near plane
                     {0, 0, 2000}});   // beyond far
  // NEVER_CULL keeps culling from dropping the segment, so vertices before the near plane and
  // beyond the far plane are still transformed and get outcodes.
  mb.seg(0).flags = OV_SEG_NEVER_CULL;
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  // The entity stays at the origin and the camera looks along +z from the origin, so view
  // coordinates equal the vertex coordinates.
  OV_TransformEntity(e);
  const OV_TransformedVertex* t = mb.seg(0).transformed;
  const OV_Viewport& vp = OV_CurrentViewport;  // 0..200 x 0..100: centre (100.3, 50.9), scale (100.6, 50.6)
  EXPECT_EQ(t[0].clipFlags, 0);
  EXPECT_NEAR(t[0].sx, vp.centerX, 1e-4f);
  EXPECT_NEAR(t[0].sy, vp.centerY, 1e-4f);
  // invZ is 1/z, and 1/10 = 0.1.
  EXPECT_NEAR(t[0].invZ, 0.1f, 1e-6f);
  EXPECT_EQ(t[0].invZCopy, t[0].invZ);
  // Every transformed vertex carries this same cache key after the transform; the loop at the end
  // checks all seven.
  EXPECT_EQ(t[0].cacheKey, -1025);
  EXPECT_EQ(t[1].clipFlags, 0);
  // x/z = 5/10 puts it 0.5 scaleX right of centre; y/z = -2.5/10 = -0.25, which lands 0.25 scaleY
  // below centre.
  EXPECT_NEAR(t[1].sx, vp.centerX + vp.scaleX * 0.5f, 1e-3f);
  EXPECT_NEAR(t[1].sy, vp.centerY + vp.scaleY * 0.25f, 1e-3f) << "screen y grows downwards";
  EXPECT_EQ(t[2].clipFlags, 0);
  // x/z = 1 would land at 100.3 + 100.6 = 200.9, past the viewport edge, so sx is clamped to 200
  // while clipFlags stays 0.
  EXPECT_EQ(t[2].sx, 200.0f) << "clamped onto x2";
  // 10.5/10 = 1.05 exceeds the right plane's 1, setting the right outcode.
  EXPECT_EQ(t[3].clipFlags, OV_CLIP_RIGHT);
  EXPECT_EQ(t[4].clipFlags, 0);
  // At z = 1, invZ is exactly 1.
  EXPECT_EQ(t[4].invZ, 1.0f);
  // z 0.5 is less than near 1.
  EXPECT_EQ(t[5].clipFlags, OV_CLIP_NEAR);
  // z 2000 is more than far 1000.
  EXPECT_EQ(t[6].clipFlags, OV_CLIP_FAR);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t[i].cacheKey, -1025) << i;
}

TEST_F(Entity, FrozenEntityLeavesSegmentsUntouched) {
  ModelBuilder mb(1);
  mb.SetVertices(0, {{0, 0, 10}, {1, 1, 10}});
  // An arbitrary flags value; a transform that ran would set or clear OV_SEG_VISIBLE in it.
  mb.seg(0).flags = 0x1000;
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  e->flags = OV_ENT_FROZEN;
  // A marker value that a transform of vertex 0 would overwrite.
  mb.seg(0).transformed[0].cx = 42;
  OV_TransformEntity(e);
  EXPECT_EQ(mb.seg(0).flags, 0x1000u);
  EXPECT_EQ(mb.seg(0).transformed[0].cx, 42.0f);
  // cacheKey keeps the 0 from value-initialization, not the -1025 that a transform writes.
  EXPECT_EQ(mb.seg(0).transformed[0].cacheKey, 0);
}

// An independent composition: scale, turn and move the entity, then each segment about its
// pivot, then its parent's world matrix.
Mat SegmentLocal(const OV_Segment& s, const OV_SegmentTransform& p) {
  // Row-vector order: the pivot goes to the origin, then the segment is scaled and turned about it
  // and moved back, and the pose position is added last, so scale and rotation never act on that
  // position.
  return Mat::Translate(-s.pivot[0], -s.pivot[1], -s.pivot[2])
      .Then(Mat::Scale(p.scale[0], p.scale[1], p.scale[2]))
      .Then(Mat::From(p.rotation))
      .Then(Mat::Translate(s.pivot[0], s.pivot[1], s.pivot[2]))
      .Then(Mat::Translate(p.position[0], p.position[1], p.position[2]));
}

void ExpectMatrixNear(const float* actual, const Mat& expected, float tol) {
  // Compares all 16 floats in the engine's layout; tol absorbs float rounding from the engine's
  // own composition order.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected.m[i], tol) << "element " << i;
}

TEST_F(Entity, ParentAndChildWorldMatricesFollowTheHierarchy) {
  ModelBuilder mb(3);
  mb.Link(0, 1);
  mb.Link(1, 2);
  for (int i = 0; i < 3; ++i) mb.SetVertices(i, {{-1, -1, -1}, {1, 1, 1}});
  mb.seg(0).pivot[0] = 2;
  mb.seg(1).pivot[1] = -3;
  mb.seg(2).pivot[2] = 1.5f;
  // Creation copies this translation into the pose; the next check reads it from
  // transforms[1].position.
  mb.seg(1).localMatrix[12] = 4;  // starts the child's pose position
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  EXPECT_EQ(e->transforms[1].position[0], 4.0f);
  e->position[0] = 1;
  e->position[2] = 80;
  OV_SetEntityScale(e, 2, 2, 2);
  OV_RotateEntity(e, 10, 20, 30);
  OV_SetSegmentScale(e, 0, 1, 0.5f, 1);
  OV_SetSegmentPosition(e, 1, 4, 1, 0);
  OV_MoveSegment(e, 2, 0, 0, 3);
  // The rotations are written straight into each pose, so each level of the hierarchy has its own
  // distinct turn to test.
  Mat r1 = Mat::Rotate(2, 40), r2 = Mat::Rotate(0, -25), r0 = Mat::Rotate(1, 15);
  for (int i = 0; i < 16; ++i) {
    e->transforms[0].rotation[i] = r0.m[i];
    e->transforms[1].rotation[i] = r1.m[i];
    e->transforms[2].rotation[i] = r2.m[i];
  }
  OV_TransformEntity(e);

  // Expected entity world matrix: scale 2, then the orientation OV_RotateEntity built, then the
  // position (1, 0, 80).
  const Mat entityWorld = Mat::Scale(2, 2, 2).Then(Mat::From(e->orientation)).Then(Mat::Translate(1, 0, 80));
  const Mat w0 = SegmentLocal(mb.seg(0), e->transforms[0]).Then(entityWorld);
  // Each child's local matrix comes before its parent's world matrix, following the links from
  // segment 0 to 1 to 2.
  const Mat w1 = SegmentLocal(mb.seg(1), e->transforms[1]).Then(w0);
  const Mat w2 = SegmentLocal(mb.seg(2), e->transforms[2]).Then(w1);
  ExpectMatrixNear(mb.seg(0).worldMatrix, w0, 1e-4f);
  ExpectMatrixNear(mb.seg(1).worldMatrix, w1, 1e-4f);
  ExpectMatrixNear(mb.seg(2).worldMatrix, w2, 1e-4f);
  // The parent rotation handed down is the accumulated rotation without scale or pivot.
  ExpectMatrixNear(mb.seg(0).parentRotation, Mat::From(e->orientation), 1e-6f);
  // Segment 2's parent rotation is segment 1's turn, then segment 0's, then the entity's; scales
  // and pivots are left out.
  ExpectMatrixNear(mb.seg(2).parentRotation, r1.Then(r0).Then(Mat::From(e->orientation)), 1e-5f);
  // Vertices land where the world and view matrices put them.
  float expected[3];
  const float corner[3] = {1, 1, 1};
  // Corner (1, 1, 1) is vertex 1 of segment 2; world then view gives where it should land in view
  // space.
  w2.Then(Mat::From(OV_ViewMatrix)).Apply(corner, expected);
  EXPECT_NEAR(mb.seg(2).transformed[1].cx, expected[0], 1e-3f);
  EXPECT_NEAR(mb.seg(2).transformed[1].cy, expected[1], 1e-3f);
  EXPECT_NEAR(mb.seg(2).transformed[1].z, expected[2], 1e-3f);
}

TEST_F(Entity, SiblingNormalsTurnByTheirOwnRotationTimesTheParents) {
  ModelBuilder mb(3);
  mb.Link(0, 1);
  mb.Link(0, 2);
  for (int i = 0; i < 3; ++i) {
    mb.SetVertices(i, {{-1, -1, -1}, {1, 1, 1}});
    // With OV_SEG_ROTATE_NORMALS set, the transform writes the turned normal into rx, ry and rz.
    mb.seg(i).flags |= OV_SEG_ROTATE_NORMALS;
    // The normal becomes (1024, 0, 0): SetVertices left ny at 0 and nz at 1024, so nz is cleared
    // here.
    mb.seg(i).vertices[0].nx = 1024;
    mb.seg(i).vertices[0].nz = 0;
  }
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  e->position[2] = 50;
  const Mat parent = Mat::Rotate(2, 90), c1 = Mat::Rotate(1, 90), c2 = Mat::Rotate(2, -45);
  for (int i = 0; i < 16; ++i) {
    e->transforms[0].rotation[i] = parent.m[i];
    e->transforms[1].rotation[i] = c1.m[i];
    e->transforms[2].rotation[i] = c2.m[i];
  }
  OV_TransformEntity(e);
  struct {
    int seg;
    Mat rotation;
  } expect[] = {{0, parent}, {1, c1.Then(parent)}, {2, c2.Then(parent)}};
  for (const auto& x : expect) {
    const OV_Vertex& v = mb.seg(x.seg).vertices[0];
    float n[3];
    const float normal[3] = {1024, 0, 0};
    x.rotation.Apply(normal, n);
    // The cast truncates toward zero, which matches how the stored values are expected to be
    // rounded.
    EXPECT_EQ(v.rx, static_cast<int16_t>(n[0])) << x.seg;
    EXPECT_EQ(v.ry, static_cast<int16_t>(n[1])) << x.seg;
    EXPECT_EQ(v.rz, static_cast<int16_t>(n[2])) << x.seg;
  }
  EXPECT_EQ(mb.seg(2).vertices[0].rx, 724) << "1024 cos 45, truncated";
}

// A turn by values no rotation holds carries a normal past 16 bits: it stops at the bound on
// its own side (never wraps round to the other), and stays 0 where it turns to nothing.
TEST_F(Entity, NormalsTurnedPastSixteenBitsStopAtTheBoundOnTheirSide) {
  ModelBuilder mb(1);
  mb.SetVertices(0, {{-1, -1, -1}, {1, 1, 1}});
  mb.seg(0).flags |= OV_SEG_ROTATE_NORMALS;
  OV_Vertex& v = mb.seg(0).vertices[0];
  v.nx = 20000;
  v.ny = -20000;
  v.nz = 0;
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  e->position[2] = 50;
  // A scale of 2 used as the rotation turns (20000, -20000, 0) into (40000, -40000, 0), past int16
  // on both sides.
  const Mat doubled = Mat::Scale(2, 2, 2);
  for (int i = 0; i < 16; ++i) e->transforms[0].rotation[i] = doubled.m[i];
  OV_TransformEntity(e);
  // 40000 stops at 32767 and -40000 at -32768, each on its own side.
  EXPECT_EQ(v.rx, 32767);
  EXPECT_EQ(v.ry, -32768);
  EXPECT_EQ(v.rz, 0);
}

TEST_F(Entity, OrthonormalizeCountdownRunsOnTheFirstTurnAndEvery2000th) {
  ModelBuilder mb(1);
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  // A new entity starts the countdown at 0, so its first OV_RotateEntity orthonormalizes.
  EXPECT_EQ(e->orthoCountdown, 0);
  auto skew = [&] {
    // Scales the second column (elements 1, 5 and 9) by 1.01, so its length is no longer 1.
    for (int k = 0; k < 3; ++k) e->orientation[4 * k + 1] *= 1.01f;
  };
  auto isUnit = [&] {
    const float* m = e->orientation;
    // The squared length of that column must be within 1e-5 of 1.
    return std::fabs(m[1] * m[1] + m[5] * m[5] + m[9] * m[9] - 1.0f) < 1e-5f;
  };
  skew();
  OV_RotateEntity(e, 0, 0, 0);  // call 1
  EXPECT_TRUE(isUnit());
  // After orthonormalizing, the countdown restarts at 2000.
  EXPECT_EQ(e->orthoCountdown, 2000);
  skew();
  // Calls 2 to 2000 take the countdown from 2000 down to 1 without orthonormalizing, so the second
  // skew survives.
  for (int call = 2; call <= 2000; ++call) OV_RotateEntity(e, 0, 0, 0);
  EXPECT_FALSE(isUnit());
  EXPECT_EQ(e->orthoCountdown, 1);
  OV_RotateEntity(e, 0, 0, 0);  // call 2001
  EXPECT_TRUE(isUnit());
  EXPECT_EQ(e->orthoCountdown, 2000);
}

TEST_F(Entity, RotationStepsTurnZThenXThenYBeforeTheOldOrientation) {
  ModelBuilder mb(1);
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  OV_RotateEntity(e, 0, 90, 0);
  OV_RotateEntity(e, 30, 0, 60);
  EXPECT_FLOAT_EQ(e->angles[0], 30);
  EXPECT_FLOAT_EQ(e->angles[1], 90);
  EXPECT_FLOAT_EQ(e->angles[2], 60);
  float rz[16], rx[16], ry[16];
  OV_RotationMatrix(rz, 0, 0, 60);
  OV_RotationMatrix(rx, 30, 0, 0);
  OV_RotationMatrix(ry, 0, 90, 0);
  // Expected orientation: the new turn about z (60), then about x (30), then the old orientation
  // (90 about y).
  const Mat expected = Mat::From(rz).Then(Mat::From(rx)).Then(Mat::From(ry));
  ExpectMatrixNear(e->orientation, expected, 1e-5f);
  // Scaling multiplies the stored scale: x becomes 2 × 2 = 4, y 3 × 1 = 3 and z 4 × 1 = 4.
  OV_ScaleEntity(e, 2, 3, 4);
  OV_ScaleEntity(e, 2, 1, 1);
  EXPECT_EQ(e->scale[0], 4.0f);
  EXPECT_EQ(e->scale[1], 3.0f);
  EXPECT_EQ(e->scale[2], 4.0f);
}

TEST_F(Entity, SpriteCornersFaceTheCameraWithItsRoll) {
  // Roll 30 about the view axis; projection factors d and aspect * d from a 60 degree view.
  camera_->roll = 30;
  camera_->fov = 1.0471976f;
  camera_->aspect = 1.6f;
  OV_SetActiveCamera(camera_);
  ModelBuilder mb(1);
  // Vertex 0 is the sprite centre; vertices 1 to 4 are unit offsets along +x, +y, -x and -y.
  mb.SetVertices(0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}});
  mb.seg(0).flags = OV_SEG_SPRITE;
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  e->position[2] = 100;
  // Entity scale 2 along x and 3 along y stretches the corner offsets before the roll turns them.
  OV_SetEntityScale(e, 2, 3, 1);
  OV_TransformEntity(e);
  ASSERT_TRUE(mb.seg(0).flags & OV_SEG_VISIBLE);
  const OV_TransformedVertex* t = mb.seg(0).transformed;
  float centre[3];
  const float origin[3] = {0, 0, 100};
  Mat::From(OV_ViewMatrix).Apply(origin, centre);
  EXPECT_NEAR(t[0].cx, centre[0], 1e-4f);
  EXPECT_NEAR(t[0].z, centre[2], 1e-4f);
  // d = 1/tan(30°), about 1.732.
  const double d = 1.0 / std::tan(1.0471976 / 2);
  const double a = 30 * M_PI / 180;
  // Corner (1, 0) is scaled to 2 and turned by the 30° roll: its x offset is cos 30° × d × 2,
  // about 3.0, and its y offset is sin 30° × 1.6d × 3.
  EXPECT_NEAR(t[1].cx, centre[0] + std::cos(a) * d * 2, 1e-4);
  EXPECT_NEAR(t[1].cy, centre[1] + std::sin(a) * 1.6 * d * 3, 1e-4);
  // Corners share the centre's depth, so the sprite is flat and faces the camera.
  EXPECT_EQ(t[1].z, t[0].z);
  EXPECT_NEAR(t[2].cx, centre[0] - std::sin(a) * d * 2, 1e-4);
  EXPECT_NEAR(t[2].cy, centre[1] + std::cos(a) * 1.6 * d * 3, 1e-4);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(t[k].clipFlags, 0) << k;
    EXPECT_EQ(t[k].cacheKey, -1025) << k;
  }
}

TEST_F(Entity, SpriteCulledAtTheSidesOfTheViewVolume) {
  struct Case {
    float x, z;
    bool visible;
  } cases[] = {{0, 50, true}, {50, 50, true}, {52, 50, false}, {-52, 50, false}};
  for (const auto& c : cases) {
    ModelBuilder mb(1);
    mb.SetVertices(0, {{-1, -1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {0, 0, 0}});
    mb.seg(0).vertices[0] = {};  // centre at the origin; radius stays 1
    mb.seg(0).flags = OV_SEG_SPRITE;
    OV_Entity* e = OV_CreateEntity(mb.model(), "E");
    const scenetest::EntityOwner eOwner(e);
    e->position[0] = c.x;
    e->position[2] = c.z;
    OV_TransformEntity(e);
    EXPECT_EQ((mb.seg(0).flags & OV_SEG_VISIBLE) != 0, c.visible) << c.x;
  }
}

// A segment flagged as a sprite with too few vertices for one is drawn as an ordinary segment
// (the flag stays as the file has it); one transformed as a sprite all the same is never
// drawn and reads nothing past its vertices.
TEST_F(Entity, ShortSpriteIsDrawnAsAnOrdinarySegment) {
  ModelBuilder plain(1), flagged(1);
  // Three vertices each: fewer than a sprite uses.
  for (ModelBuilder* mb : {&plain, &flagged}) mb->SetVertices(0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  plain.seg(0).flags = OV_SEG_NEVER_CULL;
  flagged.seg(0).flags = OV_SEG_SPRITE | OV_SEG_NEVER_CULL;
  for (ModelBuilder* mb : {&plain, &flagged}) {
    OV_Entity* e = OV_CreateEntity(mb->model(), "E");
    const scenetest::EntityOwner eOwner(e);
    e->position[2] = 100;
    OV_SetEntityScale(e, 2, 3, 1);
    OV_TransformEntity(e);
  }
  // The flag survives unchanged and the segment is visible, just as the plain segment is.
  EXPECT_EQ(flagged.seg(0).flags, OV_SEG_SPRITE | OV_SEG_NEVER_CULL | OV_SEG_VISIBLE);
  for (int k = 0; k < 3; ++k) {
    // Exact equality: both segments are transformed the same way, vertex for vertex.
    EXPECT_EQ(flagged.seg(0).transformed[k].cx, plain.seg(0).transformed[k].cx) << k;
    EXPECT_EQ(flagged.seg(0).transformed[k].cy, plain.seg(0).transformed[k].cy) << k;
    EXPECT_EQ(flagged.seg(0).transformed[k].z, plain.seg(0).transformed[k].z) << k;
  }

  // A second entity on the same model drives the sprite path directly.
  OV_Entity* e = OV_CreateEntity(flagged.model(), "S");

  const scenetest::EntityOwner eOwner(e);
  e->position[2] = 100;
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Identity matrices for every matrix argument keep the result down to the vertex count alone.
  OV_TransformSpriteSegment(e, &flagged.seg(0), identity, identity, OV_ViewMatrix);
  EXPECT_FALSE(flagged.seg(0).flags & OV_SEG_VISIBLE);
}

// Segment lights show how often a segment is transformed: each pass adds its light once.
void AttachLight(OV_Segment& s) {
  // One slot, marked as used and switched on; OV_InitLights leaves the count at 0.
  OV_InitLights(&s.lights, 1);
  s.lights.count = 1;
  OV_LightOn(&s.lights, 0);
}

TEST_F(Entity, BrokenHierarchiesAreTransformedOnceAndTerminate) {
  struct Case {
    const char* what;
    void (*build)(ModelBuilder&);
  } cases[] = {
      {"child without the parent flag", [](ModelBuilder& mb) {
         mb.Link(0, 1);
         mb.seg(1).flags &= ~OV_SEG_HAS_PARENT;
       }},
      {"child listed before its parent", [](ModelBuilder& mb) {
         mb.Link(1, 0);
         mb.seg(0).flags &= ~OV_SEG_HAS_PARENT;
       }},
      {"child pointing back at its parent", [](ModelBuilder& mb) {
         mb.Link(0, 1);
         // A link from the child back to its parent closes a cycle.
         mb.seg(1).firstChild = &mb.seg(0);
       }},
      {"sibling cycle among roots", [](ModelBuilder& mb) {
         mb.seg(0).nextSibling = &mb.seg(1);
         mb.seg(1).nextSibling = &mb.seg(0);
       }},
      {"segment that is its own child", [](ModelBuilder& mb) {
         mb.seg(0).firstChild = &mb.seg(0);
         mb.seg(1).firstChild = &mb.seg(1);
       }},
      {"two roots as siblings", [](ModelBuilder& mb) { mb.seg(0).nextSibling = &mb.seg(1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModelBuilder mb(2);
    for (int i = 0; i < 2; ++i) {
      mb.SetVertices(i, {{-1, -1, -1}, {1, 1, 1}});
      AttachLight(mb.seg(i));
    }
    c.build(mb);
    OV_Entity* e = OV_CreateEntity(mb.model(), "E");
    const scenetest::EntityOwner eOwner(e);
    e->position[2] = 50;
    // Empties the active list, so the count reflects only this transform.
    OV_BeginFrame();
    OV_TransformEntity(e);
    // Each of the two segments adds its one light per pass, so the count is 2 only if each segment
    // is transformed exactly once.
    EXPECT_EQ(OV_ActiveLights.count, 2);
    EXPECT_TRUE(mb.seg(0).flags & OV_SEG_VISIBLE);
    EXPECT_TRUE(mb.seg(1).flags & OV_SEG_VISIBLE);
  }
}

TEST_F(Entity, ChildWithoutParentFlagIsPlacedByItsParent) {
  ModelBuilder mb(2);
  mb.Link(1, 0);  // segment 0 is the child of segment 1, but lacks the flag
  mb.seg(0).flags &= ~OV_SEG_HAS_PARENT;
  for (int i = 0; i < 2; ++i) mb.SetVertices(i, {{-1, -1, -1}, {1, 1, 1}});
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  OV_SetSegmentPosition(e, 1, 10, 0, 0);
  OV_TransformEntity(e);
  // Segment 1 sits at (10, 0, 0) with an identity turn, so its child ends at x 10 only if it was
  // composed under segment 1.
  EXPECT_EQ(mb.seg(0).worldMatrix[12], 10.0f);
}

TEST_F(Entity, WideAndDeepHierarchiesDoNotExhaustTheStack) {
  // 200000 links: deep makes a single chain, while wide makes 199999 children of segment 0.
  constexpr int kCount = 200000;
  for (bool deep : {false, true}) {
    ModelBuilder mb(kCount);
    for (int i = 1; i < kCount; ++i) {
      OV_Segment& s = mb.seg(i);
      s.flags = OV_SEG_HAS_PARENT;
      if (deep) {
        // Deep: each segment is the only child of the one before it.
        mb.seg(i - 1).firstChild = &s;
      } else {
        // Wide: each segment is prepended to segment 0's child list.
        s.nextSibling = mb.seg(0).firstChild;
        mb.seg(0).firstChild = &s;
      }
      s.localMatrix[12] = 1;  // every link moves one unit along x
    }
    OV_Entity* e = OV_CreateEntity(mb.model(), "E");
    const scenetest::EntityOwner eOwner(e);
    OV_TransformEntity(e);
    // Deep: the one-unit moves add along the chain to 199999; wide: each child sits one unit from
    // the root.
    EXPECT_EQ(mb.seg(kCount - 1).worldMatrix[12], deep ? static_cast<float>(kCount - 1) : 1.0f) << deep;
  }
}

TEST_F(Entity, CreateCopiesTheNameAndStartsPosesFromTheLocalMatrices) {
  ModelBuilder mb(2);
  mb.seg(1).localMatrix[12] = 5;
  mb.seg(1).localMatrix[13] = 6;
  mb.seg(1).localMatrix[14] = 7;
  char name[] = "OBJ1";
  OV_Entity* e = OV_CreateEntity(mb.model(), name);
  const scenetest::EntityOwner eOwner(e);
  // Changing the caller's buffer after creation shows that the name was copied.
  name[0] = 'X';
  EXPECT_STREQ(e->name, "OBJ1");
  EXPECT_EQ(e->model, mb.model());
  // Identity orientation: 1 where k % 5 == 0 (elements 0, 5, 10 and 15), 0 elsewhere.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(e->orientation[k], (k % 5 == 0) ? 1.0f : 0.0f);
  EXPECT_EQ(e->scale[0], 1.0f);
  EXPECT_EQ(e->transforms[1].position[0], 5.0f);
  EXPECT_EQ(e->transforms[1].position[2], 7.0f);
  EXPECT_EQ(e->transforms[1].scale[1], 1.0f);
  EXPECT_EQ(e->transforms[1].rotation[10], 1.0f);
  EXPECT_EQ(e->segmentData[1], 0);
}

// Nothing reaches the driver, even from a model that counts segments it does not hold.
TEST_F(Entity, ModelWithoutSegmentsTransformsNothing) {
  // Static so that the captureless lambda assigned to the driver can count calls.
  static int calls;
  calls = 0;
  OVGFX_Driver.AddFaces = [](OV_Face*, OV_Vertex*, OV_TransformedVertex*, int32_t) { ++calls; };
  for (const int32_t count : {0, 2}) {
    OV_Model empty{};
    // A count of 2 with a null segments pointer: the model claims segments it does not hold.
    empty.segmentCount = count;
    OV_Entity* e = OV_CreateEntity(&empty, "E");
    const scenetest::EntityOwner eOwner(e);
    ASSERT_NE(e, nullptr);
    OV_TransformEntity(e);
    OV_RenderEntity(e);
    EXPECT_EQ(e->transforms, nullptr) << "no segment to hold a transform for";
  }
  EXPECT_EQ(calls, 0);
}

}  // namespace
