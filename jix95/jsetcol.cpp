// The current colour and palette entries.
#include "jix95/jdisplay.h"
#include "jix95/jix.h"
#include "jix95/jtrace.h"
#include "platform/ddraw.h"

// Only the low byte is kept, so 0x1234 becomes current colour 0x34.
void jsetcolor(uint32_t colour) { jcurcolor = static_cast<uint8_t>(colour); }

// Channels are 6-bit, with three bytes per entry at 3 * index. A value above 63 is stored as 63,
// so r = 70 gives 63. A null palette is ignored.
void jsetrgb(uint8_t index, uint8_t r, uint8_t g, uint8_t b, uint8_t* palette) {
  if (!palette) return;
  palette[3 * index] = r > 63 ? 63 : r;
  palette[3 * index + 1] = g > 63 ? 63 : g;
  palette[3 * index + 2] = b > 63 ? 63 : b;
}

// Entries first..last travel packed from position 0 of a 256-entry buffer, so the range must
// lie inside 0..255; any other range is refused.
void jsetpalette(int32_t first, int32_t last, const uint8_t* palette) {
  if (!palette || first < 0 || last > 255 || first > last) {
    OV_Trace("jsetpalette: range %d..%d refused", first, last);
    return;
  }
  // The source is read at 3 * i, entry i's own place, but packed into entries from 0. Shifting
  // left by 2 turns 6-bit into 8-bit, so 63 becomes 252.
  PALETTEENTRY entries[256];
  for (int32_t i = first; i <= last; ++i)
    entries[i - first] = PALETTEENTRY{static_cast<BYTE>(palette[3 * i] << 2), static_cast<BYTE>(palette[3 * i + 1] << 2),
                                      static_cast<BYTE>(palette[3 * i + 2] << 2), 0};
  if (!jddpalette) return;
  if (OV_DirectDraw2) OV_DirectDraw2->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  // With first = 10 and last = 12, this sets the three hardware entries 10..12 from entries[0..2].
  const HRESULT hr = jddpalette->SetEntries(0, static_cast<DWORD>(first), static_cast<DWORD>(last - first + 1), entries);
  if (hr != DD_OK) JIX_TRACE_DD(hr);
}

void jgetpalette(uint8_t first, uint8_t last, uint8_t* palette) {
  if (!jddpalette || !palette || first > last) return;
  PALETTEENTRY entries[256];
  const HRESULT hr = jddpalette->GetEntries(0, first, static_cast<DWORD>(last - first + 1), entries);
  if (hr != DD_OK) {
    JIX_TRACE_DD(hr);
    return;
  }
  for (int i = first; i <= last; ++i) {
    // Shifting right by 2 undoes jsetpalette's scaling, so 252 reads back as 63. A failed
    // GetEntries leaves palette untouched.
    palette[3 * i] = entries[i - first].peRed >> 2;
    palette[3 * i + 1] = entries[i - first].peGreen >> 2;
    palette[3 * i + 2] = entries[i - first].peBlue >> 2;
  }
}
