// What a face's texture coordinates and shades hold, how they convert between the model
// file's fractions and the installed driver's units, and what a save writes back.
//
// A face holds its nine corner values (u, v, shade of each corner) in the driver's units,
// as the renderers read them. Those units cannot express every fraction a file may hold:
// 16.16 texels keep only the grid of their texture, a material without a texture or without
// shades keeps nothing, a value far outside 0..1 saturates. So the reader also notes, for
// every face it reads, the file's fractions bit for bit together with the values it made of
// them; a save writes a value's noted fraction as long as the face still holds what was made
// of it, and converts only what was changed since (a corner the user dragged or stepped).
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

// Factors between a file fraction and a face value: value = fraction x k. Software units
// (floatUnits false) are 16.16 numbers: k = texture width (height) x 65536 for u (v), 1.0
// without a texture, the material's shades x 65536 for the shade. Direct3D units are floats:
// k = texture scale x 255 (255 without a texture), 1.0 for the shade.
struct OV_FaceUnits {
  float ku, kv, ks;
  bool floatUnits;
};
// The units of faces of a table material (any number; one outside the table has no texture
// and no shades).
OV_FaceUnits OV_FaceUnitsFor(uint16_t material);
// The units of a material record and its texture record (either may be null).
OV_FaceUnits OV_FaceUnitsOf(const OV_Material* material, const OV_Texture* texture);

// The bits of a face value read from a file fraction. Software values truncate toward zero
// and saturate; NaN gives 0.
uint32_t OV_FaceValueFromFile(float fraction, float k, bool floatUnits);
// The fraction to write for a face value: of the floats that read back as exactly this
// value, the one nearest to value / k, so that a saved file loads and saves again to the
// same bytes. A zero factor, and a float value that is no finite number, write 0.0.
float OV_FaceValueToFile(uint32_t bits, float k, bool floatUnits);

// The nine values of a face in file order: u of corners 0-2, v of corners 0-2, shades.
constexpr int OV_FACE_VALUES = 9;

// Sets a face's values from the file's fractions (raw float bits, file order) in the units
// of its front material, and notes the fractions for the save. The face must lie in an
// array announced with OV_NoteFaceArray.
void OV_FaceFromFile(OV_Face* face, const uint32_t fractions[OV_FACE_VALUES]);
// Announces a new array of faces whose values the reader will set; forgets whatever was
// noted for the memory it occupies.
void OV_NoteFaceArray(const OV_Face* faces, int32_t count);
// The fractions a save writes for a face (float bits, file order): the noted fraction of
// every value the face still holds as it was read, the others converted with the units of
// the face's front material.
void OV_FaceToFile(const OV_Face& face, uint32_t fractions[OV_FACE_VALUES]);
// The face keeps the fractions it stands for while its values change units (a new front
// material): each value is re-expressed from `from` into `to`; a value whose unit does not
// change keeps its bits. A fraction the new units cannot hold (no texture, no shades) is
// kept for the save, so that a step back gives the face its values again.
void OV_RefitFace(OV_Face* face, const OV_FaceUnits& from, const OV_FaceUnits& to);

// Segment flags: the reader notes the flags of each segment it reads, and the save writes
// back the per-frame visibility bit (OV_SEG_VISIBLE, set by the cull while a model is shown)
// as it was read; every other bit as the segment holds it.
void OV_NoteSegmentArray(const OV_Segment* segments, int32_t count);
uint32_t OV_SegmentFlagsToFile(const OV_Segment& segment);

// An array of faces or segments is freed: what was noted for it goes too.
void OV_ForgetFaceArray(const OV_Face* faces);
void OV_ForgetSegmentArray(const OV_Segment* segments);
