// Key-frame animation: poses every segment of an entity at a frame from its rotation,
// position and scale keys.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

struct OV_Entity;

// Absolute quaternions of every rotation key of the entity's model (each key's rotation
// is relative to the key before it).
void OV_PrepareRotationKeys(OV_Entity* entity);
// Poses every segment at the frame; frames past a segment's last key hold it, or wrap
// for segments with the loop flag.
void OV_SetEntityFrame(OV_Entity* entity, int32_t frame);
// The pair of keys around frame f: the first key whose frame is greater than f and the one
// before it; both 0 before the first key or for a list of one key.
void OV_FindRotationKeys(const OV_RotationKey* keys, int32_t f, int32_t* a, int32_t* b, int32_t count);
void OV_FindKeys(const OV_VectorKey* keys, int32_t f, int32_t* a, int32_t* b, int32_t count);
void OV_InterpolateRotation(const OV_RotationKey* keys, int32_t f, int32_t a, int32_t b, float* out);
// Kochanek-Bartels spline between keys a and b, or linear when key b says so; last is the
// list's last index.
void OV_InterpolatePosition(const OV_VectorKey* keys, int32_t f, int32_t a, int32_t b, float* out, int32_t last);
void OV_InterpolateScale(const OV_VectorKey* keys, int32_t f, int32_t a, int32_t b, float* out, int32_t last);
// The cubic Hermite weights at t; remembered for the next interpolation at the same t.
void OV_HermiteBasis(float t, float* h1, float* h2, float* h3, float* h4);
float OV_Lerp(float a, float b, float t);
// Spherical interpolation from q1 to q2 along the shorter arc, with extra half turns.
void OV_QuatSlerp(float* out, const float* q1, const float* q2, float t, int32_t spins);
// The rotation matrix of q (x, y, z, w) for row vectors; a zero quaternion gives identity.
void OV_QuatToMatrix(const float* q, float* m);
