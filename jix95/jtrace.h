// Trace lines of failed DirectDraw calls: source file, line and the result's name.
#pragma once

#include "engine/ov_errorlog.h"
#include "jix95/jix95.h"

#define JIX_TRACE_DD(result)                                                                        \
  do {                                                                                              \
    if (OV_DebugFlags & 2) jlog("File: %s\nLine: %d\nError: %s\n", __FILE__, __LINE__, jerrorname(result)); \
  } while (0)
#define JIX_TRACE(...)                   \
  do {                                   \
    if (OV_DebugFlags & 2) jlog(__VA_ARGS__); \
  } while (0)
