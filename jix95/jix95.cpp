#include "jix95/jix95.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "jix95/jix.h"
#include "jix95/jtrace.h"
#include "platform/ddraw.h"
#include "platform/dxerrors.h"

void jlog(const char* format, ...) {
  FILE* f = std::fopen("jix95.log", "a");
  if (!f) return;
  char stamp[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%H:%M:%S ", &local);
  std::fputs(stamp, f);
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputc('\n', f);
  std::fclose(f);
}

namespace {
struct NamedCode {
  int32_t value;
  const char* name;
};
#define JIX_NAMED_CODE(name, value) {name, #name},
constexpr NamedCode kCodes[] = {PL_DIRECTDRAW_RESULTS(JIX_NAMED_CODE)};
#undef JIX_NAMED_CODE
}  // namespace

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
