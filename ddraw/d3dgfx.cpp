/*
 * Draws the Direct3D driver's 2D primitives by writing RGB565 pixels straight into the locked page
 * through jscreenptr and jscreenpitch, clipped to the inclusive Jix clip window jclipx1..jclipy2.
 * Colours arrive packed R << 24 | G << 16 | B << 8 in OV_CurColor and are turned into pixels by
 * OVGFX_ColorTo565. Bars, lines and text wrap their writes in OVGFX_BeginDraw and OVGFX_EndDraw.
 * Palette blits first rebuild OVGFX_Palette565 and then copy spans through it. Texture blits and
 * the clear go through the Direct3D device and viewport instead, and the vertex helpers serve the
 * face renderer.
 */
#include "ddraw/d3dgfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ddraw/ddtrace.h"
#include "ddraw/ovglobal.h"
#include "ddraw/ovhrdwre.h"
#include "ddraw/softdriver.h"
#include "engine/ov_camera.h"
#include "engine/ov_driver.h"
#include "engine/ov_model.h"
#include "engine/ov_texture.h"
#include "engine/ov_viewport.h"
#include "jix95/jix.h"

// Rebuilt from the block's palette on each OVGFX_D3DPutBlockPalette call, so its contents hold
// only for that call.
uint16_t OVGFX_Palette565[256] = {};
// Overwritten by every OV_D3D_FillTLVertices call, so it must be drawn before the next triangle is
// filled.
D3DTLVERTEX OV_D3DTLVertices[3] = {};

namespace {

// The address of pixel x, y of the locked page.
uint8_t* PixelAddress(int64_t x, int64_t y) { return jscreenptr + (x + y * (jscreenpitch / 2)) * 2; }

// Going through memcpy means p needs no 2-byte alignment.
void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Reads a signed little-endian 16-bit value one byte at a time, which is how the font's offsets
// and glyph sizes are read.
int32_t ReadI16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

// One glyph pixel: set bits in the foreground colour unless the mode is 1, clear bits in the
// background colour unless the mode is 0.
void PlotGlyphPixel(uint8_t* p, bool set, uint16_t fore, uint16_t back) {
  if (set) {
    if (OV_TextDrawMode != 1) Store16(p, fore);
  } else if (OV_TextDrawMode != 0) {
    Store16(p, back);
  }
}

}  // namespace

// Keeps the top 5 bits of red, the top 6 of green and the top 5 of blue; for example 0xFF8040FF
// gives 31 << 11 | 32 << 5 | 8 = 0xFC08.
uint16_t OVGFX_ColorTo565(uint32_t colour) {
  return static_cast<uint16_t>((colour >> 27) << 11 | ((colour >> 18) & 0x3F) << 5 | ((colour >> 11) & 0x1F));
}

// Takes 6-bit channels of 0..63. Red and blue drop their low bit and green is kept whole, so 63,
// 63, 63 gives 0xFFFF.
void OVGFX_PaletteTo565(uint16_t* out, uint8_t r, uint8_t g, uint8_t b) {
  *out = static_cast<uint16_t>((r >> 1) << 11 | (g & 0x3F) << 5 | (b >> 1));
}

void OVGFX_CopySpan565(uint16_t* destination, const uint8_t* source, int32_t count) {
  // Each source byte is an index into OVGFX_Palette565, which must already hold the block's
  // palette.
  for (int32_t i = 0; i < count; ++i) std::memcpy(destination + i, &OVGFX_Palette565[source[i]], 2);
}

void OVGFX_CopySpan565Transparent(uint16_t* destination, const uint8_t* source, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t v = OVGFX_Palette565[source[i]];
    // A zero pixel is skipped, so any palette colour that converts to black is left transparent,
    // not only index 0.
    if (v) std::memcpy(destination + i, &v, 2);
  }
}

void OVGFX_D3DSetColor(uint32_t colour) { OV_CurColor = colour; }

uint32_t OVGFX_D3DMakeColor(int32_t r, int32_t g, int32_t b) {
  // Each 6-bit value lands at the top of its byte: 63, 32, 0 gives 0xFC8000FF.
  return ((static_cast<uint32_t>(r) << 26) + (static_cast<uint32_t>(g) << 18) + (static_cast<uint32_t>(b) << 10)) | 0xFFu;
}

