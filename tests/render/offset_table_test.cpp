// The offset table an offset-table setup leaves behind: entry k for k = 0 to the widest row
// is ((k dv) >> 16) x pitch + ((k du) >> 16) for the triangle's gradients, whichever way the
// table is built (four entries at a time for the common pitches, one at a time else).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ddraw/ovglobal.h"
#include "render/ov_raster.h"
#include "render/ov_span.h"
#include "render_harness.h"

namespace {

struct TableCase {
  const char* name;
  int32_t du, dv;  // gradients, 16.16 per pixel
  int32_t pitch;
};

// A triangle whose top edge spans 64 pixels on one row and whose third corner lies under its
// left end, eight rows down: u and v change only along the top edge, by 64 gradients, so that
// every edge step and both gradient divides are exact.
OV_Triangle GradientTriangle(int32_t du, int32_t dv) {
  const int32_t u0 = 40 << 16, v0 = 30 << 16;
  OV_ScreenVertex left = rtest::SV(10, 4), right = rtest::SV(74, 4), below = rtest::SV(10, 12);
  left.u = below.u = u0;
  left.v = below.v = v0;
  right.u = u0 + 64 * du;
  right.v = v0 + 64 * dv;
  return rtest::Tri(left, right, below);
}

TEST(OffsetTableTest, EntriesFollowTheGradientsUpToTheWidestRow) {
  const TableCase cases[] = {
      {"one texel a pixel", 0x10000, 0x10000, 256},
      {"halves and quarters back", 0x8000, -0x4000, 256},
      {"fractions both ways", -0x1A2B3, 0x2C4D, 256},
      {"long steps", 0x7FFF0, -0x6543F, 256},
      {"odd pitch", 0x12345, 0x6789, 100},
      {"wide pitch", -0x9ABC, 0x1DEF0, 40000},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> texels(static_cast<size_t>(c.pitch) * 64, 7);
    const OV_TexImage img{texels.data(), c.pitch, 64, 64};
    rtest::Page page(100, 20);
    page.Select();
    OV_TextureMode = 0;
    OV_FrontToBack = 0;
    for (int32_t& e : OV_SpanOffsetTable) e = INT32_MIN;
    OV_Triangle t = GradientTriangle(c.du, c.dv);
    OV_TriLTextured(&t, &img);
    for (int64_t k = 0; k <= 64; ++k) {
      const int64_t want = ((k * c.dv) >> 16) * c.pitch + ((k * c.du) >> 16);
      ASSERT_EQ(OV_SpanOffsetTable[k], want) << "entry " << k;
    }
  }
}

}  // namespace
