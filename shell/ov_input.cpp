// DirectInput mouse and keyboard.
#include "shell/ov_input.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/headless.h"
#include "shell/ov_paths.h"
#include "shell/ov_shell.h"
#include "shell/ov_timer.h"

IDirectInputA* OV_DirectInput = nullptr;
IDirectInputDeviceA* OV_MouseDevice = nullptr;
IDirectInputDeviceA* OV_KeyboardDevice = nullptr;
int32_t OV_KeyboardAcquired = 0;

int16_t OV_MouseX = 0;
int16_t OV_MouseY = 0;
int16_t OV_MouseButtons = 0;
int32_t OV_MouseLimits[4] = {0, 0, 639, 479};
uint8_t OV_KeyState[256] = {};

namespace {

// The exact position behind the published one: x is published rounded to a multiple of 4,
// so motion is added here, where slow motion is not rounded away. The part below a step is
// kept when the program puts the mouse somewhere, so that a drag which centres the mouse on
// every poll still adds up motion slower than a step a poll.
int64_t g_exactX = 0;
int64_t g_exactY = 0;
int16_t g_publishedX = 0;
int16_t g_publishedY = 0;

void Fail(const char* text) { MessageBoxA(nullptr, text, "Orvane 2.5", MB_OK); }

bool CreateDirectInput() {
  if (OV_DirectInput) return true;
  if (DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &OV_DirectInput, nullptr) != DI_OK) {
    OV_DirectInput = nullptr;
    Fail("Unable to Create DirectInput Object");
    return false;
  }
  return true;
}

int64_t Clamp(int64_t v, int32_t lo, int32_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;  // inverted limits: the maximum wins, as the minimum is applied first
  return v;
}

// Takes over a position that the program wrote itself.
void Resync() {
  if (OV_MouseX != g_publishedX) g_exactX = OV_MouseX;
  if (OV_MouseY != g_publishedY) g_exactY = OV_MouseY;
}

// The motion not yet published: what x lies beyond its published value (less than a step).
int64_t Unpublished() { return OV_MouseX == g_publishedX ? g_exactX - g_publishedX : 0; }

void Place(int32_t x, int32_t y, int64_t restX) {
  OV_MouseX = static_cast<int16_t>(x);
  OV_MouseY = static_cast<int16_t>(y);
  g_publishedX = OV_MouseX;
  g_publishedY = OV_MouseY;
  g_exactX = OV_MouseX + restX;
  g_exactY = OV_MouseY;
}

void Publish() {
  OV_MouseX = static_cast<int16_t>(g_exactX / 4 * 4);  // toward zero
  OV_MouseY = static_cast<int16_t>(g_exactY);
  g_publishedX = OV_MouseX;
  g_publishedY = OV_MouseY;
}

}  // namespace

int32_t OV_InitMouse() {
  if (!CreateDirectInput()) return 0;
  if (OV_DirectInput->CreateDevice(GUID_SysMouse, &OV_MouseDevice, nullptr) != DI_OK) {
    OV_MouseDevice = nullptr;
    Fail("Unable to Create DirectInput Mouse Device");
    return 0;
  }
  if (OV_MouseDevice->SetDataFormat(&c_dfDIMouse) != DI_OK) {
    Fail("Unable to Set Mouse Format");
    return 0;
  }
  if (OV_MouseDevice->SetCooperativeLevel(OV_MainWindow, DISCL_EXCLUSIVE | DISCL_FOREGROUND) != DI_OK) {
    Fail("Unable to Set Cooperative Level");
    return 0;
  }
  OV_SetMouseLimits(0, 0, 639, 479);
  Place(320, 240, 0);
  OV_MouseButtons = 0;
  return 1;
}

void OV_ShutdownMouse() {
  if (OV_DirectInput) {
    OV_DirectInput->Release();
    OV_DirectInput = nullptr;
  }
  if (OV_MouseDevice) {
    OV_MouseDevice->Release();
    OV_MouseDevice = nullptr;
  }
}

void OV_SetMouseLimits(int32_t minx, int32_t miny, int32_t maxx, int32_t maxy) {
  OV_MouseLimits[0] = minx;
  OV_MouseLimits[1] = miny;
  OV_MouseLimits[2] = maxx;
  OV_MouseLimits[3] = maxy;
}

