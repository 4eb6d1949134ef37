/*
 * Holds the global per-line interval tables of front-to-back coverage and resets them each frame.
 * Columns are clamped into int16 range because segments store 16-bit columns.
 */
#include "render/ov_cover.h"

#include <algorithm>

#include "engine/ov_viewport.h"
#include "render/ov_raster_impl.h"

OV_CoverSegment OV_CoverLists[OV_COVER_LINES][OV_COVER_SEGMENTS];
int32_t OV_CoverEntries[OV_COVER_LINES];
int32_t OV_CoverCount[OV_COVER_LINES];
int32_t OV_CoverDropped = 0;

void OV_CoverReset() {
  const OV_Viewport& vp = OV_CurrentViewport;
  const int16_t first = static_cast<int16_t>(std::clamp(vp.x1, -32768, 32767));
  const int16_t last = static_cast<int16_t>(std::clamp(vp.x2, -32768, 32767));
  for (int32_t y = 0; y < OV_COVER_LINES; ++y) {
    OV_CoverCount[y] = 0;
    // An empty viewport width (x1 > x2) opens no line.
    if (y >= vp.y1 && y <= vp.y2 && first <= last) {
      OV_CoverLists[y][0] = {first, last, 0};
      OV_CoverEntries[y] = 1;
    } else {
      OV_CoverEntries[y] = 0;
    }
  }
  OV_CoverDropped = 0;
}
