#include <gtest/gtest.h>

#include <atomic>

#include "shell/ov_timer.h"

namespace {

std::atomic<int> g_calls{0};
void Count() { ++g_calls; }

uint32_t g_now = 0;
uint32_t FakeClock() { return g_now; }

TEST(ShellTimer, AHeldUpThreadCatchesUpByWholePeriods) {
  OV_TimerClockSource = FakeClock;
  g_now = 0xFFFFF000u;  // close to the wrap of the 32-bit clock
  ASSERT_EQ(OV_TimerPrepare(Count, 1000), 1);
  const uint32_t p = OV_TimerPeriod;
  ASSERT_GT(p, 1u);
  g_calls = 0;
  g_now += p * 5 + p / 2;  // 5.5 periods, across the wrap
  EXPECT_EQ(OV_TimerTick(g_now), 5);
  EXPECT_EQ(g_calls, 5);
  EXPECT_EQ(OV_TimerTick(g_now + p / 2 - 1), 0);
  EXPECT_EQ(OV_TimerTick(g_now + p / 2 + (p % 2)), 1);  // the next tick half a period later
  EXPECT_EQ(WaitForSingleObject(OV_TimerEvent, 0), WAIT_OBJECT_0);
  OV_TimerStop();
}

TEST(ShellTimer, PauseDropsTicksAndResumeGivesNoBurst) {
  OV_TimerClockSource = FakeClock;
  g_now = 1000;
  ASSERT_EQ(OV_TimerPrepare(Count, 70), 1);
  const uint32_t p = OV_TimerPeriod;
  g_calls = 0;
  OV_TimerPause();
  g_now += 10 * p;
  EXPECT_EQ(OV_TimerTick(g_now), 0);
  OV_TimerResume();
  EXPECT_EQ(OV_TimerTick(g_now + p - 1), 0);
  EXPECT_EQ(OV_TimerTick(g_now + p), 1);
  EXPECT_EQ(g_calls, 1);
  OV_TimerStop();
}

// The next tick of the timer's own schedule, whole periods after its start, from a reading
// after the last batch or (a late thread's clock ran ahead of the reader's) before it; none
// without a timer.
TEST(ShellTimer, TheNextTickFollowsTheSchedule) {
  OV_TimerClockSource = FakeClock;
  g_now = 0xFFFFF000u;  // the schedule runs across the wrap of the 32-bit clock
  const uint32_t start = g_now;
  ASSERT_EQ(OV_TimerPrepare(Count, 1000), 1);
  const uint32_t p = OV_TimerPeriod;
  EXPECT_EQ(OV_TimerTick(start + 5 * p + p / 2), 5);
  EXPECT_EQ(OV_TimerUntilTick(start + 5 * p + p / 4), p - p / 4);
  EXPECT_EQ(OV_TimerUntilTick(start + 5 * p), p);  // on a tick: the one after it
  EXPECT_EQ(OV_TimerUntilTick(start + 5 * p - 1), 1u);
  EXPECT_EQ(OV_TimerUntilTick(start + 2 * p + p / 4), p - p / 4);
  EXPECT_EQ(OV_TimerUntilTick(start + 9 * p + p / 4), p - p / 4);
  OV_TimerStop();
  EXPECT_EQ(OV_TimerUntilTick(start + 9 * p + p / 4), 0u);
  OV_TimerClockSource = nullptr;
}

TEST(ShellTimer, RatesBelowOneAreRejected) {
  EXPECT_EQ(OV_TimerSetRate(0), 0);
  EXPECT_EQ(OV_TimerSetRate(-5), 0);
  EXPECT_EQ(OV_TimerStart(Count, 0), 0);
  EXPECT_EQ(OV_TimerThreadHandle, nullptr);
  ASSERT_EQ(OV_TimerSetRate(70), 1);
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  EXPECT_EQ(OV_TimerPeriod, f.u.LowPart / 70);
  EXPECT_EQ(OV_TimerUsesCounter, 1);
  EXPECT_EQ(OV_TimerSetRate(2000000000), 1);
  EXPECT_GE(OV_TimerPeriod, 1u);  // never a zero period to divide by
}

TEST(ShellTimer, NoCallbackAfterStop) {
  OV_TimerClockSource = nullptr;
  g_calls = 0;
  ASSERT_EQ(OV_TimerStart(Count, 1000), 1);
  while (g_calls < 3) Sleep(1);
  OV_TimerStop();
  const int seen = g_calls;
  Sleep(20);
  EXPECT_EQ(g_calls, seen);
  EXPECT_EQ(OV_TimerThreadHandle, nullptr);
  // A new start after a stop runs again, with a fresh lock and thread.
  ASSERT_EQ(OV_TimerStart(Count, 1000), 1);
  while (g_calls < seen + 2) Sleep(1);
  OV_TimerStop();
}

}  // namespace
