// Inside the platform layer: the OpenGL side of the Direct3D device. Only the files that
// include this header see EGL or OpenGL.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <string>

#include "platform/d3d_impl.h"

// Makes the layer's OpenGL 3.3 core context current on this thread: an EGL context on the
// surfaceless platform, with no window (rendering goes to framebuffer objects). Tries once;
// false when no context can be made (PL_OpenGLFailure says why).
bool PL_GLMakeCurrent();

// The OpenGL side of a surface. The memory (the page) and the image are two copies of one
// surface; `state` says which of them is current (platform/d3d_surface.cpp keeps them so).
struct PlSurfaceImage {
  enum State { kSame, kMemoryNewer, kImageNewer };
  State state = kMemoryNewer;
  GLuint color = 0;  // RGB565 for a render target, RGBA8 for a texture
  GLuint mask = 0;   // a texture's colour-key mask: 255 where the texel is the key colour
  int width = 0, height = 0;
  bool target = false;    // drawn on by a device
  bool hasAlpha = false;  // the texture's format has alpha
  bool keyed = false;     // the texture has a source colour key
  class PlD3DTexture* texture = nullptr;  // the IDirect3DTexture of the surface, once asked for
};

// The surface's image made current for drawing: created when missing, uploaded when the
// memory is newer (a render target as it is, a texture converted to RGBA8 with its key mask).
// Null when the surface's format cannot be drawn with.
PlSurfaceImage* PL_SurfaceImageForDraw(PlSurface* s, bool target);
// The device has drawn into the surface's image.
void PL_SurfaceImageDrawn(PlSurface* s);
// The surface's image, made if missing (no upload).
PlSurfaceImage* PL_SurfaceImageOf(PlSurface* s);

// The surface's IDirect3DTexture goes with its image (platform/d3d_device.cpp).
void PL_D3DTextureGone(PlSurface* s, PlSurfaceImage* im);

// Draws every device's waiting triangles (platform/d3d_device.cpp).
void PL_D3DFlushAll();

// Counters the device and the surfaces add to.
PlD3DStats& PL_D3DStatsRef();
