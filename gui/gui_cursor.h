// The software mouse cursor: an image drawn with black transparent over a saved copy of the
// screen behind it, one saved copy per video page, driven through five hooks.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"  // jblock

// The five hook slots; each starts on a default that reports the missing procedure and
// exits, until GUI_Init or GUI_InitHiColor fills them.
struct GUI_HookTable {
  void (*MouseReset)();             // slot 0: GUI_MouseReset
  void (*CursorMove)();             // slot 1: GUI_CursorMove
  void (*CursorShow)();             // slot 2: GUI_CursorShow
  void (*CursorHide)();             // slot 3: GUI_CursorHide
  void (*CursorLoad)(const char*);  // slot 4: GUI_LoadCursor
};
extern GUI_HookTable GUI_Hooks;

// Calls through the slots.
inline void GUI_MouseResetHook() { GUI_Hooks.MouseReset(); }
inline void GUI_CursorMoveHook() { GUI_Hooks.CursorMove(); }
inline void GUI_CursorShowHook() { GUI_Hooks.CursorShow(); }
inline void GUI_CursorHideHook() { GUI_Hooks.CursorHide(); }
inline void GUI_CursorLoadHook(const char* name) { GUI_Hooks.CursorLoad(name); }

// Puts every slot back to its start value (for tests).
void GUI_ResetHooks();
// Fills the five slots with the cursor functions below.
void GUI_FillHooks();

extern jblock gui_cursor;  // the image: 8-bit, or under Direct3D a copy in the display's format
extern int32_t gui_cursor_width, gui_cursor_height;
// The screen behind the cursor per page: entry OV_CurrentPage belongs to the displayed page,
// the other entry to the back buffer; null when nothing is saved there.
extern jblock gui_cursor_saved[2];
extern uint8_t gui_cursor_visible;
extern int32_t gui_cursor_x, gui_cursor_y;  // where the cursor was last drawn

// Loads the cursor image (converted to the display's format under Direct3D); a missing
// image ends through OV_FatalError("Mouse Cursor Image not found!", "LoadCursor").
void GUI_LoadCursor(const char* name);
// Confines the mouse so the whole cursor stays on the 640x480 screen.
void GUI_MouseReset();
void GUI_CursorShow();
void GUI_CursorHide();
// Redraws the cursor at the mouse position when that moved; leaves page 0 active.
void GUI_CursorMove();
