/*
 * Turns the frame's active lights into one integer light level for a face or a vertex. The level
 * starts from OV_AmbientLevel, then adds each directional light's scaled dot product and each
 * point light's distance-based amount, and is clamped to -1023..1023. Both public entry points
 * share one inlined accumulator that reads OV_ActiveLights and OV_OneSided.
 */
#include "engine/ov_lighting.h"

#include <cmath>

#include "engine/ov_face_state.h"
#include "engine/ov_fixed.h"
#include "engine/ov_lights.h"
#include "engine/ov_state.h"

int32_t OV_DirectionalLevel(int32_t nx, int32_t ny, int32_t nz, const OV_Light& light, bool oneSided) {
  const int32_t s = OV_WrapAdd(OV_WrapAdd(OV_WrapMul(nx, light.direction[0]), OV_WrapMul(ny, light.direction[1])),
                               OV_WrapMul(nz, light.direction[2]));
  // The shift removes the 1024 scale of one operand. For example, a normal z of 1024 against a
  // direction (0,0,1024) gives 1048576 >> 10 = 1024.
  const int32_t d = s >> 10;
  // A two-sided face is lit from both sides; -INT32_MIN cannot arise after >> 10.
  if (d < 0) return oneSided ? 0 : -d;
  return d;
}

bool OV_PointLightAmount(const OV_Light& light, const OV_TransformedVertex& at, float* amount) {
  const float dx = light.viewPosition[0] - at.cx;
  const float dy = light.viewPosition[1] - at.cy;
  const float dz = light.viewPosition[2] - at.z;
  const float dist2 = dx * dx + dy * dy + dz * dz;
  const float dist = dist2 > 0.0f ? std::sqrt(dist2) : 0.0f;
  // The negated test also rejects a NaN distance or range, so such a light adds nothing.
  if (!(dist < light.range)) return false;
  const float c = (light.range - dist) * light.falloff;
  *amount = c < 0.0f ? 0.0f : c;
  return true;
}

namespace {

[[gnu::always_inline]] inline int32_t Light(int32_t nx, int32_t ny, int32_t nz, const OV_TransformedVertex* at) {
  int32_t level = OV_AmbientLevel;
  const OV_LightList& list = OV_ActiveLights;
  // A list with no array or a non-positive count leaves only the ambient level.
  const int32_t count = (list.lights && list.count > 0) ? list.count : 0;
  for (int32_t i = 0; i < count; ++i) {
    const OV_Light& light = list.lights[i];
    if (!light.on) continue;
    if (light.type == 0) {
      const int32_t d = OV_DirectionalLevel(nx, ny, nz, light, OV_OneSided != 0);
      level = OV_Trunc(static_cast<float>(level) + static_cast<float>(d) * light.intensity);
    } else if (float c; at && OV_PointLightAmount(light, *at, &c)) {
      level = OV_Trunc(static_cast<float>(level) + c);
    }
  }
  // Clamping happens once after summing, so intermediate sums may go past the range.
  if (level > 1023) return 1023;
  if (level < -1023) return -1023;
  return level;
}

}  // namespace

int32_t OV_FaceLight(const OV_Face* face) { return Light(face->nx, face->ny, face->nz, OV_CurTransformed[0]); }

int32_t OV_VertexLight(const OV_Vertex* vertex, const OV_TransformedVertex* transformed) {
  return Light(vertex->nx, vertex->ny, vertex->nz, transformed);
}
