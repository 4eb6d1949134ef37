#include "gui/gui_widgets.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "ddraw/ovhrdwre.h"
#include "engine/ov_driver.h"
#include "engine/ov_fatal.h"
#include "engine/ov_state.h"
#include "gui/gui_cursor.h"
#include "gui/gui_wait.h"
#include "jix95/jix.h"
#include "shell/ov_input.h"
#include "shell/ov_shell.h"
#include "shell/ov_timer.h"

uint32_t gui_color_border = 0;
uint32_t gui_color_text = 1;
uint32_t gui_color_shadow = 2;
uint32_t gui_color_face = 3;
uint32_t gui_color_highlight = 4;
uint32_t gui_color_accent = 5;
uint8_t gui_palette[768] = {};
uint8_t* gui_font = nullptr;

namespace {

struct CellColour {
  uint32_t* cell;
  uint8_t r, g, b;
};
const CellColour kCells[6] = {
    {&gui_color_border, 0, 0, 0},     {&gui_color_text, 25, 25, 25},       {&gui_color_shadow, 38, 38, 38},
    {&gui_color_face, 51, 51, 51},    {&gui_color_highlight, 63, 63, 63}, {&gui_color_accent, 63, 0, 0},
};

// 640x480 at 60 Hz and the whole-screen clip. Without such a mode nothing of the editors'
// fixed screen could be drawn, so the program ends here.
void SetScreenMode() {
  if (OVGFX_SetMode(640, 480, 60) == -1)
    OV_FatalError("No 640x480 display mode is available.", "GUI_Init");
  OVGFX_SetClip(0, 0, 639, 479);
}

// The palette entry of each cell under the software driver: GUI_Init's 0..5 until
// GUI_MoveColours puts them elsewhere.
uint8_t g_entries[6] = {0, 1, 2, 3, 4, 5};

// Replaces every pixel value p of an 8-bit image by map[p].
void Translate(jblock image, const uint8_t (&map)[256]) {
  int32_t pitch = 0;
  uint8_t* pixels = image ? jlockblock(image, &pitch) : nullptr;
  if (!pixels) return;
  const int32_t w = jblockwidth(image), h = jblockheight(image);
  for (int32_t y = 0; y < h; ++y)
    for (uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * pitch; p < pixels + static_cast<ptrdiff_t>(y) * pitch + w; ++p)
      *p = map[*p];
  junlockblock(image);
}

// The identity but for the entries `from` [1..5] of the cells an image draws with (cell 0,
// black, is never drawn: an image's index 0 is see-through), which go to the cells' entries.
void CellMap(const uint8_t (&from)[6], uint8_t (&map)[256]) {
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
  for (int c = 1; c < 6; ++c) map[from[c]] = g_entries[c];
}

void FillPalette() {
  for (int i = 0; i < 6; ++i)
    jsetrgb(static_cast<uint8_t>(i), kCells[i].r, kCells[i].g, kCells[i].b, gui_palette);
}

void LoadCursorAndConfine() {
  GUI_FillHooks();
  GUI_LoadCursor("mcurs1.blk");
  GUI_MouseResetHook();
}

// The x at which text of width w starts centred between x1 and x2 (truncating halving).
int32_t Centred(int32_t x1, int32_t x2, int32_t w) { return x1 + (x2 - x1 - w) / 2; }

}  // namespace

void GUI_Init() {
  SetScreenMode();
  LoadCursorAndConfine();
  FillPalette();
  jsetpalette(0, 5, gui_palette);
  for (int i = 0; i < 6; ++i) {
    g_entries[i] = static_cast<uint8_t>(i);
    *kCells[i].cell = static_cast<uint32_t>(i);
  }
}

void GUI_InitHiColor() {
  // The palette first: the cursor conversion reads it.
  SetScreenMode();
  FillPalette();
  LoadCursorAndConfine();
  for (const CellColour& c : kCells) *c.cell = OVGFX_MakeColor(c.r, c.g, c.b);
}

void GUI_MoveColours(const uint8_t (&entries)[6], uint8_t* palette) {
  if (OV_DriverKind == OV_DRIVER_D3D) return;  // its cells are made colours, in no palette entry
  const uint8_t was[6] = {g_entries[0], g_entries[1], g_entries[2], g_entries[3], g_entries[4], g_entries[5]};
  for (int c = 0; c < 6; ++c) {
    g_entries[c] = entries[c];
    *kCells[c].cell = entries[c];
    jsetrgb(entries[c], kCells[c].r, kCells[c].g, kCells[c].b, palette);
  }
  uint8_t map[256];
  CellMap(was, map);
  Translate(gui_cursor, map);
}

