// A name shown in a fixed room of a text row, as the editors show their model's file name.
#pragma once

#include <cstdint>
#include <string>

// What `text` shows as in `width` pixels of `font` (null: the built-in 8x8 font). Each
// character the font has no letter for stands as one stand-in glyph: a whole UTF-8 sequence,
// each byte that is not part of one, and each control code. Text wider than the room keeps
// its end (the file name itself) behind a cut mark. Every character of the result is one
// the font draws.
std::string GUI_FitText(const char* text, int32_t width, const uint8_t* font);

// Draws GUI_FitText(text, width, gui_font) at (x, y) in the current text colour and mode.
void GUI_PrintFitted(int32_t x, int32_t y, int32_t width, const char* text);
