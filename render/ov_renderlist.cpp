#include "render/ov_renderlist.h"

#include <algorithm>

#include "ddraw/ovglobal.h"
#include "engine/ov_driver.h"
#include "engine/ov_errorlog.h"
#include "engine/ov_sort.h"
#include "jix95/jix.h"
#include "render/ov_cover.h"
#include "render/ov_raster.h"
#include "render/ov_rasterblock.h"

void OV_SoftDrawRaster(OV_Triangle* tri, const OV_RasterCall& c) {
  const bool textured = c.kind >= OV_RASTER_TEXTURED && c.kind <= OV_RASTER_LTRANSLUCENT;
  if (textured) OV_TextureMode = c.mode;
  switch (c.kind) {
    case OV_RASTER_WIRE: OV_TriWire(tri, 3); break;
    case OV_RASTER_FLAT: OV_TriFlat(tri, c.colour); break;
    case OV_RASTER_GOURAUD: OV_TriGouraud(tri); break;
    case OV_RASTER_TEXTURED: OV_TriTextured(tri, c.image); break;
    case OV_RASTER_PTEXTURED: OV_TriPTextured(tri, c.image); break;
    case OV_RASTER_LTEXTURED: OV_TriLTextured(tri, c.image); break;
    case OV_RASTER_FLAT_TEXTURED: OV_TriFlatTextured(tri, c.image, c.row); break;
    case OV_RASTER_PFLAT_TEXTURED: OV_TriPFlatTextured(tri, c.image, c.row); break;
    case OV_RASTER_LFLAT_TEXTURED: OV_TriLFlatTextured(tri, c.image, c.row); break;
    case OV_RASTER_GOURAUD_TEXTURED: OV_TriGouraudTextured(tri, c.image, c.table, c.rows); break;
    case OV_RASTER_PGOURAUD_TEXTURED: OV_TriPGouraudTextured(tri, c.image, c.table, c.rows); break;
    case OV_RASTER_LGOURAUD_TEXTURED: OV_TriLGouraudTextured(tri, c.image, c.table, c.rows); break;
    case OV_RASTER_TRANSLUCENT: OV_TriTranslucent(tri, c.image, c.table); break;
    case OV_RASTER_PTRANSLUCENT: OV_TriPTranslucent(tri, c.image, c.table); break;
    case OV_RASTER_LTRANSLUCENT: OV_TriLTranslucent(tri, c.image, c.table); break;
    case OV_RASTER_SOURCE_TRANSFORM: OV_TriSourceTransform(tri, c.table); break;
    case OV_RASTER_NONE: break;
  }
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
  OV_RasterCall call;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t slot = OV_FrontToBack ? count - 1 - i : i;
    const int32_t index = sorted ? OV_SortOrder[slot] : slot;
    if (index < 0 || index >= count) continue;
    OV_Triangle* tri = &OV_TriangleList[index];
    if (OV_SoftChooseRaster(tri, &call)) OV_SoftDrawRaster(tri, call);
  }
  if ((OV_DebugFlags & 2) && OV_DroppedTriangles > 0)
    jlog("OV_SoftRenderList: %d triangles did not fit the list", static_cast<int>(OV_DroppedTriangles));
  OV_DroppedTriangles = 0;
  OVGFX_EndDraw();
}
