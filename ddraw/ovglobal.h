// Engine start-up state, DirectDraw start-up, the fatal-error path and the 16.16 multiply.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

struct IDirectDraw;
struct IDirectDraw2;

extern int32_t OV_MaxPolygons;  // triangle capacity per frame, given to OV_Init
// Depth-sort arrays of OV_MaxPolygons entries each.
extern int32_t* OV_SortOrder;
extern int32_t* OV_SortKeys;
extern int32_t* OV_SortTempA;
extern int32_t* OV_SortTempB;

// The driver kinds. A program asks for one in OV_RendererMode; the driver selection leaves
// there the kind it installed, and the detection records it in OV_DriverKind. The two
// software kinds install the same driver and differ only in the kind recorded.
constexpr int32_t OV_DRIVER_PROBE = 0;  // probe: Direct3D if it runs, else software
constexpr int32_t OV_DRIVER_DDRAW1 = 1;
constexpr int32_t OV_DRIVER_DDRAW2 = 2;
constexpr int32_t OV_DRIVER_D3D = 6;

extern int32_t OV_RendererMode;
extern uint8_t OV_HardwareMode;
extern int32_t OV_DriverKind;  // the kind recorded by the installed driver

constexpr int OV_MAX_DDRAW_DEVICES = 11;
extern GUID OV_DDrawDevices[OV_MAX_DDRAW_DEVICES];
extern int32_t OV_DDrawDeviceCount;
extern IDirectDraw* OV_DirectDraw;
extern IDirectDraw2* OV_DirectDraw2;

extern float OV_PreViewMatrix[16];
extern float OV_WorldMatrix[16];
extern int32_t OV_FrontToBack;
extern int32_t OV_SortMethod;  // 1 farthest z, 3 average z
extern int32_t OV_CopyTexturePalette;
extern int32_t OV_FirstTexture;
extern int32_t OV_AmbientLevel;  // 1/1024 units
extern uint8_t OV_FloatTexCoords;  // 0: face u/v/shade are 16.16; 1: floats
extern float OV_TexCoordMin, OV_TexCoordMax;

// The 3Dfx DirectDraw device, preferred in hardware mode.
extern const GUID OV_3DfxDDrawGuid;

// Allocates the four depth-sort arrays for capacity triangles, resets the render settings and
// opens DirectDraw (OV_InitDDraw). Returns 1; every failure ends the program.
int32_t OV_Init(int32_t capacity);
// Enumerates the DirectDraw devices, creates the object on the chosen one (in hardware mode
// the 3Dfx device, else the last enumerated; otherwise the primary display driver), asks for
// IDirectDraw2 and sets the exclusive full-screen cooperative level on OV_MainWindow.
// Returns 1; a failure ends the program through OV_FatalError with the caption "init".
int32_t OV_InitDDraw();
// DirectDrawEnumerateA's callback: keeps the GUIDs of at most 11 devices.
BOOL OV_EnumDDrawCallback(GUID* guid, LPSTR description, LPSTR driverName, LPVOID context);
// The index of the last stored device GUID equal to guid, or -1.
int32_t OV_FindDDrawDevice(const GUID& guid);

void OV_SetAmbient(float level);
void OV_FreeSortArrays();
// Restores the display mode and the normal cooperative level, frees the sort arrays, tells
// the user in a message box and exits with code 1; the exit list (the driver shutdown) still
// runs.
[[noreturn]] void OV_FatalError(const char* message, const char* caption);

// 16.16 multiply rounded to nearest, halves upward; the low 32 bits of the result.
inline int32_t OV_FixedMul(int32_t a, int32_t b) {
  const int64_t p = static_cast<int64_t>(a) * b + 0x8000;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(p >> 16)));
}
