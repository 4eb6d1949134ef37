// A box on the screen with inclusive corners, and a "-"/"+" pair of them: what the editors'
// layouts are made of, so that the screen draws and the controls test the same boxes.
#pragma once

#include <cstdint>

#include "gui/gui_widgets.h"

struct GUI_Box {
  int32_t x1, y1, x2, y2;
};
struct GUI_BoxPair {
  GUI_Box minus, plus;
};
// A mouse button is down inside the box.
inline bool clicked(const GUI_Box& b) { return GUI_MouseClickIn(b.x1, b.y1, b.x2, b.y2) != 0; }
