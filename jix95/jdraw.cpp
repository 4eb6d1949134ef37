// Lines, bars and rectangles written straight into the locked drawing surface.
#include <algorithm>
#include <cstring>

#include "jix95/jix.h"
#include "platform/logs.h"

namespace {

inline uint8_t* Row(int64_t y) { return jscreenptr + y * jscreenpitch; }

// One clipped run of row y; the window may be inverted, which leaves nothing to fill.
void FillRow(int64_t x1, int64_t x2, int64_t y) {
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max<int64_t>(x1, jclipx1);
  x2 = std::min<int64_t>(x2, jclipx2);
  if (x2 < x1) return;
  std::memset(Row(y) + x1, jcurcolor, static_cast<size_t>(x2 - x1 + 1));
}

void FillColumn(int64_t x, int64_t y1, int64_t y2) {
  if (y1 > y2) std::swap(y1, y2);
  y1 = std::max<int64_t>(y1, jclipy1);
  y2 = std::min<int64_t>(y2, jclipy2);
  for (int64_t y = y1; y <= y2; ++y) Row(y)[x] = jcurcolor;
}

// The Bresenham stepper with the error sum starting at 0, clipped before stepping: only the
// steps whose major coordinate lies inside the window are walked, entering with the error sum
// the unclipped walk would have there, so the pixels are those of the unclipped line.
// xMajor picks the axis; the minor coordinate after i steps is start + s * floor(i * dmin / dmaj).
void Stepper(int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool xMajor) {
  const int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int64_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
  const int64_t sx = x2 >= x1 ? 1 : -1;
  const int64_t sy = y2 >= y1 ? 1 : -1;
  const int64_t dmaj = xMajor ? dx : dy, dmin = xMajor ? dy : dx;
  const int64_t smaj = xMajor ? sx : sy, smin = xMajor ? sy : sx;
  const int64_t maj1 = xMajor ? x1 : y1, min1 = xMajor ? y1 : x1;
  const int64_t lo = xMajor ? jclipx1 : jclipy1, hi = xMajor ? jclipx2 : jclipy2;
  const int64_t minLo = xMajor ? jclipy1 : jclipx1, minHi = xMajor ? jclipy2 : jclipx2;
  int64_t first = smaj > 0 ? lo - maj1 : maj1 - hi;
  int64_t last = smaj > 0 ? hi - maj1 : maj1 - lo;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, dmaj);
  if (first > last || minLo > minHi) return;
  const __int128 along = static_cast<__int128>(first) * dmin;
  int64_t minor = min1 + smin * static_cast<int64_t>(along / dmaj);
  int64_t sum = static_cast<int64_t>(along % dmaj);
  int64_t major = maj1 + smaj * first;
  for (int64_t i = first; i <= last; ++i) {
    if (minor >= minLo && minor <= minHi) {
      if (xMajor)
        Row(minor)[major] = jcurcolor;
      else
        Row(major)[minor] = jcurcolor;
    }
    sum += dmin;
    if (sum >= dmaj) {
      minor += smin;
      sum -= dmaj;
    }
    major += smaj;
  }
}

// The horizontal and vertical cases shared by jline and jfline; false when the line is neither.
bool StraightLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  if (y1 == y2) {
    if (y1 >= jclipy1 && y1 <= jclipy2) FillRow(x1, x2, y1);
    return true;
  }
  if (x1 == x2) {
    if (x1 >= jclipx1 && x1 <= jclipx2) FillColumn(x1, y1, y2);
    return true;
  }
  return false;
}

int64_t Span(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

}  // namespace

void jline(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (StraightLine(x1, y1, x2, y2)) return;
  Stepper(x1, y1, x2, y2, Span(x1, x2) > Span(y1, y2));
}

// Callers pass lines inside the surface; clipping them anyway costs nothing and keeps a stray
// line from writing outside it. Equal steps go x-major (the same pixels as y-major).
void jfline(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  OV_Trace("Entry of jfline");
  if (!StraightLine(x1, y1, x2, y2)) Stepper(x1, y1, x2, y2, Span(x1, x2) >= Span(y1, y2));
  OV_Trace("Exit of jfline");
}

void jhline(int32_t x1, int32_t x2, int32_t y) { jline(x1, y, x2, y); }

void jvline(int32_t x, int32_t y1, int32_t y2) { jline(x, y1, x, y2); }

void jrectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  OV_Trace("Entry of jrectangle");
  jline(x1, y1, x2, y1);
  jline(x2, y2, x1, y2);
  jline(x1, y1, x1, y2);
  jline(x2, y1, x2, y2);
}

void jbar(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  OV_Trace("Entry of jbar");
  int64_t ax = std::min(x1, x2), bx = std::max(x1, x2);
  int64_t ay = std::min(y1, y2), by = std::max(y1, y2);
  ax = std::max<int64_t>(ax, jclipx1);
  bx = std::min<int64_t>(bx, jclipx2);
  ay = std::max<int64_t>(ay, jclipy1);
  by = std::min<int64_t>(by, jclipy2);
  if (ax <= bx)
    for (int64_t y = ay; y <= by; ++y) std::memset(Row(y) + ax, jcurcolor, static_cast<size_t>(bx - ax + 1));
  OV_Trace("Exit of jbar");
}
