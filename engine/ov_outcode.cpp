#include "engine/ov_outcode.h"

#include <bit>

#include "engine/ov_model.h"

float OV_ClipNear() { return OV_CurrentCamera ? OV_CurrentCamera->nearClip : 1.0f; }
float OV_ClipFar() { return OV_CurrentCamera ? OV_CurrentCamera->farClip : 65535.0f; }

void OV_VertexOutcode(OV_TransformedVertex* tv, const float* far) {
  const float z = tv->z;
  tv->invZ = 1.0f / z;
  // z and far are positive here, so their bit patterns read as signed integers order like
  // their values; |x| is x with its sign bit cleared.
  const int32_t zi = std::bit_cast<int32_t>(z);
  const uint32_t xb = std::bit_cast<uint32_t>(tv->cx);
  const uint32_t yb = std::bit_cast<uint32_t>(tv->cy);
  uint16_t flags = 0;
  if (static_cast<int32_t>(xb & 0x7FFFFFFFu) > zi) flags |= (xb & 0x80000000u) ? OV_CLIP_LEFT : OV_CLIP_RIGHT;
  if (static_cast<int32_t>(yb & 0x7FFFFFFFu) > zi) flags |= (yb & 0x80000000u) ? OV_CLIP_TOP : OV_CLIP_BOTTOM;
  if (zi > std::bit_cast<int32_t>(*far)) flags |= OV_CLIP_FAR;
  tv->clipFlags = flags;
}
