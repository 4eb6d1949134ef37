// The timer: one callback at a fixed rate on a thread of its own; when the thread was held
// up, the callback runs once for every period that passed.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/win32.h"

extern CRITICAL_SECTION OV_TimerLock;  // guards the start and each batch of calls
extern HANDLE OV_TimerThreadHandle;
extern HANDLE OV_TimerEvent;           // auto-reset, signalled after each batch
extern void (*OV_TimerCallback)();
extern std::atomic<int32_t> OV_TimerPaused;
extern int32_t OV_TimerUsesCounter;   // 1: the performance counter; 0: milliseconds
extern uint32_t OV_TimerPeriod;       // clock units per tick

// The clock the timer reads; null means the real one. Tests put their own here.
extern uint32_t (*OV_TimerClockSource)();

// Starts the timer (stopping a running one first); 1 started, 0 for a rate below 1.
int32_t OV_TimerStart(void (*callback)(), int32_t rate);
// Chooses the clock and the period; a rate below 1 is rejected (nothing changes) with 0.
int32_t OV_TimerSetRate(int32_t rate);
void OV_TimerPause();
void OV_TimerResume();
// Ends the thread (it stops at its next wake-up, never inside a batch) and waits for it.
void OV_TimerStop();
uint32_t OV_TimerClock();
// A short pause for a loop that waits for a person and has nothing to do: until the running
// timer's next batch (at most 20 ms), or 5 ms without a timer.
void OV_IdleWait();
// As OV_IdleWait, but over `units` clock units from now at the latest, to the clock's
// resolution rather than the millisecond.
void OV_IdleWaitAtMost(uint32_t units);
// Clock units from `now` to the next tick of the running timer's own schedule (1 to a period):
// its ticks fall whole periods after its start, however late its thread delivers them. 0
// without a running timer.
uint32_t OV_TimerUntilTick(uint32_t now);

// The pieces of the thread, for tests that drive the timer without it: the lock, event,
// callback and rate as OV_TimerStart sets them, the period count starting now.
int32_t OV_TimerPrepare(void (*callback)(), int32_t rate);
// One check of the clock at `now`: runs the batch of whole periods passed since the last
// batch (none while paused; the periods are dropped) and returns the number of calls made.
int32_t OV_TimerTick(uint32_t now);
