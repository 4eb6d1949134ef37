// Whether a display can be used, decided here once: the displays the environment names
// (DISPLAY, WAYLAND_DISPLAY) and whether they answer. Inside the platform layer.
#pragma once

#include <string>

// Whether the environment names a display at all.
bool PL_DisplayNamed();
// Why no display the environment names (DISPLAY, WAYLAND_DISPLAY) can be used: "the X display
// :98 cannot be reached", "the X display :98 and the Wayland display wayland-1 cannot be
// reached". Empty when none is named or one of them answers.
std::string PL_UnreachableDisplays();
// Why no display can be used: "there is no display" when none is named, else
// PL_UnreachableDisplays; empty when one answers.
std::string PL_DisplayProblem();
