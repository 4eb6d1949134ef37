// The engine's part of the error log: the texts of its result codes, and why the last texture
// or shade-table load fell short. The log itself and its switches are platform/logs.h.
#pragma once

#include <string>

#include "platform/logs.h"

// Logs the message text of codes -13..0 with the item name as detail; other codes log nothing.
void OV_LogResult(int code, const char* name);

// Why the last texture or shade-table load registered its name without an image or rows:
// "missing", "a folder", "empty", "truncated at byte N", "not a PCX image", ...; "" when the
// file was read whole (or the name was registered already). Set by the software texture
// loader, which the Direct3D driver's goes through as well, and by OV_LoadTable.
extern std::string OV_LoadFault;
