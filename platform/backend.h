// Inside the platform layer: what a back end (SDL2 or headless) supplies to the window,
// message, input and display code. Nothing outside platform/ includes this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

struct PlKey;

class PlBackend {
 public:
  virtual ~PlBackend() = default;
  virtual const char* Name() const = 0;
  virtual bool Headless() const = 0;
  // A window a person sees and works in (not SDL's invisible video drivers).
  virtual bool Visible() const = 0;

  // Window life: the first top-level window is the display window.
  virtual void WindowCreated(HWND window, int width, int height, const char* title) = 0;
  virtual void WindowShown(HWND window, bool shown) = 0;
  virtual void WindowDestroyed(HWND window) = 0;

  // Moves native events into the message queue; never blocks. Also presents a changed
  // display (rate-limited).
  virtual void PumpEvents() = 0;
  // Waits until native events or posted messages may be there: at most timeoutMs
  // milliseconds (the headless back end advances its script instead of waiting).
  virtual void WaitEvents(int timeoutMs) = 0;

  // Message box without a scripted answer. No answer (0 or -1) when nobody answered; when the
  // box could not be shown at all, *failure says why.
  virtual int MessageBox(const char* text, const char* caption, UINT type, std::string* failure) = 0;

  // Input since the last read (headless: one script step per mouse read): relative mouse
  // motion, the buttons down now, key bytes by DirectInput scan code (0x80 when down), and for
  // each button and key how often it went down or up in between (saturating at 255). A press
  // and release between two reads leaves the state as it was, with a count of 2.
  virtual void ReadMouse(int32_t* dx, int32_t* dy, uint8_t buttons[4], uint8_t changes[4]) = 0;
  virtual void ReadKeyboard(uint8_t keys[256], uint8_t changes[256]) = 0;
  virtual void SetRelativeMouse(bool on) = 0;
  // Forget the motion and button changes, or the key changes, gathered so far (a device being
  // acquired starts from rest); headless this takes no script step.
  virtual void DiscardMouseMotion() = 0;
  virtual void DiscardKeyChanges() = 0;

  // Display: the mode was set or restored; a frame wants showing (now when urgent, else on
  // the next pump, rate-limited).
  virtual void DisplayModeChanged(int width, int height, int bits, bool restored) = 0;
  virtual void FrameChanged(bool urgent) = 0;
};

// The back end in use, chosen on first use: ORVANE_BACKEND=sdl|headless (any case) forces one,
// any other value ends the program with a message listing the choices; else SDL when a
// display is named and SDL's video starts on it, headless otherwise (also where the named
// display cannot be reached and SDL would show nothing).
PlBackend& PL_Backend();
// True when ORVANE_BACKEND forced the headless back end (tests, scripts): nobody is there to
// answer a question on the terminal.
bool PL_HeadlessForced();

// The message queue, for the back ends.
void PL_QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool PL_QueueEmpty();
// The first top-level window still alive (the one input and display events go to).
HWND PL_MainWindow();
// Activation as the back end sees it, which GetActiveWindow reports.
void PL_SetActiveWindow(HWND window);
// Deactivation of the main window: the display surfaces of an exclusive DirectDraw object
// are lost and the foreground input devices lose their acquisition.
void PL_NotifyDeactivated();
// Input as both back ends deliver it to the main window (nothing when there is none): a key
// as WM_KEYDOWN / WM_KEYUP with its scan code in lParam (`repeat`: an auto-repeated down);
// activation as WM_ACTIVATE, a deactivation first telling the devices (PL_NotifyDeactivated).
void PL_PostKey(const PlKey* key, bool up, bool repeat);
void PL_PostActivation(bool active, bool minimized);
// The input devices are told about it through this hook (platform/dinput.cpp).
void PL_InputOnDeactivate();
void PL_DDrawOnDeactivate();

// The front page of the display as 8-bit RGB triples, rows packed (width * 3 bytes);
// false when no primary surface exists. Defined by the DirectDraw code.
bool PL_FrontPageRGB(std::vector<uint8_t>& rgb, int& width, int& height);

// Adds n to a button's or key's count of changes, saturating at 255 (PlBackend::ReadMouse).
inline void PL_CountChanges(uint8_t& changes, int n = 1) {
  changes = static_cast<uint8_t>(changes + n < 255 ? changes + n : 255);
}

// Script steps for the headless back end (platform/headless.cpp).
void PL_ScriptPollMouse(int32_t* dx, int32_t* dy, uint8_t buttons[4], uint8_t changes[4]);
void PL_ScriptKeyboard(uint8_t keys[256], uint8_t changes[256]);
void PL_ScriptDiscardButtonChanges();
void PL_ScriptDiscardKeyChanges();
void PL_ScriptOnWait();  // a wait for messages with none queued
// A scripted message-box answer, or 0 when none is queued.
int PL_ScriptTakeAnswer();

// Back end factories.
PlBackend* PL_CreateHeadlessBackend();
// Null when SDL's video cannot start (said on standard error); a back end that is not
// Visible() when SDL runs on a video driver that shows nothing.
PlBackend* PL_CreateSdlBackend();
// The video driver SDL runs on ("x11", "offscreen", ...), empty while it is not started.
const char* PL_SdlVideoDriver();
