// The trace line of a failed DirectDraw call: source file, line and the result's name.
#pragma once

#include "jix95/jix95.h"
#include "platform/logs.h"

#define JIX_TRACE_DD(result) OV_Trace("File: %s\nLine: %d\nError: %s\n", __FILE__, __LINE__, jerrorname(result))
