// The frame and face state that the engine and both drivers share: the face in hand, the
// frame's face count, fog and distance materials. The drivers fill it for each face; the
// lighting functions and the frame start read or reset it.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

// Faces drawn this frame: the software driver's screen triangles (its list holds
// OV_MaxPolygons), the Direct3D driver's unclipped faces. OV_BeginFrame sets it to 0.
extern int32_t OV_PolygonCount;

// Current-face state, filled for the face in hand and read by the shade handlers, the
// clipper and the lighting functions.
extern OV_Face* OV_CurFace;
extern OV_Material* OV_CurMaterial;
extern uint16_t OV_CurMaterialNumber;
extern int32_t OV_CurRenderMethod;
extern OV_Vertex* OV_CurVertex[3];
extern OV_TransformedVertex* OV_CurTransformed[3];
extern float OV_CurDepth;
extern uint8_t OV_CurMipShift;
extern int32_t OV_OneSided;  // 1: the current face has no back side

// Fog (never switched on by the programs).
extern uint8_t OV_FogEnable;
extern float OV_FogStart, OV_FogEnd, OV_FogScale;

// Distance (mip-map) materials.
extern uint8_t OV_MipMapping;
extern float OV_MipMapDistance[4];

// Slot 29 (OVGFX_SetFogRange) of the software driver; the Direct3D driver's passes on to it.
void OV_SoftSetFogRange(float start, float end);
// Slot 28 (OVGFX_SetFog) of both drivers.
void OV_SetFog(uint8_t on);
