/*
 * Helpers that take the bundled sample through one frame. Convert copies the samples into a folder
 * and runs the scene converter. StartAndLoad brings up the window, engine, driver, tables and
 * display mode, then loads the converted model. RenderFrame sets up lights, viewport, camera and
 * one entity and draws a frame. ReadFrontPage locks the primary surface and copies out its pixels.
 * They are meant to be called in that order: the model file comes from Convert, the engine state
 * from StartAndLoad, and the page that is read is the one RenderFrame flipped to the front.
 */
#include "sample_scene.h"

#include <cstdlib>
#include <filesystem>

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
#include "platform/ddraw.h"
#include "render/ov_facepipe.h"
#include "scene/scene_helpers.h"
#include "support/program_run.h"
#include "shell/ov_shell.h"

namespace samplescene {

namespace fs = std::filesystem;

std::string Convert(const testutil::TempDir& dir) {
  fs::copy(std::string(ORVANE_SOURCE_DIR) + "/samples", dir.path(), fs::copy_options::recursive);
  // A nonzero exit is reported together with the program's output but does not stop the test, so
  // the returned path may name a file that was never written.
  const testutil::ProgramEnd r = testutil::RunProgram(testutil::SceneportRun(dir.path(), {"sample.lws", "SAMPLE.OVM"}));
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  return dir.file("SAMPLE.OVM");
}

OV_Model* StartAndLoad(int32_t mode, const testutil::TempDir& dir) {
  EXPECT_NE(OV_CreateMainWindow(nullptr), 0);
  OV_RendererMode = mode;
  // Only mode 6 turns on hardware mode, and the check after choosedriver_shared expects the
  // requested mode to have been kept.
  OV_HardwareMode = mode == 6;
  OV_Init(7500);
  choosedriver_shared();
  EXPECT_EQ(OV_RendererMode, mode);
  EXPECT_EQ(OV_AllocMaterials(512), 0);
  OV_AllocTables(32);
  OVGFX_AllocTextures(256);
  EXPECT_EQ(OVGFX_SetMode(640, 480, 60), 1);
  // The directory change lasts until the return, long enough for OV_LoadOVM to resolve the
  // relative name.
  testutil::ScopedChdir cd(dir.path());
  return OV_LoadOVM("SAMPLE.OVM", 0);
}

int32_t RenderFrame(OV_Model* model) {
  // The head-light and the view as the texture-mapping editor makes them, but over the whole
  // screen and looking at the scene from above and to the side.
  static OV_LightList head{};
  OV_InitLights(&head, 1);
  OV_InitLights(&OV_ActiveLights, 1);
  OV_SetLightPosition(&head, 0, 0, 0, 10000);
  OV_LightOn(&head, 0);
  OV_SetLightColor(&head, 0, 1, 1, 1);
  OV_SetLightType(&head, 0, 0);
  OV_SetLightIntensity(&head, 0, 1);
  // The count is set by hand after the calls that set up light 0.
  head.count = 1;

  static OV_Viewport viewport{};
  // Flag 8 without OV_VP_NO_BUFFER opens a view with a page block; the inclusive corners 639 and
  // 479 cover the whole 640x480 screen.
  OV_OpenViewport(&viewport, 0, 0, 639, 479, 8);
  OV_SetViewport(&viewport);

  OV_Camera* camera = OV_AllocCamera();
  OV_InitCamera(camera);
  OV_SetCameraPosition(camera, 4.5f, 4.0f, -7.0f);
  OV_SetCameraTarget(camera, 0.0f, 1.2f, 0.0f);
  OV_SetCameraFlags(camera, OV_CAM_FIXED_TARGET);

  OV_Entity* entity = OV_CreateEntity(model, "OBJ1");
  // The owner releases the entity when RenderFrame returns, after the frame has been flipped.
  const scenetest::EntityOwner entityOwner(entity);
  OV_SetEntityFrame(entity, 20);  // the base a third along its move and turn, the pyramid spun
  OV_RotateEntity(entity, 0, 15, 0);

  // One frame in the scene layer's order.
  OV_SetActiveCamera(camera);
  OVGFX_SetActivePage(1);
  // The clip window comes from the current viewport that was just set, before page 1 is cleared to
  // colour 0.
  OVGFX_SetClip(OV_CurrentViewport.x1, OV_CurrentViewport.y1, OV_CurrentViewport.x2, OV_CurrentViewport.y2);
  OVGFX_SetColor(0);
  OVGFX_ClearScreen();
  OV_BeginFrame();
  // The head-light follows the camera, placed after OV_BeginFrame and before the lights are
  // transformed for the frame.
  OV_SetLightPosition(&head, 0, camera->position[0], camera->position[1], camera->position[2]);
  OV_TransformLights(&head);
  OV_TransformEntity(entity);
  OV_RenderEntity(entity);
  // Read before OVGFX_RenderList, so it counts the faces that were submitted.
  const int32_t faces = OV_PolygonCount;
  OVGFX_RenderList();
  OVGFX_Flip(1);

  for (int i = 0; i < model->segmentCount; ++i)
    if (model->segments[i].faceCount > 0) {
      // Each segment that has faces must be flagged visible after the frame; segments without
      // faces, such as a null object, are skipped.
      EXPECT_TRUE(model->segments[i].flags & OV_SEG_VISIBLE) << i;
    }
  return faces;
}

Page ReadFrontPage() {
  Page page;
  jblock surface = OV_PrimarySurface;
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  EXPECT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  page.width = static_cast<int>(d.dwWidth);
  page.height = static_cast<int>(d.dwHeight);
  // A 16-bit format fills rgb565, and any other format is read as one byte per pixel into indices.
  // Each row starts at its own lPitch offset, which may be wider than the row.
  const bool wide = d.ddpfPixelFormat.dwRGBBitCount == 16;
  for (int y = 0; y < page.height; ++y) {
    const auto* row = static_cast<const uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch;
    for (int x = 0; x < page.width; ++x) {
      if (wide) page.rgb565.push_back(reinterpret_cast<const uint16_t*>(row)[x]);
      else page.indices.push_back(row[x]);
    }
  }
  surface->Unlock(nullptr);
  return page;
}

}  // namespace samplescene
