#include "gui/gui_fittext.h"

#include "engine/ov_driver.h"
#include "gui/gui_widgets.h"
#include "jix95/jix.h"

namespace {

// The glyph that stands for a letter the font lacks: '?' where the font has it, else '#' or
// '*', else the first glyph it has at all.
char StandIn(const uint8_t* font) {
  for (char c : {'?', '#', '*'})
    if (jglyphinked(c, font)) return c;
  for (char c = '!'; c <= '~'; ++c)
    if (jglyphinked(c, font)) return c;
  return '?';
}

// The mark before a cut name: "..." where the font has '.', else one glyph it has.
std::string CutMark(const uint8_t* font, char standIn) {
  if (jglyphinked('.', font)) return "...";
  for (char c : {'<', '~', '-'})
    if (jglyphinked(c, font)) return std::string(1, c);
  return std::string(1, standIn);
}

// The length of the well-formed UTF-8 sequence of two to four bytes at p, or 0.
int SequenceLength(const unsigned char* p) {
  const unsigned char b = p[0];
  int n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b == 0xE0) n = 3, lo = 0xA0;
  else if (b == 0xED) n = 3, hi = 0x9F;  // no surrogates
  else if (b >= 0xE1 && b <= 0xEF) n = 3;
  else if (b == 0xF0) n = 4, lo = 0x90;
  else if (b >= 0xF1 && b <= 0xF3) n = 4;
  else if (b == 0xF4) n = 4, hi = 0x8F;  // nothing above U+10FFFF
  else return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (int i = 2; i < n; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return n;
}

// The text with one stand-in for each character the font cannot draw.
std::string Drawable(const char* text, const uint8_t* font, char standIn) {
  std::string shown;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
    if (*p < 0x80) {
      shown += *p == ' ' || jglyphinked(static_cast<char>(*p), font) ? static_cast<char>(*p) : standIn;
      ++p;
    } else {
      const int n = SequenceLength(p);
      shown += standIn;
      p += n ? n : 1;
    }
  }
  return shown;
}

int32_t Width(char c, const uint8_t* font) {
  const char one[2] = {c, 0};
  return jtextwidth(one, font);
}

// Summed here: jtextwidth's 16-bit total wraps on a path of some thousand characters.
int32_t Width(const std::string& text, const uint8_t* font) {
  int32_t w = 0;
  for (char c : text) w += Width(c, font);
  return w;
}

}  // namespace

std::string GUI_FitText(const char* text, int32_t width, const uint8_t* font) {
  const char standIn = StandIn(font);
  const std::string shown = Drawable(text ? text : "", font, standIn);
  if (Width(shown, font) <= width) return shown;
  std::string mark = CutMark(font, standIn);
  int32_t room = width - Width(mark, font);
  if (room < 0) {
    mark.clear();
    room = width;
  }
  size_t start = shown.size();
  for (int32_t used = 0; start > 0 && used + Width(shown[start - 1], font) <= room; --start)
    used += Width(shown[start - 1], font);
  return mark + shown.substr(start);
}

void GUI_PrintFitted(int32_t x, int32_t y, int32_t width, const char* text) {
  // Straight to the driver: a fitted text is never a format, and may outgrow GUI_PrintAt's
  // buffer in a narrow font.
  OVGFX_OutText(x, y, gui_font, GUI_FitText(text, width, gui_font).c_str());
}
