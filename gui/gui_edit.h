// The one-line text entry field: edits a caller's buffer in place from the key ring.
#pragma once

#include <cstdint>

// Edits text inside (x1, y1)-(x2, y2) until Enter (kept) or Escape (restored); a window
// closed meanwhile ends the edit as Escape does. allowed lists the characters that may be
// typed, or is empty for any of 32..126; maximum is 1..78 and text holds maximum + 1 bytes.
void GUI_EditText(int32_t x1, int32_t y1, int32_t x2, int32_t y2, char* text, const char* allowed,
                  int32_t maximum);
