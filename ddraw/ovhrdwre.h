// Display-mode and device detection, the software set-mode, drawing pages, flip and the
// software driver's shutdown.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"
#include "engine/ov_state.h"
#include "jix95/jdisplay.h"
#include "platform/d3d.h"
#include "platform/wintypes.h"

struct OV_DisplayMode {
  int32_t inUse;  // 1 for an entry, -1 marks the end of the list
  int32_t width, height;
  int32_t bits;
  int32_t refresh;  // 0 = the adapter's default
  int32_t usable;
  int32_t pages;
};

constexpr int OV_DISPLAY_MODE_SLOTS = 256;  // at most 255 modes and an end marker
extern OV_DisplayMode OV_DisplayModes[OV_DISPLAY_MODE_SLOTS];

struct OV_D3DDevice {
  char name[30];
  char description[128];
  uint8_t caps[204];  // the device's hardware description, kept whole
  GUID guid;
  int32_t hardware;
  int32_t perspective;
  int32_t zBuffer;
  uint8_t unused[4];
};

constexpr int OV_MAX_D3D_DEVICES = 5;
extern OV_D3DDevice OV_D3DDevices[OV_MAX_D3D_DEVICES];
extern int32_t OV_D3DDeviceCount;
extern int32_t OV_D3DChosenDevice;
extern IDirect3D2* OV_Direct3D;
extern int32_t OV_D3DBilinear, OV_D3DAlphaBlend, OV_D3DAlphaStippled, OV_D3DFogTable;

// The Direct3D driver's objects, made by OV_SetModeD3D and released by OV_ShutdownD3D.
extern IDirectDrawSurface2* OV_ZBuffer;  // attached to the back buffer; null without one
// OV_D3DDeviceInterface, the device, is engine state (engine/ov_state.h).
extern IDirect3DDevice* OV_D3DDevice1Interface;  // caps and texture handles
extern IDirect3DViewport2* OV_D3DViewport;
extern D3DVIEWPORT OV_D3DViewportData;
extern IDirect3DMaterial2* OV_BackgroundMaterial;  // the viewport's background, recoloured by the clear
extern D3DMATERIAL OV_BackgroundMaterialData;
extern D3DMATERIALHANDLE OV_BackgroundHandle;
// The Direct3D face renderer's deferred queue (OV_MaxPolygons entries), allocated by the
// Direct3D installer and freed by OV_ShutdownD3D.
struct OV_D3DTriangle;
extern OV_D3DTriangle* OV_D3DQueue;

// Screen state written by the set-modes; the primary surface is the display Jix draws on
// (OV_PrimarySurface, jix95/jdisplay.h).
extern jblock OV_BackBuffer;
extern int32_t OV_ScreenPages;
extern int32_t OV_ScreenBits;
extern int32_t OV_CurrentPage;  // 1: the drawing page is the back buffer

void OV_ClearDisplayModes();
void OV_AddDisplayMode(int32_t inUse, int32_t width, int32_t height, int32_t bits, int32_t refresh,
                       int32_t usable, int32_t pages);
void OV_SortDisplayModes();
int32_t OV_DisplayModeCount();
// The first usable entry of that size, or null.
const OV_DisplayMode* OV_FindDisplayMode(int32_t width, int32_t height);

// Clears the four capability flags together.
void OV_ClearCapabilityFlags();
// Releases the primary surface (with its back buffer) of an earlier set-mode and forgets
// both, so a second set-mode neither leaks them nor finds the old primary in its way.
void OV_ReleaseScreenSurfaces();

int32_t OV_DetectDDraw(int32_t kind);
int32_t OV_DetectDDraw1();
int32_t OV_DetectDDraw2();
// OV_DRIVER_D3D when a usable Direct3D hardware device exists, else OV_DRIVER_PROBE (also
// when the layer offers no Direct3D at all): the selection probes on.
int32_t OV_DetectD3D();
// EnumDevices' callback: records RGB hardware devices, at most five.
HRESULT OV_EnumD3DDeviceCallback(GUID* guid, LPSTR description, LPSTR name, LPD3DDEVICEDESC hardware,
                                 LPD3DDEVICEDESC emulation, LPVOID context);
// EnumDisplayModes' callbacks of the two detections.
HRESULT OV_EnumModes8Callback(LPDDSURFACEDESC mode, LPVOID context);
HRESULT OV_EnumModes16Callback(LPDDSURFACEDESC mode, LPVOID context);

int32_t OV_SetModeSoft(int32_t width, int32_t height, int32_t refresh);
void OV_SetActivePage(int32_t page);
void OV_BeginDraw();
void OV_EndDraw();
void OV_Flip(int32_t wait);
void OV_ShutdownSoft();
void OV_ExitSoft();

// The Direct3D set-mode: the mode, a primary surface with one back buffer, the Z-buffer, the
// device on the back buffer, its caps and texture formats, the background material, the
// viewport and the default states. 1, or -1 when the mode table has no such size; every
// DirectX failure after the lookup ends the program.
int32_t OV_SetModeD3D(int32_t width, int32_t height, int32_t refresh);
// (Re)creates OV_ZBuffer and attaches it to the back buffer; none when the device has no
// Z-buffer. Returns 1.
int32_t OV_D3D_CreateZBuffer(int32_t width, int32_t height);
HRESULT OV_GetSurfaceDesc(DDSURFACEDESC* description, IDirectDrawSurface2* surface);
void OV_D3D_GetDeviceCaps();
void OV_D3D_CreateBackground();
void OV_D3D_SetDefaultStates();
// Releases what the Direct3D set-mode and detection made (only what exists), restores the
// display mode, releases DirectDraw and frees the deferred queue.
void OV_ShutdownD3D();
