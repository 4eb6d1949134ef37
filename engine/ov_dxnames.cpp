/*
 * Looks up a result code's identifier in a table built from the platform's DirectDraw and Direct3D
 * result lists, scanning in order so the first match wins.
 */
#include "engine/ov_dxnames.h"

#include "platform/dxerrors.h"

namespace {
struct NamedResult {
  HRESULT value;
  const char* name;
};
#define OV_NAMED_RESULT(name, value) {name, #name},
constexpr NamedResult kResults[] = {PL_DIRECTDRAW_RESULTS(OV_NAMED_RESULT) PL_DIRECT3D_RESULTS(OV_NAMED_RESULT)};
#undef OV_NAMED_RESULT
}  // namespace

const char* OV_DDErrorName(HRESULT result) {
  for (const NamedResult& r : kResults)
    if (r.value == result) return r.name;
  return "Unknown Error Code";
}
