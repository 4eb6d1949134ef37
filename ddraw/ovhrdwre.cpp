/*
 * Keeps the display-mode table, fills it from DirectDraw's mode enumeration, sets the software
 * 8-bit mode with a flipping primary surface and one back buffer, and switches drawing pages. The
 * table is a list ended by an entry whose inUse is -1. Detection clears it, the enumeration
 * callbacks append to it, a selection sort orders it by area, and a set-mode looks up the first
 * usable entry of the wanted size. The set-mode records the page count and depth and starts on
 * page 0, and each successful flip toggles the page. Shutdown releases the screen surfaces before
 * the DirectDraw objects they came from.
 */
#include "ddraw/ovhrdwre.h"

#include <cstdlib>

#include "ddraw/ddtrace.h"
#include "ddraw/ovglobal.h"
#include "jix95/jix.h"
#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "engine/ov_driver.h"
#include "platform/logs.h"
#include "render/ov_facepipe.h"

// Only slot 0 needs the end marker at start; later slots are written as entries are appended.
OV_DisplayMode OV_DisplayModes[OV_DISPLAY_MODE_SLOTS] = {{-1, 0, 0, 0, 0, 0, 0}};
OV_D3DDevice OV_D3DDevices[OV_MAX_D3D_DEVICES] = {};
int32_t OV_D3DDeviceCount = 0;
int32_t OV_D3DChosenDevice = 0;
IDirect3D2* OV_Direct3D = nullptr;
int32_t OV_D3DBilinear = 0, OV_D3DAlphaBlend = 0, OV_D3DAlphaStippled = 0, OV_D3DFogTable = 0;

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
  // The mode is traced even when the table is full and it is then dropped.
  OV_Trace("Mode Width: %i  Height %i  Bits: %i", width, height, bits & 0xFF);
  if (n >= OV_DISPLAY_MODE_SLOTS - 1) return;
  // Bits, refresh, usable and pages keep only their low byte, e.g. a bits value of 0x110 is stored
  // as 16.
  OV_DisplayModes[n] = {inUse, width, height, bits & 0xFF, refresh & 0xFF, usable & 0xFF, pages & 0xFF};
  // The new marker keeps the list terminated; n is at most 254 here, so n + 1 stays inside the
  // table.
  OV_DisplayModes[n + 1].inUse = -1;
}

void OV_SortDisplayModes() {
  const int32_t n = OV_DisplayModeCount();
  // The area is computed in 64 bits so that width times height cannot overflow.
  auto area = [](const OV_DisplayMode& m) { return static_cast<int64_t>(m.width) * m.height; };
  // This is a selection sort by ascending area, so 640x480 (307200) ends up before 800x600
  // (480000). Entries with equal areas may change their relative order.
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
    // Entries whose usable field is 0 are passed over even when the size matches.
    if (m.width == width && m.height == height && m.usable) return &m;
  }
  return nullptr;
}

namespace {

void TraceFailure(int line, HRESULT result) { OV_TraceDDFailure("Ovhrdwre", line, result); }

}  // namespace

void OV_ClearCapabilityFlags() { OV_D3DBilinear = OV_D3DAlphaBlend = OV_D3DAlphaStippled = OV_D3DFogTable = 0; }

HRESULT OV_EnumModes8Callback(LPDDSURFACEDESC mode, LPVOID) {
  // Keeps the 8-bit modes except ModeX ones, each recorded as usable with two pages and the
  // enumerated refresh rate.
  if (mode->ddpfPixelFormat.dwRGBBitCount == 8 && !(mode->ddsCaps.dwCaps & DDSCAPS_MODEX))
    OV_AddDisplayMode(1, static_cast<int32_t>(mode->dwWidth), static_cast<int32_t>(mode->dwHeight), 8,
                      static_cast<int32_t>(mode->dwRefreshRate), 1, 2);
  return DDENUMRET_OK;
}

HRESULT OV_EnumModes16Callback(LPDDSURFACEDESC mode, LPVOID) {
  // Keeps the 16-bit modes of at least 640 by 480, so for example 512x384 is left out.
  if (mode->ddpfPixelFormat.dwRGBBitCount == 16 && mode->dwWidth >= 640 && mode->dwHeight >= 480)
    OV_AddDisplayMode(1, static_cast<int32_t>(mode->dwWidth), static_cast<int32_t>(mode->dwHeight), 16,
                      static_cast<int32_t>(mode->dwRefreshRate), 1, 2);
  return DDENUMRET_OK;
}

void OV_ReleaseScreenSurfaces() {
  if (OV_PrimarySurface) {
    // Jix's current surface is cleared when it is either of these, so nothing goes on drawing to a
    // released surface.
    if (jcursurface == OV_PrimarySurface || jcursurface == OV_BackBuffer) jcursurface = nullptr;
    OV_PrimarySurface->Release();  // takes the attached back buffer with it
  }
  OV_PrimarySurface = nullptr;
  OV_BackBuffer = nullptr;
}