void OV_SetMousePosition(int32_t x, int32_t y) { Place(x, y, Unpublished()); }

void OV_WaitMouseRelease() {
  while (OV_MouseButtons != 0 && !OV_QuitRequested) {
    OV_ProcessMessages();
    if (OV_MouseButtons != 0) OV_IdleWait();  // a held button: no need to poll at full speed
  }
}

void OV_ReadMouse() {
  Resync();
  if (OV_AppActive == 1 && OV_MouseDevice) {
    DIMOUSESTATE st{};
    if (OV_MouseDevice->GetDeviceState(sizeof st, &st) == DI_OK) {
      g_exactX += st.lX;  // 64-bit: no delta can wrap before the clamp
      g_exactY += st.lY;
      OV_MouseButtons = static_cast<int16_t>((st.rgbButtons[0] ? 1 : 0) | (st.rgbButtons[1] ? 2 : 0) |
                                             (st.rgbButtons[2] ? 4 : 0));
    }
  }
  g_exactX = Clamp(g_exactX, OV_MouseLimits[0], OV_MouseLimits[2]);
  g_exactY = Clamp(g_exactY, OV_MouseLimits[1], OV_MouseLimits[3]);
  // The published values are 16-bit; limits beyond that range are cut to it.
  g_exactX = std::clamp<int64_t>(g_exactX, INT16_MIN, INT16_MAX);
  g_exactY = std::clamp<int64_t>(g_exactY, INT16_MIN, INT16_MAX);
  Publish();
}

void OV_AcquireMouse() {
  if (!OV_MouseDevice) return;
  if (OV_AppActive == 1)
    OV_MouseDevice->Acquire();
  else
    OV_MouseDevice->Unacquire();
}

int32_t OV_InitKeyboard() {
  if (!CreateDirectInput()) return 0;
  if (OV_DirectInput->CreateDevice(GUID_SysKeyboard, &OV_KeyboardDevice, nullptr) != DI_OK) {
    OV_KeyboardDevice = nullptr;
    Fail("Unable to Create DirectInput Keyboard Device");
    return 0;
  }
  if (OV_KeyboardDevice->SetDataFormat(&c_dfDIKeyboard) != DI_OK) {
    Fail("Unable to Set Keyboard Format");
    return 0;
  }
  if (OV_KeyboardDevice->SetCooperativeLevel(OV_MainWindow, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND) != DI_OK) {
    Fail("Unable to Set Keyboard Cooperative Level");
    return 0;
  }
  OV_KeyboardAcquired = SUCCEEDED(OV_KeyboardDevice->Acquire()) ? 1 : 0;
  return 1;
}

void OV_ReadKeyboard() {
  if (!OV_KeyboardDevice) return;
  const HRESULT hr = OV_KeyboardDevice->GetDeviceState(sizeof OV_KeyState, OV_KeyState);
  if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) {
    // Lost, or an earlier acquisition failed: try again, and say what the result was.
    OV_KeyboardAcquired = 0;
    if (SUCCEEDED(OV_KeyboardDevice->Acquire())) {
      OV_KeyboardAcquired = 1;
      OV_KeyboardDevice->GetDeviceState(sizeof OV_KeyState, OV_KeyState);  // this poll still counts
    }
  }
}

void OV_ShutdownKeyboard() {
  if (OV_KeyboardAcquired && OV_KeyboardDevice) {
    OV_KeyboardDevice->Unacquire();
    OV_KeyboardAcquired = 0;
  }
  if (OV_KeyboardDevice) OV_KeyboardDevice->Release();
  OV_KeyboardDevice = nullptr;
  OV_KeyboardAcquired = 0;
}

int32_t OV_AcquireKeyboard() {
  if (!OV_KeyboardDevice) {
    OV_KeyboardAcquired = 0;
    return 0;
  }
  OV_KeyboardAcquired = SUCCEEDED(OV_KeyboardDevice->Acquire()) ? 1 : 0;
  return 1;
}

void OV_RequireInput(const char* program) {
  const char* why = PL_NoInputReason();
  if (!why) return;
  const std::string text = std::string(program) + ": " + why + ", so nothing can drive it.";
  OV_ExitWithMessage(text.c_str());
}
