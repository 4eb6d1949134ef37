// Span loops: the innermost code of the software renderer. Each writes one horizontal run
// of 8-bit palette pixels. The span drivers store the per-pixel steps in the static span
// state below and call the loop of their pixel operation and addressing mode per run.
//
// Addressing: W wraps u and v inside a 256-texel-wide texture (index = v * 256 + u, masked);
// plain walks a texel pointer with a two-entry step table chosen by the v carry; L reads
// pixel k from start + offsets[k]. X loops leave the screen byte alone under texel 0.
#pragma once

#include <cstdint>

constexpr int OV_SPAN_OFFSET_ENTRIES = 640;

extern const uint8_t* OV_SpanTexture;  // pixels of the texture in use
extern int32_t OV_SpanTexturePitch;
extern int32_t OV_SpanWrapMask;        // W index mask
extern int32_t OV_SpanUMax, OV_SpanVMax;  // upper clamps of the affine plain start u and v
extern const uint8_t* OV_SpanShadeTable;  // row, shade table or translucency table in use
extern uint8_t OV_SpanDUInt, OV_SpanDVInt;    // bits 16..23 of the u and v steps
extern uint16_t OV_SpanDUFrac, OV_SpanDVFrac;  // bits 0..15 of the u and v steps
extern int32_t OV_SpanCount;                   // pixels of the run
extern int32_t OV_SpanStepTable[2];            // plain pointer steps: [0] v carry, [1] none
extern int32_t OV_SpanOffsetTable[OV_SPAN_OFFSET_ENTRIES];
extern uint16_t OV_SpanLight, OV_SpanDLight;     // 8.8 light and step (W, plain); L: step fraction
extern uint8_t OV_SpanLightInt, OV_SpanDLightInt;  // L: light row and step row
// Last shade-table row the gouraud-textured loops may read; rows beyond it (a light that
// runs past the table) read this row.
extern int32_t OV_SpanMaxRow;

// Translucent: new byte = table[screen * 256 + texel].
void OV_LoopWTranslucent(uint8_t* dest, uint32_t index, const uint8_t* texture, uint32_t uf, uint32_t vf);
void OV_LoopXWTranslucent(uint8_t* dest, uint32_t index, const uint8_t* texture, uint32_t uf, uint32_t vf);
void OV_LoopTranslucent(uint8_t* dest, const uint8_t* ptr, uint32_t uf, uint32_t vf);
void OV_LoopXTranslucent(uint8_t* dest, const uint8_t* ptr, uint32_t uf, uint32_t vf);
void OV_LoopLTranslucent(const int32_t* offsets, const uint8_t* start, uint8_t* dest, const uint8_t* table);
void OV_LoopLXTranslucent(const int32_t* offsets, const uint8_t* start, uint8_t* dest, const uint8_t* table);

// Gouraud-textured: new byte = table[row * 256 + texel], row = integer part of the light.
// The W forms take the texture first and fetch before stepping.
void OV_LoopWGouraudTextured(const uint8_t* texture, uint8_t* dest, uint32_t index, uint32_t uf, uint32_t vf);
void OV_LoopXWGouraudTextured(const uint8_t* texture, uint8_t* dest, uint32_t index, uint32_t uf, uint32_t vf);
void OV_LoopGouraudTextured(uint8_t* dest, const uint8_t* ptr, uint32_t uf, uint32_t vf);
void OV_LoopXGouraudTextured(uint8_t* dest, const uint8_t* ptr, uint32_t uf, uint32_t vf);
void OV_LoopLGouraudTextured(const int32_t* offsets, const uint8_t* start, uint8_t* dest, const uint8_t* table,
                             uint32_t lf);
void OV_LoopLXGouraudTextured(const int32_t* offsets, const uint8_t* start, uint8_t* dest, const uint8_t* table,
                              uint32_t lf);

// Flat-textured: new byte = row[texel].
void OV_LoopWFlatTextured(uint8_t* dest, uint32_t index, const uint8_t* texture, uint32_t uf, uint32_t vf);
void OV_LoopXWFlatTextured(uint8_t* dest, uint32_t index, const uint8_t* texture, uint32_t uf, uint32_t vf);
void OV_LoopFlatTextured(uint8_t* dest, const uint8_t* ptr, uint32_t uf, uint32_t vf);
void OV_LoopXFlatTextured(uint8_t* dest, const uint8_t* ptr, uint32_t uf, uint32_t vf);
void OV_LoopLFlatTextured(const int32_t* offsets, const uint8_t* start, uint8_t* dest, const uint8_t* table);
void OV_LoopLXFlatTextured(const int32_t* offsets, const uint8_t* start, uint8_t* dest, const uint8_t* table);

// Textured: new byte = texel.
void OV_LoopWTextured(uint8_t* dest, uint32_t index, const uint8_t* texture, uint32_t uf, uint32_t vf);
void OV_LoopXWTextured(uint8_t* dest, uint32_t index, const uint8_t* texture, uint32_t uf, uint32_t vf);
void OV_LoopTextured(uint8_t* dest, const uint8_t* ptr, uint32_t uf, uint32_t vf);
void OV_LoopXTextured(uint8_t* dest, const uint8_t* ptr, uint32_t uf, uint32_t vf);
void OV_LoopLTextured(int32_t count, const int32_t* offsets, const uint8_t* start, uint8_t* dest);
void OV_LoopLXTextured(int32_t count, const int32_t* offsets, const uint8_t* start, uint8_t* dest);

// Untextured Gouraud: colour (c >> 16) & 0xFF, c stepping by dc; count 0 draws nothing.
void OV_LoopGouraud(uint8_t* dest, int32_t count, int32_t c, int32_t dc);
