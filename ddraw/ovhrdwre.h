// Display-mode and device detection, the software set-mode, drawing pages, flip and the
// software driver's shutdown.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"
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
struct IDirect3D2;
extern IDirect3D2* OV_Direct3D;
extern int32_t OV_D3DBilinear, OV_D3DAlphaBlend, OV_D3DAlphaStippled, OV_D3DFogTable;

// Screen state written by the set-modes.
extern jblock OV_PrimarySurface;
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

int32_t OV_DetectDDraw(int32_t kind);
int32_t OV_DetectDDraw1();
int32_t OV_DetectDDraw2();
// 6 when a usable Direct3D hardware device exists, else 0 (also when the layer offers no
// Direct3D at all).
int32_t OV_DetectD3D();

int32_t OV_SetModeSoft(int32_t width, int32_t height, int32_t refresh);
void OV_SetActivePage(int32_t page);
void OV_BeginDraw();
void OV_EndDraw();
void OV_Flip(int32_t wait);
void OV_ShutdownSoft();
void OV_ExitSoft();
