// Ovglobal: the engine's start-up and its DirectDraw object.
#pragma once

#include <cstdint>

#include "engine/ov_fatal.h"
#include "engine/ov_state.h"
#include "jix95/jdisplay.h"
#include "platform/wintypes.h"

struct IDirectDraw;

constexpr int OV_MAX_DDRAW_DEVICES = 11;
extern GUID OV_DDrawDevices[OV_MAX_DDRAW_DEVICES];
extern int32_t OV_DDrawDeviceCount;
extern IDirectDraw* OV_DirectDraw;
// OV_DirectDraw2, its IDirectDraw2, is the display Jix draws on (jix95/jdisplay.h).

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
