// The trace line of a failed DirectDraw call in the engine's start-up modules: the module,
// the line and the result's name.
#pragma once

#include "engine/ov_dxnames.h"
#include "engine/ov_errorlog.h"
#include "jix95/jix95.h"
#include "platform/wintypes.h"

inline void OV_TraceDDFailure(const char* module, int line, HRESULT result) {
  if (OV_DebugFlags & 2) jlog("File: %s\nLine: %d\nError: %s\n", module, line, OV_DDErrorName(result));
}