void OVGFX_D3DBar(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Rejects a bar wholly outside the window before clamping. The check after clamping also catches
  // reversed corners.
  if (jclipx2 < x1 || jclipy2 < y1 || x2 < jclipx1 || y2 < jclipy1) return;
  x1 = std::max<int32_t>(x1, jclipx1);
  y1 = std::max<int32_t>(y1, jclipy1);
  x2 = std::min<int32_t>(x2, jclipx2);
  y2 = std::min<int32_t>(y2, jclipy2);
  if (x2 < x1 || y2 < y1) return;
  OVGFX_BeginDraw();
  const uint16_t pixel = OVGFX_ColorTo565(OV_CurColor);
  const uint32_t pair = static_cast<uint32_t>(pixel) << 16 | pixel;
  const int32_t count = x2 - x1 + 1;
  for (int32_t y = y1; y <= y2; ++y) {
    uint8_t* p = PixelAddress(x1, y);
    int32_t n = count;
    // Stores two pixels at a time through one 4-byte write; an odd last pixel gets a 2-byte store.
    for (; n >= 2; n -= 2, p += 4) std::memcpy(p, &pair, 4);
    if (n) Store16(p, pixel);
  }
  OVGFX_EndDraw();
}

void OVGFX_D3DRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Four one-pixel bars through the OVGFX_Bar slot; each corner is written twice.
  OVGFX_Bar(x1, y1, x2, y1);
  OVGFX_Bar(x1, y2, x2, y2);
  OVGFX_Bar(x1, y1, x1, y2);
  OVGFX_Bar(x2, y1, x2, y2);
}

void OVGFX_D3DLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Clipped to the clip window within the page: the wireframe edges of the face renderer
  // may leave the viewport.
  const int64_t left = std::max<int64_t>(jclipx1, 0), right = std::min<int64_t>(jclipx2, jscreenwidth - 1);
  const int64_t top = std::max<int64_t>(jclipy1, 0), bottom = std::min<int64_t>(jclipy2, jscreenheight - 1);
  if (left > right || top > bottom) return;
  const int64_t dx = std::abs(static_cast<int64_t>(x2) - x1), dy = std::abs(static_cast<int64_t>(y2) - y1);
  const int64_t m = std::max(dx, dy);
  const bool xMajor = dx == m;
  // Pixel i of 0..m: the major coordinate steps every time, the minor one when the running
  // sum of the minor difference reaches m, so only the steps inside the major range are walked.
  const int64_t major1 = xMajor ? x1 : y1, minor1 = xMajor ? y1 : x1;
  const int64_t majorStep = (xMajor ? x2 >= x1 : y2 >= y1) ? 1 : -1;
  const int64_t minorStep = (xMajor ? y2 >= y1 : x2 >= x1) ? 1 : -1;
  const int64_t minorDelta = xMajor ? dy : dx;
  const int64_t lo = xMajor ? left : top, hi = xMajor ? right : bottom;
  const int64_t minorLo = xMajor ? top : left, minorHi = xMajor ? bottom : right;
  // first and last are the step indices at which the major coordinate enters and leaves lo..hi.
  // For example, x1 = -10, x2 = 20 with lo = 0 gives first = 10 and last = min(hi + 10, 30) = 30.
  int64_t first = majorStep > 0 ? lo - major1 : major1 - hi;
  int64_t last = majorStep > 0 ? hi - major1 : major1 - lo;
  first = std::max<int64_t>(first, 0);
  last = std::min(last, m);
  if (first > last) return;
  const uint16_t pixel = OVGFX_ColorTo565(OV_CurColor);
  int64_t minor = minor1, sum = 0;
  if (m > 0) {
    // Jumps straight to step first, leaving the same minor and remainder that walking would: with
    // minorDelta 15, m 30 and first 10, minor moves 5 and sum is 0.
    minor += minorStep * (first * minorDelta / m);
    sum = first * minorDelta % m;
  }
  OVGFX_BeginDraw();
  for (int64_t i = first; i <= last; ++i) {
    const int64_t major = major1 + majorStep * i;
    // The minor coordinate is checked for each pixel, so a line leaving the window sideways skips
    // those pixels and keeps walking.
    if (minor >= minorLo && minor <= minorHi)
      Store16(xMajor ? PixelAddress(major, minor) : PixelAddress(minor, major), pixel);
    sum += minorDelta;
    if (sum >= m) {
      minor += minorStep;
      sum -= m;
    }
  }
  OVGFX_EndDraw();
}

// The vertical line calls this driver's bar directly, while the horizontal line goes through the
// OVGFX_Bar slot.
void OVGFX_D3DVLine(int32_t x, int32_t y1, int32_t y2) { OVGFX_D3DBar(x, y1, x, y2); }

void OVGFX_D3DHLine(int32_t x1, int32_t x2, int32_t y) { OVGFX_Bar(x1, y, x2, y); }

