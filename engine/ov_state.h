// The engine's shared state: what start-up sets and the engine, both drivers and the
// renderers read. OV_Init (Ovglobal) allocates and resets it before it opens DirectDraw.
#pragma once

#include <cstdint>

struct IDirect3DDevice2;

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

// The Direct3D driver's device, made by OV_SetModeD3D and released by OV_ShutdownD3D; null
// without one. Kept here because each frame begins its scene on it (OV_BeginFrame).
extern IDirect3DDevice2* OV_D3DDeviceInterface;

extern float OV_PreViewMatrix[16];
extern float OV_WorldMatrix[16];
extern int32_t OV_FrontToBack;
extern int32_t OV_SortMethod;  // 1 farthest z, 3 average z
extern int32_t OV_CopyTexturePalette;
extern int32_t OV_FirstTexture;
extern int32_t OV_AmbientLevel;  // 1/1024 units
extern uint8_t OV_FloatTexCoords;  // 0: face u/v/shade are 16.16; 1: floats
extern float OV_TexCoordMin, OV_TexCoordMax;

void OV_SetAmbient(float level);
// Gives the render settings above, from OV_PreViewMatrix to OV_AmbientLevel, the values the
// engine starts with: their one statement of them. OV_Init calls it again.
void OV_ResetRenderSettings();
void OV_FreeSortArrays();
