#include "support/late_timer.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "gui/gui_ticks.h"
#include "platform/win32.h"
#include "shell/ov_timer.h"

namespace latetimer {
namespace {

std::thread::id g_main;
std::atomic<int32_t> g_owed{0};
std::atomic<int32_t> g_batches{0};
uint32_t g_offset = 0;  // what the timer thread's clock is ahead of the real one

uint32_t RealClock() {
  if (OV_TimerUsesCounter) {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return c.u.LowPart;
  }
  return timeGetTime();
}

uint32_t LateClock() {
  if (std::this_thread::get_id() == g_main) return RealClock();
  // The timer thread: held while the count stands where its last batch left it. A pause (the
  // timer about to stop) lets it go, and so does a second, so that nothing hangs on it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (gui_ticks.load() != 0 && !OV_TimerPaused.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  if (gui_ticks.load() == 0) {
    g_offset += static_cast<uint32_t>(g_owed.load()) * OV_TimerPeriod;
    ++g_batches;
  }
  return RealClock() + g_offset;
}

}  // namespace

void Install(int32_t owed) {
  g_main = std::this_thread::get_id();
  g_owed = owed;
  g_batches = 0;
  g_offset = 0;
  OV_TimerClockSource = LateClock;
}

void Remove() { OV_TimerClockSource = nullptr; }

int32_t Batches() { return g_batches.load(); }

}  // namespace latetimer
