// Entities: placed instances of a model, with a pose per segment, and the per-frame
// transform, culling and projection of their segments.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

// One segment's pose within an entity.
struct OV_SegmentTransform {
  float position[3];
  float scale[3];
  float spriteAngle;  // degrees added to the camera roll for sprite segments
  float rotation[16];
};

struct OV_Entity {
  char* name;
  float position[3];
  float scale[3];
  float angles[3];  // sum of all rotation steps, degrees
  float orientation[16];
  int32_t orthoCountdown;  // rotations left before the next re-orthonormalisation
  uint32_t flags;
  OV_Model* model;
  OV_SegmentTransform* transforms;  // one per segment, by OV_Segment.index
  int32_t* segmentData;             // one zeroed word per segment
};

enum : uint32_t {
  OV_ENT_FROZEN = 0x4,   // OV_TransformEntity does nothing
  OV_ENT_HIDDEN = 0x10,  // OV_RenderEntity submits nothing
};

// A zero-filled entity with identity orientation; null when out of memory.
OV_Entity* OV_AllocEntity();
// A new entity of the model (not null), posed at frame 0 when the model has key frames.
// Running out of memory is fatal.
OV_Entity* OV_CreateEntity(OV_Model* model, const char* name);
// Adds the steps (degrees) to the angles and turns the orientation by z, then x, then y,
// before the old orientation; re-orthonormalises on the first turn and every 2000th.
void OV_RotateEntity(OV_Entity* entity, float ax, float ay, float az);
void OV_ScaleEntity(OV_Entity* entity, float fx, float fy, float fz);
void OV_SetEntityScale(OV_Entity* entity, float x, float y, float z);
// Segment numbers are the caller's to keep within 0 .. segmentCount - 1.
void OV_MoveSegment(OV_Entity* entity, int32_t segment, float dx, float dy, float dz);
void OV_SetSegmentPosition(OV_Entity* entity, int32_t segment, float x, float y, float z);
void OV_SetSegmentScale(OV_Entity* entity, int32_t segment, float x, float y, float z);

// Transforms, culls and projects every segment for the current camera and viewport.
void OV_TransformEntity(OV_Entity* entity);
// One ordinary or sprite segment with its siblings and descendants, given the parent's
// world matrix, the parent's accumulated rotation and the view matrix. The segment named
// is taken as the function says; its siblings and descendants each by their own flag.
// Every segment is transformed at most once per call, whatever its links say.
void OV_TransformSegment(OV_Entity* entity, OV_Segment* segment, const float* parentWorld,
                         const float* parentRotation, const float* view);
void OV_TransformSpriteSegment(OV_Entity* entity, OV_Segment* segment, const float* parentWorld,
                               const float* parentRotation, const float* view);
// Camera-space position, outcode and screen position of count vertices (parallel arrays).
void OV_ProjectSegmentVertices(const OV_Vertex* vertices, OV_TransformedVertex* transformed, int32_t count,
                               const float* m);
