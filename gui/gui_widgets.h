// The editors' widget layer: GUI start with the 640x480 mode and the six colour cells, the
// bevelled box, the push button, formatted text at a position, the two-button message box,
// the mouse hit test and the mouse read. Everything draws through the driver table, so the
// same widgets serve the 8-bit software driver and the 16-bit Direct3D driver.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"

// Colour cells as OVGFX_SetColor takes them: palette indexes under the software driver (0..5,
// unless GUI_MoveColours put them elsewhere), OVGFX_MakeColor values under Direct3D.
extern uint32_t gui_color_border;     // black: one-pixel border around boxes
extern uint32_t gui_color_text;       // grey 25: text and bands
extern uint32_t gui_color_shadow;     // grey 38: right and bottom bevel edges
extern uint32_t gui_color_face;       // grey 51: box face
extern uint32_t gui_color_highlight;  // white: top and left bevel edges, field backgrounds
extern uint32_t gui_color_accent;     // red: titles, the text-entry cursor

// The GUI's 6-bit palette (768 bytes): entries 0..5 hold the six colours, the rest is zero.
extern uint8_t gui_palette[768];

// The current GUI font (a whole font file in memory); null: the built-in 8x8 font.
extern uint8_t* gui_font;

// GUI start for the 8-bit software driver: 640x480 mode, hooks, cursor, palette, cells.
// Ends through OV_FatalError when no 640x480 mode can be set.
void GUI_Init();
// GUI start for the Direct3D driver (cells made with OVGFX_MakeColor).
void GUI_InitHiColor();

// Under the software driver: puts the six cells (in the order above) at the palette entries
// `entries`, writes their colours there into `palette` (768 bytes, 6-bit values) for the
// caller to set, and recolours the cursor. Nothing under Direct3D, whose cells are colours.
void GUI_MoveColours(const uint8_t (&entries)[6], uint8_t* palette);
// An 8-bit image drawn in the GUI's palette indices 1..5 (0 see-through), as the cursor and
// the 8-bit logo are, recoloured to the entries the cells now have (under the software
// driver only).
void GUI_RecolourImage(jblock image);

// A bevelled grey box; corners in any order. Leaves the drawing colour at the highlight.
void GUI_BevelBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// A box with its label centred (the label is printed as text, never as a format).
void GUI_Button(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* label);
// Formats into a 252-byte buffer (longer text is cut) and draws it with gui_font in the
// current text colour and mode.
void GUI_PrintAt(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// A modal yes/no box on the displayed page: 0 for the left button, 1 for the right button.
// Returns while the button is still down. A closed window answers 1 (the right button).
int32_t GUI_MessageBox(const char* line1, const char* line2, const char* line3, const char* left,
                       const char* right);
// 1 when the mouse lies inside the rectangle (edges included) and any button is down.
int32_t GUI_MouseClickIn(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Copies OV_MouseX and OV_MouseY.
void GUI_GetMouse(int16_t* x, int16_t* y);
