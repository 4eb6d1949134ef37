// Proportional 1-bit bitmap-font text, drawn pixel by pixel into the locked drawing surface.
//
// Font file (".jfn", little-endian): bytes 0..14 unused by the text routines; i16 at 15: offset
// T of the glyph table; at T: 128 i16 glyph offsets; a glyph: i16 width (1..72), i16 height,
// then height rows of ceil(width / 8) bytes, most significant bit leftmost.
#include <cstdlib>
#include <cstring>

#include "jix95/jix.h"
#include "platform/logs.h"
#include "shell/ov_archive.h"

int16_t jpenx = 0;
int16_t jtextfore = 0;
int16_t jtextback = 0;
int16_t jtextmodeflag = 0;

namespace {

constexpr int32_t kMaxGlyphWidth = 72;
// Offsets are 16-bit, so no valid font needs more than this.
constexpr int64_t kMaxFontSize = 32768 + 4 + 32767 * 9;

int32_t ReadI16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

const uint8_t* Glyph(const uint8_t* font, int32_t code) {
  const int32_t table = ReadI16(font + 15);
  return font + ReadI16(font + table + 2 * code);
}

void Plot(uint8_t* pixel, bool set) {
  if (set) {
    if (jtextmodeflag != 1) *pixel = static_cast<uint8_t>(jtextfore);
  } else if (jtextmodeflag != 0) {
    *pixel = static_cast<uint8_t>(jtextback);
  }
}

// Draws w x h glyph bits at x, y, one pixel at a time inside the clip window.
void DrawBits(const uint8_t* bits, int32_t stride, int32_t w, int32_t h, int32_t x, int32_t y) {
  const int64_t top = y < jclipy1 ? jclipy1 - static_cast<int64_t>(y) : 0;
  const int64_t bottom = static_cast<int64_t>(y) + h - 1 > jclipy2 ? jclipy2 - static_cast<int64_t>(y) : h - 1;
  const int64_t left = x < jclipx1 ? jclipx1 - static_cast<int64_t>(x) : 0;
  const int64_t right = static_cast<int64_t>(x) + w - 1 > jclipx2 ? jclipx2 - static_cast<int64_t>(x) : w - 1;
  for (int64_t r = top; r <= bottom; ++r) {
    uint8_t* line = jscreenptr + (y + r) * jscreenpitch + x;
    const uint8_t* glyphRow = bits + r * stride;
    for (int64_t c = left; c <= right; ++c) Plot(line + c, (glyphRow[c >> 3] >> (7 - (c & 7))) & 1);
  }
}

}  // namespace

bool jvalidfont(const uint8_t* font, int64_t size) {
  if (!font || size < 17) return false;
  const int64_t table = ReadI16(font + 15);
  if (table < 0 || table + 256 > size) return false;
  for (int code = 0; code < 128; ++code) {
    const int64_t glyph = ReadI16(font + table + 2 * code);
    if (glyph < 0 || glyph + 4 > size) return false;
    const int64_t w = ReadI16(font + glyph), h = ReadI16(font + glyph + 2);
    if (w < 1 || w > kMaxGlyphWidth || h < 0) return false;
    if (glyph + 4 + h * ((w + 7) / 8) > size) return false;
  }
  return true;
}

uint8_t* jloadfont(const char* name) {
  int64_t size = 0;
  const OV_OpenStatus status = OV_OpenArchiveAware(name, &size);
  if (status == OV_OPEN_BAD_PASSWORD) std::exit(1);
  if (status != OV_OPEN_OK) return nullptr;
  uint8_t* font = nullptr;
  if (size > 0 && size <= kMaxFontSize) font = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  // A short read or a font whose glyphs do not lie inside the file is refused.
  if (font && (std::fread(font, 1, static_cast<size_t>(size), OV_ArchiveFile) != static_cast<size_t>(size) ||
               !jvalidfont(font, size))) {
    OV_Trace("jloadfont: %s is not a usable font", name);
    std::free(font);
    font = nullptr;
  }
  OV_CloseArchiveFile();
  return font;
}

int16_t jputchar(int32_t code, int32_t x, int32_t y, const uint8_t* font) {
  if (code < 0 || code > 127) return 0;
  if (!font) {
    DrawBits(jbuiltinfont + code * 8, 1, 8, 8, x, y);
    return 8;
  }
  const uint8_t* glyph = Glyph(font, code);
  const int32_t w = ReadI16(glyph), h = ReadI16(glyph + 2);
  DrawBits(glyph + 4, (w + 7) / 8, w, h, x, y);
  return static_cast<int16_t>(w);
}

void jouttextxy(int32_t x, int32_t y, const uint8_t* font, const char* text) {
  jpenx = static_cast<int16_t>(x);
  if (!text) return;
  for (const char* p = text; *p; ++p)
    jpenx = static_cast<int16_t>(jpenx + jputchar(static_cast<signed char>(*p), jpenx, y, font));
}

void jtextcolor(int32_t c) { jtextfore = static_cast<int16_t>(c & 0xFF); }
void jtextbackground(int32_t c) { jtextback = static_cast<int16_t>(c & 0xFF); }
void jtextmode(int32_t m) { jtextmodeflag = static_cast<int16_t>(m); }

int16_t jtextwidth(const char* text, const uint8_t* font) {
  int32_t width = 0;
  for (const char* p = text; p && *p; ++p) {
    const int32_t code = static_cast<signed char>(*p);
    if (code < 0) continue;
    width += font ? ReadI16(Glyph(font, code)) : 8;
  }
  return static_cast<int16_t>(width);
}

int16_t jtextheight(const char* text, const uint8_t* font) {
  if (!font) return 8;
  int32_t height = 0;
  for (const char* p = text; p && *p; ++p) {
    const int32_t code = static_cast<signed char>(*p);
    if (code < 0) continue;
    const int32_t h = ReadI16(Glyph(font, code) + 2);
    if (h > height) height = h;
  }
  return static_cast<int16_t>(height);
}

bool jglyphinked(int32_t code, const uint8_t* font) {
  if (code < 0 || code > 127) return false;
  if (!font) {
    for (int r = 0; r < 8; ++r)
      if (jbuiltinfont[code * 8 + r]) return true;
    return false;
  }
  const uint8_t* glyph = Glyph(font, code);
  const int32_t w = ReadI16(glyph), h = ReadI16(glyph + 2), stride = (w + 7) / 8;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c)
      if ((glyph[4 + r * stride + (c >> 3)] >> (7 - (c & 7))) & 1) return true;
  return false;
}
