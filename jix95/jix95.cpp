/*
 * Maps DirectDraw result codes to their identifier names for trace lines, and clears the drawing
 * surface with a DirectDraw colour-fill blit.
 */
#include "jix95/jix95.h"

#include "jix95/jix.h"
#include "jix95/jtrace.h"
#include "platform/ddraw.h"
#include "platform/dxerrors.h"

namespace {
struct NamedCode {
  int32_t value;
  const char* name;
};
// Each result in the list becomes {constant, "constant"}, so the code is paired with its own
// spelling.
#define JIX_NAMED_CODE(name, value) {name, #name},
constexpr NamedCode kCodes[] = {PL_DIRECTDRAW_RESULTS(JIX_NAMED_CODE)};
#undef JIX_NAMED_CODE
}  // namespace

// A linear scan in which the first entry with the code wins.
const char* jerrorname(int32_t code) {
  for (const NamedCode& c : kCodes)
    if (c.value == code) return c.name;
  return "Unknown Error Code";
}

void jclearscreen(int32_t) {
  if (!jcursurface) return;
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = jcurcolor;  // the current colour, whatever the caller passes
  const HRESULT hr = jcursurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  if (hr != DD_OK) JIX_TRACE_DD(hr);
}
