#include "ddraw/d3dface.h"

#include <algorithm>
#include <cmath>

#include "ddraw/d3dclip.h"
#include "ddraw/d3dgfx.h"
#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_camera.h"
#include "engine/ov_driver.h"
#include "engine/ov_face_state.h"
#include "engine/ov_fixed.h"
#include "engine/ov_material.h"
#include "engine/ov_sort.h"
#include "platform/d3d.h"
#include "platform/logs.h"

int32_t OV_D3DQueueOverflow = 0;

OV_D3DSetup OV_D3D_MethodSetup[OV_D3D_METHOD_SLOTS] = {};
int32_t OV_D3D_MethodDeferred[OV_D3D_METHOD_SLOTS] = {};

OV_FaceValue* OV_D3DFaceMapping = nullptr;
int32_t OV_D3DSetStates = 0;
int32_t OV_D3DComputeVertices = 0;

uint8_t OV_MipMapDepth = 0;
int32_t OV_FogRed = 0, OV_FogGreen = 0, OV_FogBlue = 0;

namespace {

constexpr float kThird = 0.33333f;

bool MethodInTable(int32_t method) { return method >= 0 && method < OV_D3D_METHOD_SLOTS; }

OV_Material* MaterialEntry(uint32_t number) {
  if (!OV_Materials || OV_MaxMaterials <= 0 || number >= static_cast<uint32_t>(OV_MaxMaterials)) return nullptr;
  return &OV_Materials[number];
}

// Makes a material current; false (nothing changed) when the number names no entry.
bool SelectMaterial(uint32_t number) {
  OV_Material* m = MaterialEntry(number);
  if (!m) return false;
  OV_CurMaterialNumber = static_cast<uint16_t>(number);
  OV_CurMaterial = m;
  return true;
}

// A material whose method is drawn: 0 ("NULL_TYPE") and methods outside the table are not.
bool Drawable(const OV_Material* m) { return m->renderMethod != 0 && MethodInTable(m->renderMethod); }

bool Deferred(const OV_Material* m) { return OV_D3D_MethodDeferred[m->renderMethod] == 1; }

void CallSetup(const OV_Material* m) {
  if (OV_D3DSetup setup = OV_D3D_MethodSetup[m->renderMethod]) setup();
}

// The distance material of step 7: the first threshold, from the farthest, that the face's
// depth passes. False when the substitute names no entry or no drawn method.
bool DistanceMaterial() {
  OV_CurMipShift = 0;
  if (!OV_MipMapDepth || !OV_MipMapping || !OV_CurMaterial->mipMap) return true;
  for (int k = 3; k >= 0; --k) {
    if (!(OV_CurDepth > OV_MipMapDistance[k])) continue;
    const OV_Material* from = OV_CurMaterial;
    if (!SelectMaterial(from->mipMapMaterial[k])) return false;
    OV_CurMipShift = from->mipMapShift[k];
    return Drawable(OV_CurMaterial);
  }
  return true;
}

float DepthBySort(float z0, float z1, float z2, bool* keyed) {
  *keyed = true;
  switch (OV_SortMethod) {
    case 1: return std::max(std::max(z0, z1), z2);
    case 2: return std::min(std::min(z0, z1), z2);
    case 3: return (z2 + z1 + z0) * kThird;
    default: *keyed = false; return OV_CurDepth;
  }
}

bool QueueHasRoom() {
  return OV_D3DQueue && OV_SortKeys && OV_D3DQueueCount >= 0 && OV_D3DQueueCount < OV_MaxPolygons;
}

// Sets the states of m (when they are not already set) without touching vertex values.
void EnsureStates(OV_Material* m) {
  if (m == OV_LastStateMaterial) return;
  OV_Material* const was = OV_CurMaterial;
  const int32_t setStates = OV_D3DSetStates, compute = OV_D3DComputeVertices;
  OV_CurMaterial = m;
  OV_D3DSetStates = 1;
  OV_D3DComputeVertices = 0;
  CallSetup(m);
  OV_CurMaterial = was;
  OV_D3DSetStates = setStates;
  OV_D3DComputeVertices = compute;
}

void Edge(const OV_TransformedVertex* a, const OV_TransformedVertex* b) {
  OVGFX_Line(OV_Trunc(a->sx), OV_Trunc(a->sy), OV_Trunc(b->sx), OV_Trunc(b->sy));
}

// Draws with the states as they stand: method 1 ("T_WIREFRAME") the triangle's three edges,
// every other method one triangle. The edges take the colour its setup gave the corners
// (the face's flat colour), in the pixel a flat triangle of that colour would get, as the
// software driver draws them in the face's colour; the 2D drawing colour is left as it was.
void Draw(const OV_Material* m, const OV_TransformedVertex* a, const OV_TransformedVertex* b,
          const OV_TransformedVertex* c) {
  if (m->renderMethod == 1) {
    const uint32_t was = OV_CurColor;
    OVGFX_SetColor(OVGFX_D3DVertexPixelColor(*a));
    Edge(a, b);
    Edge(b, c);
    Edge(c, a);
    OVGFX_SetColor(was);
    return;
  }
  OV_D3D_FillTLVertices(a, b, c);
  if (OV_D3DDeviceInterface)
    OV_D3DDeviceInterface->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, OV_D3DTLVertices, 3, D3DDP_DONOTCLIP);
}

