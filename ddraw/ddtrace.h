// The trace line of a failed DirectDraw call in the engine's start-up modules: the module,
// the line and the result's name.
#pragma once

#include "ddraw/ovglobal.h"
#include "engine/ov_dxnames.h"
#include "platform/logs.h"
#include "platform/wintypes.h"

inline void OV_TraceDDFailure(const char* module, int line, HRESULT result) {
  OV_Trace("File: %s\nLine: %d\nError: %s\n", module, line, OV_DDErrorName(result));
}

// A DirectX call whose failure ends the program: traced as a failed call of the module,
// then OV_FatalError with the message and caption.
#define OV_DX_FATAL(module, call, message, caption) \
  do {                                              \
    const HRESULT dxResult_ = (call);               \
    if (FAILED(dxResult_)) {                        \
      OV_TraceDDFailure(module, __LINE__, dxResult_); \
      OV_FatalError(message, caption);              \
    }                                               \
  } while (0)
