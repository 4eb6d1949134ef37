// Block release, size and lock.
#include "jix95/jix.h"
#include "jix95/jtrace.h"
#include "platform/ddraw.h"

// A null block is traced and ignored; any other block has one reference released.
void jfreeblock(jblock block) {
  if (!block) {
    OV_Trace("ERROR - Attempt to free NULL block");
    return;
  }
  block->Release();
}

namespace {
// Zeroes the description and requests only width and height. A null block or a failed query gives
// false, which the size functions turn into 0.
bool Describe(jblock block, DDSURFACEDESC* desc) {
  *desc = DDSURFACEDESC{};
  desc->dwSize = sizeof *desc;
  desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
  if (!block) return false;
  const HRESULT hr = block->GetSurfaceDesc(desc);
  if (hr != DD_OK) {
    JIX_TRACE_DD(hr);
    return false;
  }
  return true;
}
}  // namespace

// The width is narrowed to 16 bits.
int16_t jblockwidth(jblock block) {
  DDSURFACEDESC desc;
  return Describe(block, &desc) ? static_cast<int16_t>(desc.dwWidth) : 0;
}

int16_t jblockheight(jblock block) {
  DDSURFACEDESC desc;
  return Describe(block, &desc) ? static_cast<int16_t>(desc.dwHeight) : 0;
}

uint8_t* jlockblock(jblock block, int32_t* pitch) {
  if (!block) return nullptr;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  // DDLOCK_WAIT makes the lock wait while the surface is busy. Each successful lock needs a
  // matching junlockblock.
  const HRESULT hr = block->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
  if (hr != DD_OK) {
    JIX_TRACE_DD(hr);
    return nullptr;
  }
  // pitch may be null; it is written only on success.
  if (pitch) *pitch = desc.lPitch;
  return static_cast<uint8_t*>(desc.lpSurface);
}

void junlockblock(jblock block) {
  if (!block) return;
  const HRESULT hr = block->Unlock(nullptr);
  if (hr != DD_OK) JIX_TRACE_DD(hr);
}
