// The error log and the trace log, which every layer writes, with their switches.
#pragma once

#include <cstdint>

extern const char* OV_ErrorLogName;  // null: no error log
extern uint8_t OV_ErrorFlags;        // 1 log model-reader load failures, 2 log directory switches
extern uint8_t OV_DebugFlags;        // 2 trace lines to the trace log

// Appends "message (detail)" or "message" to the error log when it is switched on.
void OV_LogError(const char* message, const char* detail);

// A trace line, written only while tracing is on (OV_DebugFlags & 2): jlog's line.
void OV_Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends one line to "jix95.log" whatever the switch: the local time as "%H:%M:%S ", the
// formatted text and a line feed. The file is opened and closed per line; a file that cannot
// be opened drops it. Outside text must travel as an argument of "%s", never as the format.
void jlog(const char* format, ...) __attribute__((format(printf, 1, 2)));
