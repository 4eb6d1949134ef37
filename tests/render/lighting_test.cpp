// Software lighting values of faces and vertices.
#include <gtest/gtest.h>

#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_lighting.h"
#include "engine/ov_lights.h"
#include "render/ov_facepipe.h"

namespace {

OV_Light Directional(int32_t dx, int32_t dy, int32_t dz, float intensity) {
  OV_Light l{};
  l.type = 0;
  l.on = 1;
  l.direction[0] = dx;
  l.direction[1] = dy;
  l.direction[2] = dz;
  l.intensity = intensity;
  return l;
}

OV_Light Point(float x, float y, float z, float range, float falloff) {
  OV_Light l{};
  l.type = 1;
  l.on = 1;
  l.viewPosition[0] = x;
  l.viewPosition[1] = y;
  l.viewPosition[2] = z;
  l.range = range;
  l.falloff = falloff;
  l.intensity = 99.0f;  // not used by point lights
  return l;
}

class LightingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    face_ = {};
    face_.nz = 1024;
    tv_ = {};
    tv_.cx = 0;
    tv_.cy = 0;
    tv_.z = 10;
    OV_CurTransformed[0] = &tv_;
    OV_AmbientLevel = 0;
    OV_OneSided = 1;
  }
  void Use(std::vector<OV_Light> lights) {
    lights_ = std::move(lights);
    OV_ActiveLights.lights = lights_.data();
    OV_ActiveLights.count = static_cast<int32_t>(lights_.size());
    OV_ActiveLights.max = OV_ActiveLights.count;
  }
  OV_Face face_;
  OV_TransformedVertex tv_;
  std::vector<OV_Light> lights_;
};

TEST_F(LightingTest, AmbientAloneIsClamped) {
  Use({});
  const struct {
    int32_t ambient, level;
  } cases[] = {{0, 0}, {300, 300}, {5000, 1023}, {-5000, -1023}, {1024, 1023}};
  for (const auto& c : cases) {
    OV_AmbientLevel = c.ambient;
    EXPECT_EQ(OV_FaceLight(&face_), c.level) << c.ambient;
  }
}

TEST_F(LightingTest, DirectionalLights) {
  const struct {
    int16_t nz;
    int32_t dirZ;
    float intensity;
    int32_t oneSided, ambient, level;
  } cases[] = {
      {1024, 1024, 1.0f, 1, 0, 1023},      // straight on: 1024, clamped to 1023
      {1024, 1024, 0.5f, 1, 0, 512},
      {1024, 512, 1.0f, 1, 100, 612},
      {-1024, 1024, 0.5f, 0, 0, 512},      // facing away, two-sided: as much as facing it
      {-1024, 1024, 0.5f, 1, 0, 0},        // facing away, one-sided: nothing
      {1024, 1023, 0.333f, 1, 0, 340},     // d = 1023, 1023 x 0.333 = 340.659 truncated
      {-1, 1024, 1.0f, 0, 0, 1},           // s = -1024 >> 10 = -1, two-sided: 1
      {-1, 1, 1.0f, 0, 0, 1},              // s = -1 >> 10 = -1 (rounding down), two-sided: 1
      {1024, 1024, -0.25f, 1, 0, -256},    // truncation toward zero of a negative sum
  };
  for (const auto& c : cases) {
    face_.nz = c.nz;
    OV_OneSided = c.oneSided;
    OV_AmbientLevel = c.ambient;
    Use({Directional(0, 0, c.dirZ, c.intensity)});
    EXPECT_EQ(OV_FaceLight(&face_), c.level) << c.nz << " " << c.dirZ << " " << c.intensity;
  }
}

TEST_F(LightingTest, PointLightsUseRangeAndFalloff) {
  // The light at z = 10 + d from a vertex at z = 10.
  const struct {
    float distance, range, falloff;
    int32_t level;
  } cases[] = {
      {5.0f, 10.0f, 20.0f, 100},   // (10 - 5) x 20
      {10.0f, 10.0f, 20.0f, 0},    // exactly at the range: nothing
      {12.0f, 10.0f, 20.0f, 0},
      {0.0f, 10.0f, 20.0f, 200},   // at the vertex
      {5.0f, 10.0f, -3.0f, 0},     // negative contribution raised to 0
  };
  for (const auto& c : cases) {
    Use({Point(0, 0, 10.0f + c.distance, c.range, c.falloff)});
    EXPECT_EQ(OV_FaceLight(&face_), c.level) << c.distance;
    OV_Vertex v{};
    EXPECT_EQ(OV_VertexLight(&v, &tv_), c.level) << "vertex " << c.distance;
  }
}

TEST_F(LightingTest, LightsSwitchedOffAreSkippedAndLevelsAdd) {
  OV_Light off = Directional(0, 0, 1024, 1.0f);
  off.on = 0;
  OV_Light offPoint = Point(0, 0, 10, 100, 100);
  offPoint.on = 0;
  Use({off, offPoint, Directional(0, 0, 1024, 0.25f), Point(0, 0, 12, 10, 10)});
  EXPECT_EQ(OV_FaceLight(&face_), 256 + 80);
}

TEST_F(LightingTest, VertexLightUsesItsOwnNormalAndPosition) {
  OV_Vertex v{};
  v.nx = 1024;
  OV_TransformedVertex at{};
  at.z = 0;
  Use({Directional(512, 0, 0, 1.0f), Point(3, 4, 0, 10, 1)});
  // 512 from the directional light, (10 - 5) x 1 from the point light 5 away.
  EXPECT_EQ(OV_VertexLight(&v, &at), 517);
}

}  // namespace
