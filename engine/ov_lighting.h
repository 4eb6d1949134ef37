// Software lighting values: the frame's active lights turned into one integer light
// level for a face or a vertex, -1023..1023, where 1024 stands for full light.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

// Lights with the face normal; point-light distances from OV_CurTransformed[0].
// Reads OV_OneSided (set by the caller) and OV_AmbientLevel.
int32_t OV_FaceLight(const OV_Face* face);
// Lights with the vertex normal; point-light distances from the given transformed vertex.
int32_t OV_VertexLight(const OV_Vertex* vertex, const OV_TransformedVertex* transformed);

// A directional light's level on a normal (1024 = 1.0): the dot product with the light's
// direction, shifted down by 10; a negative level is 0 when one-sided, else mirrored.
int32_t OV_DirectionalLevel(int32_t nx, int32_t ny, int32_t nz, const OV_Light& light, bool oneSided);
// A point light's amount at a camera-space position: (range - distance) x falloff, at least
// 0. False (nothing written) unless the distance is below the range.
bool OV_PointLightAmount(const OV_Light& light, const OV_TransformedVertex& at, float* amount);
