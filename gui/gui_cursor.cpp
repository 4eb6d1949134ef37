#include "gui/gui_cursor.h"

#include "ddraw/ovhrdwre.h"
#include "engine/ov_driver.h"
#include "engine/ov_fatal.h"
#include "engine/ov_state.h"
#include "gui/gui_widgets.h"
#include "jix95/jix.h"
#include "shell/ov_input.h"

namespace {
// Typed defaults, so no slot is called through a pointer of another function type.
void UnsetNoArgs() { OV_UnsetProcedure(); }
void UnsetName(const char*) { OV_UnsetProcedure(); }
constexpr GUI_HookTable kUnsetHooks = {UnsetNoArgs, UnsetNoArgs, UnsetNoArgs, UnsetNoArgs, UnsetName};
}  // namespace

GUI_HookTable GUI_Hooks = kUnsetHooks;

jblock gui_cursor = nullptr;
int32_t gui_cursor_width = 0, gui_cursor_height = 0;
jblock gui_cursor_saved[2] = {nullptr, nullptr};
uint8_t gui_cursor_visible = 0;
int32_t gui_cursor_x = 0, gui_cursor_y = 0;

void GUI_ResetHooks() { GUI_Hooks = kUnsetHooks; }

void GUI_FillHooks() {
  GUI_Hooks.MouseReset = GUI_MouseReset;
  GUI_Hooks.CursorMove = GUI_CursorMove;
  GUI_Hooks.CursorShow = GUI_CursorShow;
  GUI_Hooks.CursorHide = GUI_CursorHide;
  GUI_Hooks.CursorLoad = GUI_LoadCursor;
}

namespace {

// The saved-background entry of a page: the displayed page (0) uses entry OV_CurrentPage,
// the back buffer (1) the other one, so each copy stays with its page across flips.
jblock& SavedFor(int32_t page) {
  const int32_t current = OV_CurrentPage ? 1 : 0;
  return gui_cursor_saved[page == 1 ? 1 - current : current];
}

void DrawOn(int32_t page, int32_t x, int32_t y) {
  jblock& saved = SavedFor(page);
  if (saved) jfreeblock(saved);
  saved = OVGFX_GetBlock(x, y, x + gui_cursor_width - 1, y + gui_cursor_height - 1);
  jputblock(x, y, gui_cursor, 1);  // colour 0 (black) is transparent
}

void RemoveFrom(int32_t page) {
  jblock& saved = SavedFor(page);
  if (!saved) return;
  jputblock(gui_cursor_x, gui_cursor_y, saved, 0);
  jfreeblock(saved);
  saved = nullptr;
}

}  // namespace

void GUI_LoadCursor(const char* name) {
  jblock image = jloadblk(name);
  if (!image) OV_FatalError("Mouse Cursor Image not found!", "LoadCursor");
  if (gui_cursor) jfreeblock(gui_cursor);
  gui_cursor = image;
  gui_cursor_width = jblockwidth(image);
  gui_cursor_height = jblockheight(image);
  if (OV_DriverKind == OV_DRIVER_D3D) {
    // Convert to the display's format: draw it opaque through the GUI palette, copy it
    // back, and clear that corner of the back buffer again.
    OVGFX_SetActivePage(1);
    OVGFX_BeginDraw();
    OVGFX_PutBlockPalette(0, 0, image, gui_palette, 0);
    OVGFX_EndDraw();
    jfreeblock(image);
    gui_cursor = OVGFX_GetBlock(0, 0, gui_cursor_width - 1, gui_cursor_height - 1);
    OVGFX_SetColor(0);
    OVGFX_Bar(0, 0, gui_cursor_width - 1, gui_cursor_height - 1);
  } else {
    GUI_RecolourImage(gui_cursor);  // drawn as it stands: in the entries the cells have now
  }
}

void GUI_MouseReset() { OV_SetMouseLimits(0, 0, 637 - gui_cursor_width, 477 - gui_cursor_height); }

void GUI_CursorShow() {
  if (gui_cursor_visible || !gui_cursor) return;
  gui_cursor_x = OV_MouseX;
  gui_cursor_y = OV_MouseY;
  gui_cursor_visible = 1;
  if (OV_ScreenPages == 2 && !SavedFor(1)) {
    OVGFX_SetActivePage(1);
    DrawOn(1, gui_cursor_x, gui_cursor_y);
  }
  if (!SavedFor(0)) {
    OVGFX_SetActivePage(0);
    DrawOn(0, gui_cursor_x, gui_cursor_y);
  }
}

void GUI_CursorHide() {
  if (!gui_cursor_visible) return;
  gui_cursor_visible = 0;
  if (OV_ScreenPages == 2 && SavedFor(1)) {
    OVGFX_SetActivePage(1);
    RemoveFrom(1);
  }
  if (SavedFor(0)) {
    OVGFX_SetActivePage(0);
    RemoveFrom(0);
  }
}

void GUI_CursorMove() {
  const int32_t x = OV_MouseX, y = OV_MouseY;
  // A hidden cursor stays hidden: drawing it here would leave an image that no hide removes.
  if (!gui_cursor_visible || (x == gui_cursor_x && y == gui_cursor_y)) return;
  if (OV_ScreenPages == 2) {
    OVGFX_SetActivePage(1);
    RemoveFrom(1);
    DrawOn(1, x, y);
  }
  OVGFX_SetActivePage(0);
  RemoveFrom(0);
  DrawOn(0, x, y);
  gui_cursor_x = x;
  gui_cursor_y = y;
}
