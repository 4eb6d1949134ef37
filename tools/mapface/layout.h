// Where MAPFACE's 3D view, panel, buttons and texture preview lie on its 640x480 screen
// (inclusive corners). The screen draws them, the edit loop tests them and the mapping measures
// the mouse in the preview from these one set of boxes.
#pragma once

#include <cstdint>

#include "gui/gui_box.h"

// The 3D view on the left, 410 x 356; a view drag holds the mouse at its centre.
constexpr GUI_Box kViewBox{0, 0, 409, 355};
constexpr int32_t kViewCentreX = 204, kViewCentreY = 178;

// The panel on the right.
constexpr GUI_Box kPanelBox{412, 0, 639, 479};

// The panel's rows, top to bottom (Segment, Face, Vertex, Material, Shade): a "-" and a "+"
// each.
constexpr int kPanelRowCount = 5;
constexpr int32_t kRowTops[kPanelRowCount] = {40, 62, 86, 108, 130};
constexpr GUI_BoxPair RowButtons(int row) {
  const int32_t y1 = kRowTops[row], y2 = y1 + 12;
  return {{460, y1, 480, y2}, {572, y1, 592, y2}};
}

constexpr GUI_Box kRotObjectButton{480, 360, 572, 375};
constexpr GUI_Box kCameraButton{480, 380, 572, 395};
constexpr GUI_Box kSaveButton{460, 410, 592, 430};
constexpr GUI_Box kQuitButton{460, 450, 592, 470};

// The texture preview, 222 x 202: a normalised (u, v) lies at x1 + width x u, y1 + height x v,
// so that 1 falls one pixel beyond the box.
constexpr GUI_Box kPreviewBox{415, 156, 636, 357};
constexpr int32_t kPreviewWidth = kPreviewBox.x2 - kPreviewBox.x1 + 1;
constexpr int32_t kPreviewHeight = kPreviewBox.y2 - kPreviewBox.y1 + 1;
// Where a click in the preview counts and a drag keeps the mouse: the box without its left
// column and top row.
constexpr GUI_Box kPreviewDragBox{kPreviewBox.x1 + 1, kPreviewBox.y1 + 1, kPreviewBox.x2, kPreviewBox.y2};
