#include "render/ov_renderlist.h"

#include <algorithm>

#include "engine/ov_driver.h"
#include "engine/ov_sort.h"
#include "engine/ov_state.h"
#include "jix95/jix.h"
#include "platform/logs.h"
#include "render/ov_cover.h"
#include "render/ov_raster.h"
#include "render/ov_rasterblock.h"

void OV_SoftDrawRaster(OV_Triangle* tri, const OV_RasterCall& c) {
  if (!OV_RasterTextured(c.kind) || !tri || !c.image || !OV_CoversARow(tri)) {
    OV_SoftDrawRaster(tri, c, nullptr);
    return;
  }
  int32_t pitch = 0;
  uint8_t* pixels = jlockblock(c.image, &pitch);
  const OV_TexImage image{pixels, pitch, jblockwidth(c.image), jblockheight(c.image)};
  OV_SoftDrawRaster(tri, c, pixels ? &image : nullptr);
  if (pixels) junlockblock(c.image);
}

void OV_TriWire(OV_Triangle* tri, int32_t edges) {
  if (!tri || !jscreenptr) return;
  // End points inside the clip window and the surface: jfline draws lines that are neither
  // horizontal nor vertical without clipping.
  const int32_t x1 = std::max<int32_t>(jclipx1, 0), y1 = std::max<int32_t>(jclipy1, 0);
  const int32_t x2 = std::min<int32_t>(jclipx2, jscreenwidth - 1), y2 = std::min<int32_t>(jclipy2, jscreenheight - 1);
  if (x1 > x2 || y1 > y2) return;
  jsetcolor(static_cast<uint32_t>(tri->v[0].shade) & 0xFF);
  int32_t px[3], py[3];
  for (int k = 0; k < 3; ++k) {
    px[k] = std::clamp(tri->v[k].x >> 16, x1, x2);
    py[k] = std::clamp(tri->v[k].y >> 16, y1, y2);
  }
  if (edges >= 1) jfline(px[0], py[0], px[1], py[1]);
  if (edges >= 2) jfline(px[1], py[1], px[2], py[2]);
  if (edges >= 3) jfline(px[2], py[2], px[0], py[0]);
}

void OV_RasterTargetFromScreen() {
  OV_SetRasterTarget(jscreenptr, jscreenpitch, jscreenwidth, jscreenheight);
  OV_Target.clipX1 = jclipx1;
  OV_Target.clipY1 = jclipy1;
  OV_Target.clipX2 = jclipx2;
  OV_Target.clipY2 = jclipy2;
}

void OV_SoftRenderList() {
  int32_t count = OV_TriangleList ? std::clamp(OV_PolygonCount, 0, std::max(OV_MaxPolygons, 0)) : 0;
  const bool sorted = OV_SortMethod != 0 && count > 0 && OV_SortOrder;
  if (sorted) OV_DepthSort(count);
  OVGFX_BeginDraw();
  OV_RasterTargetFromScreen();
  if (OV_FrontToBack) OV_CoverReset();
  // Kept from list to list (no exit-time destruction: a list may still be drawn at exit).
  static OV_TextureLocks& locks = *new OV_TextureLocks;
  static OV_RasterChooser& chooser = *new OV_RasterChooser;
  chooser.NewList();
  // No row test before the lock: a triangle that covers no row draws nothing either way, and
  // the face pipeline keeps none in the list but wire frames.
  const auto draw = [](OV_Triangle* tri, const OV_RasterCall& call) {
    OV_SoftDrawRaster(tri, call, OV_RasterTextured(call.kind) ? locks.Get(call.texture, call.image) : nullptr);
  };
  for (int32_t i = 0; i < count; ++i) {
    const int32_t slot = OV_FrontToBack ? count - 1 - i : i;
    const int32_t index = sorted ? OV_SortOrder[slot] : slot;
    if (index < 0 || index >= count) continue;
    OV_Triangle* tri = &OV_TriangleList[index];
    // The call of a material already seen is made where nothing else sees it, so that its
    // values stay in registers on their way to the rasterizer.
    OV_RasterCall call;
    const OV_MaterialRaster* kept = chooser.Kept(tri);
    if (kept ? OV_FinishRaster(*kept, tri, &call) : chooser.ChooseFirst(tri, &call)) draw(tri, call);
  }
  locks.UnlockAll();
  if (OV_DroppedTriangles > 0)
    OV_Trace("OV_SoftRenderList: %d triangles did not fit the list", static_cast<int>(OV_DroppedTriangles));
  OV_DroppedTriangles = 0;
  OVGFX_EndDraw();
}
