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
