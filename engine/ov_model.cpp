/*
 * Manages heap-allocated models, segments and cameras. Records come from calloc, so a fresh one
 * has null arrays and zero counts that the free functions accept; freeing goes through segment
 * arrays, then segments, then the model. Cameras form a singly linked list appended at its tail.
 * Bounds are computed per segment from its vertices and merged into the model's box, each box
 * filled in by SetBox.
 */
#include "engine/ov_model.h"

#include <cstdlib>
#include <cstring>

#include "engine/ov_face_values.h"

OV_Camera* OV_CameraList = nullptr;
OV_Camera* OV_CurrentCamera = nullptr;

OV_Model* OV_AllocModel() { return static_cast<OV_Model*>(std::calloc(1, sizeof(OV_Model))); }

void OV_FreeSegmentArrays(OV_Segment* g) {
  // Face notes are released while the face array still exists; the pointers and counts are then
  // cleared, so a second call frees nothing.
  OV_ReleaseFaceNotes(g->faces, g->faceCount);
  std::free(g->vertices);
  std::free(g->transformed);
  std::free(g->faces);
  std::free(g->rotationKeys);
  std::free(g->positionKeys);
  std::free(g->scaleKeys);
  g->vertices = nullptr;
  g->transformed = nullptr;
  g->faces = nullptr;
  g->rotationKeys = nullptr;
  g->positionKeys = nullptr;
  g->scaleKeys = nullptr;
  g->vertexCount = g->faceCount = 0;
  g->rotationKeyCount = g->positionKeyCount = g->scaleKeyCount = 0;
}

void OV_FreeSegments(OV_Segment* segments, int32_t count) {
  // With a null array, a nonzero count frees nothing per segment.
  for (int32_t k = 0; k < count && segments; ++k) {
    std::free(segments[k].name);
    OV_FreeSegmentArrays(&segments[k]);
  }
  std::free(segments);
}

void OV_FreeModel(OV_Model* model) {
  if (!model) return;
  OV_FreeSegments(model->segments, model->segmentCount);
  std::free(model->name);
  std::free(model);
}

OV_Camera* OV_AllocCamera() { return static_cast<OV_Camera*>(std::calloc(1, sizeof(OV_Camera))); }

void OV_InitCamera(OV_Camera* camera) {
  camera->position[0] = 0.0f;
  camera->position[1] = 0.0f;
  camera->position[2] = 256.0f;
  camera->target[0] = camera->target[1] = camera->target[2] = 0.0f;
  camera->distance = 500.0f;
  camera->up[0] = 0.0f;
  camera->up[1] = 1.0f;
  camera->up[2] = 0.0f;
  camera->direction[0] = 0.0f;
  camera->direction[1] = 0.0f;
  camera->direction[2] = 1.0f;
  camera->aspect = 1.6f;
  camera->fov = 1.0471667f;  // 60 degrees with pi taken as 3.1415
  camera->nearClip = 1.0f;
  camera->farClip = 65535.0f;
}

void OV_AddCamera(OV_Camera* camera) {
  // Cleared so that a camera still carrying a link does not bring a chain in with it.
  camera->next = nullptr;
  if (!OV_CameraList) {
    OV_CameraList = camera;
    return;
  }
  OV_Camera* last = OV_CameraList;
  while (last->next) last = last->next;
  last->next = camera;
}

OV_Camera* OV_GetFirstCamera() { return OV_CameraList; }

OV_Vertex* OV_VertexAt(OV_Vertex* vertices, int32_t i) { return vertices + i; }

int32_t OV_VertexIndex(const OV_Vertex* vertices, const OV_Vertex* vertex) {
  // The result has meaning only when vertex points into the same array.
  return static_cast<int32_t>(vertex - vertices);
}

float OV_BoxMaxHalfExtent(const OV_Bounds* b) {
  // Because the center is the midpoint, this is half the longest side, not the half diagonal: min
  // (0,0,0) and max (4,2,6) give center (2,1,3) and 3.
  const float candidates[6] = {b->center[0] - b->minX, b->center[1] - b->minY, b->center[2] - b->minZ,
                               b->maxX - b->center[0], b->maxY - b->center[1], b->maxZ - b->center[2]};
  float best = candidates[0];
  for (int i = 1; i < 6; ++i)
    if (candidates[i] > best) best = candidates[i];
  return best;
}

// Writes the box's six values and everything derived from them.
static void SetBox(OV_Bounds* b, const float mn[3], const float mx[3]) {
  b->minX = mn[0];
  b->maxX = mx[0];
  b->minY = mn[1];
  b->maxY = mx[1];
  b->minZ = mn[2];
  b->maxZ = mx[2];
  for (int c = 0; c < 8; ++c) {
    // Corners 0 to 3 go round the low-z face starting at the minimum, with x high at 1 and 2 and y
    // high at 2 and 3; corners 4 to 7 repeat that at high z.
    const bool hiX = c == 1 || c == 2 || c == 5 || c == 6;
    const bool hiY = c == 2 || c == 3 || c == 6 || c == 7;
    const bool hiZ = c >= 4;
    b->corners[c][0] = hiX ? mx[0] : mn[0];
    b->corners[c][1] = hiY ? mx[1] : mn[1];
    b->corners[c][2] = hiZ ? mx[2] : mn[2];
  }
  for (int a = 0; a < 3; ++a) b->center[a] = mn[a] + (mx[a] - mn[a]) * 0.5f;
  b->radius = OV_BoxMaxHalfExtent(b);
}

void OV_SegmentBounds(OV_Segment* segment) {
  float mn[3] = {0.0f, 0.0f, 0.0f};
  float mx[3] = {0.0f, 0.0f, 0.0f};
  if (segment->vertexCount > 0 && segment->vertices) {
    // Seeding with the first vertex rather than 0 keeps a box that lies away from the origin from
    // being stretched to it.
    const OV_Vertex& v0 = segment->vertices[0];
    mn[0] = mx[0] = v0.x;
    mn[1] = mx[1] = v0.y;
    mn[2] = mx[2] = v0.z;
    for (int32_t i = 0; i < segment->vertexCount; ++i) {
      const OV_Vertex& v = segment->vertices[i];
      const float p[3] = {v.x, v.y, v.z};
      for (int a = 0; a < 3; ++a) {
        if (p[a] < mn[a]) mn[a] = p[a];
        if (p[a] > mx[a]) mx[a] = p[a];
      }
    }
  }
  SetBox(&segment->bounds, mn, mx);
}

void OV_ModelBounds(OV_Model* model) {
  float mn[3] = {0.0f, 0.0f, 0.0f};
  float mx[3] = {0.0f, 0.0f, 0.0f};
  bool any = false;
  for (int32_t s = 0; s < model->segmentCount && model->segments; ++s) {
    OV_Segment* seg = &model->segments[s];
    // Every segment's own box is recomputed here as well, empty ones included.
    OV_SegmentBounds(seg);
    // A segment without vertices has no box to contribute.
    if (seg->vertexCount <= 0 || !seg->vertices) continue;
    const OV_Bounds& b = seg->bounds;
    const float smn[3] = {b.minX, b.minY, b.minZ};
    const float smx[3] = {b.maxX, b.maxY, b.maxZ};
    for (int a = 0; a < 3; ++a) {
      // The first segment with vertices seeds the minimum and maximum, so the origin enters the
      // model box only if a vertex lies there.
      if (!any || smn[a] < mn[a]) mn[a] = smn[a];
      if (!any || smx[a] > mx[a]) mx[a] = smx[a];
    }
    any = true;
  }
  SetBox(&model->bounds, mn, mx);
}
