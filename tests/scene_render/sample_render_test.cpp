// One whole frame end to end: the bundled sample scene converted by the scene converter,
// loaded, placed with a camera and a head-light, animated, and rendered by the software
// driver at 640x480 on the headless back end in the scene layer's frame order. The front
// page is compared with a reviewed golden image; a failing run writes
// sample_frame.actual.png beside it, and ORVANE_UPDATE_GOLDEN=1 rewrites the golden image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_anim.h"
#include "engine/ov_camera.h"
#include "engine/ov_driver.h"
#include "engine/ov_entity.h"
#include "engine/ov_lights.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_shade.h"
#include "engine/ov_viewport.h"
#include "support/indexed_png.h"
#include "platform/ddraw.h"
#include "render/ov_facepipe.h"
#include "shell/ov_shell.h"
#include "support/test_util.h"

namespace {

namespace fs = std::filesystem;

// Converts the sample in a folder of its own; returns the folder's model file.
std::string ConvertSample(const testutil::TempDir& dir) {
  fs::copy(std::string(ORVANE_SOURCE_DIR) + "/samples", dir.path(), fs::copy_options::recursive);
  const std::string cmd = "cd '" + dir.path() + "' && ORVANE_BACKEND=headless '" + ORVANE_BIN_DIR +
                          "/sceneport' sample.lws SAMPLE.OVM </dev/null >sceneport.out 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << testutil::ReadText(dir.file("sceneport.out"));
  return dir.file("SAMPLE.OVM");
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;  // width x height, row by row
};

// The sample's colours are low indices (shade rows of 32 steps): the grey ramp spreads them.
constexpr int kGreyStep = 8;

Image ReadPage(jblock surface) {
  Image image;
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  EXPECT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  image.width = static_cast<int>(d.dwWidth);
  image.height = static_cast<int>(d.dwHeight);
  image.indices.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.indices[static_cast<size_t>(y * image.width + x)] = static_cast<const uint8_t*>(d.lpSurface)[y * d.lPitch + x];
  surface->Unlock(nullptr);
  return image;
}

TEST(SampleRender, FrameMatchesTheGoldenImage) {
  testutil::TempDir dir;
  ConvertSample(dir);

  // Start-up as the editor does it: window, engine, software driver, tables, display mode.
  ASSERT_NE(OV_CreateMainWindow(nullptr), 0);
  OV_RendererMode = 2;
  OV_Init(7500);
  choosedriver_shared();
  ASSERT_EQ(OV_AllocMaterials(512), 0);
  OV_AllocTables(32);
  OVGFX_AllocTextures(256);
  ASSERT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  OV_Model* model = nullptr;
  {
    testutil::ScopedChdir cd(dir.path());
    model = OV_LoadOVM("SAMPLE.OVM", 0);
  }
  ASSERT_NE(model, nullptr);

  // The head-light and the view as the texture-mapping editor makes them, but over the whole
  // screen and looking at the scene from above and to the side.
  OV_LightList head{};
  OV_InitLights(&head, 1);
  OV_InitLights(&OV_ActiveLights, 1);
  OV_SetLightPosition(&head, 0, 0, 0, 10000);
  OV_LightOn(&head, 0);
  OV_SetLightColor(&head, 0, 1, 1, 1);
  OV_SetLightType(&head, 0, 0);
  OV_SetLightIntensity(&head, 0, 1);
  head.count = 1;

  OV_Viewport viewport{};
  OV_OpenViewport(&viewport, 0, 0, 639, 479, 8);
  OV_SetViewport(&viewport);

  OV_Camera* camera = OV_AllocCamera();
  OV_InitCamera(camera);
  OV_SetCameraPosition(camera, 4.5f, 4.0f, -7.0f);
  OV_SetCameraTarget(camera, 0.0f, 1.2f, 0.0f);
  OV_SetCameraFlags(camera, OV_CAM_FIXED_TARGET);

  OV_Entity* entity = OV_CreateEntity(model, "OBJ1");
  OV_SetEntityFrame(entity, 20);  // the base a third along its move and turn, the pyramid spun
  OV_RotateEntity(entity, 0, 15, 0);

  // One frame in the scene layer's order.
  OV_SetActiveCamera(camera);
  OVGFX_SetActivePage(1);
  OVGFX_SetClip(OV_CurrentViewport.x1, OV_CurrentViewport.y1, OV_CurrentViewport.x2, OV_CurrentViewport.y2);
  OVGFX_SetColor(0);
  OVGFX_Bar(OV_CurrentViewport.x1, OV_CurrentViewport.y1, OV_CurrentViewport.x2, OV_CurrentViewport.y2);
  OV_BeginFrame();
  OV_SetLightPosition(&head, 0, camera->position[0], camera->position[1], camera->position[2]);
  OV_TransformLights(&head);
  OV_TransformEntity(entity);
  OV_RenderEntity(entity);
  const int32_t triangles = OV_PolygonCount;
  OVGFX_RenderList();
  OVGFX_Flip(1);

  EXPECT_GT(triangles, 10) << "the faces of the sample's 34 that are turned to the camera";
  EXPECT_LT(triangles, 34) << "faces turned away are not drawn";
  for (int i = 0; i < model->segmentCount; ++i)
    if (model->segments[i].faceCount > 0) {
      EXPECT_TRUE(model->segments[i].flags & OV_SEG_VISIBLE) << i;
    }

  const Image frame = ReadPage(OV_PrimarySurface);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  const std::string golden = std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/scene/sample_frame.png";
  bool updated = false;
  const auto match = testutil::MatchesGolden(golden, frame.width, frame.height, frame.indices, kGreyStep, &updated);
  if (updated) GTEST_SKIP() << "golden image rewritten: " << golden;
  EXPECT_TRUE(match);
}

}  // namespace
