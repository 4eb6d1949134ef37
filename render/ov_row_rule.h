// The row rule: which columns of a row a rasterizer fills between its edges. The drivers, the
// setups' proofs, the coverage walk and the face pipeline's test of triangles that draw
// nothing all take their columns from here. Internal to render/.
#pragma once

#include <cstdint>

#include "engine/ov_fixed.h"

namespace ov_span {

// The pixel families of the textured rasterizers.
enum class Op { Textured, Flat, Gouraud, Translucent };

}  // namespace ov_span

// A row from left edge xl to right edge xr (16.16) covers columns First(xl) through Last(xr);
// the clip only takes columns away.
struct OV_RowRule {
  int32_t leftBias, rightBias;

  // The first column's position (16.16) and the first column.
  int32_t Start(int32_t xl) const { return OV_WrapAdd(xl, leftBias); }
  int32_t First(int32_t xl) const { return Start(xl) >> 16; }
  // The right edge as the rows take it and the last column.
  int32_t End(int32_t xr) const { return OV_WrapSub(xr, rightBias); }
  int32_t Last(int32_t xr) const { return End(xr) >> 16; }
};

namespace ov_raster {

// Rows start at the column whose left boundary lies less than 0x600 right of the left edge:
// an edge just short of a boundary takes the column after it. The coverage walk meets its
// intervals with this start, and the coverage mode's clip cut counts from it.
inline constexpr int32_t kRowLead = 0xFA00;

enum class Technique { Affine, Perspective, Offset };

// The rule of a textured family in a technique. The plain offset-table family starts its rows
// at (xl + 1) >> 16. The translucent families pull the right edge in, so that two triangles
// sharing an edge do not both blend the column under it: the affine one by 0x5FF, the others
// by 0x600.
constexpr OV_RowRule RowRule(ov_span::Op op, Technique t) {
  const bool translucent = op == ov_span::Op::Translucent;
  return {t == Technique::Offset && op == ov_span::Op::Textured ? 1 : kRowLead,
          !translucent ? 0 : t == Technique::Affine ? 0x5FF : 0x600};
}

// The untextured Gouraud fill's rule.
inline constexpr OV_RowRule kGouraudRule{kRowLead, 0};

// The flat fill and the source transform take whole columns from their walks (left >> 16 and
// right >> 16): the flat fill starts at the left edge's own column, the source transform this
// many columns after it; both end at the right edge's column.
inline constexpr int32_t kFlatLeadColumns = 0;
inline constexpr int32_t kTransformLeadColumns = 1;

}  // namespace ov_raster