int16_t OVGFX_D3DDrawChar(int16_t character, int32_t x, int32_t y, const uint8_t* font) {
  if (character < 0 || character > 255) return 0;
  // Codes from 128 have no glyph in either font.
  if (character >= 128) return 0;
  const uint16_t fore = OVGFX_ColorTo565(OV_TextFgColor), back = OVGFX_ColorTo565(OV_TextBgColor);
  if (font) {
    // The 16-bit value at offset 15 locates a table of 16-bit glyph offsets, one per character.
    // Each glyph starts with its width and height, followed by rows of (w + 7) / 8 bytes with the
    // most significant bit first.
    const uint8_t* glyph = font + ReadI16(font + ReadI16(font + 15) + 2 * character);
    const int32_t w = ReadI16(glyph), h = ReadI16(glyph + 2);
    const int32_t stride = (w + 7) / 8;
    // Right and bottom clipping shorten the counts, top clipping skips whole rows, and left
    // clipping skips single pixels. The full width is returned in every case so the text still
    // advances.
    const int32_t columns = x + w > jclipx2 ? jclipx2 - x + 1 : w;
    if (columns < 0) return static_cast<int16_t>(w);
    int32_t rows = y + h > jclipy2 ? jclipy2 - y + 1 : h;
    int32_t skipped = 0;
    if (y < jclipy1) {
      skipped = jclipy1 - y;
      rows -= skipped;
    }
    if (rows < 0) return static_cast<int16_t>(w);
    const uint8_t* bits = glyph + 4 + static_cast<int64_t>(skipped) * stride;
    const int32_t y0 = std::max<int32_t>(y, jclipy1);
    for (int32_t r = 0; r < rows; ++r, bits += stride)
      for (int32_t c = 0; c < columns; ++c) {
        if (x + c < jclipx1) continue;
        PlotGlyphPixel(PixelAddress(x + c, y0 + r), (bits[c >> 3] >> (7 - (c & 7))) & 1, fore, back);
      }
    return static_cast<int16_t>(w);
  }
  // The built-in 8x8 font, clipped as a cell.
  const uint8_t* cell = jbuiltinfont + 8 * character;
  // cutLeft shifts each row left so bit 7 is column cutLeft; with a cut of 3, column 3 reads the
  // row's original bit 4.
  const int32_t cutLeft = std::max(jclipx1 - x, 0), cutTop = std::max(jclipy1 - y, 0);
  const int32_t columns = std::min(8, jclipx2 - x + 1), rows = std::min(8, jclipy2 - y + 1);
  for (int32_t r = cutTop; r < rows; ++r) {
    const uint8_t line = static_cast<uint8_t>(cell[r] << std::min(cutLeft, 8));
    for (int32_t c = cutLeft; c < columns; ++c)
      PlotGlyphPixel(PixelAddress(x + c, y + r), (line >> (7 - (c - cutLeft))) & 1, fore, back);
  }
  return 8;
}

void OVGFX_D3DOutText(int32_t x, int32_t y, const uint8_t* font, const char* text) {
  jpenx = static_cast<int16_t>(x);
  OVGFX_BeginDraw();
  // Each char is taken as int8_t, so bytes from 128 become negative, draw nothing and advance by
  // 0. The pen starts at x and moves by each returned width.
  for (const char* p = text; p && *p; ++p)
    jpenx = static_cast<int16_t>(jpenx + OVGFX_D3DDrawChar(static_cast<int8_t>(*p), jpenx, y, font));
  OVGFX_EndDraw();
}

jblock OVGFX_D3DGetBlock(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return jgetblock(x1, y1, x2, y2); }

