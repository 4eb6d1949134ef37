// Where TINTBOX's buttons and fields lie on its 640x480 screen (inclusive corners). The screen
// draws them and the controls test them from these one set of boxes.
#pragma once

#include <cstdint>

#include "gui/gui_box.h"

constexpr GUI_Box kSaveButton{140, 367, 200, 388};
constexpr GUI_Box kQuitButton{440, 367, 500, 388};
constexpr GUI_Box kAddButton{130, 5, 180, 20};
constexpr GUI_Box kDeleteButton{200, 5, 250, 20};
constexpr GUI_Box kEditButton{380, 58, 420, 70};
constexpr GUI_Box kPageTabs[3] = {{429, 1, 499, 20}, {499, 1, 569, 20}, {569, 1, 639, 20}};
constexpr const char* kPageTabLabels[3] = {"Materials", "Textures", "Tables"};

// The model's file name after "File:", up to a gap before the first counter at x 459.
constexpr int32_t kFileNameX = 70;
constexpr int32_t kFileNameWidth = 459 - 6 - kFileNameX;

// The entry number's pair, the same on every page.
constexpr GUI_BoxPair kNumberPair{{140, 38, 160, 50}, {220, 38, 240, 50}};

// The material page's pairs after the number, in the order they are tested.
enum {
  kMethodRow,
  kTextureRow,
  kBaseColorRow,
  kShadesRow,
  kTableRow,
  kMipMaterialRow,  // 4 rows, k = 1..4
  kMipShiftRow = kMipMaterialRow + 4,  // 4 rows
  kColorRow = kMipShiftRow + 4,  // R, G, B, A
  kMaterialRows = kColorRow + 4
};
constexpr GUI_BoxPair MaterialPair(int row) {
  if (row == kMethodRow) return {{140, 78, 160, 90}, {380, 78, 400, 90}};
  if (row == kTextureRow) return {{140, 98, 160, 110}, {340, 98, 360, 110}};
  if (row == kBaseColorRow) return {{140, 118, 160, 130}, {220, 118, 240, 130}};
  if (row == kShadesRow) return {{140, 138, 160, 150}, {220, 138, 240, 150}};
  if (row == kTableRow) return {{140, 158, 160, 170}, {340, 158, 360, 170}};
  if (row < kMipShiftRow) {
    const int32_t d = 20 * (row - kMipMaterialRow);
    return {{140, 238 + d, 160, 250 + d}, {220, 238 + d, 240, 250 + d}};
  }
  if (row < kColorRow) {
    const int32_t d = 20 * (row - kMipShiftRow);
    return {{440, 238 + d, 460, 250 + d}, {520, 238 + d, 540, 250 + d}};
  }
  const int32_t d = 130 * (row - kColorRow);
  return {{115 + d, 330, 135 + d, 342}, {185 + d, 330, 205 + d, 342}};
}

// The three switches: environment map, environment axis, mip map.
constexpr GUI_Box kEnvMapSwitch{140, 178, 170, 190};
constexpr GUI_Box kEnvAxisSwitch{140, 198, 170, 210};
constexpr GUI_Box kMipMapSwitch{140, 218, 170, 230};
