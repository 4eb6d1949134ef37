/*
 * Defines the shared frame and current-face state, with fog and mip-map settings, and the two
 * driver slots that set fog.
 */
#include "engine/ov_face_state.h"

int32_t OV_PolygonCount = 0;

OV_Face* OV_CurFace = nullptr;
OV_Material* OV_CurMaterial = nullptr;
uint16_t OV_CurMaterialNumber = 0;
int32_t OV_CurRenderMethod = 0;
OV_Vertex* OV_CurVertex[3] = {};
OV_TransformedVertex* OV_CurTransformed[3] = {};
float OV_CurDepth = 0.0f;
uint8_t OV_CurMipShift = 0;
int32_t OV_OneSided = 0;

uint8_t OV_FogEnable = 0;
float OV_FogStart = 0.0f, OV_FogEnd = 0.0f, OV_FogScale = 0.0f;

uint8_t OV_MipMapping = 0;
float OV_MipMapDistance[4] = {};

void OV_SoftSetFogRange(float start, float end) {
  OV_FogEnd = end;
  OV_FogStart = start;
  // Keeps the reciprocal of the range width, so 10 to 50 gives a scale of 0.025.
  OV_FogScale = 1.0f / (end - start);
}

void OV_SetFog(uint8_t on) { OV_FogEnable = on; }
