// The full frame of the bundled sample as the texture-mapping editor draws it, through the
// software driver on the headless back end at 640x480: transform and cull, add faces, render
// list. "per_render_list" is the frame's time over the render list's share of it; the second
// benchmark times the render list alone on the same triangles.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ddraw/ovglobal.h"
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
#include "render/ov_facepipe.h"
#include "shell/ov_shell.h"

namespace {

namespace fs = std::filesystem;

struct Scene {
  OV_Entity* entity = nullptr;
  OV_Camera* camera = nullptr;
  OV_LightList head{};
  OV_Viewport viewport{};
  bool ok = false;

  Scene() {
    // The converter lives beside this program; the sample beside this source.
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path samples = fs::path(__FILE__).parent_path().parent_path() / "samples";
    const fs::path work = fs::temp_directory_path() / ("orvane_scene_frame_" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::copy(samples, work, fs::copy_options::recursive);
    setenv("ORVANE_BACKEND", "headless", 1);
    const std::string cmd = "cd '" + work.string() + "' && '" + (bin / "sceneport").string() +
                            "' sample.lws SAMPLE.OVM </dev/null >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;

    OV_CreateMainWindow(nullptr);
    OV_RendererMode = OV_DRIVER_DDRAW2;
    OV_Init(7500);
    choosedriver_shared();
    OV_AllocMaterials(512);
    OV_AllocTables(32);
    OVGFX_AllocTextures(256);
    if (OVGFX_SetMode(640, 480, 60) != 1) return;
    const fs::path here = fs::current_path();
    fs::current_path(work);
    OV_Model* model = OV_LoadOVM("SAMPLE.OVM", 0);
    fs::current_path(here);
    fs::remove_all(work);
    if (!model) return;

    OV_InitLights(&head, 1);
    OV_InitLights(&OV_ActiveLights, 1);
    OV_LightOn(&head, 0);
    head.count = 1;
    OV_OpenViewport(&viewport, 0, 0, 639, 479, 8);
    OV_SetViewport(&viewport);
    camera = OV_AllocCamera();
    OV_InitCamera(camera);
    OV_SetCameraPosition(camera, 4.5f, 4.0f, -7.0f);
    OV_SetCameraTarget(camera, 0.0f, 1.2f, 0.0f);
    OV_SetCameraFlags(camera, OV_CAM_FIXED_TARGET);
    entity = OV_CreateEntity(model, "OBJ1");
    OV_SetEntityFrame(entity, 20);
    ok = true;
  }

  // Everything of a frame before the render list.
  void Submit() {
    OV_SetActiveCamera(camera);
    OVGFX_SetActivePage(1);
    OVGFX_SetClip(viewport.x1, viewport.y1, viewport.x2, viewport.y2);
    OVGFX_SetColor(0);
    OVGFX_Bar(viewport.x1, viewport.y1, viewport.x2, viewport.y2);
    OV_BeginFrame();
    OV_SetLightPosition(&head, 0, camera->position[0], camera->position[1], camera->position[2]);
    OV_TransformLights(&head);
    OV_TransformEntity(entity);
    OV_RenderEntity(entity);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_SampleFrame(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("the sample could not be converted, loaded or shown");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration total{}, list{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    OV_RotateEntity(s.entity, 0, 1, 0);
    s.Submit();
    const auto t1 = Clock::now();
    OVGFX_RenderList();
    const auto t2 = Clock::now();
    total += t2 - t0;
    list += t2 - t1;
  }
  state.counters["triangles"] = OV_PolygonCount;
  if (list.count() > 0)
    state.counters["per_render_list"] = static_cast<double>(total.count()) / static_cast<double>(list.count());
}
BENCHMARK(BM_SampleFrame)->Unit(benchmark::kMicrosecond);

void BM_SampleRenderListOnly(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("the sample could not be converted, loaded or shown");
    return;
  }
  s.Submit();  // the render list leaves the frame's triangles in place for the next call
  for (auto _ : state) OVGFX_RenderList();
  state.counters["triangles"] = OV_PolygonCount;
}
BENCHMARK(BM_SampleRenderListOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
