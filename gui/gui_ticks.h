// The GUI's 70 Hz tick, counted on the timer thread, and the delays that wait on it while
// input and messages keep flowing.
#pragma once

#include <atomic>
#include <cstdint>

// Incremented on the timer thread, reset and read on the main thread.
extern std::atomic<int32_t> gui_ticks;

constexpr int32_t GUI_TICK_RATE = 70;  // ticks per second

void GUI_StartTimer();  // resumes the timer and starts it with GUI_Tick at 70 Hz
void GUI_StopTimer();   // pauses the timer and ends its thread
void GUI_Tick();        // the timer callback: one tick
// Waits n ticks, pumping messages (n <= 0: returns at once): until the n-th tick of the timer's
// schedule after its start (between n - 1 and n periods), however many ticks a late timer pays
// at once for the time before. Ends early when the window is gone.
void GUI_Delay(int32_t n);
// As GUI_Delay, but returns as soon as a key waits; the key stays in the ring.
void GUI_DelayOrKey(int32_t n);
// As GUI_Delay, but returns as soon as no mouse button is down: true when a button was held
// through all n ticks (n <= 0: false, at once).
bool GUI_DelayWhileHeld(int32_t n);
