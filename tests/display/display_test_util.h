// Start-up of the engine on the headless back end, as the programs do it.
#pragma once

#include <vector>

#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "platform/ddraw.h"
#include "render/ov_facepipe.h"
#include "shell/ov_shell.h"

namespace displaytest {

// Main window, OV_Init and the software driver, as SCENEPORT and the editors start.
inline void StartSoftware(int32_t capacity = 50) {
  OV_CreateMainWindow(nullptr);
  OV_RendererMode = 2;
  OV_Init(capacity);
  choosedriver_shared();
}

inline PlDisplayMode Mode(int w, int h, int bits = 8, int refresh = 60, bool modeX = false) {
  return {w, h, bits, refresh, modeX};
}

// The pixel at x, y of a surface, read through a lock.
inline uint8_t PixelAt(jblock surface, int x, int y) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  if (FAILED(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) return 0xEE;
  const uint8_t v = static_cast<const uint8_t*>(d.lpSurface)[y * d.lPitch + x];
  surface->Unlock(nullptr);
  return v;
}

}  // namespace displaytest
