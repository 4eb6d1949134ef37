// How the GUI's modal waits pause and when they give up.
#pragma once

// True once the window was closed from outside (or is gone): every modal wait ends.
bool GUI_WindowGone();
// Waits a little (until the next tick when the timer runs), so a wait loop with nothing to
// do does not use the whole processor.
void GUI_IdleWait();
