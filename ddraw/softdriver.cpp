/*
 * Fills the global driver table with software bodies that draw through the j-prefixed primitives,
 * and keeps copies of the current colour, text colours, text mode and clip in globals. Most
 * drawing slots wrap one primitive between OVGFX_BeginDraw and OVGFX_EndDraw, while the palette
 * put does the reverse. Installing also clears OV_FloatTexCoords and OV_HardwareMode and allocates
 * a zeroed triangle list of OV_MaxPolygons entries. The two selection functions run DetectKind,
 * install either the D3D or the software driver, and register a shutdown through the replaceable
 * OV_RegisterExitHandler.
 */
#include "ddraw/softdriver.h"

#include <cstdlib>

#include "ddraw/d3dinstall.h"
#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "engine/ov_driver.h"
#include "engine/ov_shade.h"
#include "engine/ov_texture.h"
#include "jix95/jix.h"
#include "render/ov_facepipe.h"
#include "render/ov_raster.h"
#include "render/ov_renderlist.h"

// Holds the low byte of the last colour passed to OVGFX_SoftSetColor.
uint32_t OV_CurColor = 0;
uint32_t OV_TextFgColor = 0, OV_TextBgColor = 0;
int32_t OV_TextDrawMode = 0;

// The colour is passed on and also kept, so it can be read back from OV_TextFgColor.
void OV_TextColor(uint32_t colour) {
  jtextcolor(static_cast<int32_t>(colour));
  OV_TextFgColor = colour;
}

void OV_TextBackground(uint32_t colour) {
  jtextbackground(static_cast<int32_t>(colour));
  OV_TextBgColor = colour;
}

void OV_TextMode(int32_t mode) {
  jtextmode(mode);
  OV_TextDrawMode = mode;
}

// The j clip globals are int16_t, so values outside -32768..32767 do not survive there, while
// OV_SetClipFixed receives the full 32-bit values.
void OV_SetClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  jclipx1 = static_cast<int16_t>(x1);
  jclipy1 = static_cast<int16_t>(y1);
  jclipx2 = static_cast<int16_t>(x2);
  jclipy2 = static_cast<int16_t>(y2);
  OV_SetClipFixed(x1, y1, x2, y2);
}

void OVGFX_SoftSetColor(uint32_t colour) {
  // Only the low byte is kept, for example 0x1234 becomes 0x34, which matches the 8-bit values
  // OVGFX_SoftMakeColor returns.
  jsetcolor(colour & 0xFF);
  OV_CurColor = colour & 0xFF;
}

void OVGFX_SoftBar(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Each drawing body wraps exactly one primitive between OVGFX_BeginDraw and OVGFX_EndDraw.
  OVGFX_BeginDraw();
  jbar(x1, y1, x2, y2);
  OVGFX_EndDraw();
}

void OVGFX_SoftRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  OVGFX_BeginDraw();
  jrectangle(x1, y1, x2, y2);
  OVGFX_EndDraw();
}

void OVGFX_SoftLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  OVGFX_BeginDraw();
  jline(x1, y1, x2, y2);
  OVGFX_EndDraw();
}

// VLine and HLine become lines with equal x or equal y, so they get the same Begin/End wrapping
// through OVGFX_SoftLine.
void OVGFX_SoftVLine(int32_t x, int32_t y1, int32_t y2) { OVGFX_SoftLine(x, y1, x, y2); }

void OVGFX_SoftHLine(int32_t x1, int32_t x2, int32_t y) { OVGFX_SoftLine(x1, y, x2, y); }

void OVGFX_SoftOutText(int32_t x, int32_t y, const uint8_t* font, const char* text) {
  OVGFX_BeginDraw();
  jouttextxy(x, y, font, text);
  OVGFX_EndDraw();
}

// Takes the nearest OV_Palette entry to r, g, b and keeps its low byte.
uint32_t OVGFX_SoftMakeColor(int32_t r, int32_t g, int32_t b) { return OV_ClosestColor(r, g, b, OV_Palette) & 0xFFu; }

jblock OVGFX_SoftGetBlock(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return jgetblock(x1, y1, x2, y2); }

// Width and height are ignored, and the block is put with mode 0 without Begin/End wrapping.
void OV_PutBlock(int32_t x, int32_t y, int32_t, int32_t, jblock block) { jputblock(x, y, block, 0); }

void OVGFX_SoftPutBlockPalette(int32_t x, int32_t y, jblock block, const uint8_t*, int32_t mode) {
  // The order is reversed here: drawing is ended before the put and begun again after it; the
  // palette argument is not used.
  OVGFX_EndDraw();
  jputblock(x, y, block, mode);
  OVGFX_BeginDraw();
}

// Clears to jcurcolor, which is the j-side current colour, not OV_CurColor.
void OVGFX_SoftClearScreen() { jclearscreen(jcurcolor); }

namespace {
// The image of a texture number, or null for a number outside the table or an empty slot.
jblock TextureImage(int32_t texture) {
  if (!OV_Textures || texture < 0 || texture >= OV_MaxTextures) return nullptr;
  return OV_Textures[texture].image;
}

// The software driver has no fog colour, so this slot does nothing.
void NoFogColor(uint32_t) {}
}  // namespace

