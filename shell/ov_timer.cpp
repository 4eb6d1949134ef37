// The timer thread.
#include "shell/ov_timer.h"

CRITICAL_SECTION OV_TimerLock = {};
HANDLE OV_TimerThreadHandle = nullptr;
HANDLE OV_TimerEvent = nullptr;
void (*OV_TimerCallback)() = nullptr;
std::atomic<int32_t> OV_TimerPaused{0};
int32_t OV_TimerUsesCounter = 0;
uint32_t OV_TimerPeriod = 0;
uint32_t (*OV_TimerClockSource)() = nullptr;

namespace {

// Clock of the last batch (timer thread, or the test driving it), a whole number of periods
// after the start; read by the main thread for the schedule.
std::atomic<uint32_t> g_last{0};
HANDLE g_stopEvent = nullptr;   // wakes the thread for the stop
std::atomic<bool> g_stop{false};
bool g_prepared = false;

// Milliseconds until `units` clock units have passed, at least 1.
DWORD UnitsToMs(uint32_t units) {
  uint64_t ms;
  if (OV_TimerUsesCounter) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    const uint64_t freq = f.u.LowPart ? f.u.LowPart : 1;
    ms = (static_cast<uint64_t>(units) * 1000 + freq - 1) / freq;
  } else {
    ms = units;
  }
  return static_cast<DWORD>(ms < 1 ? 1 : (ms > 1000 ? 1000 : ms));
}

DWORD TimerThread(LPVOID) {
  while (!g_stop.load()) {
    const uint32_t now = OV_TimerClock();
    const uint32_t elapsed = now - g_last;  // unsigned: the clock's wrap is harmless
    if (elapsed < OV_TimerPeriod) {
      // Sleep until the next deadline (or the stop), instead of polling.
      WaitForSingleObject(g_stopEvent, UnitsToMs(OV_TimerPeriod - elapsed));
      continue;
    }
    OV_TimerTick(now);
  }
  return 0;
}

}  // namespace

uint32_t OV_TimerClock() {
  if (OV_TimerClockSource) return OV_TimerClockSource();
  if (OV_TimerUsesCounter) {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return c.u.LowPart;
  }
  return timeGetTime();
}

void OV_IdleWait() {
  if (OV_TimerEvent)
    WaitForSingleObject(OV_TimerEvent, 20);
  else
    Sleep(5);
}

void OV_IdleWaitAtMost(uint32_t units) {
  const uint32_t start = OV_TimerClock();
  uint64_t ms = units;
  if (OV_TimerUsesCounter) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    ms = static_cast<uint64_t>(units) * 1000 / (f.u.LowPart ? f.u.LowPart : 1);
  }
  if (!OV_TimerEvent) {
    Sleep(static_cast<DWORD>(ms < 1 ? 1 : (ms > 5 ? 5 : ms)));
    return;
  }
  if (ms >= 20) {
    WaitForSingleObject(OV_TimerEvent, 20);
    return;
  }
  if (ms > 0 && WaitForSingleObject(OV_TimerEvent, static_cast<DWORD>(ms)) == WAIT_OBJECT_0) return;
  // What is left is below a millisecond: yielded away here, without a pump between, so that
  // the wait ends on time rather than a millisecond late; for 2 ms of real time at most,
  // should the clock stand still (a test's).
  const DWORD began = timeGetTime();
  while (OV_TimerClock() - start < units && timeGetTime() - began < 2) Sleep(0);
}

uint32_t OV_TimerUntilTick(uint32_t now) {
  if (!g_prepared || OV_TimerPeriod == 0) return 0;
  // Signed: a late thread's last batch may lie a little before or, as its clock saw it, after now.
  const int64_t since = static_cast<int32_t>(now - g_last.load());
  const int64_t period = OV_TimerPeriod;
  const int64_t into = ((since % period) + period) % period;
  return static_cast<uint32_t>(period - into);
}

int32_t OV_TimerSetRate(int32_t rate) {
  if (rate < 1) return 0;  // no period can be made from it
  OV_TimerUsesCounter = 0;
  LARGE_INTEGER f;
  uint32_t period;
  if (QueryPerformanceFrequency(&f) && f.u.LowPart) {
    OV_TimerUsesCounter = 1;
    period = f.u.LowPart / static_cast<uint32_t>(rate);
  } else {
    period = 1000u / static_cast<uint32_t>(rate);
  }
  OV_TimerPeriod = period ? period : 1;
  return 1;
}

int32_t OV_TimerPrepare(void (*callback)(), int32_t rate) {
  if (rate < 1) return 0;
  OV_TimerStop();
  InitializeCriticalSection(&OV_TimerLock);
  EnterCriticalSection(&OV_TimerLock);
  OV_TimerPaused = 0;
  OV_TimerEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  OV_TimerSetRate(rate);
  OV_TimerCallback = callback;
  g_last = OV_TimerClock();
  g_prepared = true;
  LeaveCriticalSection(&OV_TimerLock);
  return 1;
}

int32_t OV_TimerStart(void (*callback)(), int32_t rate) {
  if (!OV_TimerPrepare(callback, rate)) return 0;
  EnterCriticalSection(&OV_TimerLock);
  g_stop = false;
  g_stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  OV_TimerThreadHandle = CreateThread(nullptr, 0, TimerThread, nullptr, 0, nullptr);
  SetThreadPriority(OV_TimerThreadHandle, THREAD_PRIORITY_NORMAL);
  LeaveCriticalSection(&OV_TimerLock);
  return OV_TimerThreadHandle ? 1 : 0;
}

int32_t OV_TimerTick(uint32_t now) {
  const uint32_t elapsed = now - g_last;
  if (elapsed < OV_TimerPeriod || !g_prepared) return 0;
  int32_t calls = 0;
  EnterCriticalSection(&OV_TimerLock);
  if (!OV_TimerPaused.load()) {
    const uint32_t n = elapsed / OV_TimerPeriod;
    g_last = now - elapsed % OV_TimerPeriod;  // keep the part of a period already gone
    for (uint32_t i = 0; i < n; ++i) {
      if (OV_TimerCallback) OV_TimerCallback();
    }
    calls = static_cast<int32_t>(n);
    SetEvent(OV_TimerEvent);
  } else {
    g_last = now;  // the periods passed while paused are dropped
  }
  LeaveCriticalSection(&OV_TimerLock);
  return calls;
}

void OV_TimerPause() { OV_TimerPaused = 1; }
void OV_TimerResume() { OV_TimerPaused = 0; }

void OV_TimerStop() {
  if (!g_prepared) return;
  if (OV_TimerThreadHandle) {
    g_stop = true;
    SetEvent(g_stopEvent);
    WaitForSingleObject(OV_TimerThreadHandle, INFINITE);  // it ends between batches
    CloseHandle(OV_TimerThreadHandle);
    OV_TimerThreadHandle = nullptr;
    CloseHandle(g_stopEvent);
    g_stopEvent = nullptr;
  }
  CloseHandle(OV_TimerEvent);
  OV_TimerEvent = nullptr;
  DeleteCriticalSection(&OV_TimerLock);
  g_prepared = false;
}
