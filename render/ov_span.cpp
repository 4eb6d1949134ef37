/*
 * Holds the span state the drivers fill and builds every span loop from three templates, one per
 * addressing form, for each pixel operation. W and Plain take everything but the run's start from
 * the state at call time, and L takes its table and light fraction as arguments. Each template
 * clears OV_SpanCount after its run, so a driver stores the count anew before every call. The
 * exported functions only pick the operation, the X flag and the argument order.
 */
#include "render/ov_span.h"

#include "render/ov_span_impl.h"
#include "render/ov_span_offset.h"

const uint8_t* OV_SpanTexture = nullptr;
int32_t OV_SpanTexturePitch = 0;
int32_t OV_SpanWrapMask = 0;
int32_t OV_SpanUMax = 0, OV_SpanVMax = 0;
const uint8_t* OV_SpanShadeTable = nullptr;
uint8_t OV_SpanDUInt = 0, OV_SpanDVInt = 0;
uint16_t OV_SpanDUFrac = 0, OV_SpanDVFrac = 0;
int32_t OV_SpanCount = 0;
int32_t OV_SpanStepTable[2] = {};
int32_t OV_SpanOffsetTable[OV_SPAN_OFFSET_ENTRIES] = {};
uint16_t OV_SpanLight = 0, OV_SpanDLight = 0;
uint8_t OV_SpanLightInt = 0, OV_SpanDLightInt = 0;
// 255 lets the Gouraud-textured loops read all 256 rows of a full table until a driver lowers it.
int32_t OV_SpanMaxRow = 255;

using ov_span::Op;

namespace {

template <Op op, bool X>
void W(uint8_t* dest, uint32_t index, const uint8_t* texture, uint32_t uf, uint32_t vf) {
  const ov_span::Lookup t = ov_span::Lookup::Current();
  // Lookup::Current and Steps::Load read the state when the loop is called, so the state must be
  // set before the call, not after it; the wrap mask goes in as unsigned beside the texture.
  ov_span::LoopW<op, X>(dest, OV_SpanCount,
                        ov_span::WrapStart::Of(index, uf, vf, ov_span::Steps::Load(), op == Op::Gouraud, t.light, t.dlight),
                        {texture, static_cast<uint32_t>(OV_SpanWrapMask)}, t);
  OV_SpanCount = 0;
}

template <Op op, bool X>
void Plain(uint8_t* dest, const uint8_t* ptr, uint32_t uf, uint32_t vf) {
  ov_span::PointerWalk walk{ptr, 0, {OV_SpanStepTable[0], OV_SpanStepTable[1]}};
  ov_span::LoopPlain<op, X>(dest, OV_SpanCount, walk, uf, vf);
  OV_SpanCount = 0;
}

template <Op op, bool X>
void L(const int32_t* offsets, const uint8_t* start, uint8_t* dest, const uint8_t* table, uint32_t lf) {
  ov_span::LoopL<op, X>(dest, OV_SpanCount, ov_span::OffsetFetch{offsets, start}, table, lf);
  OV_SpanCount = 0;
}

}  // namespace

void OV_LoopWTranslucent(uint8_t* d, uint32_t i, const uint8_t* t, uint32_t uf, uint32_t vf) { W<Op::Translucent, false>(d, i, t, uf, vf); }
void OV_LoopXWTranslucent(uint8_t* d, uint32_t i, const uint8_t* t, uint32_t uf, uint32_t vf) { W<Op::Translucent, true>(d, i, t, uf, vf); }
void OV_LoopTranslucent(uint8_t* d, const uint8_t* p, uint32_t uf, uint32_t vf) { Plain<Op::Translucent, false>(d, p, uf, vf); }
void OV_LoopXTranslucent(uint8_t* d, const uint8_t* p, uint32_t uf, uint32_t vf) { Plain<Op::Translucent, true>(d, p, uf, vf); }
// The translucent and flat-textured L wrappers pass a light fraction of 0; only the
// Gouraud-textured ones forward lf.
void OV_LoopLTranslucent(const int32_t* o, const uint8_t* s, uint8_t* d, const uint8_t* table) { L<Op::Translucent, false>(o, s, d, table, 0); }
void OV_LoopLXTranslucent(const int32_t* o, const uint8_t* s, uint8_t* d, const uint8_t* table) { L<Op::Translucent, true>(o, s, d, table, 0); }

