/*
 * Keeps fixed-size arrays of lights set up through per-field setters, and copies the lights that
 * are on into the global OV_ActiveLights after mapping their world positions into camera space.
 * Before a visible segment's faces go to the driver, each active directional light's direction is
 * recomputed in that segment's own axes. The face lighting then reads those segment-relative
 * vectors from the shared active list. OV_InitLights must come before any setter, and
 * OV_ComputeLightVectors rewrites the active copies, never the source lists.
 */
#include "engine/ov_lights.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/ov_camera.h"
#include "engine/ov_driver.h"
#include "engine/ov_entity.h"
#include "engine/ov_fatal.h"
#include "engine/ov_fixed.h"
#include "engine/ov_scene_matrix.h"
#include "engine/ov_state.h"

OV_LightList OV_ActiveLights = {};

namespace {

// Falloff of a light of the given intensity (software units) over its range.
float Falloff(float intensity, float range) { return intensity * 1024.0f / range; }

}  // namespace

void OV_InitLights(OV_LightList* list, int32_t max) {
  const int32_t n = max > 0 ? max : 0;
  list->max = n;
  list->count = 0;
  list->lights = nullptr;
  if (n > 0) {
    // Value-initialised, so every field of every light starts at zero.
    list->lights = new (std::nothrow) OV_Light[static_cast<size_t>(n)]();
    if (!list->lights) OV_FatalError("Out of memory allocating the light list", "OV_InitLights");
  }
  // Fields that no setter touches start defined: a light shines along +z until the first
  // segment computes its vector.
  for (int32_t i = 0; i < n; ++i) list->lights[i].direction[2] = 1024;
  OV_ResetLights(list);
}

void OV_ResetLights(OV_LightList* list) {
  for (int32_t i = 0; i < list->max; ++i) {
    OV_SetLightColor(list, i, 1.0f, 1.0f, 1.0f);
    // Falloff here uses the old intensity, which is zero on first init. The intensity setter below
    // recomputes it from range 1: 1024 in software mode, 1 in hardware mode.
    OV_SetLightFalloff(list, i, 1.0f);
    OV_LightOff(list, i);
    OV_SetLightPosition(list, i, 0.0f, 0.0f, 0.0f);
    OV_SetLightIntensity(list, i, 1.0f);
    OV_SetLightType(list, i, 0);
  }
}

void OV_SetLightColor(OV_LightList* list, int32_t index, float r, float g, float b) {
  OV_Light& l = list->lights[index];
  l.r = r;
  l.g = g;
  l.b = b;
}

void OV_SetLightFalloff(OV_LightList* list, int32_t index, float range) {
  OV_Light& l = list->lights[index];
  l.range = range;
  l.falloff = Falloff(l.intensity, range);
}

void OV_LightOff(OV_LightList* list, int32_t index) { list->lights[index].on = 0; }

void OV_LightOn(OV_LightList* list, int32_t index) { list->lights[index].on = 1; }

void OV_SetLightPosition(OV_LightList* list, int32_t index, float x, float y, float z) {
  OV_Light& l = list->lights[index];
  l.position[0] = l.viewPosition[0] = x;
  l.position[1] = l.viewPosition[1] = y;
  l.position[2] = l.viewPosition[2] = z;
}

void OV_SetLightIntensity(OV_LightList* list, int32_t index, float value) {
  OV_Light& l = list->lights[index];
  // Hardware falloff is value / range with no 1024 factor. A later OV_SetLightFalloff still
  // applies the 1024 formula to the stored intensity.
  if (OV_HardwareMode) {
    l.intensity = value * 0.0009765625f;
    l.falloff = value / l.range;
  } else {
    l.intensity = value;
    l.falloff = Falloff(value, l.range);
  }
}

void OV_SetLightType(OV_LightList* list, int32_t index, int32_t type) { list->lights[index].type = type; }

void OV_TransformLightsBy(OV_LightList* list, const float* m) {
  if (list->count <= 0 || !list->lights) return;
  for (int32_t i = 0; i < list->count; ++i) {
    OV_Light& l = list->lights[i];
    // Only viewPosition changes, and position stays in world space, so the same list can be
    // transformed again every frame.
    OV_TransformPointInto(m, l.position, l.viewPosition);
  }
  OV_AddActiveLights(list);
}

void OV_TransformLights(OV_LightList* list) { OV_TransformLightsBy(list, OV_ViewMatrix); }

void OV_AddActiveLights(const OV_LightList* list) {
  for (int32_t i = 0; i < list->count; ++i) {
    const OV_Light& l = list->lights[i];
    if (!l.on) continue;
    // The count is only raised here, so lights from several lists accumulate, and any light past
    // max is dropped.
    if (OV_ActiveLights.count >= OV_ActiveLights.max) return;
    OV_ActiveLights.lights[OV_ActiveLights.count++] = l;
  }
}

void OV_ComputeLightVectors(const OV_Entity* entity, const OV_Segment* segment, const OV_SegmentTransform* pose) {
  float p[3];
  // Light offsets are measured from the entity position plus this segment's pose offset.
  for (int k = 0; k < 3; ++k) p[k] = entity->position[k] + pose->position[k];
  const float* w = segment->worldMatrix;
  for (int32_t i = 0; i < OV_ActiveLights.count; ++i) {
    OV_Light& l = OV_ActiveLights.lights[i];
    if (!l.on || l.type != 0) continue;
    const float dx = l.position[0] - p[0];
    const float dy = l.position[1] - p[1];
    const float dz = l.position[2] - p[2];
    // Entries 0-2, 4-6 and 8-10 of the world matrix are applied to the offset; the translation
    // entries 3, 7 and 11 are not used.
    const float lx = w[0] * dx + w[1] * dy + w[2] * dz;
    const float ly = w[4] * dx + w[5] * dy + w[6] * dz;
    const float lz = w[8] * dx + w[9] * dy + w[10] * dz;
    const float n = lx * lx + ly * ly + lz * lz;
    // A light exactly at the segment keeps the previous segment's direction.
    if (!(n > 0.0f)) continue;
    const float len = std::sqrt(n);
    // For example, an offset of (0,0,2) gives len 2 and k 512, so the direction is (0,0,1024).
    const float k = 1024.0f / len;
    l.distance = len;
    l.direction[0] = OV_Nearest(k * lx);
    l.direction[1] = OV_Nearest(k * ly);
    l.direction[2] = OV_Nearest(k * lz);
  }
}

void OV_SubmitSegment(OV_Entity* entity, OV_Segment* segment) {
  if (!(segment->flags & OV_SEG_VISIBLE)) return;
  // Vectors must be computed before the faces are added, because they are shared by every segment
  // and only this segment's values are current.
  OV_ComputeLightVectors(entity, segment, &entity->transforms[segment->index]);
  OVGFX_AddFaces(segment->faces, segment->vertices, segment->transformed, segment->faceCount);
}

void OV_RenderEntity(OV_Entity* entity) {
  if (entity->flags & OV_ENT_HIDDEN) return;
  const OV_Model* model = entity->model;
  // A model without a segment array renders nothing, even if segmentCount is non-zero.
  if (!model->segments) return;
  for (int32_t i = 0; i < model->segmentCount; ++i) OV_SubmitSegment(entity, &model->segments[i]);
}
