/*
 * Looks keys up in one static table by script name, virtual-key code or SDL scancode, and returns
 * pointers into it. Several names can share one key's codes (ESC and ESCAPE), and each lookup
 * returns the first matching row, so the table's order decides which row a code maps to.
 */
#include "platform/keys.h"

#include <SDL_scancode.h>
#include <strings.h>

#include <cstdlib>
#include <deque>

namespace {

// Builds one PlKey row. The last argument is the suffix of an SDL_SCANCODE_ constant, so K("A",
// 'A', 0x1E, A) gets SDL_SCANCODE_A.
#define K(name, vk, dik, sdl) {name, vk, dik, SDL_SCANCODE_##sdl}
// Rows that share a virtual-key code keep a fixed order: SHIFT before RSHIFT and RETURN before
// NUMPADENTER. A lookup by code 0x10 or 0x0D therefore yields the left or main key.
const PlKey kKeys[] = {
    K("ESCAPE", 0x1B, 0x01, ESCAPE), K("ESC", 0x1B, 0x01, ESCAPE),
    K("1", '1', 0x02, 1), K("2", '2', 0x03, 2), K("3", '3', 0x04, 3), K("4", '4', 0x05, 4),
    K("5", '5', 0x06, 5), K("6", '6', 0x07, 6), K("7", '7', 0x08, 7), K("8", '8', 0x09, 8),
    K("9", '9', 0x0A, 9), K("0", '0', 0x0B, 0),
    K("MINUS", 0xBD, 0x0C, MINUS), K("EQUALS", 0xBB, 0x0D, EQUALS),
    K("BACK", 0x08, 0x0E, BACKSPACE), K("BACKSPACE", 0x08, 0x0E, BACKSPACE),
    K("TAB", 0x09, 0x0F, TAB),
    K("Q", 'Q', 0x10, Q), K("W", 'W', 0x11, W), K("E", 'E', 0x12, E), K("R", 'R', 0x13, R),
    K("T", 'T', 0x14, T), K("Y", 'Y', 0x15, Y), K("U", 'U', 0x16, U), K("I", 'I', 0x17, I),
    K("O", 'O', 0x18, O), K("P", 'P', 0x19, P),
    K("LBRACKET", 0xDB, 0x1A, LEFTBRACKET), K("RBRACKET", 0xDD, 0x1B, RIGHTBRACKET),
    K("RETURN", 0x0D, 0x1C, RETURN), K("ENTER", 0x0D, 0x1C, RETURN),
    K("CONTROL", 0x11, 0x1D, LCTRL), K("LCONTROL", 0x11, 0x1D, LCTRL),
    K("A", 'A', 0x1E, A), K("S", 'S', 0x1F, S), K("D", 'D', 0x20, D), K("F", 'F', 0x21, F),
    K("G", 'G', 0x22, G), K("H", 'H', 0x23, H), K("J", 'J', 0x24, J), K("K", 'K', 0x25, K),
    K("L", 'L', 0x26, L), K("SEMICOLON", 0xBA, 0x27, SEMICOLON),
    K("APOSTROPHE", 0xDE, 0x28, APOSTROPHE), K("GRAVE", 0xC0, 0x29, GRAVE),
    K("SHIFT", 0x10, 0x2A, LSHIFT), K("LSHIFT", 0x10, 0x2A, LSHIFT),
    K("BACKSLASH", 0xDC, 0x2B, BACKSLASH),
    K("Z", 'Z', 0x2C, Z), K("X", 'X', 0x2D, X), K("C", 'C', 0x2E, C), K("V", 'V', 0x2F, V),
    K("B", 'B', 0x30, B), K("N", 'N', 0x31, N), K("M", 'M', 0x32, M),
    K("COMMA", 0xBC, 0x33, COMMA), K("PERIOD", 0xBE, 0x34, PERIOD),
    K("SLASH", 0xBF, 0x35, SLASH), K("RSHIFT", 0x10, 0x36, RSHIFT),
    K("MULTIPLY", 0x6A, 0x37, KP_MULTIPLY), K("ALT", 0x12, 0x38, LALT), K("MENU", 0x12, 0x38, LALT),
    K("SPACE", 0x20, 0x39, SPACE), K("CAPITAL", 0x14, 0x3A, CAPSLOCK),
    K("F1", 0x70, 0x3B, F1), K("F2", 0x71, 0x3C, F2), K("F3", 0x72, 0x3D, F3),
    K("F4", 0x73, 0x3E, F4), K("F5", 0x74, 0x3F, F5), K("F6", 0x75, 0x40, F6),
    K("F7", 0x76, 0x41, F7), K("F8", 0x77, 0x42, F8), K("F9", 0x78, 0x43, F9),
    K("F10", 0x79, 0x44, F10), K("NUMLOCK", 0x90, 0x45, NUMLOCKCLEAR),
    K("SCROLL", 0x91, 0x46, SCROLLLOCK),
    K("NUMPAD7", 0x67, 0x47, KP_7), K("NUMPAD8", 0x68, 0x48, KP_8), K("NUMPAD9", 0x69, 0x49, KP_9),
    K("SUBTRACT", 0x6D, 0x4A, KP_MINUS), K("NUMPAD4", 0x64, 0x4B, KP_4),
    K("NUMPAD5", 0x65, 0x4C, KP_5), K("NUMPAD6", 0x66, 0x4D, KP_6), K("ADD", 0x6B, 0x4E, KP_PLUS),
    K("NUMPAD1", 0x61, 0x4F, KP_1), K("NUMPAD2", 0x62, 0x50, KP_2), K("NUMPAD3", 0x63, 0x51, KP_3),
    K("NUMPAD0", 0x60, 0x52, KP_0), K("DECIMAL", 0x6E, 0x53, KP_PERIOD),
    K("F11", 0x7A, 0x57, F11), K("F12", 0x7B, 0x58, F12),
    K("NUMPADENTER", 0x0D, 0x9C, KP_ENTER), K("RCONTROL", 0x11, 0x9D, RCTRL),
    K("DIVIDE", 0x6F, 0xB5, KP_DIVIDE), K("RALT", 0x12, 0xB8, RALT), K("PAUSE", 0x13, 0xC5, PAUSE),
    K("HOME", 0x24, 0xC7, HOME), K("UP", 0x26, 0xC8, UP), K("PRIOR", 0x21, 0xC9, PAGEUP),
    K("PGUP", 0x21, 0xC9, PAGEUP), K("LEFT", 0x25, 0xCB, LEFT), K("RIGHT", 0x27, 0xCD, RIGHT),
    K("END", 0x23, 0xCF, END), K("DOWN", 0x28, 0xD0, DOWN), K("NEXT", 0x22, 0xD1, PAGEDOWN),
    K("PGDN", 0x22, 0xD1, PAGEDOWN), K("INSERT", 0x2D, 0xD2, INSERT),
    K("DELETE", 0x2E, 0xD3, DELETE),
};
#undef K

}  // namespace

