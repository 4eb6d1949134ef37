#include "engine/ov_viewport.h"

#include <cstddef>
#include <cstdlib>

#include "engine/ov_driver.h"
#include "engine/ov_fatal.h"
#include "engine/ov_state.h"
#include "jix95/jix.h"

OV_Viewport OV_CurrentViewport = {};

void OV_OpenViewport(OV_Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t flags) {
  // Widths in 64 bits: the rectangle is the caller's and may span the whole i32 range.
  const int64_t dx = static_cast<int64_t>(x2) - x1;
  const int64_t dy = static_cast<int64_t>(y2) - y1;
  vp->flags = flags;
  vp->x1 = x1;
  vp->y1 = y1;
  vp->width = static_cast<float>(dx + 1);
  vp->height = static_cast<float>(dy + 1);
  if (OV_DriverKind == OV_DRIVER_D3D) {
    // Direct3D's viewport rectangle is exclusive on the right and at the bottom.
    x2 = static_cast<int32_t>(static_cast<uint32_t>(x2) + 1u);
    y2 = static_cast<int32_t>(static_cast<uint32_t>(y2) + 1u);
  }
  vp->x2 = x2;
  vp->y2 = y2;
  vp->scaleX = static_cast<float>(0.6 + 0.5 * static_cast<double>(dx));
  vp->scaleY = static_cast<float>(0.6 + 0.5 * static_cast<double>(dy));
  vp->centerX = static_cast<float>(x1 + vp->scaleX - 0.3);
  vp->centerY = static_cast<float>(y1 + vp->scaleY + 0.3);
  if (!(flags & OV_VP_NO_BUFFER))
    vp->buffer = jnewblock(static_cast<int32_t>(vp->width), static_cast<int32_t>(vp->height));
  vp->zDepth = flags & OV_VP_ZDEPTH_MASK;
  vp->zBuffer = nullptr;
  if (vp->zDepth > 0) {
    // An empty rectangle has nothing to hold; a size that cannot be allocated is fatal
    // rather than a null buffer for the caller to write through.
    const double bytes = static_cast<double>(dx + 1) * static_cast<double>(dy + 1) * vp->zDepth;
    if (bytes > 0.0) {
      void* z = bytes < static_cast<double>(PTRDIFF_MAX) ? std::malloc(static_cast<size_t>(bytes)) : nullptr;
      if (!z) OV_FatalError("Out of memory allocating the viewport's z-buffer", "OV_OpenViewport");
      vp->zBuffer = static_cast<uint8_t*>(z);
    }
  }
  // 1 << (8 * depth - 1) with the shift taken modulo 32: depth 0 and 4 give bit 31.
  const uint32_t shift = (8u * static_cast<uint32_t>(vp->zDepth) - 1u) & 31u;
  vp->zMax = static_cast<int32_t>(1u << shift);
  OVGFX_SetClip(vp->x1, vp->y1, vp->x2, vp->y2);
}

void OV_SetViewport(const OV_Viewport* vp) { OV_CurrentViewport = *vp; }
