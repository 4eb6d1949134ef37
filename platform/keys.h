// One table of the keys the layer knows: script name, Windows virtual-key code, DirectInput
// scan code and SDL scancode. The script and both back ends map keys through it.
#pragma once

#include <cstdint>

struct PlKey {
  const char* name;  // script name, upper case
  uint8_t vk;        // virtual-key code (WM_KEYDOWN)
  uint8_t dik;       // DirectInput scan code (keyboard state index)
  int sdl;           // SDL scancode, 0 when SDL has none
};

// By script name (any case), or "0xNN" / a decimal number for a virtual-key code that the
// table lacks (scan code 0 then). Null when unknown.
const PlKey* PL_FindKey(const char* name);
const PlKey* PL_KeyByVk(unsigned vk);
const PlKey* PL_KeyBySdlScancode(int scancode);
