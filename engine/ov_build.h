// Model-building functions: new segments, face and vertex normals, bulk face-flag changes
// and the material field setters used while a model is built in memory.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

// A new zero-filled segment; null when memory is exhausted.
OV_Segment* OV_AllocSegment();

// Unit normal of the triangle A, B, C (winding order decides the side) times 1024, each
// component truncated toward zero and clamped to -1024..1024; (0, 0, 0) when degenerate.
void OV_FaceNormal(const OV_Vertex* a, const OV_Vertex* b, const OV_Vertex* c, int16_t* nx, int16_t* ny,
                   int16_t* nz);
void OV_FaceNormals(OV_Model* model);
// Each vertex normal becomes the unit direction of the sum of the normals of the faces that
// use it (times 1024); a vertex no face uses gets (0, 0, 0).
void OV_VertexNormals(OV_Model* model);

enum : int {
  OV_FLAGS_SET = 0,      // OR the bits in
  OV_FLAGS_CLEAR = 1,    // AND with the complement
  OV_FLAGS_REPLACE = 2,  // store the value
};
// Changes the flag byte of every face of every segment; any other op changes nothing.
void OV_SetFaceFlags(OV_Model* model, int32_t value, int32_t op);

void OV_SetRenderMethod(OV_Material* material, int32_t method);
void OV_SetMaterialTexture(OV_Material* material, int32_t texture);
void OV_SetEnvironmentMap(OV_Material* material, uint8_t on);
void OV_SetEnvironmentAxis(OV_Material* material, uint8_t axis);  // 0 X, 1 Y, 2 Z
