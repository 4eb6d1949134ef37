// Front-to-back span-coverage drawing: with OV_FrontToBack set the render list draws
// nearest first, and every scan line keeps the intervals still open, so each pixel is
// written at most once.
#pragma once

#include <cstdint>

constexpr int OV_COVER_LINES = 2048;
constexpr int OV_COVER_SEGMENTS = 50;

struct OV_CoverSegment {
  int16_t first, last;  // columns, inclusive
  uint8_t closed;
};

extern OV_CoverSegment OV_CoverLists[OV_COVER_LINES][OV_COVER_SEGMENTS];
extern int32_t OV_CoverEntries[OV_COVER_LINES];
extern int32_t OV_CoverCount[OV_COVER_LINES];
// Intervals that did not fit a line's list (the part of a line they stood for stays
// closed).
extern int32_t OV_CoverDropped;

// Opens every line of the current viewport (y1..y2) as one interval x1..x2 and empties
// the others; the render list calls it at the start of every front-to-back frame.
void OV_CoverReset();

// Draws one span of row y into the open intervals of that line: for each open interval
// that the span meets, draw() runs with OV_ClipLeftFixed and OV_ClipRightFixed borrowed to
// the interval; the interval is then narrowed. xRight is the span's right edge as its
// driver takes it (translucent setups pass their biased edge).
template <class Draw>
void OV_CoverWalk(int32_t y, int32_t xLeft, int32_t xRight, Draw&& draw);

// Untextured Gouraud forms.
void OV_CoverGouraud(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t c, int32_t dc, int32_t y);
void OV_SpanGouraudClip(uint8_t* row, int32_t xLeft, int32_t xRight, int32_t c, int32_t dc);

#include "render/ov_cover_walk.h"
