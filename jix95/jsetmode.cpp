// The display palette and the display-mode call.
#include "jix95/jdisplay.h"
#include "jix95/jix.h"
#include "jix95/jtrace.h"
#include "platform/ddraw.h"

void jcreatepalette() {
  if (!OV_DirectDraw2) return;
  // A new mode gets a new palette: the previous mode's goes.
  if (jddpalette) jddpalette->Release();
  jddpalette = nullptr;
  // The new palette starts with every entry zero, which is black.
  PALETTEENTRY entries[256] = {};
  HRESULT hr = OV_DirectDraw2->CreatePalette(DDPCAPS_8BIT, entries, &jddpalette, nullptr);
  if (hr != DD_OK) {
    JIX_TRACE_DD(hr);
    return;
  }
  // Without a primary surface the palette exists but is not attached to anything.
  if (!OV_PrimarySurface) return;
  hr = OV_PrimarySurface->SetPalette(jddpalette);
  if (hr != DD_OK) JIX_TRACE_DD(hr);
}

int32_t jsetmode(int32_t width, int32_t height, int32_t bits, int32_t refresh, int32_t flags) {
  if (!OV_DirectDraw2) return DDERR_INVALIDOBJECT;
  const HRESULT hr = OV_DirectDraw2->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                                    static_cast<DWORD>(bits), static_cast<DWORD>(refresh),
                                                    static_cast<DWORD>(flags));
  if (hr != DD_OK) return hr;
  // The pitch is taken as the width at one byte per pixel, so 640 gives 640. Both values keep the
  // old mode when SetDisplayMode fails.
  jscreenpitch = static_cast<int16_t>(width);
  jmodeheight = static_cast<int16_t>(height);
  OV_Trace("setmode %i %i\n", width, height);
  return DD_OK;
}