const PlKey* PL_FindKey(const char* name) {
  // Names are tried before numbers, so "1" is the digit key (code 0x31), not code 1.
  if (!name || !*name) return nullptr;
  for (const PlKey& k : kKeys)
    if (::strcasecmp(k.name, name) == 0) return &k;
  // A bare virtual-key code: look it up, else make an entry without a scan code.
  char* end = nullptr;
  // Base 0 reads hex after 0x, decimal, or octal after a leading 0. "65" and "0x41" both reach
  // code 0x41 and so the table's A row.
  const long v = std::strtol(name, &end, 0);
  // Trailing characters, or a code outside 1..255, make the name unknown.
  if (!end || *end || v < 1 || v > 255) return nullptr;
  if (const PlKey* k = PL_KeyByVk(static_cast<unsigned>(v))) return k;
  // Entries made for codes the table lacks last for the whole run. A deque keeps earlier pointers
  // valid as it grows, and each code gets one entry, which later lookups reuse.
  static std::deque<PlKey> extra;  // stable addresses
  for (const PlKey& k : extra)
    if (k.vk == v) return &k;
  extra.push_back(PlKey{"VK", static_cast<uint8_t>(v), 0, 0});
  return &extra.back();
}

const PlKey* PL_KeyByVk(unsigned vk) {
  for (const PlKey& k : kKeys)
    if (k.vk == vk) return &k;
  return nullptr;
}

const PlKey* PL_KeyBySdlScancode(int scancode) {
  // Scancode 0 is SDL's unknown key and is rejected before the search.
  if (scancode == 0) return nullptr;
  for (const PlKey& k : kKeys)
    if (k.sdl == scancode) return &k;
  return nullptr;
}
