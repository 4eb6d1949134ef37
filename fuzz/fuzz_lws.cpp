// SCENEPORT's LightWave scene reader: both passes over the scene text, the objects it names
// (three small objects lie in "objects/" beside the input, as the sample's lie beside it),
// the keys, pivots, hierarchy and camera, then the model file the program would write.
//
// The program ends on the first error in a scene, leaving its files and blocks to the end of
// the process. Here that end comes back to the target instead: exit is wrapped at link time
// and throws, so the reader's frames unwind as they would for any exception; the target then
// closes the files and frees the blocks the reader left (every calloc and fopen made while the
// reader runs is noted: calloc, free, fopen and fclose are wrapped too).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unordered_set>
#include <vector>

#include "engine/ov_model.h"
#include "engine/ov_ovm_writer.h"
#include "fuzz/fuzz_support.h"
#include "lwo/lwob.h"
#include "tools/sceneport/sceneport.h"

extern "C" {
[[noreturn]] void __real_exit(int code);
void* __real_calloc(size_t count, size_t size);
void __real_free(void* block);
FILE* __real_fopen(const char* name, const char* mode);
int __real_fclose(FILE* file);
}

namespace {

struct SceneEnded {};     // what an exit of the reader throws
bool g_reading = false;  // the reader runs: an exit comes back here
bool g_noting = false;   // blocks and files are noted
std::thread::id g_main;
std::unordered_set<void*>* g_blocks;
std::unordered_set<FILE*>* g_files;

bool Noting() { return g_noting && std::this_thread::get_id() == g_main; }

void WriteObject(const char* name, const lwob::Bytes& bytes) {
  FILE* f = std::fopen(name, "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

// The sample's objects by name: a box, a tower with a concave side and a pyramid.
void WriteObjects() {
  using namespace lwob;
  std::filesystem::create_directory("objects");
  const Bytes surface = Surface("Stone", {});
  WriteObject("objects/base.lwo", File()
                                      .Chunk("PNTS", Points({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {1, 1, 1}}))
                                      .Chunk("SRFS", Names({"Stone"}))
                                      .Chunk("POLS", Polygons({{1, {0, 1, 2, 3}, {}}, {1, {0, 1, 4}, {}}}))
                                      .Chunk("SURF", surface)
                                      .Build());
  WriteObject("objects/tower.lwo",
              File()
                  .Chunk("PNTS", Points({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 1, 0}, {0, 3, 0}, {1, 1, 4}}))
                  .Chunk("SRFS", Names({"Stone", "Roof"}))
                  .Chunk("POLS", Polygons({{1, {0, 1, 2, 3, 4}, {}}, {-2, {0, 1, 5}, {{2, {1, 2, 5}, {}}}}}))
                  .Chunk("SURF", surface)
                  .Build());
  WriteObject("objects/pyramid.lwo", File()
                                         .Chunk("PNTS", Points({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}}))
                                         .Chunk("SRFS", Names({"Glass"}))
                                         .Chunk("POLS", Polygons({{1, {0, 1, 2}, {}}, {1, {0, 1, 3}, {}}}))
                                         .Build());
}

// Closes the files and frees the blocks the reader left behind.
void FreeWhatWasLeft() {
  g_noting = false;
  for (FILE* f : *g_files) __real_fclose(f);
  g_files->clear();
  for (void* b : *g_blocks) __real_free(b);
  g_blocks->clear();
}

}  // namespace

extern "C" {

void __wrap_exit(int code) {
  if (g_reading && std::this_thread::get_id() == g_main) {
    g_reading = false;
    throw SceneEnded{};
  }
  __real_exit(code);
}

void* __wrap_calloc(size_t count, size_t size) {
  void* block = __real_calloc(count, size);
  if (block && Noting()) g_blocks->insert(block);
  return block;
}

void __wrap_free(void* block) {
  if (block && Noting()) g_blocks->erase(block);
  __real_free(block);
}

FILE* __wrap_fopen(const char* name, const char* mode) {
  FILE* file = __real_fopen(name, mode);
  if (file && Noting()) g_files->insert(file);
  return file;
}

int __wrap_fclose(FILE* file) {
  if (Noting()) g_files->erase(file);
  return __real_fclose(file);
}

int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Initialize(argc, argv);
  g_main = std::this_thread::get_id();
  g_blocks = new std::unordered_set<void*>;
  g_files = new std::unordered_set<FILE*>;
  // The reader's messages (errors, warnings of damaged objects) go to standard output.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  fuzz::InFolder in;
  WriteObjects();
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InFolder in;
  const char* path = fuzz::WriteInput("fuzz.lws", data, size);
  scalefactor = 1.0f;
  useovm = 0;
  objectcount = scenereads = firstframe = lastframe = 0;
  combined = nullptr;
  g_noting = true;
  try {
    g_reading = true;
    scanscene(path);
    allocatecombined(path);
    loadscene(path);
    g_reading = false;
    std::vector<uint8_t> file;
    // A converted scene always makes a model file.
    if (!OV_BuildOVM(combined, 1, &file)) std::abort();
  } catch (const SceneEnded&) {
  }
  // The combined model, its objects' arrays and the cameras all came from calloc.
  FreeWhatWasLeft();
  combined = nullptr;
  OV_CameraList = nullptr;
  fuzz::ResetTables();
  return 0;
}

}  // extern "C"
