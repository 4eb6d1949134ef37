// A model that a test reads or builds, freed with the engine's own free when it goes.
#pragma once

#include <memory>

#include "engine/ov_model.h"

namespace testutil {

struct ModelFree {
  void operator()(OV_Model* model) const { OV_FreeModel(model); }
};
using ModelPtr = std::unique_ptr<OV_Model, ModelFree>;

}  // namespace testutil
