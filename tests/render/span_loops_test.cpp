// Span loops against a per-pixel model of their pixel operation and addressing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "render/ov_span.h"

namespace {

// How a loop addresses the texture, which fixes the arguments Call passes it: W wraps a packed u/v
// index through OV_SpanWrapMask, Plain walks a texel pointer by 16.16 steps, and L reads the
// per-pixel OV_SpanOffsetTable.
enum class Addr { W, Plain, L };
enum class Pix { Textured, Flat, Gouraud, Translucent };

// The name must equal the loop's name after OV_Loop, because Call dispatches on that string; x
// marks the variants that leave the destination alone where the texel is 0.
struct LoopCase {
  const char* name;
  Addr addr;
  Pix pix;
  bool x;
};

const LoopCase kLoops[] = {
    {"WTranslucent", Addr::W, Pix::Translucent, false},
    {"XWTranslucent", Addr::W, Pix::Translucent, true},
    {"Translucent", Addr::Plain, Pix::Translucent, false},
    {"XTranslucent", Addr::Plain, Pix::Translucent, true},
    {"LTranslucent", Addr::L, Pix::Translucent, false},
    {"LXTranslucent", Addr::L, Pix::Translucent, true},
    {"WGouraudTextured", Addr::W, Pix::Gouraud, false},
    {"XWGouraudTextured", Addr::W, Pix::Gouraud, true},
    {"GouraudTextured", Addr::Plain, Pix::Gouraud, false},
    {"XGouraudTextured", Addr::Plain, Pix::Gouraud, true},
    {"LGouraudTextured", Addr::L, Pix::Gouraud, false},
    {"LXGouraudTextured", Addr::L, Pix::Gouraud, true},
    {"WFlatTextured", Addr::W, Pix::Flat, false},
    {"XWFlatTextured", Addr::W, Pix::Flat, true},
    {"FlatTextured", Addr::Plain, Pix::Flat, false},
    {"XFlatTextured", Addr::Plain, Pix::Flat, true},
    {"LFlatTextured", Addr::L, Pix::Flat, false},
    {"LXFlatTextured", Addr::L, Pix::Flat, true},
    {"WTextured", Addr::W, Pix::Textured, false},
    {"XWTextured", Addr::W, Pix::Textured, true},
    {"Textured", Addr::Plain, Pix::Textured, false},
    {"XTextured", Addr::Plain, Pix::Textured, true},
    {"LTextured", Addr::L, Pix::Textured, false},
    {"LXTextured", Addr::L, Pix::Textured, true},
};

// Dispatches a case by name with its family's argument list and drops the arguments that loop
// doesn't take. Loops with another argument order follow the macros. An unknown name records a
// fatal failure and returns.
void Call(const LoopCase& c, uint8_t* dest, uint32_t index, const uint8_t* texture, const uint8_t* ptr, uint32_t uf,
          uint32_t vf, const int32_t* offsets, const uint8_t* table, uint32_t lf, int32_t count) {
  const std::string n = c.name;
#define W_CALL(Name) \
  if (n == #Name) return OV_Loop##Name(dest, index, texture, uf, vf);
#define P_CALL(Name) \
  if (n == #Name) return OV_Loop##Name(dest, ptr, uf, vf);
#define L_CALL(Name) \
  if (n == #Name) return OV_Loop##Name(offsets, ptr, dest, table);
  W_CALL(WTranslucent) W_CALL(XWTranslucent) W_CALL(WFlatTextured) W_CALL(XWFlatTextured) W_CALL(WTextured)
  W_CALL(XWTextured)
  P_CALL(Translucent) P_CALL(XTranslucent) P_CALL(GouraudTextured) P_CALL(XGouraudTextured)
  P_CALL(FlatTextured) P_CALL(XFlatTextured) P_CALL(Textured) P_CALL(XTextured)
  L_CALL(LTranslucent) L_CALL(LXTranslucent) L_CALL(LFlatTextured) L_CALL(LXFlatTextured)
#undef W_CALL
#undef P_CALL
#undef L_CALL
  if (n == "WGouraudTextured") return OV_LoopWGouraudTextured(texture, dest, index, uf, vf);
  if (n == "XWGouraudTextured") return OV_LoopXWGouraudTextured(texture, dest, index, uf, vf);
  if (n == "LGouraudTextured") return OV_LoopLGouraudTextured(offsets, ptr, dest, table, lf);
  if (n == "LXGouraudTextured") return OV_LoopLXGouraudTextured(offsets, ptr, dest, table, lf);
  // Only the L textured pair takes the count as an argument; OV_SpanCount is set for the rest.
  if (n == "LTextured") return OV_LoopLTextured(count, offsets, ptr, dest);
  if (n == "LXTextured") return OV_LoopLXTextured(count, offsets, ptr, dest);
  FAIL() << "no loop " << n;
}

// Texture 256 x 64 (the W contract; mask 0x3FFF) of random texels, about one in eight 0.
constexpr int kTexW = 256, kTexH = 64;

class SpanLoops : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 rng(99);
    texture_.resize(kTexW * kTexH);
    // About one texel in eight is 0, so the x variants' skip is exercised.
    for (auto& t : texture_) t = (rng() % 8 == 0) ? 0 : static_cast<uint8_t>(rng());
    // Indexed row * 256 + texel: Gouraud picks the row by light, Translucent by the old
    // destination byte, and Flat reads row 0.
    table_.resize(256 * 256);
    for (auto& t : table_) t = static_cast<uint8_t>(rng());
  }
  std::vector<uint8_t> texture_, table_;
};

TEST_F(SpanLoops, MatchThePerPixelModel) {
  std::mt19937 rng(2024);
  for (const LoopCase& c : kLoops) {
    for (int count = 1; count <= 40; ++count) {
      for (int odd = 0; odd < 2; ++odd) {
        // Random steps; the plain and L runs start mid-texture with steps small enough to
        // stay inside it.
        const bool w = c.addr == Addr::W;
        // W steps take 24 random bits, an 8-bit integer and a 16-bit fraction. Plain and L steps
        // are signed, at most 1.5 texels in u (0x18000) and 0.5 in v, so 40 pixels from (100, 30)
        // stay within u 40..161 and v 10..51, inside the 256 x 64 texture.
        const int32_t du = w ? static_cast<int32_t>(rng() & 0xFFFFFF) : static_cast<int32_t>(rng() % 0x30000) - 0x18000;
        const int32_t dv = w ? static_cast<int32_t>(rng() & 0xFFFFFF) : static_cast<int32_t>(rng() % 0x10000) - 0x8000;
        const uint32_t uf = rng() & 0xFFFF, vf = rng() & 0xFFFF;
        const uint32_t index = rng();  // W: low byte u, next byte v; high bits are masked off
        const int32_t u0 = 100, v0 = 30;
        const uint32_t light = rng() & 0xFFFF, dlight = rng() & 0xFFFF;
        const uint32_t lightInt = rng() & 0xFF, dlightInt = rng() & 0xFF;
        // Each step splits into its 16-bit fraction and the low byte of its integer part; a
        // negative step keeps its two's complement byte, e.g. du = -0x8000 gives integer 0xFF and
        // fraction 0x8000.
        OV_SpanDUFrac = static_cast<uint16_t>(du & 0xFFFF);
        OV_SpanDVFrac = static_cast<uint16_t>(dv & 0xFFFF);
        OV_SpanDUInt = static_cast<uint8_t>((du >> 16) & 0xFF);
        OV_SpanDVInt = static_cast<uint8_t>((dv >> 16) & 0xFF);
        OV_SpanWrapMask = kTexW * kTexH - 1;
        // Entry 1 is the integer step in texels, row * kTexW + column, with >> 16 flooring
        // negative steps (dv = -0x8000 gives a row step of -1); entry 0 is one row further, for a
        // step whose v fraction carries.
        OV_SpanStepTable[1] = (dv >> 16) * kTexW + (du >> 16);
        OV_SpanStepTable[0] = OV_SpanStepTable[1] + kTexW;
        OV_SpanShadeTable = table_.data();
        // 255 is the highest light row the model can produce, so the row clamp never changes a row
        // here and the model needs none.
        OV_SpanMaxRow = 255;
        OV_SpanLight = static_cast<uint16_t>(light);
        OV_SpanDLight = static_cast<uint16_t>(dlight);
        OV_SpanLightInt = static_cast<uint8_t>(lightInt);
        OV_SpanDLightInt = static_cast<uint8_t>(dlightInt);
        for (int k = 0; k < 40; ++k)
          OV_SpanOffsetTable[k] = ((k * dv) >> 16) * kTexW + ((k * du) >> 16);
        OV_SpanCount = count;

        // 72 bytes of 0x5A with random bytes at 8..55 for the loops to write over; the span ends
        // at byte 48 at most, so comparing the whole row also catches writes outside it.
        // Translucent reads these bytes back as its row.
        std::vector<uint8_t> row(64 + 8, 0x5A);
        for (int i = 8; i < 8 + 48; ++i) row[i] = static_cast<uint8_t>(rng());
        const std::vector<uint8_t> before = row;
        uint8_t* dest = row.data() + 8 + odd;
        const uint8_t* ptr = texture_.data() + v0 * kTexW + u0;
        Call(c, dest, index, texture_.data(), ptr, uf, vf, OV_SpanOffsetTable, table_.data(), light, count);

        // The model.
        std::vector<uint8_t> expected = before;
        const uint64_t wdu = (static_cast<uint64_t>((du >> 16) & 0xFF) << 16) | (du & 0xFFFF);
        const uint64_t wdv = (static_cast<uint64_t>((dv >> 16) & 0xFF) << 16) | (dv & 0xFFFF);
        for (int k = 0; k < count; ++k) {
          uint32_t texel = 0, rowIndex = 0;
          if (c.addr == Addr::W) {
            uint64_t u = ((index & 0xFF) << 16) | uf, v = (((index >> 8) & 0xFF) << 16) | vf;
            uint32_t ubyte;
            if (c.pix == Pix::Gouraud) {
              // Fetch first; the light's carries add to u's fraction.
              const uint64_t acc = ((static_cast<uint64_t>(uf) << 16) | light) +
                                   static_cast<uint64_t>(k) * (((du & 0xFFFFu) << 16) | dlight);
              // The accumulator holds u's fraction above the light fraction, so bits above 32 are
              // the carries into the u byte. E.g. uf = 0xFFFF, light = 0xFF00, du's fraction 0,
              // dlight = 0x100: at k = 1 the light and u's fraction both wrap to 0 and the u byte
              // gains 1.
              ubyte = static_cast<uint32_t>((index & 0xFF) + k * ((du >> 16) & 0xFF) + (acc >> 32)) & 0xFF;
              rowIndex = static_cast<uint32_t>(acc & 0xFFFF) >> 8;
              v += k * wdv;
            } else {
              // The other W loops step before the fetch, so pixel k is k + 1 steps past the start.
              u += (k + 1) * wdu;
              v += (k + 1) * wdv;
              ubyte = static_cast<uint32_t>(u >> 16) & 0xFF;
            }
            // v's byte is the row and u's byte the column; the mask 0x3FFF takes the row modulo
            // 64.
            texel = texture_[(((v >> 16) & 0xFF) << 8 | ubyte) & (kTexW * kTexH - 1)];
          } else if (c.addr == Addr::Plain) {
            const int64_t u = (static_cast<int64_t>(u0) << 16 | uf) + static_cast<int64_t>(k) * du;
            int64_t v = (static_cast<int64_t>(v0) << 16 | vf) + static_cast<int64_t>(k) * dv;
            if (c.pix == Pix::Gouraud) {
              // Plain Gouraud shares an accumulator between the light and v's fraction instead:
              // acc >> 16 is v's fraction plus the light carries, and a carry out of it moves v
              // down a row.
              const uint64_t acc = ((static_cast<uint64_t>(vf) << 16) | light) +
                                   static_cast<uint64_t>(k) * (((dv & 0xFFFFu) << 16) | dlight);
              v = (static_cast<int64_t>(v0) << 16) + static_cast<int64_t>(k) * (dv >> 16) * 65536 +
                  static_cast<int64_t>(acc >> 16);
              rowIndex = static_cast<uint32_t>(acc & 0xFFFF) >> 8;
            }
            texel = texture_[(v >> 16) * kTexW + (u >> 16)];
          } else {
            // L loops read the offset table; their light is 8.16 with integer byte lightInt and
            // the row is that integer byte, e.g. 3.5 stepped by 0.5 gives rows 3, 4, 4, 5.
            texel = ptr[OV_SpanOffsetTable[k]];
            if (c.pix == Pix::Gouraud)
              rowIndex = static_cast<uint32_t>(((lightInt << 16 | light) + k * ((dlightInt << 16) | dlight)) >> 16) & 0xFF;
          }
          uint8_t& d = expected[8 + odd + k];
          if (c.x && texel == 0) continue;
          // Flat maps through the table's first row, Gouraud through the light row, Translucent
          // through the row named by the old destination byte.
          switch (c.pix) {
            case Pix::Textured: d = static_cast<uint8_t>(texel); break;
            case Pix::Flat: d = table_[texel]; break;
            case Pix::Gouraud: d = table_[rowIndex * 256 + texel]; break;
            case Pix::Translucent: d = table_[d * 256 + texel]; break;
          }
        }
        ASSERT_EQ(row, expected) << c.name << " count " << count << " odd " << odd;
      }
    }
  }
}

// With index 255 (u byte 255, row 0) and a step of exactly one texel, WTextured steps first and
// wraps u to 0 before its first fetch, while WGouraudTextured fetches u = 255 and then wraps.
TEST_F(SpanLoops, WrapStepsBeforeTheFetchButGouraudFetchesFirst) {
  for (int u = 0; u < 256; ++u) texture_[u] = static_cast<uint8_t>(u + 1);
  OV_SpanDUInt = 1;
  OV_SpanDUFrac = 0;
  OV_SpanDVInt = 0;
  OV_SpanDVFrac = 0;
  OV_SpanWrapMask = kTexW * kTexH - 1;
  std::vector<uint8_t> identity(256 * 256);
  for (int r = 0; r < 256; ++r)
    for (int t = 0; t < 256; ++t) identity[r * 256 + t] = static_cast<uint8_t>(t);
  OV_SpanShadeTable = identity.data();
  OV_SpanLight = 0;
  OV_SpanDLight = 0;
  uint8_t out[2] = {};
  OV_SpanCount = 2;
  OV_LoopWTextured(out, 255, texture_.data(), 0, 0);
  EXPECT_EQ(out[0], texture_[0]);  // u = 0 of the same row
  EXPECT_EQ(out[1], texture_[1]);
  OV_SpanCount = 2;
  OV_LoopWGouraudTextured(texture_.data(), out, 255, 0, 0);
  EXPECT_EQ(out[0], texture_[255]);
  EXPECT_EQ(out[1], texture_[0]);
}

// Row r of the shade table is all r, so each output byte is the light row used. Light 0x0380
// stepped by 0x0080 gives high bytes 3, 4, 4, 5, 5, 6; with OV_SpanMaxRow 4, rows above 4 read row
// 4.
TEST_F(SpanLoops, GouraudTexturedLightRowsAndClamp) {
  std::vector<uint8_t> rows(16 * 256);
  for (int r = 0; r < 16; ++r) std::memset(rows.data() + r * 256, r, 256);
  OV_SpanShadeTable = rows.data();
  OV_SpanDUInt = OV_SpanDVInt = 0;
  OV_SpanDUFrac = OV_SpanDVFrac = 0;
  OV_SpanStepTable[0] = OV_SpanStepTable[1] = 0;
  OV_SpanLight = 0x0380;
  OV_SpanDLight = 0x0080;
  OV_SpanMaxRow = 15;
  uint8_t out[6] = {};
  OV_SpanCount = 6;
  OV_LoopGouraudTextured(out, texture_.data() + 1, 0, 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{3, 4, 4, 5, 5, 6}));
  // Rows past the table's last row read that row.
  OV_SpanMaxRow = 4;
  OV_SpanCount = 6;
  OV_LoopGouraudTextured(out, texture_.data() + 1, 0, 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{3, 4, 4, 4, 4, 4}));
}

