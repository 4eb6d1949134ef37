// The fatal-error path, which the engine, the drivers, the GUI and the programs end through.
#pragma once

// Puts the display back (mode and cooperative level) before the message box; null until
// DirectDraw is opened (OV_InitDDraw sets it).
extern void (*OV_FatalRestoreDisplay)();

// Restores the display, frees the sort arrays, tells the user in a message box and exits with
// code 1; the exit list (the driver shutdown) still runs.
[[noreturn]] void OV_FatalError(const char* message, const char* caption);
