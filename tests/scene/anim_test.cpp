/*
 * Checks keyframe animation of entity segments: key search and looping, linear and spline position
 * keys against a double-precision Kochanek-Bartels reference, the Hermite basis, quaternion slerp
 * and matrix conversion, and relative rotation keys made absolute. Some tests attach test-owned
 * key arrays to a ModelBuilder model, create an entity, call OV_SetEntityFrame and read
 * e->transforms. Others call the interpolation functions directly with a chosen key pair. The
 * segment holds the key arrays by pointer, so they live for the whole test while each entity is
 * held by an EntityOwner.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ov_anim.h"
#include "engine/ov_entity.h"
#include "engine/ov_matrix.h"
#include "scene_helpers.h"

namespace {

using scenetest::ModelBuilder;

// Zero-initialised key; the tests set flag 0x80 on the later key of a pair to make the step into
// it linear.
OV_VectorKey VKey(int32_t frame, float x, float y = 0, float z = 0, uint16_t flags = 0) {
  OV_VectorKey k{};
  k.header.frame = frame;
  k.header.flags = flags;
  k.value[0] = x;
  k.value[1] = y;
  k.value[2] = z;
  return k;
}

// Sets absolute to the same quaternion as rotation; RotationKeysAreMadeAbsoluteAndSlerped
// overwrites absolute to see entity creation rebuild it.
OV_RotationKey RKey(int32_t frame, float x, float y, float z, float w) {
  OV_RotationKey k{};
  k.header.frame = frame;
  k.rotation[0] = k.absolute[0] = x;
  k.rotation[1] = k.absolute[1] = y;
  k.rotation[2] = k.absolute[2] = z;
  k.rotation[3] = k.absolute[3] = w;
  return k;
}

// Poses a one-segment model with these position keys at the frame; returns the x position.
float PositionAt(std::vector<OV_VectorKey> keys, int32_t frame, uint32_t flags = 0) {
  ModelBuilder mb(1);
  mb.seg(0).positionKeys = keys.data();
  mb.seg(0).positionKeyCount = static_cast<int32_t>(keys.size());
  mb.seg(0).flags = flags;
  // lastFrame 0 doesn't set the loop length: in KeySearchAndFrameWrap, frame 25 loops to 5 (value
  // 50) and frame 47 to 7 (value 70), modulo the last key's frame 20, while frame 20 itself stays
  // at 200.
  mb.model()->lastFrame = 0;
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  OV_SetEntityFrame(e, frame);
  return e->transforms[0].position[0];
}

TEST(Anim, KeySearchAndFrameWrap) {
  // Linear keys so that the value tells the pair and t: 0 -> 0, 10 -> 100, 20 -> 200.
  const std::vector<OV_VectorKey> keys = {VKey(0, 0), VKey(10, 100, 0, 0, 0x80), VKey(20, 200, 0, 0, 0x80)};
  struct Case {
    const char* what;
    int32_t frame;
    uint32_t flags;
    float x;
  } cases[] = {
      {"past the end holds the last key", 25, 0, 200},
      {"past the end wraps with the loop flag", 25, OV_SEG_LOOP, 50},
      {"the last key itself does not wrap", 20, OV_SEG_LOOP, 200},
      {"a key exactly", 10, 0, 100},
      {"between keys", 13, 0, 130},
      {"far past the end wraps again", 47, OV_SEG_LOOP, 70},
      {"before the first key", -5, 0, 0},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(PositionAt(keys, c.frame, c.flags), c.x) << c.what;

  // OV_FindKeys gives the last pair (1, 2) past the end and (0, 0) before the first key; with a
  // count of 1 only key 0 is seen, so (0, 0) even at frame 15.
  int32_t a = -1, b = -1;
  OV_FindKeys(keys.data(), 25, &a, &b, 3);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  OV_FindKeys(keys.data(), 5, &a, &b, 3);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  const std::vector<OV_VectorKey> late = {VKey(10, 1), VKey(20, 2)};
  OV_FindKeys(late.data(), 0, &a, &b, 2);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_FLOAT_EQ(PositionAt(late, 0), 1) << "before the first key: its value";
  OV_FindKeys(late.data(), 15, &a, &b, 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

// One key holds at every frame and the pivot is subtracted: (3, 4, 5) - (1, 0, -1) = (2, 4, 6).
TEST(Anim, SingleKeyHoldsAndPivotIsSubtracted) {
  std::vector<OV_VectorKey> keys = {VKey(7, 3, 4, 5)};
  ModelBuilder mb(1);
  mb.seg(0).positionKeys = keys.data();
  mb.seg(0).positionKeyCount = 1;
  mb.seg(0).pivot[0] = 1;
  mb.seg(0).pivot[2] = -1;
  mb.model()->lastFrame = 7;
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  for (int32_t frame : {0, 7, 100}) {
    OV_SetEntityFrame(e, frame);
    EXPECT_FLOAT_EQ(e->transforms[0].position[0], 2);
    EXPECT_FLOAT_EQ(e->transforms[0].position[1], 4);
    EXPECT_FLOAT_EQ(e->transforms[0].position[2], 6);
  }
}

// Kochanek-Bartels written the textbook way: halved tangent weights and the spacing
// adjustment 2 N / (N_prev + N), in double.
struct Tcb {
  double t, c, b;
};
// Takes s as the fraction through segment i to i + 1 and builds Hermite tangents from the TCB
// weights: the outgoing one at i mixes the previous and current chords, the incoming one at j the
// current and next, each scaled by 2 n / (n + neighbour spacing). At the first and last key the
// current chord stands in for the missing one, unscaled. With zero TCB and equal spacing this is
// Catmull-Rom, tangent (next - previous) / 2.
double ReferenceKB(const std::vector<int>& frames, const std::vector<double>& values, const std::vector<Tcb>& tcb,
                   double frame) {
  // Frames at or past the second-last key stay on the last segment.
  size_t i = 0;
  while (i + 2 < frames.size() && frame >= frames[i + 1]) ++i;
  const size_t j = i + 1;
  const double n = frames[j] - frames[i];
  const double s = (frame - frames[i]) / n;
  const double d = values[j] - values[i];
  // Outgoing tangent at key i.
  double out;
  {
    const Tcb& k = tcb[i];
    // At the outgoing end continuity raises the in weight and lowers the out weight; the incoming
    // end below swaps continuity's sign.
    const double wIn = (1 - k.t) * (1 + k.c) * (1 + k.b) / 2;
    const double wOut = (1 - k.t) * (1 - k.c) * (1 - k.b) / 2;
    if (i == 0) {
      out = (wIn + wOut) * d;
    } else {
      const double nPrev = frames[i] - frames[i - 1];
      out = (wIn * (values[i] - values[i - 1]) + wOut * d) * (2 * n / (nPrev + n));
    }
  }
  // Incoming tangent at key j.
  double in;
  {
    const Tcb& k = tcb[j];
    const double wIn = (1 - k.t) * (1 - k.c) * (1 + k.b) / 2;
    const double wOut = (1 - k.t) * (1 + k.c) * (1 - k.b) / 2;
    if (j + 1 == frames.size()) {
      in = (wIn + wOut) * d;
    } else {
      const double nNext = frames[j + 1] - frames[j];
      in = (wIn * d + wOut * (values[j + 1] - values[j])) * (2 * n / (n + nNext));
    }
  }
  const double h1 = 2 * s * s * s - 3 * s * s + 1, h2 = -2 * s * s * s + 3 * s * s;
  const double h3 = s * s * s - 2 * s * s + s, h4 = s * s * s - s * s;
  return h1 * values[i] + h2 * values[j] + h3 * out + h4 * in;
}

// Spacings 3, 7 and 4 make every interior spacing factor differ from 1; y is twice x, so both
// components are checked. Flags 0 select the spline.
TEST(Anim, SplineMatchesKochanekBartelsOnUnequalSpacing) {
  const std::vector<int> frames = {0, 3, 10, 14};
  const std::vector<double> values = {0, 30, -20, 5};
  const std::vector<std::vector<Tcb>> settings = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{0.3, -0.2, 0.5}, {-0.4, 0.6, -0.3}, {0.2, 0.1, 0.7}, {0.5, -0.5, 0.0}},
  };
  for (const auto& tcb : settings) {
    std::vector<OV_VectorKey> keys;
    for (size_t k = 0; k < frames.size(); ++k) {
      keys.push_back(VKey(frames[k], static_cast<float>(values[k]), static_cast<float>(2 * values[k])));
      keys.back().header.tension = static_cast<float>(tcb[k].t);
      keys.back().header.continuity = static_cast<float>(tcb[k].c);
      keys.back().header.bias = static_cast<float>(tcb[k].b);
    }
    for (int frame = 0; frame <= 14; ++frame) {
      const double expected = ReferenceKB(frames, values, tcb, frame);
      ModelBuilder mb(1);
      mb.seg(0).positionKeys = keys.data();
      mb.seg(0).positionKeyCount = 4;
      mb.model()->lastFrame = 14;
      OV_Entity* e = OV_CreateEntity(mb.model(), "E");
      const scenetest::EntityOwner eOwner(e);
      OV_SetEntityFrame(e, frame);
      EXPECT_NEAR(e->transforms[0].position[0], expected, 1e-3) << "frame " << frame;
      EXPECT_NEAR(e->transforms[0].position[1], 2 * expected, 2e-3) << "frame " << frame;
    }
  }
}

TEST(Anim, CatmullRomOnEqualSpacing) {
  const std::vector<OV_VectorKey> keys = {VKey(0, 0), VKey(10, 10), VKey(20, 40)};
  float out[3];
  // Pair 1-2 at frame 15, t = 0.5, basis 0.5, 0.5, 0.125, -0.125; key 2 is the last key, so its
  // incoming tangent is the chord D.
  OV_InterpolatePosition(keys.data(), 15, 1, 2, out, 2);
  // t = 0.5: T_A = (40 - 0) / 2 = 20, T_B = D = 30.
  const float h1 = 0.5f, h2 = 0.5f, h3 = 0.125f, h4 = -0.125f;
  EXPECT_FLOAT_EQ(out[0], h1 * 10 + h2 * 40 + h3 * 20 + h4 * 30);
}

TEST(Anim, FullTensionGivesZeroTangents) {
  std::vector<OV_VectorKey> keys = {VKey(0, 0), VKey(4, 8), VKey(10, -6), VKey(12, 50)};
  // Tension 1 zeroes the factor (1 - t) in every weight, so both tangents vanish and only h1 and
  // h2 remain.
  for (auto& k : keys) k.header.tension = 1;
  for (int frame : {1, 5, 9, 11}) {
    int32_t a, b;
    OV_FindKeys(keys.data(), frame, &a, &b, 4);
    const float t = static_cast<float>(frame - keys[a].header.frame) /
                    static_cast<float>(keys[b].header.frame - keys[a].header.frame);
    float h1, h2, h3, h4, out[3];
    OV_HermiteBasis(t, &h1, &h2, &h3, &h4);
    OV_InterpolatePosition(keys.data(), frame, a, b, out, 3);
    EXPECT_FLOAT_EQ(out[0], h1 * keys[a].value[0] + h2 * keys[b].value[0]) << frame;
  }
}

TEST(Anim, KeysOnOneFrameFollowTheInterpolationRule) {
  // Two keys on one frame at the end (0/10/10, values 0/5/9): at frame 10 the pair is keys 1
  // and 2 with t = 0, so key 1's value, spline and linear alike; past the end the same.
  for (uint16_t flags : {uint16_t{0}, uint16_t{0x80}}) {
    SCOPED_TRACE(flags ? "linear" : "spline");
    const std::vector<OV_VectorKey> keys = {VKey(0, 0), VKey(10, 5, 0, 0, flags), VKey(10, 9, 0, 0, flags)};
    EXPECT_FLOAT_EQ(PositionAt(keys, 10), 5);
    EXPECT_FLOAT_EQ(PositionAt(keys, 15), 5);
    float out[3];
    // OV_InterpolateScale follows the same rule for the pair (1, 2) at t = 0.
    OV_InterpolateScale(keys.data(), 10, 1, 2, out, 2);
    EXPECT_FLOAT_EQ(out[0], 5);
  }
  // Two keys on the first frame and two on the last: every frame gives a finite value, and
  // before the first key the first key's value.
  const std::vector<OV_VectorKey> keys = {VKey(0, 1), VKey(0, 2), VKey(10, 3), VKey(10, 4)};
  for (int frame : {-3, 0, 4, 10, 15}) EXPECT_TRUE(std::isfinite(PositionAt(keys, frame))) << frame;
  // Frame 0 takes the pair (1, 2) at t = 0, giving 2; frame 15, past the end, gives key 2's 3, not
  // the last key's 4.
  EXPECT_FLOAT_EQ(PositionAt(keys, -3), 1);
  EXPECT_FLOAT_EQ(PositionAt(keys, 0), 2);
  EXPECT_FLOAT_EQ(PositionAt(keys, 15), 3);
  // Three keys on one frame: the spacing factors there would be 0/0.
  const std::vector<OV_VectorKey> three = {VKey(0, 0), VKey(10, 5), VKey(10, 7), VKey(10, 9)};
  // Frame 10 gives key 2's value 7, and it is finite.
  EXPECT_FLOAT_EQ(PositionAt(three, 10), 7);
}

TEST(Anim, LinearKeyAndLerp) {
  EXPECT_FLOAT_EQ(OV_Lerp(2, 10, 0.25f), 4);
  const std::vector<OV_VectorKey> keys = {VKey(0, 1, 2, 3), VKey(8, 9, -6, 3, 0x80)};
  float out[3];
  // Frame 2 of the 0 to 8 pair is t = 0.25: x 1 to 9 gives 3, y 2 to -6 gives 0, z stays 3; all
  // exact in float, hence EXPECT_EQ.
  OV_InterpolateScale(keys.data(), 2, 0, 1, out, 1);
  EXPECT_EQ(out[0], 3.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 3.0f);
}

TEST(Anim, HermiteWeights) {
  float h1, h2, h3, h4;
  // At t = 0.25: h1 = 2t^3 - 3t^2 + 1, h2 = -2t^3 + 3t^2, h3 = t^3 - 2t^2 + t, h4 = t^3 - t^2,
  // each exact in binary.
  OV_HermiteBasis(0.25f, &h1, &h2, &h3, &h4);
  EXPECT_FLOAT_EQ(h1, 0.84375f);
  EXPECT_FLOAT_EQ(h2, 0.15625f);
  EXPECT_FLOAT_EQ(h3, 0.140625f);
  EXPECT_FLOAT_EQ(h4, -0.046875f);
}

// The angle of a rotation matrix about z, in degrees.
double ZAngle(const float* m) { return std::atan2(m[1], m[0]) * 180 / M_PI; }

TEST(Anim, SlerpHalfwayAlongNinetyDegreesGivesFortyFive) {
  const float s = static_cast<float>(std::sin(M_PI / 4)), c = static_cast<float>(std::cos(M_PI / 4));
  // Quaternions are x, y, z, w; the identity has w = 1.
  const float q1[4] = {0, 0, 0, 1};
  const float q2[4] = {0, 0, s, c};  // 90 degrees about z
  float q[4], m[16];
  OV_QuatSlerp(q, q1, q2, 0.5f, 0);
  OV_QuatToMatrix(q, m);
  EXPECT_NEAR(std::fabs(ZAngle(m)), 45.0, 1e-4);
  OV_QuatToMatrix(q2, m);
  EXPECT_NEAR(std::fabs(ZAngle(m)), 90.0, 1e-4);
}

TEST(Anim, SlerpTakesTheShortArcWhenTheDotIsNegative) {
  // 170 degrees about z, and the same turn written with the opposite sign: -q.
  const double half = 85 * M_PI / 180;
  const float q1[4] = {0, 0, 0, 1};
  // Since cos 85 > 0, the dot of q1 and q2 is -cos 85, which is negative.
  const float q2[4] = {0, 0, static_cast<float>(-std::sin(half)), static_cast<float>(-std::cos(half))};
  float q[4], m[16];
  OV_QuatSlerp(q, q1, q2, 0.5f, 0);
  OV_QuatToMatrix(q, m);
  EXPECT_NEAR(std::fabs(ZAngle(m)), 85.0, 1e-3) << "halfway along the 170 degree arc, not the 190 one";
  // Identical keys take the linear branch and return the key exactly.
  const float k[4] = {0.1f, 0.2f, 0.3f, 0.927362f};
  OV_QuatSlerp(q, k, k, 0.37f, 0);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(q[i], k[i]);
}

TEST(Anim, QuatToMatrix) {
  const float zero[4] = {0, 0, 0, 0};
  float m[16];
  OV_QuatToMatrix(zero, m);
  // A zero quaternion gives the identity; i % 5 == 0 picks the diagonal 0, 5, 10, 15.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  // An unnormalised quaternion gives the same rotation as its unit form.
  const float q[4] = {0, 0, 2 * static_cast<float>(std::sin(M_PI / 6)), 2 * static_cast<float>(std::cos(M_PI / 6))};
  OV_QuatToMatrix(q, m);
  EXPECT_NEAR(std::fabs(ZAngle(m)), 60.0, 1e-4);
  EXPECT_EQ(m[15], 1.0f);
}

TEST(Anim, RotationKeysAreMadeAbsoluteAndSlerped) {
  // Two relative turns of 90 degrees about z: absolute 90 and 180.
  const float s = static_cast<float>(std::sin(M_PI / 4)), c = static_cast<float>(std::cos(M_PI / 4));
  std::vector<OV_RotationKey> keys = {RKey(0, 0, 0, 0, 1), RKey(10, 0, 0, s, c), RKey(20, 0, 0, s, c)};
  // Overwriting absolute with -9 shows entity creation rewrites it: 90 and 90 more make key 2's
  // absolute (0, 0, 1, 0), 180 degrees.
  for (auto& k : keys) k.absolute[0] = k.absolute[1] = k.absolute[2] = k.absolute[3] = -9;
  ModelBuilder mb(1);
  mb.seg(0).rotationKeys = keys.data();
  mb.seg(0).rotationKeyCount = 3;
  mb.seg(0).flags = OV_SEG_LOOP;
  mb.model()->lastFrame = 20;
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  EXPECT_NEAR(keys[2].absolute[2], 1.0f, 1e-6f);
  EXPECT_NEAR(keys[2].absolute[3], 0.0f, 1e-6f);
  struct {
    int32_t frame;
    double angle;
  } cases[] = {{0, 0}, {5, 45}, {10, 90}, {15, 135}, {20, 180}, {25, 45}};
  // With the loop flag frame 25 wraps to 5, which gives 45 degrees.
  for (const auto& x : cases) {
    OV_SetEntityFrame(e, x.frame);
    EXPECT_NEAR(std::fabs(ZAngle(e->transforms[0].rotation)), x.angle, 1e-3) << x.frame;
  }
}

TEST(Anim, SegmentsWithoutKeysKeepTheirPose) {
  std::vector<OV_VectorKey> scale = {VKey(0, 1, 1, 1), VKey(10, 3, 3, 3, 0x80)};
  ModelBuilder mb(2);
  mb.seg(0).scaleKeys = scale.data();
  mb.seg(0).scaleKeyCount = 2;
  mb.model()->lastFrame = 10;
  OV_Entity* e = OV_CreateEntity(mb.model(), "E");
  const scenetest::EntityOwner eOwner(e);
  // Segment 0 has only scale keys and segment 1 none, so these positions survive
  // OV_SetEntityFrame; linear scale 1 to 3 at frame 5 of 10 gives 2, and segment 1 keeps scale 1.
  OV_SetSegmentPosition(e, 0, 7, 8, 9);
  OV_SetSegmentPosition(e, 1, 1, 2, 3);
  OV_SetEntityFrame(e, 5);
  EXPECT_FLOAT_EQ(e->transforms[0].scale[0], 2);
  EXPECT_EQ(e->transforms[0].position[0], 7.0f);
  EXPECT_EQ(e->transforms[1].position[2], 3.0f);
  EXPECT_EQ(e->transforms[1].scale[0], 1.0f);
}

}  // namespace
