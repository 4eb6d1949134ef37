#include "gui/gui_ticks.h"

#include <algorithm>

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
// The wait ends at the n-th tick of the timer's own schedule after it starts, not on ticks a
// held-up timer pays in one batch for periods gone before it: a click shorter than the delay
// never repeats, and a held button repeats on every tick of a 1-tick wait, however long the
// pass before it took. The clock's steps are summed per pump, so a long wait is not cut short
// by the 32-bit clock wrapping.
void WaitTicks(int32_t n, bool stopOnKey, bool stopOnRelease) {
  gui_ticks = 0;
  if (n <= 0) return;
  uint32_t last = OV_TimerClock();
  const uint64_t lasts = OV_TimerUntilTick(last) + static_cast<uint64_t>(n - 1) * OV_TimerPeriod;
  uint64_t waited = 0;
  for (;;) {
    if (stopOnKey && OV_KeyHit()) return;
    OV_ProcessMessages();
    const uint32_t now = OV_TimerClock();
    waited += now - last;
    last = now;
    if ((gui_ticks >= n && waited >= lasts) || GUI_WindowGone() || (stopOnRelease && OV_MouseButtons == 0))
      return;
    if (waited < lasts)
      OV_IdleWaitAtMost(static_cast<uint32_t>(std::min<uint64_t>(lasts - waited, UINT32_MAX)));
    else
      OV_IdleWait();  // the tick is due: its batch wakes the wait
  }
}
}  // namespace

void GUI_Delay(int32_t n) { WaitTicks(n, false, false); }

void GUI_DelayOrKey(int32_t n) { WaitTicks(n, true, false); }

bool GUI_DelayWhileHeld(int32_t n) {
  WaitTicks(n, false, true);
  return n > 0 && OV_MouseButtons != 0 && !GUI_WindowGone();
}