void OVGFX_D3DPutBlockPalette(int32_t x, int32_t y, jblock block, const uint8_t* palette, int32_t mode) {
  if (!block) return;
  const int32_t w = jblockwidth(block), h = jblockheight(block);
  int32_t pitch = 0;
  const uint8_t* pixels = jlockblock(block, &pitch);
  if (!pixels) return;
  int32_t width = x + w > jclipx2 ? jclipx2 - x + 1 : w;
  // width is cut on both sides, and column and row say how far into the block the copy starts.
  if (x < jclipx1) width -= jclipx1 - x;
  const int32_t lastRow = std::min(y + h - 1, static_cast<int32_t>(jclipy2));
  // Every return after jlockblock unlocks the block first.
  if (width <= 0 || !palette) {
    junlockblock(block);
    return;
  }
  const int32_t column = x < jclipx1 ? jclipx1 - x : 0, row = y < jclipy1 ? jclipy1 - y : 0;
  const int32_t dx = x + column, dy = y + row;
  for (int i = 0; i < 256; ++i) OVGFX_PaletteTo565(&OVGFX_Palette565[i], palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
  // In mode 1 index 0 becomes 0 and is skipped by the transparent copy. Other nonzero modes skip
  // only colours that convert to black.
  if (mode == 1) OVGFX_Palette565[0] = 0;
  const uint8_t* source = pixels + static_cast<int64_t>(row) * pitch + column;
  for (int32_t line = dy; line <= lastRow; ++line, source += pitch) {
    uint16_t* destination = reinterpret_cast<uint16_t*>(PixelAddress(dx, line));
    if (mode == 0)
      OVGFX_CopySpan565(destination, source, width);
    else
      OVGFX_CopySpan565Transparent(destination, source, width);
  }
  junlockblock(block);
}

void OV_D3D_ClearScreen() {
  D3DMATERIAL& m = OV_BackgroundMaterialData;
  m = D3DMATERIAL{};
  m.dwSize = sizeof m;
  m.dwRampSize = 1;
  // The scale is about 1/255, so a byte channel of 255 becomes about 1.0 in the material.
  const float scale = 0.0039215f;
  m.diffuse.r = static_cast<float>((OV_CurColor >> 24) & 0xFF) * scale;
  m.diffuse.g = static_cast<float>((OV_CurColor >> 16) & 0xFF) * scale;
  m.diffuse.b = static_cast<float>((OV_CurColor >> 8) & 0xFF) * scale;
  m.diffuse.a = 0.0f;
  HRESULT r = OV_BackgroundMaterial->SetMaterial(&m);
  // Each Direct3D step that fails is traced and then ends in OV_FatalError.
  if (FAILED(r)) {
    OV_TraceDDFailure("d3dgfx", __LINE__, r);
    OV_FatalError("SetMaterial Failed", "OV_SetModeD3D");
  }
  r = OV_BackgroundMaterial->GetHandle(OV_D3DDeviceInterface, &OV_BackgroundHandle);
  if (FAILED(r)) {
    OV_TraceDDFailure("d3dgfx", __LINE__, r);
    OV_FatalError("Material GetHandle Failed", "OV_SetModeD3D");
  }
  r = OV_D3DViewport->SetBackground(OV_BackgroundHandle);
  if (FAILED(r)) {
    // Named through the table that knows Direct3D's results as well as DirectDraw's.
    OV_TraceDDFailure("d3dgfx", __LINE__, r);
    OV_FatalError("SetBackground Failed", "OVGFX_ClearScreen");
  }
  const OV_Viewport& v = OV_CurrentViewport;
  // D3DRECT's right and bottom edges are exclusive, so the inclusive viewport is widened by one.
  // The clear covers both the target and the z-buffer.
  D3DRECT rect{v.x1, v.y1, v.x2 + 1, v.y2 + 1};
  r = OV_D3DViewport->Clear(1, &rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  if (FAILED(r)) {
    OV_TraceDDFailure("d3dgfx", __LINE__, r);
    OV_FatalError("Clear failed", "");
  }
}

void OVGFX_D3DDrawTexture(int32_t x, int32_t y, int32_t texture, int32_t mode) {
  if (!OV_Textures || texture < 0 || texture >= OV_MaxTextures) return;
  const OV_Texture& t = OV_Textures[texture];
  // Uses the texture's full size, so the rect routine's per-pixel coordinate steps are 1 over
  // width - 1 and height - 1.
  OVGFX_DrawTextureRect(x, y, x + t.width - 1, y + t.height - 1, texture, mode);
}

void OVGFX_D3DDrawTextureRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t texture, int32_t mode) {
  // As under the software driver, a texture without an image draws nothing.
  if (!OV_Textures || texture < 0 || texture >= OV_MaxTextures || !OV_Textures[texture].image) return;
  // Without a camera (TINTBOX has none) the blit lies on the near plane.
  const float sz = OV_CurrentCamera ? (1.0f / OV_BlitRHW) / OV_CurrentCamera->farClip : 0.0f;
  // Clipping moves a cut edge's coordinate by du per cut pixel. For x1 = -10, x2 = 90 and jclipx1
  // = 0, du is 0.01 and uLeft grows by 0.1.
  const float du = x2 != x1 ? 1.0f / static_cast<float>(x2 - x1) : 0.0f;
  const float dv = y2 != y1 ? 1.0f / static_cast<float>(y2 - y1) : 0.0f;
  float uLeft = OV_TexCoordMin, vTop = OV_TexCoordMin, uRight = OV_TexCoordMax, vBottom = OV_TexCoordMax;
  OV_LastStateMaterial = nullptr;  // the face renderer sets its states again
  if (x1 < jclipx1) {
    uLeft += static_cast<float>(jclipx1 - x1) * du;
    x1 = jclipx1;
  }
  if (y1 < jclipy1) {
    vTop += static_cast<float>(jclipy1 - y1) * dv;
    y1 = jclipy1;
  }
  if (x2 > jclipx2) {
    uRight -= static_cast<float>(x2 - jclipx2) * du;
    x2 = jclipx2;
  }
  if (y2 > jclipy2) {
    vBottom -= static_cast<float>(y2 - jclipy2) * dv;
    y2 = jclipy2;
  }
  OVGFX_SelectTexture(texture);
  IDirect3DDevice2* d = OV_D3DDeviceInterface;
  // The states are set here rather than taken from any material. The colour key is on only in mode
  // 1 and is switched off again after drawing.
  d->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
  d->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
  d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
  d->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
  d->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, mode == 1 ? 1 : 0);
  const float l = static_cast<float>(x1), t = static_cast<float>(y1);
  // One is added to the right and bottom so the triangles cover pixel x2, y2 inclusive.
  const float r = static_cast<float>(x2 + 1), b = static_cast<float>(y2 + 1);
  auto vertex = [&](float x, float y, float u, float v) {
    return D3DTLVERTEX{x, y, sz, OV_BlitRHW, 0xFFFFFFFFu, 0, u, v};
  };
  // The quad is split along its top-left to bottom-right diagonal. With white vertices and decal
  // blending, the texture shows unchanged.
  D3DTLVERTEX lower[3] = {vertex(l, t, uLeft, vTop), vertex(r, b, uRight, vBottom), vertex(l, b, uLeft, vBottom)};
  D3DTLVERTEX upper[3] = {vertex(l, t, uLeft, vTop), vertex(r, t, uRight, vTop), vertex(r, b, uRight, vBottom)};
  d->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, lower, 3, 0);
  d->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, upper, 3, 0);
  d->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 0);
}

