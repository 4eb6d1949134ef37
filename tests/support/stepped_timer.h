// The timer on time as the script's steps keep it: each step of the input script moves the
// clock on by half a timer period, and a reading on the main thread delivers the ticks then
// due, so that a run counts the same steps between ticks however busy the machine. The
// timer's own thread delivers nothing until the timer pauses.
#pragma once

namespace steppedtimer {

// Puts the stepped clock in the timer's place, before the timer starts. Call from the thread
// that runs the GUI.
void Install();

}  // namespace steppedtimer
