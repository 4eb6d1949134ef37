// DirectInput mouse and keyboard, polled once per pass of the message pump.
#pragma once

#include <cstdint>

#include "platform/dinput.h"

extern IDirectInputA* OV_DirectInput;
extern IDirectInputDeviceA* OV_MouseDevice;
extern IDirectInputDeviceA* OV_KeyboardDevice;
extern int32_t OV_KeyboardAcquired;  // 1 while the keyboard device is acquired

extern int16_t OV_MouseX;  // clamped, rounded toward zero to a multiple of 4
extern int16_t OV_MouseY;
extern int16_t OV_MouseButtons;  // bit 0 left, bit 1 right, bit 2 middle
extern int32_t OV_MouseLimits[4];  // minimum x, minimum y, maximum x, maximum y (inclusive)
extern uint8_t OV_KeyState[256];   // DirectInput key bytes by scan code; non-zero = down

int32_t OV_InitMouse();
void OV_ShutdownMouse();
void OV_SetMouseLimits(int32_t minx, int32_t miny, int32_t maxx, int32_t maxy);
void OV_SetMousePosition(int32_t x, int32_t y);
// Pumps until the buttons are up (or the program is asked to quit).
void OV_WaitMouseRelease();
void OV_ReadMouse();
void OV_AcquireMouse();

int32_t OV_InitKeyboard();
void OV_ReadKeyboard();
void OV_ShutdownKeyboard();
int32_t OV_AcquireKeyboard();

// An editor waits for a person at the mouse and keyboard: where nothing can give it input
// (no display and no input script) it says so on standard output and exits with code 1.
void OV_RequireInput(const char* program);
