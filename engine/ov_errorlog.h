// The optional error log and the engine's diagnostic switches.
#pragma once

#include <cstdint>
#include <string>

extern const char* OV_ErrorLogName;  // null: no error log
extern uint8_t OV_ErrorFlags;        // 1 log model-reader load failures, 2 log directory switches
extern uint8_t OV_DebugFlags;        // 2 trace lines to the trace log

// Appends "message (detail)" or "message" to the error log when it is switched on.
void OV_LogError(const char* message, const char* detail);
// Logs the message text of codes -13..0 with the item name as detail; other codes log nothing.
void OV_LogResult(int code, const char* name);

// Why the last texture or shade-table load registered its name without an image or rows:
// "missing", "a folder", "empty", "truncated at byte N", "not a PCX image", ...; "" when the
// file was read whole (or the name was registered already). Set by the software texture
// loader, which the Direct3D driver's goes through as well, and by OV_LoadTable.
extern std::string OV_LoadFault;
