#include "engine/ov_fatal.h"

#include <cstdlib>

#include "engine/ov_state.h"
#include "platform/logs.h"
#include "platform/win32.h"

void (*OV_FatalRestoreDisplay)() = nullptr;

namespace {

inline const char* Text(const char* s) { return s ? s : ""; }

}  // namespace

[[noreturn]] void OV_FatalError(const char* message, const char* caption) {
  // A failure inside the exit list itself (a driver shutdown) cannot run the list again.
  static bool ending = false;
  if (ending) std::_Exit(1);
  ending = true;
  OV_Trace("%s %s", Text(message), Text(caption));
  if (OV_FatalRestoreDisplay) OV_FatalRestoreDisplay();
  OV_FreeSortArrays();
  OV_Trace("Shutting down Orvane");
  MessageBoxA(nullptr, Text(message), Text(caption), MB_OK);
  std::exit(1);
}
