// The software driver: its 2D slot bodies, the shared clip slot, the text-colour setters,
// the installer and the driver selection.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

extern uint32_t OV_CurColor;
extern uint32_t OV_TextFgColor, OV_TextBgColor;
extern int32_t OV_TextDrawMode;

void OV_TextColor(uint32_t colour);
void OV_TextBackground(uint32_t colour);
void OV_TextMode(int32_t mode);

void OV_SetClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void OVGFX_SoftSetColor(uint32_t colour);
void OVGFX_SoftBar(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void OVGFX_SoftRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void OVGFX_SoftLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void OVGFX_SoftVLine(int32_t x, int32_t y1, int32_t y2);
void OVGFX_SoftHLine(int32_t x1, int32_t x2, int32_t y);
void OVGFX_SoftOutText(int32_t x, int32_t y, const uint8_t* font, const char* text);
uint32_t OVGFX_SoftMakeColor(int32_t r, int32_t g, int32_t b);
jblock OVGFX_SoftGetBlock(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void OV_PutBlock(int32_t x, int32_t y, int32_t width, int32_t height, jblock block);
void OVGFX_SoftPutBlockPalette(int32_t x, int32_t y, jblock block, const uint8_t* palette, int32_t mode);
void OVGFX_SoftClearScreen();
void OVGFX_SoftDrawTexture(int32_t x, int32_t y, int32_t texture, int32_t mode);
void OVGFX_SoftDrawTextureRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t texture, int32_t mode);

void OV_InstallSoftDriver();
void OV_UseSoftDriver();

// Driver selection. TINTBOX's variant installs OV_DRIVER_DDRAW1 without registering a
// shutdown; the variant SCENEPORT and MAPFACE share registers the software shutdown for both
// software kinds.
// How the selection registers a driver shutdown with the exit list (std::atexit); tests
// replace it to see what is registered.
extern int (*OV_RegisterExitHandler)(void (*handler)());

void choosedriver_tintbox();
void choosedriver_shared();
