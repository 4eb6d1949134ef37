// The current colour and palette entries.
#include "jix95/jix.h"

void jsetcolor(uint32_t colour) { jcurcolor = static_cast<uint8_t>(colour); }

void jsetrgb(uint8_t index, uint8_t r, uint8_t g, uint8_t b, uint8_t* palette) {
  if (!palette) return;
  palette[3 * index] = r > 63 ? 63 : r;
  palette[3 * index + 1] = g > 63 ? 63 : g;
  palette[3 * index + 2] = b > 63 ? 63 : b;
}
