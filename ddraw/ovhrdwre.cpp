#include "ddraw/ovhrdwre.h"

#include "engine/ov_errorlog.h"
#include "jix95/jix95.h"

OV_DisplayMode OV_DisplayModes[OV_DISPLAY_MODE_SLOTS] = {{-1, 0, 0, 0, 0, 0, 0}};
OV_D3DDevice OV_D3DDevices[OV_MAX_D3D_DEVICES] = {};
int32_t OV_D3DDeviceCount = 0;
int32_t OV_D3DChosenDevice = 0;
IDirect3D2* OV_Direct3D = nullptr;
int32_t OV_D3DBilinear = 0, OV_D3DAlphaBlend = 0, OV_D3DAlphaStippled = 0, OV_D3DFogTable = 0;

jblock OV_PrimarySurface = nullptr;
jblock OV_BackBuffer = nullptr;
int32_t OV_ScreenPages = 0;
int32_t OV_ScreenBits = 0;
int32_t OV_CurrentPage = 0;

void OV_ClearDisplayModes() { OV_DisplayModes[0].inUse = -1; }

int32_t OV_DisplayModeCount() {
  int32_t n = 0;
  while (n < OV_DISPLAY_MODE_SLOTS - 1 && OV_DisplayModes[n].inUse != -1) ++n;
  return n;
}

void OV_AddDisplayMode(int32_t inUse, int32_t width, int32_t height, int32_t bits, int32_t refresh,
                       int32_t usable, int32_t pages) {
  const int32_t n = OV_DisplayModeCount();
  if (OV_DebugFlags & 2) jlog("Mode Width: %i  Height %i  Bits: %i", width, height, bits & 0xFF);
  if (n >= OV_DISPLAY_MODE_SLOTS - 1) return;
  OV_DisplayModes[n] = {inUse, width, height, bits & 0xFF, refresh & 0xFF, usable & 0xFF, pages & 0xFF};
  OV_DisplayModes[n + 1].inUse = -1;
}

void OV_SortDisplayModes() {
  const int32_t n = OV_DisplayModeCount();
  auto area = [](const OV_DisplayMode& m) { return static_cast<int64_t>(m.width) * m.height; };
  for (int32_t i = 0; i + 1 < n; ++i) {
    int32_t best = i;
    for (int32_t j = i + 1; j < n; ++j)
      if (area(OV_DisplayModes[j]) < area(OV_DisplayModes[best])) best = j;
    const OV_DisplayMode t = OV_DisplayModes[i];
    OV_DisplayModes[i] = OV_DisplayModes[best];
    OV_DisplayModes[best] = t;
  }
}

const OV_DisplayMode* OV_FindDisplayMode(int32_t width, int32_t height) {
  for (int32_t i = 0; i < OV_DISPLAY_MODE_SLOTS && OV_DisplayModes[i].inUse != -1; ++i) {
    const OV_DisplayMode& m = OV_DisplayModes[i];
    if (m.width == width && m.height == height && m.usable) return &m;
  }
  return nullptr;
}