TEST_F(SpanLoops, PlainCarrySelectsTheRowStep) {
  for (int i = 0; i < kTexW * kTexH; ++i) texture_[i] = static_cast<uint8_t>(i / kTexW * 16 + i % 16);
  OV_SpanDUFrac = 0x8000;
  OV_SpanDVFrac = 0x8000;
  OV_SpanStepTable[1] = 0;
  OV_SpanStepTable[0] = kTexW;
  uint8_t out[2] = {};
  OV_SpanCount = 2;
  // u's fraction 0x8000 + 0x8000 and v's 0xC000 + 0x8000 both carry on the first step while the
  // integer steps are 0, so pixel 1 is one column right and one row down through step table entry
  // 0.
  OV_LoopTextured(out, texture_.data(), 0x8000, 0xC000);  // both fractions carry
  EXPECT_EQ(out[1], texture_[kTexW + 1]);
}

// The colour is 16.16 and each output its integer byte: 16.5 stepped by 0.5 gives 16, 17, 17, 18,
// 18, 19 and leaves out[6] at 0xEE; 255 stepped by 1 wraps to 0, then 1; a count of 0 writes
// nothing.
TEST(UntexturedSpanLoop, ColourWrapsAndZeroDrawsNothing) {
  uint8_t out[8];
  std::memset(out, 0xEE, sizeof out);
  OV_LoopGouraud(out, 6, 0x108000, 0x8000);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 7), (std::vector<uint8_t>{16, 17, 17, 18, 18, 19, 0xEE}));
  OV_LoopGouraud(out, 3, 0xFF0000, 0x10000);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{255, 0, 1}));
  std::memset(out, 0xEE, sizeof out);
  OV_LoopGouraud(out, 0, 0x10000, 0);
  EXPECT_EQ(out[0], 0xEE);
}

}  // namespace
