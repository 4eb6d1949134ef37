// What a face's texture coordinates and shades hold, how they convert between the model
// file's fractions and the installed driver's units, and what a save writes back.
//
// A face holds its nine corner values (u, v, shade of each corner) in the driver's units,
// as the renderers read them. Those units cannot express every fraction a file may hold:
// 16.16 texels keep only the grid of their texture, a material without a texture or without
// shades keeps nothing, a value far outside 0..1 saturates. So the reader notes with every face
// it reads the units its values were made in (OV_Face.valuesNote), which turn them back into
// the file's fractions whatever becomes of the material; where those units do not hold a
// fraction exactly, the note is a record of the file's fractions bit for bit (and of the units
// they were read in, which make the values of them again) instead, and a save writes a value's
// recorded fraction as long as the face still holds what was made of it, and converts only
// what was changed since (a corner the user dragged or stepped).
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
// of its front material, and notes with the face what they stand for: only the units where
// they hold every fraction exactly (as in every file this system writes), else a record of
// the fractions.
void OV_FaceFromFile(OV_Face* face, const uint32_t fractions[OV_FACE_VALUES]);
// The fractions a save writes for a face (float bits, file order): the recorded fraction of
// every value the face still holds as it was read, the others converted with the units noted
// for the face, or without a note with those of its front material.
void OV_FaceToFile(const OV_Face& face, uint32_t fractions[OV_FACE_VALUES]);
// The face keeps the fractions it stands for while its values change units (a new front
// material): each value is re-expressed from `from` into `to`; a value whose unit does not
// change keeps its bits. A fraction the new units cannot hold (no texture, no shades) is
// kept for the save, so that a step back gives the face its values again.
void OV_RefitFace(OV_Face* face, const OV_FaceUnits& from, const OV_FaceUnits& to);

// The note travels with the face: a copy of a face stands for what the face stands for, a face
// made anew (zeroed) for its values in its material's units. The records of an array of faces
// go when the engine frees the array; a copy that outlives it then stands for its values in
// its material's units.
void OV_ReleaseFaceNotes(const OV_Face* faces, int32_t count);

// Segment flags: the reader notes with each segment the per-frame visibility bit
// (OV_SEG_VISIBLE, set by the cull while a model is shown) as it was read, and the save
// writes it back so; every other bit as the segment holds it.
void OV_SegmentFromFile(OV_Segment* segment);
uint32_t OV_SegmentFlagsToFile(const OV_Segment& segment);
