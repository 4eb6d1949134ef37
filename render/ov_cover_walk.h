// Body of OV_CoverWalk (included by render/ov_cover.h).
#pragma once

#include <algorithm>

#include "engine/ov_viewport.h"
#include "engine/ov_fixed.h"
#include "render/ov_raster.h"
#include "render/ov_row_rule.h"

template <class Draw>
void OV_CoverWalk(int32_t y, int32_t xLeft, int32_t xRight, Draw&& draw) {
  if (y < 0 || y >= OV_COVER_LINES) return;
  // Once the pixels counted on this line reach the viewport's width, no open interval is left.
  if (static_cast<float>(OV_CoverCount[y]) == OV_CurrentViewport.width) return;
  const int32_t savedLeft = OV_ClipLeftFixed, savedRight = OV_ClipRightFixed;
  // L adds the row lead before truncating, as the row rule does, and R truncates the right edge,
  // so L..R are the columns the span covers.
  const int32_t L = OV_WrapAdd(xLeft, ov_raster::kRowLead) >> 16;
  const int32_t R = xRight >> 16;
  int32_t open = R - L + 1;
  OV_CoverSegment* list = OV_CoverLists[y];
  for (int32_t i = 0; i < OV_CoverEntries[y] && i < OV_COVER_SEGMENTS && open > 0; ++i) {
    OV_CoverSegment& s = list[i];
    if (s.closed || L > s.last || R < s.first) continue;
    OV_ClipLeftFixed = OV_WrapShl(s.first, 16);
    // The right bound ends at the last fraction of column s.last, so s.last itself is drawn: 20
    // gives 0x14FFFF.
    OV_ClipRightFixed = OV_WrapAdd(OV_WrapShl(s.last, 16), 0xFFFF);
    draw();
    const int32_t a = std::max<int32_t>(L, s.first), b = std::min<int32_t>(R, s.last);
    OV_CoverCount[y] += b - a + 1;
    // Only the covered part a..b closes: interval 10..20 with span 5..12 gives a = 10 and b = 12,
    // leaving 13..20.
    if (b == s.last) {
      s.last = static_cast<int16_t>(a - 1);
    } else if (a == s.first) {
      s.first = static_cast<int16_t>(b + 1);
    } else {
      // The span lies strictly inside: the right part becomes a new interval.
      if (OV_CoverEntries[y] < OV_COVER_SEGMENTS) {
        list[OV_CoverEntries[y]++] = {static_cast<int16_t>(b + 1), s.last, 0};
      } else {
        ++OV_CoverDropped;
      }
      s.last = static_cast<int16_t>(a - 1);
      // Intervals never overlap, so a span strictly inside one meets no other and the walk stops.
      open = 0;
    }
    if (s.last < s.first) s.closed = 1;
  }
  OV_ClipLeftFixed = savedLeft;
  OV_ClipRightFixed = savedRight;
}
