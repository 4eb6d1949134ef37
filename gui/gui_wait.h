// When the GUI's modal waits give up.
#pragma once

// True once the window was closed from outside (or is gone): every modal wait ends.
bool GUI_WindowGone();
