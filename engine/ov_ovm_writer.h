// The OVM model file writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ov_records.h"
#include "platform/replace_file.h"

// Writes a model and the materials, textures and shade tables it needs into a model file.
// all != 0 saves every item of the engine's tables; all == 0 only what the model's faces
// use: their front and back materials, the distance materials these name (to any depth), and
// those materials' textures and shade tables. A name is written as the file it was read from
// had it (the record's `wholeName`) while its record still holds what the reader made of it.
// Items are renumbered consecutively in the file. The file is replaced whole or not at all
// (PL_ReplaceFile, with its owner, permissions and signals kept); the result is 1 on success,
// else 0 with the old file as it was.
// A camera without keys is given one key at frame 0 (in memory too). A face, material or
// distance material that names an item not saved (an emptied slot) is written with the file's
// first item of that kind. A face's corner values are written as the file had them unless
// they were changed since (OV_FaceToFile), so that emptying or editing a material, texture or
// shade table changes no face's mapping in the file.
int OV_SaveOVM(const char* name, OV_Model* model, int32_t all);

// The bytes OV_SaveOVM would write, or false when the model cannot be written (a file
// beyond 4 GiB, or memory exhausted).
bool OV_BuildOVM(OV_Model* model, int32_t all, std::vector<uint8_t>* out);

// A model file written one segment at a time, for a model too large to hold whole: each
// segment is put into its file form when it is added, so that its arrays can be freed at
// once, and OV_FinishOVM writes the file as OV_SaveOVM(name, model, 1) would have. Faces are
// written with the tables as they stand when their segment is added: items may be added to
// the tables later, but a material that written faces use must keep its file number (and
// the units of its faces, for faces with corner values); where one did not,
// OV_FinishOVM writes nothing.
struct OV_OVMStream;
OV_OVMStream* OV_BeginOVM();
// False when memory is exhausted or the segment makes a chunk beyond 4 GiB.
bool OV_AddOVMSegment(OV_OVMStream* stream, const OV_Segment* segment);
// Writes the file and frees the stream. The model holds the added segments' records in the
// order they were added: its name and their flags and hierarchy links, which may have
// changed since, are taken from it. Returns 1 on success; 0 leaves the old file as it was.
int OV_FinishOVM(OV_OVMStream* stream, const char* name, const OV_Model* model);

// Why the last OV_SaveOVM or OV_FinishOVM that returned 0 failed, and what it left at the
// name (the reason may be the writer's own: memory exhausted, a file beyond 4 GiB).
using OV_OVMFailure = PL_ReplaceFailure;
const OV_OVMFailure& OV_LastOVMFailure();
