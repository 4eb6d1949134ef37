// One whole frame end to end under each driver: the bundled sample scene converted by the
// scene converter, loaded, placed with a camera and a head-light, animated, and rendered at
// 640x480 on the headless back end in the scene layer's frame order. Each front page is
// compared with a reviewed golden image; a failing run writes <name>.actual.png beside it,
// and ORVANE_UPDATE_GOLDEN=1 rewrites the golden images. The two drivers' frames show the
// same silhouettes.
#include <gtest/gtest.h>

#include <string>

#include "engine/ov_model.h"
#include "sample_scene.h"
#include "support/indexed_png.h"
#include "support/rgb565_png.h"
#include "support/test_util.h"

namespace {

// The sample's colours are low indices (shade rows of 32 steps): the grey ramp spreads them.
constexpr int kGreyStep = 8;

const std::string kSoftwareGolden = std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/scene/sample_frame.png";
const std::string kD3DGolden = std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/scene/sample_frame_d3d.png";

void ExpectFacesOfTheSample(int32_t faces) {
  EXPECT_GT(faces, 10) << "the faces of the sample's 34 that are turned to the camera";
  EXPECT_LT(faces, 34) << "faces turned away are not drawn";
}

TEST(SampleRender, FrameMatchesTheGoldenImage) {
  testutil::TempDir dir;
  samplescene::Convert(dir);
  OV_Model* model = samplescene::StartAndLoad(2, dir);
  ASSERT_NE(model, nullptr);
  ExpectFacesOfTheSample(samplescene::RenderFrame(model));
  OV_FreeModel(model);  // the frame stays on the page

  const samplescene::Page frame = samplescene::ReadFrontPage();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  bool updated = false;
  const auto match = testutil::MatchesGolden(kSoftwareGolden, frame.width, frame.height, frame.indices, kGreyStep,
                                             &updated);
  if (updated) GTEST_SKIP() << "golden image rewritten: " << kSoftwareGolden;
  EXPECT_TRUE(match);
}

TEST(SampleRender, Direct3DFrameMatchesItsGoldenAndTheSoftwareSilhouettes) {
  testutil::TempDir dir;
  samplescene::Convert(dir);
  OV_Model* model = samplescene::StartAndLoad(6, dir);
  ASSERT_NE(model, nullptr);
  ExpectFacesOfTheSample(samplescene::RenderFrame(model));
  OV_FreeModel(model);  // the frame stays on the page

  const samplescene::Page frame = samplescene::ReadFrontPage();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  ASSERT_EQ(frame.rgb565.size(), 640u * 480u);
  bool updated = false;
  const auto match = testutil::MatchesGolden565(kD3DGolden, frame.width, frame.height, frame.rgb565, &updated);
  if (updated) GTEST_SKIP() << "golden image rewritten: " << kD3DGolden;
  EXPECT_TRUE(match);

  // Covered pixels (anything but the black background) of both drivers' frames.
  int width = 0, height = 0;
  std::vector<uint8_t> software;
  ASSERT_TRUE(testutil::ReadIndexedPng(kSoftwareGolden, &width, &height, &software));
  ASSERT_EQ(software.size(), frame.rgb565.size());
  int both = 0, either = 0;
  for (size_t i = 0; i < software.size(); ++i) {
    const bool a = software[i] != 0, b = frame.rgb565[i] != 0;
    both += a && b;
    either += a || b;
  }
  ASSERT_GT(either, 10000);
  EXPECT_GT(static_cast<double>(both) / either, 0.97) << both << " of " << either << " covered pixels agree";
}

}  // namespace
