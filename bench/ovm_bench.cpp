// Loading and saving a model file of 100,000 faces.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/ov_driver.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_ovm_writer.h"
#include "engine/ov_results.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"

namespace {

constexpr int kFaces = 100000;
constexpr int kSegments = 10;

// Registers texture names without reading image files: 256 x 256 texels each.
int32_t NameOnlyTexture(const char* name) {
  if (OV_FindTexture(name) >= 0) return OV_TEXTURE_ALREADY_LOADED;
  for (int32_t i = 0; i < OV_MaxTextures; ++i) {
    if (OV_Textures[i].name) continue;
    OV_Textures[i].name = strdup(name);
    OV_Textures[i].width = OV_Textures[i].height = 256;
    OV_Textures[i].uScale = OV_Textures[i].vScale = 1.0f;
    return i;
  }
  return OV_TEXTURE_TABLE_FULL;
}

void SetUpEngine() {
  static bool done = false;
  if (done) return;
  done = true;
  OV_AllocMaterials(512);
  OV_AllocTables(32);
  OV_Textures = static_cast<OV_Texture*>(std::calloc(256, sizeof(OV_Texture)));
  OV_MaxTextures = 256;
  OVGFX_Driver.LoadTexture = NameOnlyTexture;
  for (int i = 0; i < 4; ++i) {
    const std::string texture = "TEX" + std::to_string(i) + ".PCX";
    const int t = NameOnlyTexture(texture.c_str());
    OV_Material m{};
    std::snprintf(m.name, sizeof(m.name), "MAT%d", i);
    m.renderMethod = 32;
    m.texture = t;
    m.shades = 32;
    OV_AddMaterial(&m);
  }
}

// A model of kSegments segments, kFaces faces in all, a grid of vertices in each.
OV_Model* MakeModel() {
  OV_Model* model = OV_AllocModel();
  model->name = strdup("BENCH");
  model->segmentCount = kSegments;
  model->segments = static_cast<OV_Segment*>(std::calloc(kSegments, sizeof(OV_Segment)));
  const int facesPerSegment = kFaces / kSegments;
  const int side = 72;  // (side - 1)^2 x 2 >= faces per segment
  for (int s = 0; s < kSegments; ++s) {
    OV_Segment& seg = model->segments[s];
    seg.name = strdup(("SEG" + std::to_string(s)).c_str());
    seg.index = s;
    seg.vertexCount = side * side;
    seg.vertices = static_cast<OV_Vertex*>(std::calloc(seg.vertexCount, sizeof(OV_Vertex)));
    for (int i = 0; i < seg.vertexCount; ++i) {
      seg.vertices[i].x = static_cast<float>(i % side);
      seg.vertices[i].y = static_cast<float>(i / side);
      seg.vertices[i].z = static_cast<float>(s);
      seg.vertices[i].nz = 1024;
    }
    seg.faceCount = facesPerSegment;
    seg.faces = static_cast<OV_Face*>(std::calloc(facesPerSegment, sizeof(OV_Face)));
    for (int f = 0; f < facesPerSegment; ++f) {
      OV_Face& face = seg.faces[f];
      const int cell = f / 2, x = cell % (side - 1), y = cell / (side - 1);
      const int v0 = y * side + x;
      const int corners[2][3] = {{v0, v0 + 1, v0 + side}, {v0 + 1, v0 + side + 1, v0 + side}};
      for (int k = 0; k < 3; ++k) {
        face.vertices[k] = &seg.vertices[corners[f % 2][k]];
        face.u[k].setFixed((f * 7919 + k * 104729) % (256 << 16));
        face.v[k].setFixed((f * 6007 + k * 7333) % (256 << 16));
        face.shade[k].setFixed((f * 31 + k) % (32 << 16));
      }
      face.material = static_cast<uint16_t>(f % 4);
      face.flags = 2;
      face.nz = 1024;
    }
    if (s > 0) seg.parent = &model->segments[0];
  }
  return model;
}

std::string BenchFile() {
  return (std::filesystem::temp_directory_path() / ("orvane-bench-" + std::to_string(getpid()) + ".ovm")).string();
}

void BM_SaveOVM(benchmark::State& state) {
  SetUpEngine();
  OV_Model* model = MakeModel();
  const std::string path = BenchFile();
  size_t bytes = 0;
  for (auto _ : state) {
    if (!OV_SaveOVM(path.c_str(), model, 1)) state.SkipWithError("save failed");
    bytes = std::filesystem::file_size(path);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["faces/s"] = benchmark::Counter(static_cast<double>(kFaces), benchmark::Counter::kIsIterationInvariantRate);
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveOVM)->Unit(benchmark::kMillisecond);

void BM_LoadOVM(benchmark::State& state) {
  SetUpEngine();
  const std::string path = BenchFile();
  if (!OV_SaveOVM(path.c_str(), MakeModel(), 1)) state.SkipWithError("save failed");
  const size_t bytes = std::filesystem::file_size(path);
  for (auto _ : state) {
    OV_Model* model = OV_LoadOVM(path.c_str(), 0);
    if (!model) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(model);
    // Models are never freed by the engine; free this one so the loop measures loading only.
    for (int32_t s = 0; model && s < model->segmentCount; ++s) {
      OV_Segment& seg = model->segments[s];
      std::free(seg.name);
      std::free(seg.vertices);
      std::free(seg.transformed);
      std::free(seg.faces);
    }
    if (model) {
      std::free(model->segments);
      std::free(model->name);
      std::free(model);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["faces/s"] = benchmark::Counter(static_cast<double>(kFaces), benchmark::Counter::kIsIterationInvariantRate);
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadOVM)->Unit(benchmark::kMillisecond);

}  // namespace
