// Per-frame cost of the scene layer: transform, cull and project a 100,000-vertex model, with
// its normals kept or turned with the segments (the flag of environment-mapped models).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ddraw/ovglobal.h"
#include "engine/ov_camera.h"
#include "engine/ov_driver.h"
#include "engine/ov_entity.h"
#include "engine/ov_lights.h"
#include "engine/ov_model.h"
#include "engine/ov_viewport.h"

namespace {

// A sphere of vertices split over a few segments, the way a converted scene is.
struct BigModel {
  // Each vertex's transformed pointer and each segment's pointers aim into these vectors, so they
  // hold only while the vectors keep their storage.
  BigModel(int vertices, int segmentCount, uint32_t flags = 0) {
    segments.resize(static_cast<size_t>(segmentCount));
    verts.resize(static_cast<size_t>(vertices));
    transformed.resize(static_cast<size_t>(vertices));
    for (int i = 0; i < vertices; ++i) {
      const double a = i * 2.399963;  // golden-angle spiral over the sphere
      const double y = 1.0 - 2.0 * (i + 0.5) / vertices;
      const double r = std::sqrt(1.0 - y * y);
      OV_Vertex& v = verts[static_cast<size_t>(i)];
      v.x = static_cast<float>(100 * r * std::cos(a));
      v.y = static_cast<float>(100 * y);
      v.z = static_cast<float>(100 * r * std::sin(a));
      // Normals are positions times 10.24, that is position over the radius of 100 scaled to 1024,
      // so full-length normals are about 1024.
      v.nx = static_cast<int16_t>(v.x * 10.24f);
      v.ny = static_cast<int16_t>(v.y * 10.24f);
      v.nz = static_cast<int16_t>(v.z * 10.24f);
      v.transformed = &transformed[static_cast<size_t>(i)];
    }
    // The last segment also takes the remainder: over 7 segments, six get 14,285 vertices and the
    // last gets 14,290.
    const int per = vertices / segmentCount;
    for (int s = 0; s < segmentCount; ++s) {
      OV_Segment& seg = segments[static_cast<size_t>(s)];
      seg.index = s;
      seg.vertices = &verts[static_cast<size_t>(s * per)];
      seg.transformed = &transformed[static_cast<size_t>(s * per)];
      seg.vertexCount = s == segmentCount - 1 ? vertices - s * per : per;
      seg.flags = flags;
      // Indices 0, 5, 10 and 15 form the diagonal, so each segment starts with an identity local
      // matrix.
      for (int k = 0; k < 16; ++k) seg.localMatrix[k] = (k % 5 == 0) ? 1.0f : 0.0f;
      OV_SegmentBounds(&seg);
    }
    model.segments = segments.data();
    model.segmentCount = segmentCount;
    model.lastFrame = -1;
  }
  OV_Model model{};
  std::vector<OV_Segment> segments;
  std::vector<OV_Vertex> verts;
  std::vector<OV_TransformedVertex> transformed;
};

// The camera stands 250 back from the sphere's centre, so the model of radius 100 spans 150 to 350
// units from it.
void SetUpView(OV_Camera* camera, OV_Viewport* vp) {
  OV_InitCamera(camera);
  OV_SetCameraPosition(camera, 0, 0, -250);
  OV_SetCameraTarget(camera, 0, 0, 0);
  camera->flags = OV_CAM_FIXED_TARGET;
  OV_SetActiveCamera(camera);
  // An empty SetClip makes any clip call through the driver do nothing.
  OVGFX_Driver.SetClip = [](int32_t, int32_t, int32_t, int32_t) {};
  OV_OpenViewport(vp, 0, 0, 409, 355, OV_VP_NO_BUFFER);
  OV_SetViewport(vp);
  OV_InitLights(&OV_ActiveLights, 1);
}

void BM_TransformCullProject(benchmark::State& state) {
  const int vertices = 100000;
  BigModel big(vertices, static_cast<int>(state.range(0)), state.range(1) ? OV_SEG_ROTATE_NORMALS : 0);
  OV_Camera camera{};
  OV_Viewport vp{};
  SetUpView(&camera, &vp);
  OV_Entity* entity = OV_CreateEntity(&big.model, "BENCH");
  for (auto _ : state) {
    OV_RotateEntity(entity, 0.5f, 1.0f, 0.0f);  // every frame differs, as in a drag
    OV_SetActiveCamera(&camera);
    OV_BeginFrame();
    OV_TransformEntity(entity);
    // ClobberMemory keeps the compiler from dropping the frame's writes.
    benchmark::ClobberMemory();
  }
  // Items per iteration are the 100,000 vertices, so the rate reads as vertices per second.
  state.SetItemsProcessed(state.iterations() * vertices);
}
// Four cases: 1 or 100 segments, each with normals kept or rotated.
BENCHMARK(BM_TransformCullProject)->ArgsProduct({{1, 100}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