void OVGFX_SoftDrawTexture(int32_t x, int32_t y, int32_t texture, int32_t mode) {
  jblock image = TextureImage(texture);
  if (image) jputblock(x, y, image, mode);
}

void OVGFX_SoftDrawTextureRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t texture, int32_t mode) {
  jblock image = TextureImage(texture);
  // An unknown texture returns before OVGFX_BeginDraw, so no unmatched Begin is left behind.
  if (!image) return;
  OVGFX_BeginDraw();
  jresize(x1, y1, x2, y2, image, mode);
  OVGFX_EndDraw();
}

void OV_InstallSoftDriver() {
  OVGFX_DriverTable& t = OVGFX_Driver;
  t.SetMode = OV_SetModeSoft;
  t.SetActivePage = OV_SetActivePage;
  t.BeginDraw = OV_BeginDraw;
  t.EndDraw = OV_EndDraw;
  t.ClearScreen = OVGFX_SoftClearScreen;
  t.Flip = OV_Flip;
  t.RenderList = OV_SoftRenderList;
  t.SetClip = OV_SetClip;
  t.SetColor = OVGFX_SoftSetColor;
  t.Bar = OVGFX_SoftBar;
  t.Rectangle = OVGFX_SoftRectangle;
  t.Line = OVGFX_SoftLine;
  t.VLine = OVGFX_SoftVLine;
  t.HLine = OVGFX_SoftHLine;
  t.OutText = OVGFX_SoftOutText;
  t.MakeColor = OVGFX_SoftMakeColor;
  t.GetBlock = OVGFX_SoftGetBlock;
  t.PutBlock = OV_PutBlock;
  t.PutBlockPalette = OVGFX_SoftPutBlockPalette;
  t.SetFogColor = NoFogColor;
  t.SetFog = OV_SetFog;
  t.SetFogRange = OV_SoftSetFogRange;
  t.AddTexture = OV_SoftAddTexture;
  t.AllocTextures = OV_SoftAllocTextures;
  t.FreeTextures = OV_SoftFreeTextures;
  t.LoadTexture = OV_SoftLoadTexture;
  t.DrawTexture = OVGFX_SoftDrawTexture;
  t.DrawTextureRect = OVGFX_SoftDrawTextureRect;
  t.AddFaces = OV_SoftAddFaces;
  // Zeroing both flags marks the software path for code that reads them.
  OV_FloatTexCoords = 0;
  OV_HardwareMode = 0;
  // When OV_MaxPolygons is zero or negative, nothing is allocated and OV_TriangleList keeps its
  // previous value; calloc zero-fills the list, and a failed allocation is fatal.
  if (OV_MaxPolygons > 0) {
    OV_TriangleList = static_cast<OV_Triangle*>(std::calloc(static_cast<size_t>(OV_MaxPolygons), sizeof(OV_Triangle)));
    if (!OV_TriangleList) OV_FatalError("Not enough memory for the triangle list.", "init");
  }
}

void OV_UseSoftDriver() { OV_InstallSoftDriver(); }

namespace {
// Wraps std::atexit so the pointer below has a target of exactly its type.
int AtExit(void (*handler)()) { return std::atexit(handler); }
}  // namespace

// The default registers handlers with std::atexit.
int (*OV_RegisterExitHandler)(void (*handler)()) = AtExit;

namespace {
// Probes down from the asked kind; returns the kind to install.
int32_t DetectKind() {
  // The probes cascade. Each one runs when k names its kind or is still OV_DRIVER_PROBE, and its
  // result is stored back into OV_RendererMode and k. So if OV_DetectD3D yields OV_DRIVER_DDRAW2,
  // the DDRAW2 probe runs next.
  int32_t k = OV_RendererMode;
  if (k == OV_DRIVER_D3D || k == OV_DRIVER_PROBE) k = OV_RendererMode = OV_DetectD3D();
  if (k == OV_DRIVER_DDRAW2 || k == OV_DRIVER_PROBE) k = OV_RendererMode = OV_DetectDDraw2();
  if (k == OV_DRIVER_DDRAW1 || k == OV_DRIVER_PROBE) k = OV_RendererMode = OV_DetectDDraw1();
  return k;
}
}  // namespace

// D3D registers OV_ShutdownD3D, DDRAW2 installs software and registers OV_ExitSoft, DDRAW1
// installs software with no exit handler, and any other kind installs nothing.
void choosedriver_tintbox() {
  const int32_t k = DetectKind();
  if (k == OV_DRIVER_D3D) {
    OV_InstallD3DDriver();
    OV_RegisterExitHandler(OV_ShutdownD3D);
  } else if (k == OV_DRIVER_DDRAW2) {
    OV_UseSoftDriver();
    OV_RegisterExitHandler(OV_ExitSoft);
  } else if (k == OV_DRIVER_DDRAW1) {
    OV_UseSoftDriver();
  }
}

// Both software kinds register OV_ExitSoft here; a kind matching none of the three installs
// nothing.
void choosedriver_shared() {
  const int32_t k = DetectKind();
  if (k == OV_DRIVER_D3D) {
    OV_InstallD3DDriver();
    OV_RegisterExitHandler(OV_ShutdownD3D);
  } else if (k == OV_DRIVER_DDRAW1 || k == OV_DRIVER_DDRAW2) {
    OV_UseSoftDriver();
    OV_RegisterExitHandler(OV_ExitSoft);
  }
}
