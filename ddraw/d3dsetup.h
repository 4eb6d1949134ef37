// The Direct3D driver's render-method setups and its colour lighting. A setup sets the
// device states of the current material (when OV_D3DSetStates is 1 and the material is not
// the one whose states are set) and writes colour, alpha and texture coordinates into the
// current face's three transformed vertices (when OV_D3DComputeVertices is 1).
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

using OV_D3DSetup = void (*)();

// Light accumulator and ambient colour (0..255 per channel; nothing sets the ambient).
extern float OV_LitRed, OV_LitGreen, OV_LitBlue;
extern float OV_D3DAmbientRed, OV_D3DAmbientGreen, OV_D3DAmbientBlue;

void OV_D3D_SetupCFlat();
void OV_D3D_SetupFlat();
void OV_D3D_SetupCGouraud();
void OV_D3D_SetupGouraud();
void OV_D3D_SetupTextured();
void OV_D3D_SetupXTextured();
void OV_D3D_SetupCFlatTextured();
void OV_D3D_SetupXCFlatTextured();
void OV_D3D_SetupFlatTextured();
void OV_D3D_SetupXFlatTextured();
void OV_D3D_SetupCGouraudTextured();
void OV_D3D_SetupXCGouraudTextured();
void OV_D3D_SetupGouraudTextured();
void OV_D3D_SetupXGouraudTextured();
void OV_D3D_SetupTranslucent();
void OV_D3D_SetupXTranslucent();
void OV_D3D_SetupLightmap();

// The light of the current material on the face (face normal; point lights measured from
// OV_CurTransformed[0]; one-sided unless the face's flag 0x4 is set) into OV_Lit*, each
// channel clamped to 1..255.
void OV_D3D_FaceLight(const OV_Face* face);
// The same for one vertex (vertex normal; point lights measured from transformed; the side
// rule from OV_OneSided).
void OV_D3D_VertexLight(const OV_Vertex* vertex, const OV_TransformedVertex* transformed);

// The setup and deferred flag of each render method 1..70.
struct OV_D3DMethodRow {
  int32_t method;
  OV_D3DSetup setup;
  int32_t deferred;
};
constexpr int OV_D3D_METHOD_ROWS = 70;
extern const OV_D3DMethodRow OV_D3DMethodRows[OV_D3D_METHOD_ROWS];
