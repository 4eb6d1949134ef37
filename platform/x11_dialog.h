// What keeps SDL's own X11 message box from showing on an X display. Inside the platform layer.
#pragma once

#include <string>

// Why SDL's X11 dialog cannot be drawn on the display `display` (an X display name such as
// ":0"), or empty when nothing is known against it: the X server cannot be reached, or has
// no core font of the kind the dialog draws with.
std::string PL_X11DialogFault(const char* display);
