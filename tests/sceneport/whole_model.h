// The model file of a scene made the old way, every object kept until the whole file is built
// in memory: the file the streamed writer must match byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ov_model.h"
#include "engine/ov_ovm_writer.h"
#include "tools/sceneport/sceneport.h"

// The combined model made again for another scene, the one before freed (a run makes one).
inline void AllocateCombinedAgain(const char* scene) {
  OV_FreeModel(combined);
  combined = nullptr;
  allocatecombined(scene);
}

inline bool BuildWholeModelFile(const char* scene, std::vector<uint8_t>* whole) {
  scanscene(scene);
  AllocateCombinedAgain(scene);
  loadscene(scene);
  return OV_BuildOVM(combined, 1, whole);
}
