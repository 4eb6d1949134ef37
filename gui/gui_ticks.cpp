#include "gui/gui_ticks.h"

#include "gui/gui_wait.h"
#include "shell/ov_input.h"
#include "shell/ov_shell.h"
#include "shell/ov_timer.h"

std::atomic<int32_t> gui_ticks{0};

void GUI_StartTimer() {
  OV_TimerResume();
  OV_TimerStart(GUI_Tick, GUI_TICK_RATE);
}

void GUI_StopTimer() {
  OV_TimerPause();
  OV_TimerStop();
}

void GUI_Tick() { gui_ticks.fetch_add(1, std::memory_order_relaxed); }

namespace {
// Pumps until n ticks have passed, the window is gone, (with stopOnKey) a key waits, or (with
// stopOnRelease) no mouse button is down.
// A timer thread that was held up delivers the ticks it owes in one batch, which can come
// just after the count was reset: the wait therefore also lasts n periods of the timer's own
// clock from its start, so that a click shorter than the delay never repeats. The clock's
// steps are summed per pump, so a long wait is not cut short by the 32-bit clock wrapping.
void WaitTicks(int32_t n, bool stopOnKey, bool stopOnRelease) {
  gui_ticks = 0;
  if (n <= 0) return;
  const uint64_t lasts = static_cast<uint64_t>(n) * OV_TimerPeriod;
  uint64_t waited = 0;
  uint32_t last = OV_TimerClock();
  for (;;) {
    if (stopOnKey && OV_KeyHit()) return;
    OV_ProcessMessages();
    const uint32_t now = OV_TimerClock();
    waited += now - last;
    last = now;
    if ((gui_ticks >= n && waited >= lasts) || GUI_WindowGone() || (stopOnRelease && OV_MouseButtons == 0))
      return;
    OV_IdleWait();
  }
}
}  // namespace

void GUI_Delay(int32_t n) { WaitTicks(n, false, false); }

void GUI_DelayOrKey(int32_t n) { WaitTicks(n, true, false); }

bool GUI_DelayWhileHeld(int32_t n) {
  WaitTicks(n, false, true);
  return n > 0 && OV_MouseButtons != 0 && !GUI_WindowGone();
}
