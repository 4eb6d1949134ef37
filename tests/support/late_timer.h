// The timer held up as on a busy machine: its thread counts nothing until a delay has just
// reset the GUI's tick count, and then finds that many periods have passed, so the ticks it
// owes come in one batch just as the delay begins. The main thread reads the real clock.
#pragma once

#include <cstdint>

namespace latetimer {

// Puts the late clock in the timer's place, before the timer starts; each release owes at
// least `owed` ticks. Call from the thread that runs the GUI.
void Install(int32_t owed = 12);
// The real clock again.
void Remove();
// Batches of owed ticks delivered so far.
int32_t Batches();

}  // namespace latetimer
