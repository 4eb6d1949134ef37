// The two pictures: the texture preview with the face's texture triangle, and the 3D view
// of the model with the current face outlined.
#include "engine/ov_camera.h"
#include "engine/ov_driver.h"
#include "engine/ov_entity.h"
#include "engine/ov_lights.h"
#include "engine/ov_state.h"
#include "engine/ov_viewport.h"
#include "gui/gui.h"
#include "tools/mapface/layout.h"
#include "tools/mapface/mapface.h"

namespace {

// A 7x7 outline centred on the point.
void cornermarker(int32_t x, int32_t y) { OVGFX_Rectangle(x - 3, y - 3, x + 3, y + 3); }

}  // namespace

void drawpreview() {
  readmapping();
  OVGFX_SetClip(0, 0, 639, 479);
  OV_SetBlitDepth(1.0f);
  for (int32_t p = firstpage; p <= lastpage; ++p) {
    OVGFX_SetActivePage(p);
    // Direct3D draws the texture as a textured rectangle inside a scene on the back buffer.
    if (OV_RendererMode == OV_DRIVER_D3D) {
      OVGFX_SetActivePage(1);
      OV_BeginFrame();
    }
    OVGFX_DrawTextureRect(kPreviewBox.x1, kPreviewBox.y1, kPreviewBox.x2, kPreviewBox.y2, materialptr->texture, 0);
    if (OV_RendererMode == OV_DRIVER_D3D) {
      OVGFX_RenderList();
      OVGFX_Flip(1);
    }
  }
  drawuvtriangle();
  OVGFX_SetClip(0, 0, 639, 479);
}

void drawuvtriangle() {
  OV_SetBlitDepth(1.0f);
  for (int32_t p = firstpage; p <= lastpage; ++p) {
    OVGFX_SetActivePage(p);
    OVGFX_SetClip(kPreviewBox.x1, kPreviewBox.y1, kPreviewBox.x2, kPreviewBox.y2);
    OVGFX_SetColor(gui_color_highlight);
    int32_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
      x[i] = static_cast<int32_t>(kPreviewBox.x1 + kPreviewWidth * editu[i]);
      y[i] = static_cast<int32_t>(kPreviewBox.y1 + kPreviewHeight * editv[i]);
    }
    OVGFX_Line(x[0], y[0], x[1], y[1]);
    OVGFX_SetClip(kPreviewBox.x1, kPreviewBox.y1, kPreviewBox.x2, kPreviewBox.y2);
    if (curvertex == 0) cornermarker(x[0], y[0]);
    if (curvertex == 1) cornermarker(x[1], y[1]);
    OVGFX_Line(x[1], y[1], x[2], y[2]);
    if (curvertex == 2) cornermarker(x[2], y[2]);
    OVGFX_Line(x[2], y[2], x[0], y[0]);
  }
}

void drawview() {
  viewcamera->position[2] = camdistance;
  OV_SetActiveCamera(viewcamera);
  OVGFX_SetActivePage(1);
  const OV_Viewport& vp = OV_CurrentViewport;
  OVGFX_SetClip(vp.x1, vp.y1, vp.x2, vp.y2);
  OVGFX_SetColor(gui_color_border);
  // Direct3D clears the view's area of the target and its Z-buffer at once.
  if (OV_RendererMode == OV_DRIVER_D3D)
    OVGFX_ClearScreen();
  else
    OVGFX_Bar(vp.x1, vp.y1, vp.x2, vp.y2);
  OV_BeginFrame();
  OV_SetLightPosition(&headlights, 0, viewcamera->position[0], viewcamera->position[1], viewcamera->position[2]);
  OV_TransformLights(&headlights);
  // A segment's transformed vertices are this frame's only when the transform reached it
  // and did not cull it: the visible flags are cleared first, so none is left from before.
  for (int32_t s = 0; s < editmodel->segmentCount; ++s) editmodel->segments[s].flags &= ~OV_SEG_VISIBLE;
  OV_TransformEntity(viewentity);
  OV_RenderEntity(viewentity);
  OVGFX_RenderList();

  // Only a face whose three corners were projected inside the view this frame is outlined.
  bool inside = (segmentptr->flags & OV_SEG_VISIBLE) != 0;
  const OV_TransformedVertex* t[3] = {};
  for (int i = 0; i < 3 && inside; ++i) {
    const OV_Vertex* v = faceptr->vertices[i];
    t[i] = v ? v->transformed : nullptr;
    inside = t[i] && t[i]->clipFlags == 0;
  }
  if (inside) {
    int32_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
      x[i] = static_cast<int32_t>(t[i]->sx);
      y[i] = static_cast<int32_t>(t[i]->sy);
    }
    OVGFX_SetColor(gui_color_highlight);
    OVGFX_Line(x[0], y[0], x[1], y[1]);
    OVGFX_Line(x[1], y[1], x[2], y[2]);
    OVGFX_Line(x[2], y[2], x[0], y[0]);
    cornermarker(x[curvertex], y[curvertex]);
  }
  OVGFX_Flip(1);
  OVGFX_SetClip(0, 0, 639, 479);
}