int32_t OV_DetectDDraw(int32_t kind) {
  OV_ClearDisplayModes();
  if (OV_DirectDraw2) {
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    OV_DirectDraw2->GetCaps(&caps, nullptr);
  }
  OV_ClearCapabilityFlags();
  if (OV_DirectDraw2) {
    // The standard VGA modes are asked for first. On E_INVALIDARG the call is repeated without the
    // flag, and if that also fails it is only traced, leaving the table with whatever the callback
    // added.
    HRESULT r = OV_DirectDraw2->EnumDisplayModes(DDEDM_STANDARDVGAMODES, nullptr, nullptr, OV_EnumModes8Callback);
    if (r == E_INVALIDARG) {
      r = OV_DirectDraw2->EnumDisplayModes(0, nullptr, nullptr, OV_EnumModes8Callback);
      if (r == E_INVALIDARG) TraceFailure(__LINE__, r);
    }
  }
  OV_SortDisplayModes();
  // The kind is recorded and returned whatever the table holds, even when it is empty.
  OV_DriverKind = kind;
  return kind;
}

int32_t OV_DetectDDraw1() { return OV_DetectDDraw(OV_DRIVER_DDRAW1); }
int32_t OV_DetectDDraw2() { return OV_DetectDDraw(OV_DRIVER_DDRAW2); }

int32_t OV_SetModeSoft(int32_t width, int32_t height, int32_t) {
  const OV_DisplayMode* mode = OV_FindDisplayMode(width, height);
  // The -1 comes before anything is released, so a size missing from the table leaves the current
  // mode and surfaces untouched.
  if (!mode) return -1;
  const OV_DisplayMode entry = *mode;
  OV_ReleaseScreenSurfaces();
  // 320x200 asks for the standard VGA mode, matching the standard-VGA enumeration of the
  // detection.
  const int32_t flags = (width == 320 && height == 200) ? static_cast<int32_t>(DDSDM_STANDARDVGAMODE) : 0;
  // The refresh parameter is ignored; the table entry's refresh is used instead, where 0 means the
  // adapter's default.
  if (jsetmode(width, height, 8, entry.refresh, flags) != 0) OV_FatalError("Jsetmode Failed", "internal");
  OV_ScreenPages = entry.pages;
  OV_ScreenBits = 8;
  OV_CurrentPage = 0;

  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  IDirectDrawSurface* first = nullptr;
  HRESULT r = OV_DirectDraw2->CreateSurface(&desc, &first, nullptr);
  if (FAILED(r)) {
    TraceFailure(__LINE__, r);
    OV_FatalError("CreateSurface Failed", "init");
  }
  void* second = nullptr;
  r = first->QueryInterface(IID_IDirectDrawSurface2, &second);
  if (FAILED(r)) {
    TraceFailure(__LINE__, r);
    OV_FatalError("Could not query front buffer interface in setmode.", "");
  }
  OV_PrimarySurface = static_cast<IDirectDrawSurface2*>(second);
  // QueryInterface added a reference of its own, so the first interface is released and the
  // surface lives on through OV_PrimarySurface.
  first->Release();

  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  r = OV_PrimarySurface->GetAttachedSurface(&caps, &OV_BackBuffer);
  if (FAILED(r)) {
    TraceFailure(__LINE__, r);
    // The display mode is restored here before the fatal error is raised.
    OV_DirectDraw2->RestoreDisplayMode();
    OV_FatalError("GetAttachedSurface Failed", "init");
  }
  jcreatepalette();
  return 1;
}

// Any page number other than 1 selects the primary surface.
void OV_SetActivePage(int32_t page) { jsetscreen(page == 1 ? OV_BackBuffer : OV_PrimarySurface); }

void OV_BeginDraw() { jlockscreen(); }

void OV_EndDraw() { junlockscreen(); }

void OV_Flip(int32_t wait) {
  if (!OV_PrimarySurface) return;
  // The page toggles only when the flip happened; otherwise the drawing page would no
  // longer be the hidden one.
  if (FAILED(OV_PrimarySurface->Flip(nullptr, wait ? DDFLIP_WAIT : 0))) return;
  // The page alternates 0, 1, 0 and the new number is passed on to OVGFX_SetActivePage.
  OV_CurrentPage = OV_CurrentPage == 0 ? 1 : 0;
  OVGFX_SetActivePage(OV_CurrentPage);
}

void OV_ShutdownSoft() {
  // The screen surfaces are released before the DirectDraw objects that created them.
  if (OV_DirectDraw2 && OV_PrimarySurface) OV_ReleaseScreenSurfaces();
  if (OV_DirectDraw) OV_DirectDraw->Release();
  OV_DirectDraw = nullptr;
  if (OV_DirectDraw2) OV_DirectDraw2->Release();
  OV_DirectDraw2 = nullptr;
  // The triangle list is freed only when a positive capacity was set, and it is nulled so that a
  // second shutdown frees nothing twice.
  if (OV_MaxPolygons > 0) {
    std::free(OV_TriangleList);
    OV_TriangleList = nullptr;
  }
}

void OV_ExitSoft() { OV_ShutdownSoft(); }
