// Scaled block drawing: nearest-neighbour, 16.16 steps, clipped to the window.
#include <algorithm>

#include "jix95/jix.h"
#include "jix95/jresize_core.h"
#include "jix95/jtrace.h"
#include "platform/logs.h"

// Nearest-neighbour stepping in 16.16 fixed point: each pixel advances wholeStep plus the carry
// out of the 16-bit fraction. Scaling 3 pixels to 4 gives a step of 49152 and reads source pixels
// 0, 0, 1, 2.
void jresizerow(const uint8_t* source, uint8_t* destination, int32_t wholeStep, uint16_t startFraction,
                uint16_t fractionStep, int32_t count) {
  uint16_t fraction = startFraction;
  for (int32_t i = 0; i < count; ++i) {
    destination[i] = *source;
    const uint32_t sum = static_cast<uint32_t>(fraction) + fractionStep;
    fraction = static_cast<uint16_t>(sum);
    source += wholeStep + static_cast<int32_t>(sum >> 16);
  }
}

void jresizerowtransparent(const uint8_t* source, uint8_t* destination, int32_t wholeStep,
                           uint16_t startFraction, uint16_t fractionStep, int32_t count) {
  uint16_t fraction = startFraction;
  for (int32_t i = 0; i < count; ++i) {
    // Colour 0 leaves the destination pixel as it was.
    if (*source) destination[i] = *source;
    const uint32_t sum = static_cast<uint32_t>(fraction) + fractionStep;
    fraction = static_cast<uint16_t>(sum);
    source += wholeStep + static_cast<int32_t>(sum >> 16);
  }
}

// All positions in 64 bits: the destination size comes from the caller and may be anything.
void jresizepixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* pixels, int32_t width,
                   int32_t height, int32_t pitch, int32_t transparent) {
  // Corners may come in either order.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (width <= 0 || height <= 0) return;
  // A window that the rectangle does not meet draws nothing; one shared column still draws it.
  if (x2 < jclipx1 || y2 < jclipy1 || x1 > jclipx2 || y1 > jclipy2 || jclipx1 > jclipx2 || jclipy1 > jclipy2)
    return;
  // dw and dh are at least 1 after the swaps, so the divisions cannot divide by zero.
  const int64_t dw = static_cast<int64_t>(x2) - x1 + 1, dh = static_cast<int64_t>(y2) - y1 + 1;
  const int64_t xstep = (static_cast<int64_t>(width) << 16) / dw;
  const int64_t ystep = (static_cast<int64_t>(height) << 16) / dh;
  int64_t dx = x1, dy = y1, visible = dw, rows = dh;
  int64_t column = 0, startFraction = 0, row = 0, rowFraction = 0;
  // Skips the c clipped columns by starting the source at xstep * c, split into a whole column and
  // a fraction. The visible pixels therefore sample exactly as they would unclipped; c = 2 with
  // step 49152 gives column 1 and fraction 32768.
  if (x1 < jclipx1) {
    const int64_t c = jclipx1 - static_cast<int64_t>(x1);
    dx = jclipx1;
    visible = dw - c;
    column = (xstep * c) >> 16;
    startFraction = (xstep * c) & 0xFFFF;
  }
  if (y1 < jclipy1) {
    const int64_t r = jclipy1 - static_cast<int64_t>(y1);
    dy = jclipy1;
    rows = dh - r;
    row = (ystep * r) >> 16;
    rowFraction = (ystep * r) & 0xFFFF;
  }
  // Right and bottom overhangs only shorten the run; the start stays where it is.
  if (x2 > jclipx2) visible -= x2 - static_cast<int64_t>(jclipx2);
  if (y2 > jclipy2) rows -= y2 - static_cast<int64_t>(jclipy2);
  if (visible <= 0 || rows < 1) return;
  // Whole steps above the block's size cannot occur (the step is at most width << 16), so the
  // narrowed values below are exact.
  const int32_t whole = static_cast<int32_t>(xstep >> 16);
  const uint16_t fractionStep = static_cast<uint16_t>(xstep & 0xFFFF);
  // Writes through jscreenptr and jscreenpitch from the last lock, so the drawing surface must be
  // locked around this call.
  uint8_t* destination = jscreenptr + dy * jscreenpitch + dx;
  for (int64_t i = 0; i < rows; ++i) {
    const uint8_t* source = pixels + row * pitch + column;
    if (transparent)
      jresizerowtransparent(source, destination, whole, static_cast<uint16_t>(startFraction), fractionStep,
                            static_cast<int32_t>(visible));
    else
      jresizerow(source, destination, whole, static_cast<uint16_t>(startFraction), fractionStep,
                 static_cast<int32_t>(visible));
    // The row fraction is carried separately in 64 bits. Overflowing 0x10000 moves down one extra
    // source row, which keeps vertical sampling in step with the horizontal rule.
    rowFraction += ystep & 0xFFFF;
    if (rowFraction >= 0x10000) {
      rowFraction -= 0x10000;
      ++row;
    }
    row += ystep >> 16;
    destination += jscreenpitch;
  }
}

// Locks the block for its pixels, draws, then unlocks. A failed lock draws nothing.
void jresize(int32_t x1, int32_t y1, int32_t x2, int32_t y2, jblock block, int32_t transparent) {
  if (!block) {
    OV_Trace("ERROR - Attempt to resize NULL block");
    return;
  }
  const int32_t width = jblockwidth(block), height = jblockheight(block);
  int32_t pitch = 0;
  const uint8_t* pixels = jlockblock(block, &pitch);
  if (!pixels) return;
  jresizepixels(x1, y1, x2, y2, pixels, width, height, pitch, transparent);
  junlockblock(block);
}
