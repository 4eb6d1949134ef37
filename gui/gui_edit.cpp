#include "gui/gui_edit.h"

#include <cstring>
#include <string>

#include "ddraw/softdriver.h"
#include "ddraw/ovhrdwre.h"
#include "engine/ov_driver.h"
#include "gui/gui_ticks.h"
#include "gui/gui_wait.h"
#include "gui/gui_widgets.h"
#include "jix95/jix.h"
#include "shell/ov_shell.h"

namespace {

enum Key : int32_t {
  kBackspace = 8,
  kEnter = 13,
  kEscape = 27,
  kEnd = 35,
  kHome = 36,
  kLeft = 37,
  kRight = 39,
  kInsert = 45,
  kDelete = 46,
  kKeypad0 = 96,
  kKeypad9 = 105,
  kKeypadDecimal = 110,
  kPeriod = 190,
};

// The character a virtual-key code types, or 0. Only the keys that carry one type: the
// space bar, digits, letters (lower case: the shift state is never seen), the keypad digits
// and both period keys. Function, arrow, page and keypad operator keys type nothing.
char KeyCharacter(int32_t key) {
  if (key == ' ' || (key >= '0' && key <= '9')) return static_cast<char>(key);
  if (key >= 'A' && key <= 'Z') return static_cast<char>(key - 'A' + 'a');
  if (key >= kKeypad0 && key <= kKeypad9) return static_cast<char>('0' + key - kKeypad0);
  if (key == kKeypadDecimal || key == kPeriod) return '.';
  return 0;
}

int32_t WidthOf(const char* text, size_t count) {
  return jtextwidth(std::string(text, count).c_str(), gui_font);
}

void TextColourCell1() {
  jtextcolor(1);
  OV_TextFgColor = gui_color_text;
}

struct Field {
  int32_t x1, y1, x2, y2;
  char* text;
  size_t n, e;

  void DrawText() {
    TextColourCell1();
    GUI_PrintAt(x1, y1 + 1, "%s", text);
  }
  void Clear() {
    OVGFX_SetColor(gui_color_highlight);
    OVGFX_Bar(x1, y1, x2, y2);
  }
  // The cursor cell spans the character at e (two pixels wide at the end of the text).
  void Cell(uint32_t colour) {
    OVGFX_SetColor(colour);
    OVGFX_Bar(x1 + WidthOf(text, e), y1, x1 + WidthOf(text, e + 1 <= n ? e + 1 : n) - 1, y2);
  }
};

}  // namespace

void GUI_EditText(int32_t x1, int32_t y1, int32_t x2, int32_t y2, char* text, const char* allowed,
                  int32_t maximum) {
  const int16_t clip[4] = {jclipx1, jclipy1, jclipx2, jclipy2};
  OVGFX_SetActivePage(OV_CurrentPage);
  const std::string original = text;
  Field f{x1, y1, x2, y2, text, std::strlen(text), 0};
  const size_t limit = maximum > 0 ? static_cast<size_t>(maximum) : 0;
  bool insert = false;
  jtextmode(0);
  OV_TextDrawMode = 0;

  for (;;) {
    OVGFX_SetClip(x1, y1, x2, y2);
    f.Clear();
    f.Cell(gui_color_accent);
    f.DrawText();
    do {
      f.Cell(gui_color_highlight);
      GUI_DelayOrKey(5);
      f.Cell(gui_color_accent);
      GUI_DelayOrKey(5);
    } while (!OV_KeyHit() && !GUI_WindowGone());

    int32_t key = OV_KeyHit() ? OV_GetKey() : kEscape;
    // A window closed from outside queues a key of its own: the edit ends as with Escape,
    // and the program sees the quit request afterwards.
    if (GUI_WindowGone()) key = kEscape;
    if (key == kEnter) break;
    if (key == kEscape) {
      std::memcpy(text, original.c_str(), original.size() + 1);
      f.n = original.size();
      break;
    }
    switch (key) {
      case kBackspace:
        if (f.e > 0) {
          std::memmove(text + f.e - 1, text + f.e, f.n - f.e);
          --f.e;
          --f.n;
        }
        break;
      case kEnd:
        f.e = f.n;
        break;
      case kHome:
        f.e = 0;
        break;
      case kLeft:
        if (f.e > 0) --f.e;
        break;
      case kRight:
        if (f.e < f.n) ++f.e;
        break;
      case kInsert:
        insert = !insert;
        break;
      case kDelete:
        if (f.e < f.n) {
          std::memmove(text + f.e, text + f.e + 1, f.n - f.e - 1);
          --f.n;
        }
        break;
      default: {
        const char c = KeyCharacter(key);
        if (c == 0 || (allowed[0] != 0 && !std::strchr(allowed, c))) break;
        if (insert) {
          if (f.n < limit) {
            std::memmove(text + f.e + 1, text + f.e, f.n - f.e);
            text[f.e++] = c;
            ++f.n;
          }
        } else if (f.e < limit) {
          text[f.e++] = c;
          if (f.e > f.n) f.n = f.e;
        }
      }
    }
    text[f.n] = 0;
  }
  text[f.n] = 0;

  f.Clear();
  f.DrawText();
  jsetclip(clip[0], clip[1], clip[2], clip[3]);
  OVGFX_SetClip(clip[0], clip[1], clip[2], clip[3]);
  while (OV_KeyHit()) OV_GetKey();
}