// Face-level state of the clipped path: the front material chosen before clipping, so each
// piece takes the material of the side it shows.
OV_Material* clipFrontMaterial = nullptr;
uint16_t clipFrontNumber = 0;

}  // namespace

void OV_D3D_DrawOrQueue(const OV_TransformedVertex* a, const OV_TransformedVertex* b, const OV_TransformedVertex* c) {
  OV_Material* m = OV_CurMaterial;
  if (Deferred(m)) {
    bool keyed;
    const float depth = DepthBySort(a->z, b->z, c->z, &keyed);
    if (keyed) OV_CurDepth = depth;
    if (QueueHasRoom()) {
      if (keyed) OV_SortKeys[OV_D3DQueueCount] = OV_Nearest(depth);
      OV_D3DTriangle& entry = OV_D3DQueue[OV_D3DQueueCount++];
      entry.v[0] = *a;
      entry.v[1] = *b;
      entry.v[2] = *c;
      entry.material = m;
      return;
    }
    // No room: drawn at once, out of depth order, rather than lost.
    ++OV_D3DQueueOverflow;
  }
  EnsureStates(m);
  Draw(m, a, b, c);
}

void OV_D3D_AddFaces(OV_Face* faces, OV_Vertex* /*vertices*/, OV_TransformedVertex* /*transformed*/, int32_t count) {
  if (!faces) return;
  for (int32_t i = 0; i < count; ++i) {
    OV_Face* face = &faces[i];
    OV_CurFace = face;
    bool linked = true;
    for (int k = 0; k < 3 && linked; ++k) {
      OV_Vertex* v = face->vertices[k];
      linked = v && v->transformed;
      if (linked) {
        OV_CurVertex[k] = v;
        OV_CurTransformed[k] = v->transformed;
      }
    }
    if (!linked) continue;
    OV_TransformedVertex* t0 = OV_CurTransformed[0];
    OV_TransformedVertex* t1 = OV_CurTransformed[1];
    OV_TransformedVertex* t2 = OV_CurTransformed[2];
    const uint16_t o0 = t0->clipFlags, o1 = t1->clipFlags, o2 = t2->clipFlags;
    if (o0 & o1 & o2) continue;
    const bool direct = (o0 | o1 | o2) == 0;

    if (direct) {
      const float c = (t1->sx - t0->sx) * (t2->sy - t0->sy) - (t1->sy - t0->sy) * (t2->sx - t0->sx);
      // A zero area (either sign of zero) counts as front.
      uint32_t number;
      if (c >= 0.0f && (face->flags & OV_FACE_FRONT)) number = face->material;
      else if (!(c >= 0.0f) && (face->flags & OV_FACE_BACK)) number = face->backMaterial;
      else continue;
      if (!SelectMaterial(number) || !Drawable(OV_CurMaterial)) continue;
      OV_CurDepth = std::max(std::max(t0->z, t1->z), t2->z);
      if (!DistanceMaterial()) continue;
    } else {
      if (!SelectMaterial(face->material) || !Drawable(OV_CurMaterial)) continue;
      OV_CurMipShift = 0;
      if (OV_MipMapDepth) {
        OV_CurDepth = std::max(std::max(t0->z, t1->z), t2->z);
        if (!DistanceMaterial()) continue;
      }
    }

    OV_D3DFaceMapping = &face->u[0];
    OV_D3DSetStates = Deferred(OV_CurMaterial) ? 0 : 1;
    OV_D3DComputeVertices = 1;
    CallSetup(OV_CurMaterial);
    if (OV_FogEnable) OV_D3D_ApplyFog();

    if (direct) {
      ++OV_PolygonCount;
      OV_D3D_DrawOrQueue(t0, t1, t2);
    } else {
      clipFrontMaterial = OV_CurMaterial;
      clipFrontNumber = OV_CurMaterialNumber;
      OV_D3D_ClipTriangle(t0, t1, t2, OV_CLIP_NEAR);
    }
  }
}