// The Gouraud-textured W forms take the texture first and reorder it into W's dest, index, texture
// order.
void OV_LoopWGouraudTextured(const uint8_t* t, uint8_t* d, uint32_t i, uint32_t uf, uint32_t vf) { W<Op::Gouraud, false>(d, i, t, uf, vf); }
void OV_LoopXWGouraudTextured(const uint8_t* t, uint8_t* d, uint32_t i, uint32_t uf, uint32_t vf) { W<Op::Gouraud, true>(d, i, t, uf, vf); }
void OV_LoopGouraudTextured(uint8_t* d, const uint8_t* p, uint32_t uf, uint32_t vf) { Plain<Op::Gouraud, false>(d, p, uf, vf); }
void OV_LoopXGouraudTextured(uint8_t* d, const uint8_t* p, uint32_t uf, uint32_t vf) { Plain<Op::Gouraud, true>(d, p, uf, vf); }
void OV_LoopLGouraudTextured(const int32_t* o, const uint8_t* s, uint8_t* d, const uint8_t* table, uint32_t lf) { L<Op::Gouraud, false>(o, s, d, table, lf); }
void OV_LoopLXGouraudTextured(const int32_t* o, const uint8_t* s, uint8_t* d, const uint8_t* table, uint32_t lf) { L<Op::Gouraud, true>(o, s, d, table, lf); }

void OV_LoopWFlatTextured(uint8_t* d, uint32_t i, const uint8_t* t, uint32_t uf, uint32_t vf) { W<Op::Flat, false>(d, i, t, uf, vf); }
void OV_LoopXWFlatTextured(uint8_t* d, uint32_t i, const uint8_t* t, uint32_t uf, uint32_t vf) { W<Op::Flat, true>(d, i, t, uf, vf); }
void OV_LoopFlatTextured(uint8_t* d, const uint8_t* p, uint32_t uf, uint32_t vf) { Plain<Op::Flat, false>(d, p, uf, vf); }
void OV_LoopXFlatTextured(uint8_t* d, const uint8_t* p, uint32_t uf, uint32_t vf) { Plain<Op::Flat, true>(d, p, uf, vf); }
void OV_LoopLFlatTextured(const int32_t* o, const uint8_t* s, uint8_t* d, const uint8_t* table) { L<Op::Flat, false>(o, s, d, table, 0); }
void OV_LoopLXFlatTextured(const int32_t* o, const uint8_t* s, uint8_t* d, const uint8_t* table) { L<Op::Flat, true>(o, s, d, table, 0); }

void OV_LoopWTextured(uint8_t* d, uint32_t i, const uint8_t* t, uint32_t uf, uint32_t vf) { W<Op::Textured, false>(d, i, t, uf, vf); }
void OV_LoopXWTextured(uint8_t* d, uint32_t i, const uint8_t* t, uint32_t uf, uint32_t vf) { W<Op::Textured, true>(d, i, t, uf, vf); }
void OV_LoopTextured(uint8_t* d, const uint8_t* p, uint32_t uf, uint32_t vf) { Plain<Op::Textured, false>(d, p, uf, vf); }
void OV_LoopXTextured(uint8_t* d, const uint8_t* p, uint32_t uf, uint32_t vf) { Plain<Op::Textured, true>(d, p, uf, vf); }

// Unlike the other L loops, this one takes its count as an argument, neither reading nor clearing
// OV_SpanCount, and passes no table.
void OV_LoopLTextured(int32_t count, const int32_t* o, const uint8_t* s, uint8_t* d) {
  ov_span::LoopL<Op::Textured, false>(d, count, ov_span::OffsetFetch{o, s}, nullptr, 0);
}
void OV_LoopLXTextured(int32_t count, const int32_t* o, const uint8_t* s, uint8_t* d) {
  ov_span::LoopL<Op::Textured, true>(d, count, ov_span::OffsetFetch{o, s}, nullptr, 0);
}

void OV_LoopGouraud(uint8_t* dest, int32_t count, int32_t c, int32_t dc) {
  // The low 24 bits of c carry the 8-bit colour and its 16-bit fraction; the colour wraps.
  uint32_t value = static_cast<uint32_t>(c);
  // The step adds in unsigned arithmetic, so a negative dc counts down. Example: c 0x00FF8000 and
  // dc 0x8000 give 0xFF, then 0x01000000, whose bits 16..23 give 0x00.
  const uint32_t step = static_cast<uint32_t>(dc);
  // A count of 0 or less leaves dest untouched.
  for (int32_t i = 0; i < count; ++i) {
    dest[i] = static_cast<uint8_t>(value >> 16);
    value += step;
  }
}
