// Back-end choice, the input script, message-box answers and test hooks.
//
// Back ends. ORVANE_BACKEND=sdl|headless (any case) forces one, and any other value is an
// error; by default the SDL back end runs when a display is available (DISPLAY or
// WAYLAND_DISPLAY set and SDL's video starts), else the headless one. Headless: no window;
// input, window events and message-box answers come from a script; the screen is kept in
// memory and can be saved as PNG. A program that never sets a display mode needs no display
// on either. On both, every message box prints its caption and text on standard error, and
// then one line with the answer and where it came from.
//
// The script. ORVANE_SCRIPT names a script file, read when the back end starts; tests pass
// the same text to PL_ScriptLoad. One command per line, words separated by blanks, `#`
// starts a comment. Input is consumed per poll: each read of the DirectInput mouse state
// takes the next step, and so does a wait for messages when none is queued (so a script
// also advances while the program waits in an inactive window or in GetMessageA).
//
//   mouse DX DY [BUTTONS]  one step: relative motion, and the buttons held during it:
//                          letters L R M (e.g. LR), "-" for none, or a number (bit 0 left,
//                          bit 1 right, bit 2 middle). Omitted: as in the step before.
//   click [BUTTONS]        one step without motion in which the buttons (default L) are
//                          pressed and released, as a tap sends them (a held one released
//                          and pressed); the device sees them down at this poll, up at the
//                          next.
//   wait [N]               N steps (default 1) without motion; buttons as before.
//   key NAME...            one step per key: the key pressed and released (WM_KEYDOWN with
//                          its virtual-key code, WM_KEYUP); the DirectInput keyboard sees it
//                          down at this poll, up at the next; no motion, buttons as before.
//   hold NAME / release NAME   a key goes down (WM_KEYDOWN, key byte stays set) or up.
//   type TEXT              one key step per character (letters, digits, blank, period).
//   activate | deactivate | minimize | close   window events: WM_ACTIVATE (active,
//                          inactive, inactive + minimised) or WM_CLOSE to the main window.
//   screenshot FILE        writes the front page of the display as PNG.
//   answer ANSWER...       answers for the next message boxes, in order: ok cancel yes no
//                          abort retry ignore. Answers are not tied to steps.
//   end close|none         what the end of the script does (below).
//
// Key names: ESCAPE, RETURN, SPACE, BACK, TAB, LEFT, RIGHT, UP, DOWN, HOME, END, INSERT,
// DELETE, PRIOR, NEXT, A..Z, 0..9, F1..F12, NUMPAD0..NUMPAD9, DECIMAL, MINUS, PERIOD, COMMA,
// SHIFT, CONTROL, ALT, ... (platform/keys.cpp), or a virtual-key code such as 0x41.
//
// Steps are made by `mouse`, `wait`, `key` and `type`. The other events (hold, release,
// window events, screenshot) happen at the start of the next step, before its motion is
// read; events after the last step get a step of their own. A step that a wait for
// messages takes (the window inactive) delivers its events; its motion is not seen. When the steps run out, polls see no motion, no button and no key
// held; a wait for messages then closes the main window (WM_CLOSE) once and after that
// receives WM_QUIT, so a program waiting for input ends instead of hanging. `end close`
// (the default for a script file) also closes the main window at the first poll after the
// last step; `end none` (the default for PL_ScriptLoad) leaves polls alone.
//
// A message box takes the next scripted answer on either back end. With none, the headless
// back end asks on the terminal when standard input is one and the back end was chosen
// because there is no display (not forced by ORVANE_BACKEND=headless, as tests and scripts
// do); otherwise it takes the safe answer (OK for an OK box, else No or Cancel, Abort for
// abort/retry/ignore) and says so on standard error; an answer the box has no button for is
// refused the same way.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

// "sdl" or "headless": the back end in use (chosen now if not yet).
const char* PL_BackendName();
// Chooses the back end before first use; false when one is already running or the name is
// unknown. The environment variable still wins over the default, not over this call.
bool PL_SelectBackend(const char* name);

// Appends the commands of a script; false (and nothing appended) on a syntax error, with the
// line and the reason in *error.
bool PL_ScriptLoad(const char* text, std::string* error = nullptr);
bool PL_ScriptLoadFile(const char* path, std::string* error = nullptr);
void PL_ScriptClear();
// True once a script was loaded (and not cleared since), even one without steps.
bool PL_ScriptGiven();
// Steps not yet consumed.
int PL_ScriptPendingSteps();
// Scripted message-box answers not yet taken.
int PL_ScriptPendingAnswers();

// Why no input can reach the program: neither a window a person sees nor a script that the
// headless back end runs (SDL takes only a script's answers); null when one of them is there.
// A program that waits for a person would otherwise wait for ever.
const char* PL_NoInputReason();

struct PlMessageBoxRecord {
  std::string caption;
  std::string text;
  UINT type;
  int answer;     // IDOK, IDNO, ...
  bool scripted;  // the answer came from the script
};
// Every message box shown so far, in order.
const std::vector<PlMessageBoxRecord>& PL_MessageBoxLog();

// Failure injection for tests: the next `count` calls of the named operation fail with the
// failure that operation reports.
enum PlFailure {
  PL_FAIL_REGISTERCLASS,
  PL_FAIL_CREATEWINDOW,
  PL_FAIL_DIRECTINPUTCREATE,
  PL_FAIL_CREATEDEVICE_MOUSE,
  PL_FAIL_CREATEDEVICE_KEYBOARD,
  PL_FAIL_SETDATAFORMAT,
  PL_FAIL_SETCOOPERATIVELEVEL_INPUT,
  PL_FAIL_ACQUIRE_MOUSE,
  PL_FAIL_ACQUIRE_KEYBOARD,
  PL_FAIL_DIRECTDRAWENUMERATE,
  PL_FAIL_DIRECTDRAWCREATE,
  PL_FAIL_QUERYINTERFACE,
  PL_FAIL_SETCOOPERATIVELEVEL_DDRAW,
  PL_FAIL_SETDISPLAYMODE,
  PL_FAIL_CREATESURFACE,
  PL_FAIL_GETATTACHEDSURFACE,
  PL_FAIL_CREATEPALETTE,
  PL_FAIL_ENUMMODES_STANDARDVGA,  // EnumDisplayModes with DDEDM_STANDARDVGAMODES: invalid params
  PL_FAIL_RESTORE,
  PL_FAIL_LOCK,
  PL_FAILURE_COUNT
};
void PL_InjectFailure(PlFailure which, int count);
// Inside the layer: true (and one failure used up) when the operation must fail now.
bool PL_ShouldFail(PlFailure which);

// Writes the front page of the display (the primary surface) as an RGB PNG; false when there
// is none or the file cannot be written. 8-bit pages go through their palette.
bool PL_SaveScreenshot(const char* path);
