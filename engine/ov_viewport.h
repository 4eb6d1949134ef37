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

// Viewport flag bits besides the z depth in bits 0..2.
enum : int32_t {
  OV_VP_ZDEPTH_MASK = 0x7,
  OV_VP_NO_BUFFER = 0x200,  // no off-screen 2D block
};

// The engine's copy of the current viewport; the projection, clippers and rasterizers read it.
extern OV_Viewport OV_CurrentViewport;

// Fills the record from the inclusive rectangle and the flags, makes its block and z-buffer
// as the flags ask and sets the driver's clip window to the rectangle.
void OV_OpenViewport(OV_Viewport* vp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t flags);
// Makes a copy of the record current; the clip window is left alone.
void OV_SetViewport(const OV_Viewport* vp);
