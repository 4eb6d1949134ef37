// Light lists, the frame's active lights and the submission of visible segments.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

struct OV_Entity;
struct OV_SegmentTransform;

// The frame's lights in camera space (copies); the lighting functions read it.
extern OV_LightList OV_ActiveLights;

// Gives the list a new array of max lights, all reset, and count 0. A failed allocation is
// fatal. The list's previous array, if any, is not freed: it may belong to someone else.
void OV_InitLights(OV_LightList* list, int32_t max);
// Every light white, off, at the origin, directional, range 1, intensity 1.
void OV_ResetLights(OV_LightList* list);
// Indices are the caller's to keep within the list.
void OV_SetLightColor(OV_LightList* list, int32_t index, float r, float g, float b);
// range = range; falloff = intensity x 1024 / range.
void OV_SetLightFalloff(OV_LightList* list, int32_t index, float range);
void OV_LightOff(OV_LightList* list, int32_t index);
void OV_LightOn(OV_LightList* list, int32_t index);
// Sets the world position and, until the next transform, the camera-space one.
void OV_SetLightPosition(OV_LightList* list, int32_t index, float x, float y, float z);
// With OV_HardwareMode the intensity is kept in 1/1024 units.
void OV_SetLightIntensity(OV_LightList* list, int32_t index, float value);
void OV_SetLightType(OV_LightList* list, int32_t index, int32_t type);
// Positions of the list's lights through m into their camera-space ones, then
// OV_AddActiveLights; an empty list, or one without an array, is passed over.
void OV_TransformLightsBy(OV_LightList* list, const float* m);
// OV_TransformLightsBy with the view matrix.
void OV_TransformLights(OV_LightList* list);
// Copies the lights that are on into OV_ActiveLights while it has room.
void OV_AddActiveLights(const OV_LightList* list);
// Direction (1024 = 1.0) and distance of every active directional light as seen from the
// segment, in the segment's own axes; valid until the next segment's computation.
void OV_ComputeLightVectors(const OV_Entity* entity, const OV_Segment* segment, const OV_SegmentTransform* pose);
// Lights and faces of one segment to the driver, when it is visible this frame.
void OV_SubmitSegment(OV_Entity* entity, OV_Segment* segment);
// OV_SubmitSegment for every segment of the entity's model, unless the entity is hidden.
void OV_RenderEntity(OV_Entity* entity);
