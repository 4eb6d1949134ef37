// The LightWave object reader: points, surfaces, polygons (with their triangulation) and
// surface images, which are loaded through the software driver's texture slot.
#include <cstdint>
#include <cstdlib>

#include "engine/ov_lwo.h"
#include "engine/ov_model.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return fuzz::Initialize(argc, argv, true); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InFolder in;
  const char* path = fuzz::WriteInput("fuzz.lwo", data, size);
  OV_Model* model = OV_LoadLWO(path, 1.0f, 0);
  if (model) {
    // Every face points at vertices of its own segment.
    const OV_Segment& s = model->segments[0];
    for (int32_t f = 0; f < s.faceCount; ++f)
      for (const OV_Vertex* v : s.faces[f].vertices)
        if (v < s.vertices || v >= s.vertices + s.vertexCount) std::abort();
  } else if (LLWO_Error[0] == 0) {
    std::abort();  // a refused object says why
  }
  OV_FreeModel(model);
  fuzz::ResetTables();
  return 0;
}
