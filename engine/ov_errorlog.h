// The optional error log and the engine's diagnostic switches.
#pragma once

#include <cstdint>

extern const char* OV_ErrorLogName;  // null: no error log
extern uint8_t OV_ErrorFlags;        // 1 log model-reader load failures, 2 log directory switches
extern uint8_t OV_DebugFlags;        // 2 trace lines to the trace log

// Appends "message (detail)" or "message" to the error log when it is switched on.
void OV_LogError(const char* message, const char* detail);
// Logs the message text of codes -13..0 with the item name as detail; other codes log nothing.
void OV_LogResult(int code, const char* name);