bool OV_D3D_PieceMaterial(bool front) {
  if (front) {
    if (!(OV_CurFace->flags & OV_FACE_FRONT)) return false;
    OV_CurMaterial = clipFrontMaterial;
    OV_CurMaterialNumber = clipFrontNumber;
    return OV_CurMaterial != nullptr;
  }
  if (!(OV_CurFace->flags & OV_FACE_BACK)) return false;
  return SelectMaterial(OV_CurFace->backMaterial) && Drawable(OV_CurMaterial);
}

void OV_D3D_RenderList() {
  const int32_t n = std::min(OV_D3DQueueCount, OV_MaxPolygons);
  const bool sorted = n > 0 && OV_SortMethod != 0 && OV_SortOrder;
  if (sorted) OV_DepthSort(n);
  OV_D3DSetStates = 1;
  OV_D3DComputeVertices = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t index = sorted ? OV_SortOrder[i] : i;
    if (index < 0 || index >= n) continue;
    OV_D3DTriangle& entry = OV_D3DQueue[index];
    OV_CurMaterial = entry.material;
    CallSetup(entry.material);
    Draw(entry.material, &entry.v[0], &entry.v[1], &entry.v[2]);
  }
  if (OV_D3DQueueOverflow > 0)
    OV_Trace("OV_D3D_RenderList: %d deferred triangles did not fit the queue and were drawn unsorted",
             static_cast<int>(OV_D3DQueueOverflow));
  OV_D3DQueueOverflow = 0;
  if (OV_D3DDeviceInterface) OV_D3DDeviceInterface->EndScene();
}

void OV_D3D_SetMethodHandler(int32_t method, OV_D3DSetup setup, int32_t deferred) {
  if (!MethodInTable(method)) return;
  OV_D3D_MethodSetup[method] = setup;
  OV_D3D_MethodDeferred[method] = deferred;
}

void OV_D3D_InitMethodTable() {
  for (int32_t i = 0; i < OV_D3D_METHOD_SLOTS; ++i) OV_D3D_SetMethodHandler(i, nullptr, 0);
  for (const OV_D3DMethodRow& row : OV_D3DMethodRows) OV_D3D_SetMethodHandler(row.method, row.setup, row.deferred);
}

void OV_D3D_SetFogColor(uint32_t colour) {
  OV_FogRed = static_cast<int32_t>((colour >> 24) & 0xFF);
  OV_FogGreen = static_cast<int32_t>((colour >> 16) & 0xFF);
  OV_FogBlue = static_cast<int32_t>((colour >> 8) & 0xFF);
}

void OV_D3D_SetFogRange(float start, float end) { OV_SoftSetFogRange(start, end); }

void OV_D3D_ApplyFog() {
  for (OV_TransformedVertex* t : OV_CurTransformed) {
    float f;
    if (t->z > OV_FogEnd) f = 1.0f;
    else if (t->z > OV_FogStart) f = (t->z - OV_FogStart) * OV_FogScale;
    else f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    const float keep = 1.0f - f;
    t->r = keep * t->r + f * static_cast<float>(OV_FogRed);
    t->g = keep * t->g + f * static_cast<float>(OV_FogGreen);
    t->b = keep * t->b + f * static_cast<float>(OV_FogBlue);
    // The blended colour is this face's alone: a later face of the material relights the
    // vertex instead of blending its colour a second time.
    t->cacheKey = -1;
  }
}
