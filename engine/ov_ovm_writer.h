// The OVM model file writer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ov_records.h"

// Writes a model and the materials, textures and shade tables it needs into a model file.
// all != 0 saves every item of the engine's tables; all == 0 only what the model's faces
// use. Items are renumbered consecutively in the file. The file is written beside the target
// under a temporary name and renamed over it only when every byte was written and the file
// closed; otherwise the old file stays as it was and the result is 0. Returns 1 on success.
// A camera without keys is given one key at frame 0 (in memory too). A face, material or
// distance material that names an item not saved (an emptied slot) is written with the file's
// first item of that kind, and the face's corner values are converted for the material and
// texture they will be read with, so the file reads back as the model is in memory.
int OV_SaveOVM(const char* name, OV_Model* model, int32_t all);

// The bytes OV_SaveOVM would write, or false when the model cannot be written (a file
// beyond 4 GiB, or memory exhausted).
bool OV_BuildOVM(OV_Model* model, int32_t all, std::vector<uint8_t>* out);
