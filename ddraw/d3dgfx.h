// The Direct3D driver's 2D drawing: RGB565 pixels written straight into the locked page,
// clipped against the Jix clip window; texture blits as two transformed-and-lit triangles;
// the clear through the viewport's background material; and the vertex fill of the face
// renderer.
#pragma once

#include <cstdint>

#include "engine/ov_records.h"
#include "platform/d3d.h"

// 256 RGB565 values made from a block's palette for one OVGFX_D3DPutBlockPalette call.
extern uint16_t OVGFX_Palette565[256];
// The three vertices OV_D3D_FillTLVertices fills for the face renderer.
extern D3DTLVERTEX OV_D3DTLVertices[3];

// Slot bodies.
void OVGFX_D3DSetColor(uint32_t colour);
void OVGFX_D3DBar(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void OVGFX_D3DRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Clipped to the clip window within the page.
void OVGFX_D3DLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void OVGFX_D3DVLine(int32_t x, int32_t y1, int32_t y2);
void OVGFX_D3DHLine(int32_t x1, int32_t x2, int32_t y);
void OVGFX_D3DOutText(int32_t x, int32_t y, const uint8_t* font, const char* text);
// R << 24 | G << 16 | B << 8 | 0xFF with each 6-bit value at the top of its byte.
uint32_t OVGFX_D3DMakeColor(int32_t r, int32_t g, int32_t b);
jblock OVGFX_D3DGetBlock(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Call with the page locked; mode 0 opaque, any other mode leaves black pixels unchanged.
void OVGFX_D3DPutBlockPalette(int32_t x, int32_t y, jblock block, const uint8_t* palette, int32_t mode);
void OV_D3D_ClearScreen();
void OVGFX_D3DDrawTexture(int32_t x, int32_t y, int32_t texture, int32_t mode);
void OVGFX_D3DDrawTextureRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t texture, int32_t mode);

// Parts of the slots.
uint16_t OVGFX_ColorTo565(uint32_t colour);
void OVGFX_PaletteTo565(uint16_t* out, uint8_t r, uint8_t g, uint8_t b);
void OVGFX_CopySpan565(uint16_t* destination, const uint8_t* source, int32_t count);
void OVGFX_CopySpan565Transparent(uint16_t* destination, const uint8_t* source, int32_t count);
// Draws one character at x, y into the locked page; returns the advance.
int16_t OVGFX_D3DDrawChar(int16_t character, int32_t x, int32_t y, const uint8_t* font);
// The 2D drawing colour (as OVGFX_D3DSetColor takes it) of the pixel the device draws for a
// triangle of the vertex's colour.
uint32_t OVGFX_D3DVertexPixelColor(const OV_TransformedVertex& vertex);
// Fills OV_D3DTLVertices from three transformed vertices.
void OV_D3D_FillTLVertices(const OV_TransformedVertex* first, const OV_TransformedVertex* second,
                           const OV_TransformedVertex* third);
