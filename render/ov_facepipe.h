// The software driver's face pipeline: per-render-method vertex shading, fog, the
// facing test and depth keys, turning a segment's faces into the frame's screen
// triangles. The render list (render/ov_renderlist.h) sorts and draws them.
#pragma once

#include <cstdint>

#include "engine/ov_face_state.h"
#include "engine/ov_fixed.h"
#include "engine/ov_records.h"

// One corner of a screen triangle.
struct OV_ScreenVertex {
  int32_t x, y;      // screen position, 16.16
  int32_t u, v;      // texture position in texels, 16.16
  float cx, cy, cz;  // camera-space position
  float invZ;        // 1/z
  // A palette index for T_WIREFRAME, T_CFLAT, T_FLAT and T_SOURCETRANSFORM; a 16.16 shade
  // level (integer part = shade-table row or colour index) for every other method.
  int32_t shade;
  uint32_t reserved;
  uint32_t clipFlags;  // outcode bits as in OV_TransformedVertex, 128 = not yet projected
};

struct OV_Triangle {
  OV_ScreenVertex v[3];  // in the face's winding order
  uint32_t material;     // after the back-face and distance substitutions
  uint8_t flags;         // 0x20: fogged
};

constexpr uint8_t OV_TRI_FOGGED = 0x20;
constexpr int OV_SHADE_HANDLER_COUNT = 71;

// The frame's triangles: OV_MaxPolygons entries, of which OV_PolygonCount are in use.
// The software installer allocates the list.
extern OV_Triangle* OV_TriangleList;
// Triangles that did not fit into the list this frame (dropped, not drawn); the render list
// traces the count and resets it.
extern int32_t OV_DroppedTriangles;

// The current face's software-only state (the shared part is in engine/ov_face_state.h).
extern OV_Triangle* OV_CurTriangle;
extern OV_ScreenVertex* OV_CurScreenVertex[3];
extern OV_FaceValue* OV_SoftFaceMapping;  // the current face's u[0]; its v[3] and shade[3] follow
extern OV_ScreenVertex OV_ClipInput[3];
extern int32_t OV_ClipFogged;

// Fog: the shade fogged vertices tend to and the shade table of fogged triangles.
extern int32_t OV_FogLevel;
extern int32_t OV_FogShadeTable;

using OV_ShadeHandler = void (*)();
// Indexed by render method; entry 0 is empty.
extern const OV_ShadeHandler OV_ShadeHandlers[OV_SHADE_HANDLER_COUNT];

void OV_ShadeColorFlat();
void OV_ShadeLitFlat();
void OV_ShadeVertexColors();
void OV_ShadeGouraud();
void OV_ShadeTextured();
void OV_ShadeColorFlatTextured();
void OV_ShadeLitFlatTextured();
void OV_ShadeColorGouraudTextured();
void OV_ShadeGouraudTextured();
void OV_ApplyFog();

// Slot 26 (OVGFX_AddFaces): queues count faces; the vertex arrays are not used, each face
// reaches its corners through its own links.
void OV_SoftAddFaces(OV_Face* faces, OV_Vertex* vertices, OV_TransformedVertex* transformed, int32_t count);

// Appends one clipped, projected piece of the current face.
void OV_EmitTriangle(const OV_ScreenVertex* a, const OV_ScreenVertex* b, const OV_ScreenVertex* c);
