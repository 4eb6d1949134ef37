// The Direct3D driver's face submission, deferred queue, render list, per-render-method
// dispatch and fog. Opaque methods are drawn while the faces arrive; colour-keyed,
// translucent, lightmap and source-transform methods are queued with a depth key and
// drawn by the render list, farthest first, after every opaque triangle of the frame.
#pragma once

#include <cstdint>

#include "ddraw/d3dsetup.h"
#include "engine/ov_records.h"

// A deferred triangle: its corners as drawn (screen position, depth, colour, alpha and
// texture coordinates final) and the material whose states it is drawn with.
struct OV_D3DTriangle {
  OV_TransformedVertex v[3];
  OV_Material* material;
};

// The queue OV_D3DQueue (ddraw/ovhrdwre.h) holds OV_MaxPolygons entries, allocated by the
// installer; OV_D3DQueueCount (engine/ov_camera.h) are in use this frame. Entry i's key is
// OV_SortKeys[i].
// Deferred triangles that did not fit the queue this frame and were drawn at once instead;
// the render list traces the count and resets it.
extern int32_t OV_D3DQueueOverflow;

constexpr int OV_D3D_METHOD_SLOTS = 256;
extern OV_D3DSetup OV_D3D_MethodSetup[OV_D3D_METHOD_SLOTS];
extern int32_t OV_D3D_MethodDeferred[OV_D3D_METHOD_SLOTS];

// The current face's u[0]; its v[3] and shade[3] follow (floats under Direct3D).
extern OV_FaceValue* OV_D3DFaceMapping;
extern int32_t OV_D3DSetStates;        // 1: the setup sets the device states
extern int32_t OV_D3DComputeVertices;  // 1: the setup writes the vertex values

// Distance materials: substituted only when this and OV_MipMapping are both set.
extern uint8_t OV_MipMapDepth;
// Fog colour, 0..255 per channel.
extern int32_t OV_FogRed, OV_FogGreen, OV_FogBlue;

// Slot 26 (OVGFX_AddFaces). The vertex arrays are not used: each face reaches its corners
// through its own links.
void OV_D3D_AddFaces(OV_Face* faces, OV_Vertex* vertices, OV_TransformedVertex* transformed, int32_t count);
// Slot 3 (OVGFX_RenderList): draws the queue farthest first and ends the scene.
void OV_D3D_RenderList();
void OV_D3D_InitMethodTable();
// A method outside 0..255 is ignored.
void OV_D3D_SetMethodHandler(int32_t method, OV_D3DSetup setup, int32_t deferred);
// Slot 27: colour packed R << 24 | G << 16 | B << 8.
void OV_D3D_SetFogColor(uint32_t colour);
// Slot 29.
void OV_D3D_SetFogRange(float start, float end);
// Blends the current face's three vertex colours toward the fog colour by depth.
void OV_D3D_ApplyFog();

// Draws the triangle a, b, c of the current face now, or queues it with its depth key, by
// the render method of OV_CurMaterial. The clipper hands its pieces here.
void OV_D3D_DrawOrQueue(const OV_TransformedVertex* a, const OV_TransformedVertex* b, const OV_TransformedVertex* c);

// The material of a clipped piece of the current face by the side it shows: the face's
// front material (or its distance substitute) or its back material. False when that side is
// not drawn.
bool OV_D3D_PieceMaterial(bool front);