void GUI_RecolourImage(jblock image) {
  if (OV_DriverKind == OV_DRIVER_D3D) return;  // nothing moves the cells there: the map is the identity
  uint8_t map[256];
  CellMap({0, 1, 2, 3, 4, 5}, map);
  Translate(image, map);
}

void GUI_BevelBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  OVGFX_SetColor(gui_color_border);
  OVGFX_Rectangle(x1 - 1, y1 - 1, x2 + 1, y2 + 1);
  OVGFX_SetColor(gui_color_face);
  OVGFX_Bar(x1, y1, x2, y2);
  OVGFX_SetColor(gui_color_shadow);
  OVGFX_VLine(x2, y1, y2);
  OVGFX_HLine(x1, x2, y2);
  // The highlight last: the top-right and bottom-left corner pixels are white.
  OVGFX_SetColor(gui_color_highlight);
  OVGFX_HLine(x1, x2, y1);
  OVGFX_VLine(x1, y1, y2);
}

void GUI_Button(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* label) {
  GUI_BevelBox(x1, y1, x2, y2);
  const int32_t w = jtextwidth(label, gui_font);
  const int32_t h = jtextheight(label, gui_font);
  GUI_PrintAt(Centred(x1, x2, w), Centred(y1, y2, h), "%s", label);
}

void GUI_PrintAt(int32_t x, int32_t y, const char* format, ...) {
  char buffer[252];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  OVGFX_OutText(x, y, gui_font, buffer);
}

int32_t GUI_MessageBox(const char* line1, const char* line2, const char* line3, const char* left,
                       const char* right) {
  GUI_CursorHideHook();
  const char* lines[3] = {line1, line2, line3};
  int32_t widest = 0;
  for (const char* line : lines)
    if (line) widest = std::max<int32_t>(widest, jtextwidth(line, gui_font));
  widest = std::max(widest, 100);
  const int32_t half = (widest + 20) / 2;
  const int32_t x1 = 320 - half, x2 = 320 + half;

  OVGFX_SetActivePage(0);
  jblock saved = OVGFX_GetBlock(x1 - 1, 149, x2 + 1, 251);
  GUI_BevelBox(x1, 150, x2, 250);
  GUI_Button(x1 + 10, 215, x1 + 70, 235, left);
  GUI_Button(x2 - 70, 215, x2 - 10, 235, right);
  OV_SetMouseLimits(x1, 150, x2, 250);
  for (int i = 0; i < 3; ++i)
    if (lines[i]) GUI_PrintAt(Centred(x1, x2, jtextwidth(lines[i], gui_font)), 160 + 10 * i, "%s", lines[i]);

  GUI_CursorShowHook();
  OV_WaitMouseRelease();
  int32_t answer = -1;
  while (answer < 0) {
    const int16_t lastX = OV_MouseX, lastY = OV_MouseY;
    OV_ProcessMessages();
    // A window closed from outside answers with the right button ("No"): nothing is
    // saved or deleted by accident.
    if (GUI_WindowGone()) {
      answer = 1;
      break;
    }
    GUI_CursorMoveHook();
    if (GUI_MouseClickIn(x1 + 10, 215, x1 + 70, 235))
      answer = 0;
    else if (GUI_MouseClickIn(x2 - 70, 215, x2 - 10, 235))
      answer = 1;
    else if (OV_MouseX == lastX && OV_MouseY == lastY)
      OV_IdleWait();  // the mouse is at rest: no need to poll at full speed
  }
  OV_SetMouseLimits(0, 0, 637 - gui_cursor_width, 477 - gui_cursor_height);

  GUI_CursorHideHook();
  OVGFX_SetActivePage(0);
  if (saved) {
    OVGFX_PutBlock(x1 - 1, 149, x2 - x1 + 3, 103, saved);
    jfreeblock(saved);
  }
  GUI_CursorShowHook();
  return answer;
}

int32_t GUI_MouseClickIn(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return x1 <= OV_MouseX && OV_MouseX <= x2 && y1 <= OV_MouseY && OV_MouseY <= y2 && OV_MouseButtons != 0;
}

void GUI_GetMouse(int16_t* x, int16_t* y) {
  *x = OV_MouseX;
  *y = OV_MouseY;
}
