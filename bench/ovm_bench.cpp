// Loading and saving a model file of 100,000 faces; loading one of 1,000,000 faces on the
// driver's grid (every value as the writer saves it) and one off it, its time and the memory
// the model takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "ddraw/ovglobal.h"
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

// A model of `segments` segments, `faces` faces in all, a grid of vertices in each. Its
// Direct3D values lie on the software driver's grid of 256 x 256 texels and 32 shades, or,
// `offGrid`, between its steps.
OV_Model* MakeModel(int faces = kFaces, int segments = kSegments, bool offGrid = false) {
  const float uvSteps = offGrid ? 65521.0f : 256.0f, shadeSteps = offGrid ? 1021.0f : 1024.0f;
  OV_Model* model = OV_AllocModel();
  model->name = strdup("BENCH");
  model->segmentCount = segments;
  model->segments = static_cast<OV_Segment*>(std::calloc(segments, sizeof(OV_Segment)));
  const int facesPerSegment = faces / segments;
  int side = 2;  // (side - 1)^2 x 2 >= faces per segment
  while ((side - 1) * (side - 1) * 2 < facesPerSegment) ++side;
  for (int s = 0; s < segments; ++s) {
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
        if (OV_FloatTexCoords) {
          face.u[k].setReal(static_cast<float>((f * 7919 + k * 104729) % 65536) / uvSteps);
          face.v[k].setReal(static_cast<float>((f * 6007 + k * 7333) % 65536) / uvSteps);
          face.shade[k].setReal(static_cast<float>((f * 31 + k) % 1024) / shadeSteps);
        } else {
          face.u[k].setFixed((f * 7919 + k * 104729) % (256 << 16));
          face.v[k].setFixed((f * 6007 + k * 7333) % (256 << 16));
          face.shade[k].setFixed((f * 31 + k) % (32 << 16));
        }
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
    if (!model) state.SkipWithError(("load failed: " + std::string(LOVM_Error)).c_str());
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

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The coordinate scales each driver's texture loader sets.
void UseDriver(uint8_t floatTexCoords) {
  OV_FloatTexCoords = floatTexCoords;
  for (int32_t i = 0; i < OV_MaxTextures; ++i)
    OV_Textures[i].uScale = OV_Textures[i].vScale = OV_FloatTexCoords ? 0.0039215689f : 1.0f;
}

// Loads a model of 1,000,000 faces in 10 segments, saved by the writer under the driver
// `saved` (0 software, 1 Direct3D), under the driver `loaded`. state.range(1) says where the
// model's big arrays come from: 1, fresh from the system on every load, as in a program that
// loads one model (page faults and all); 0, from the heap, which keeps them from one load to
// the next, so that the time is the reader's own. (Left to itself, the heap's moving threshold
// switches between the two from one load to another.) `model_MB`: the heap the loaded model
// holds (everything the load allocated and kept), in MB of 10^6 bytes.
void LoadMillionFaces(benchmark::State& state, uint8_t saved, uint8_t loaded, bool offGrid) {
  mallopt(M_MMAP_THRESHOLD, state.range(1) ? 128 * 1024 : 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, state.range(1) ? 128 * 1024 : 1 << 30);
  SetUpEngine();
  UseDriver(saved);
  const std::string path = BenchFile();
  {
    OV_Model* made = MakeModel(1000000, 10, offGrid);
    if (!OV_SaveOVM(path.c_str(), made, 1)) state.SkipWithError("save failed");
    OV_FreeModel(made);
  }
  UseDriver(loaded);
  const size_t bytes = std::filesystem::file_size(path);
  double modelBytes = 0.0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    OV_Model* model = OV_LoadOVM(path.c_str(), 0);
    if (!model) state.SkipWithError(("load failed: " + std::string(LOVM_Error)).c_str());
    benchmark::DoNotOptimize(model);
    state.PauseTiming();
    modelBytes = static_cast<double>(HeapInUse() - before);
    OV_FreeModel(model);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["model_MB"] = modelBytes / 1e6;
  state.counters["faces/s"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
  std::filesystem::remove(path);
  UseDriver(0);
}

// Every value on the grid of the driver of the first argument, saved and loaded under it.
void BM_LoadGridModel(benchmark::State& state) {
  const auto driver = static_cast<uint8_t>(state.range(0));
  LoadMillionFaces(state, driver, driver, false);
}
BENCHMARK(BM_LoadGridModel)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// Direct3D values between the software driver's steps, loaded under software (the first
// argument is 0): every face keeps its file's fractions beside its values.
void BM_LoadOffGridModel(benchmark::State& state) { LoadMillionFaces(state, 1, 0, true); }
BENCHMARK(BM_LoadOffGridModel)->ArgsProduct({{0}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
