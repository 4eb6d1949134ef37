// Whether the displays the environment names answer. Inside the platform layer.
#pragma once

#include <string>

// Why no display the environment names (DISPLAY, WAYLAND_DISPLAY) can be used: "the X display
// :98 cannot be reached", "the X display :98 and the Wayland display wayland-1 cannot be
// reached". Empty when none is named or one of them answers.
std::string PL_UnreachableDisplays();
