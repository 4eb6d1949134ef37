// Viewports: the screen rectangle the scene is projected into.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

struct OV_Viewport {
  float width, height;
  float centerX, centerY;
  int32_t x1, y1, x2, y2;  // clip rectangle, inclusive (one more under Direct3D)
  float scaleX, scaleY;
  jblock buffer;
  uint8_t* zBuffer;
  int32_t zDepth;
  int32_t zMax;
  int32_t flags;
};

// The engine's copy of the current viewport; the projection, clippers and rasterizers read it.
extern OV_Viewport OV_CurrentViewport;
