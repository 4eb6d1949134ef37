// A program started as the editors start: asks "Use Direct3D Hardware?", selects the driver,
// sets 640x480, draws one frame of two faces through the driver and exits. Prints the kind
// installed, the device's triangles and the frame's centre pixel; traces to jix95.log.
#include <cstdio>

#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_camera.h"
#include "engine/ov_driver.h"
#include "engine/ov_errorlog.h"
#include "engine/ov_material.h"
#include "engine/ov_model.h"
#include "engine/ov_shade.h"
#include "engine/ov_viewport.h"
#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "render/ov_facepipe.h"
#include "shell/ov_shell.h"

// The driver selection may change the asked mode, for example falling back to 2 when there is no
// device, so the printed mode is the one installed.
void appmain(int, char**) {
  OV_DebugFlags = 2;
  const bool d3d = MessageBoxA(nullptr, "Use Direct3D Hardware?", "Orvane Initialization", MB_YESNO) == IDYES;
  OV_RendererMode = d3d ? 6 : 2;
  OV_HardwareMode = d3d ? 1 : 0;
  OV_Init(7500);
  choosedriver_shared();
  std::printf("mode=%d\n", OV_RendererMode);
  OV_AllocMaterials(16);
  OV_AllocTables(32);
  OVGFX_AllocTextures(16);
  // If the mode cannot be set, the program returns without drawing or printing triangles.
  if (OVGFX_SetMode(640, 480, 60) != 1) return;

  OV_Material& m = OV_Materials[1];
  m.name[0] = 'A';
  m.renderMethod = 4;  // T_CGOURAUD
  m.r = 200, m.g = 100, m.b = 50;
  m.baseColor = 7;
  static OV_Camera camera{};
  camera.nearClip = 1;
  camera.farClip = 1000;
  OV_CurrentCamera = &camera;
  static OV_Viewport viewport{};
  // The viewport spans the whole 640x480 page.
  OV_OpenViewport(&viewport, 0, 0, 639, 479, 8);
  OV_SetViewport(&viewport);

  // A quad across the centre at depth 10, already transformed.
  static OV_TransformedVertex t[4];
  static OV_Vertex v[4];
  const float corners[4][2] = {{100, 100}, {540, 100}, {540, 380}, {100, 380}};
  // Positions are given straight in screen pixels, and invZ is 1/10 to match depth 10.
  for (int k = 0; k < 4; ++k) {
    t[k].sx = corners[k][0];
    t[k].sy = corners[k][1];
    t[k].z = 10;
    t[k].invZ = 0.1f;
    t[k].cacheKey = OV_LIGHT_CACHE_EMPTY;
    v[k].transformed = &t[k];
  }
  OV_Face faces[2] = {};
  // The two faces split the quad along the diagonal from corner 0 to corner 2, both with the
  // corners in the same order.
  const int corner[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int f = 0; f < 2; ++f) {
    faces[f].material = 1;
    faces[f].flags = OV_FACE_FRONT;
    for (int k = 0; k < 3; ++k) {
      faces[f].vertices[k] = &v[corner[f][k]];
      faces[f].shade[k].setReal(1.0f);
      // In software mode the fixed shade is overwritten with 7 << 16. Under Direct3D, setFixed
      // writes back the value that is already there.
      faces[f].shade[k].setFixed(d3d ? faces[f].shade[k].fixed() : 7 << 16);
    }
  }
  // Page 1 is cleared to colour 0, both faces are drawn through the installed driver, and the page
  // is flipped.
  OVGFX_SetActivePage(1);
  OVGFX_SetClip(0, 0, 639, 479);
  OVGFX_SetColor(0);
  OVGFX_ClearScreen();
  OV_BeginFrame();
  OVGFX_AddFaces(faces, v, t, 2);
  OVGFX_RenderList();
  OVGFX_Flip(1);

  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  unsigned pixel = 0;
  // After the flip, the centre pixel at row 240, column 320 lies inside the quad. It is read as 16
  // bits on a 16-bit surface and as one byte otherwise, and it stays 0 if the lock fails.
  if (OV_PrimarySurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) == DD_OK) {
    const auto* row = static_cast<const uint8_t*>(d.lpSurface) + 240 * d.lPitch;
    pixel = d.ddpfPixelFormat.dwRGBBitCount == 16 ? reinterpret_cast<const uint16_t*>(row)[320] : row[320];
    OV_PrimarySurface->Unlock(nullptr);
  }
  std::printf("triangles=%llu\npixel=%04x\n", static_cast<unsigned long long>(PL_GetD3DStats().triangles), pixel);
}
