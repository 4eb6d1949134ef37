/*
 * Points the slots of the shared driver table OVGFX_Driver at the Direct3D functions, sets the
 * texture-coordinate, hardware and sort globals this driver uses, builds its render-method tables
 * and allocates the triangle queue. Drawing through OVGFX_Driver uses these functions only after
 * this has run.
 */
#include "ddraw/d3dinstall.h"

#include <cstdlib>

#include "ddraw/d3dface.h"
#include "ddraw/d3dgfx.h"
#include "ddraw/d3dtxtre.h"
#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_driver.h"
#include "engine/ov_face_state.h"

namespace {
// Fills a table slot that needs a function returning a value; it always returns 0.
int32_t StubZero() { return 0; }

}  // namespace

void OV_InstallD3DDriver() {
  OVGFX_DriverTable& t = OVGFX_Driver;
  t.SetMode = OV_SetModeD3D;
  t.SetActivePage = OV_SetActivePage;
  t.BeginDraw = OV_BeginDraw;
  t.EndDraw = OV_EndDraw;
  t.ClearScreen = OV_D3D_ClearScreen;
  t.Flip = OV_Flip;
  t.RenderList = OV_D3D_RenderList;
  t.SetClip = OV_SetClip;
  t.SetColor = OVGFX_D3DSetColor;
  t.Bar = OVGFX_D3DBar;
  t.Rectangle = OVGFX_D3DRectangle;
  t.Line = OVGFX_D3DLine;
  t.VLine = OVGFX_D3DVLine;
  t.HLine = OVGFX_D3DHLine;
  t.OutText = OVGFX_D3DOutText;
  t.MakeColor = OVGFX_D3DMakeColor;
  t.GetBlock = OVGFX_D3DGetBlock;
  t.PutBlock = OV_PutBlock;
  t.PutBlockPalette = OVGFX_D3DPutBlockPalette;
  t.SetFogColor = OV_D3D_SetFogColor;
  t.SetFog = OV_SetFog;
  t.SetFogRange = OV_D3D_SetFogRange;
  t.AddTexture = OV_D3D_AddTexture;
  t.AllocTextures = OV_D3D_AllocTextures;
  t.FreeTextures = OV_D3D_FreeTextures;
  t.LoadTexture = OV_D3D_LoadTexture;
  t.DrawTexture = OVGFX_D3DDrawTexture;
  t.DrawTextureRect = OVGFX_D3DDrawTextureRect;
  t.AddFaces = OV_D3D_AddFaces;
  t.StubZero = StubZero;
  t.ReleaseTexture = OV_D3D_ReleaseTexture;
  t.DownloadTexture = OV_D3D_DownloadTexture;
  t.SelectTexture = OV_D3D_SelectTexture;
  OV_FloatTexCoords = 1;
  OV_TexCoordMin = 0.01f;
  OV_TexCoordMax = 0.99f;
  OV_HardwareMode = 1;
  OV_SortMethod = 3;
  OV_D3D_InitMethodTable();
  // The queue holds one zeroed triangle per polygon. With OV_MaxPolygons zero or negative nothing
  // is allocated, and OV_D3DQueue keeps its previous value. A failed allocation goes to
  // OV_FatalError.
  if (OV_MaxPolygons > 0) {
    OV_D3DQueue =
        static_cast<OV_D3DTriangle*>(std::calloc(static_cast<size_t>(OV_MaxPolygons), sizeof(OV_D3DTriangle)));
    if (!OV_D3DQueue) OV_FatalError("Not enough memory for the triangle list.", "init");
  }
}