namespace {
// A 0..255 channel rounded to the nearest integer, halves to even, and kept in its byte.
uint32_t Channel(float c) {
  const float r = std::nearbyint(c);
  // NaN and negative inputs both give 0, because the test fails for them.
  if (!(r > 0.0f)) return 0;
  return r >= 255.0f ? 255u : static_cast<uint32_t>(r);
}
}  // namespace

uint32_t OVGFX_D3DVertexPixelColor(const OV_TransformedVertex& vertex) {
  // The page's channel of an 8-bit one as the device writes a triangle's colour: scaled to
  // the channel's range and rounded (never a tie, as 255 is odd), then put at the top of its
  // byte, where the 2D drawing takes its bits from.
  auto top = [](float c, int bits) {
    const uint32_t levels = (1u << bits) - 1;
    // Adding 255 before dividing by 510 rounds c * levels / 255 to the nearest level: 255 gives 31
    // and 128 gives 16 for 5 bits, which are then shifted to 248 and 128.
    return (Channel(c) * levels * 2 + 255) / 510 << (8 - bits);
  };
  return top(vertex.r, 5) << 24 | top(vertex.g, 6) << 16 | top(vertex.b, 5) << 8 | 0xFFu;
}

void OV_D3D_FillTLVertices(const OV_TransformedVertex* first, const OV_TransformedVertex* second,
                           const OV_TransformedVertex* third) {
  // Zeroing first leaves every field not set below at 0. OV_CurrentCamera must be set, because its
  // far clip scales the depth.
  std::memset(OV_D3DTLVertices, 0, sizeof OV_D3DTLVertices);
  const float depthScale = 1.0f / OV_CurrentCamera->farClip;
  const OV_TransformedVertex* in[3] = {first, second, third};
  for (int i = 0; i < 3; ++i) {
    const OV_TransformedVertex& s = *in[i];
    D3DTLVERTEX& v = OV_D3DTLVertices[i];
    v.sx = s.sx;
    v.sy = s.sy;
    v.sz = s.z * depthScale;
    v.rhw = s.invZ;
    // The channels are packed in Direct3D's A, R, G, B byte order, each rounded and kept to
    // 0..255.
    v.color = Channel(s.alpha) << 24 | Channel(s.r) << 16 | Channel(s.g) << 8 | Channel(s.b);
    v.specular = 0;
    v.tu = s.u;
    v.tv = s.v;
  }
}
