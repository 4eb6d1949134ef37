#include "support/stepped_timer.h"

#include <chrono>
#include <thread>

#include "platform/headless.h"
#include "shell/ov_timer.h"

namespace steppedtimer {
namespace {

std::thread::id g_main;

uint32_t SteppedClock() {
  // The steps left count down as the script runs: the clock counts up.
  const uint32_t now = 0x40000000u - static_cast<uint32_t>(PL_ScriptPendingSteps()) * (OV_TimerPeriod / 2);
  if (std::this_thread::get_id() == g_main) {
    OV_TimerTick(now);
    return now;
  }
  while (!OV_TimerPaused.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return now;
}

}  // namespace

void Install() {
  g_main = std::this_thread::get_id();
  OV_TimerClockSource = SteppedClock;
}

}  // namespace steppedtimer
