// The drawing surface: which surface Jix draws on, its lock and its clip window.
#include <algorithm>

#include "jix95/jdisplay.h"
#include "jix95/jix.h"
#include "jix95/jtrace.h"
#include "platform/ddraw.h"

// CreateBlock reads the DirectDraw object and jresetscreen reads the primary surface; both stay
// null until assigned.
IDirectDraw2* OV_DirectDraw2 = nullptr;
jblock OV_PrimarySurface = nullptr;

jblock jcursurface = nullptr;
uint8_t* jscreenptr = nullptr;
int16_t jscreenpitch = 0;
int16_t jmodeheight = 0;
// The start clip window is the whole of a 320 x 200 surface.
int16_t jscreenwidth = 320;
int16_t jscreenheight = 200;
int16_t jclipx1 = 0, jclipy1 = 0, jclipx2 = 319, jclipy2 = 199;
uint8_t jcurcolor = 0;
IDirectDrawPalette* jddpalette = nullptr;

// Clamps each edge only against the surface's edges and does not order the corners. On a 320 x 200
// surface, jsetclip(-5, 10, 400, 300) gives 0, 10, 319, 199.
void jsetclip(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  jclipx1 = x1 < 0 ? 0 : x1;
  jclipy1 = y1 < 0 ? 0 : y1;
  jclipx2 = x2 >= jscreenwidth ? static_cast<int16_t>(jscreenwidth - 1) : x2;
  jclipy2 = y2 >= jscreenheight ? static_cast<int16_t>(jscreenheight - 1) : y2;
}

// Selecting a block resets the clip window to the whole block.
void jsetscreen(jblock block) {
  if (!block) {
    jresetscreen();
    return;
  }
  jcursurface = block;
  jscreenwidth = jblockwidth(block);
  jscreenheight = jblockheight(block);
  jsetclip(0, 0, static_cast<int16_t>(jscreenwidth - 1), static_cast<int16_t>(jscreenheight - 1));
}

void jresetscreen() {
  jcursurface = OV_PrimarySurface;
  jscreenwidth = jblockwidth(jcursurface);
  jscreenheight = jblockheight(jcursurface);
  // A lock and unlock refreshes jscreenptr and jscreenpitch for the primary surface. If the lock
  // fails, the previous values remain.
  if (jlockscreen()) junlockscreen();
  jsetclip(0, 0, static_cast<int16_t>(jscreenwidth - 1), static_cast<int16_t>(jscreenheight - 1));
}

// The pointer and pitch are stored only on success, so after a failure they still describe an
// earlier lock.
uint8_t* jlockscreen() {
  int32_t pitch = 0;
  uint8_t* pixels = jlockblock(jcursurface, &pitch);
  if (pixels) {
    jscreenptr = pixels;
    jscreenpitch = static_cast<int16_t>(pitch);
  }
  return pixels;
}

void junlockscreen() { junlockblock(jcursurface); }

// Orders the corners and clips them to the source only. The clipped start lands at dx, dy: x1 =
// -5, x2 = 10 copies columns 0..10 to dx..dx+10.
void jcopyrect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, jblock source, int32_t dx, int32_t dy,
               jblock destination) {
  if (!source || !destination) return;
  int64_t ax = std::min(x1, x2), bx = std::max(x1, x2), ay = std::min(y1, y2), by = std::max(y1, y2);
  ax = std::max<int64_t>(ax, 0);
  ay = std::max<int64_t>(ay, 0);
  bx = std::min<int64_t>(bx, jblockwidth(source) - 1);
  by = std::min<int64_t>(by, jblockheight(source) - 1);
  if (ax > bx || ay > by) return;
  // The rectangles use DirectDraw's exclusive right and bottom edges, hence the + 1 on the
  // inclusive bounds.
  RECT from{static_cast<LONG>(ax), static_cast<LONG>(ay), static_cast<LONG>(bx + 1), static_cast<LONG>(by + 1)};
  RECT to{dx, dy, static_cast<LONG>(dx + bx - ax + 1), static_cast<LONG>(dy + by - ay + 1)};
  const HRESULT hr = destination->Blt(&to, source, &from, DDBLT_WAIT, nullptr);
  if (hr != DD_OK) {
    OV_Trace("Source (%d,%d,%d,%d)     Dest (%d,%d)", from.left, from.top, from.right, from.bottom, dx, dy);
    JIX_TRACE_DD(hr);
  }
}
