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
void WaitTicks(int32_t n, bool stopOnKey, bool stopOnRelease) {
  gui_ticks = 0;
  if (n <= 0) return;
  for (;;) {
    if (stopOnKey && OV_KeyHit()) return;
    OV_ProcessMessages();
    if (gui_ticks >= n || GUI_WindowGone() || (stopOnRelease && OV_MouseButtons == 0)) return;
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
