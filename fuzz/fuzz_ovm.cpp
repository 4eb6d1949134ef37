// The OVM model file, loaded as the editors load it (textures through the software driver's
// slot, shade tables, materials into the engine's tables), then written again as "Save" would
// write it: the writer must take whatever model the reader let through.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/ov_model.h"
#include "engine/ov_ovm_reader.h"
#include "engine/ov_ovm_writer.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return fuzz::Initialize(argc, argv, true); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InFolder in;
  const char* path = fuzz::WriteInput("fuzz.ovm", data, size);
  OV_Model* model = OV_LoadOVM(path, 0);
  if (model) {
    std::vector<uint8_t> saved;
    // A model read back from a file always fits one.
    if (!OV_BuildOVM(model, 0, &saved)) std::abort();
    // What was written reads again.
    OV_Model* again = OV_ParseOVM(saved.data(), saved.size(), 0);
    if (!again) std::abort();
    OV_FreeModel(again);
    OV_FreeModel(model);
  }
  fuzz::ResetTables();
  return 0;
}
