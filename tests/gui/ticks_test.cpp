// The GUI tick on the real timer thread and the two delays.
#include <chrono>
#include <cmath>
#include <string>

#include "gui_fixture.h"
#include "shell/ov_timer.h"
#include "support/late_timer.h"

namespace {

class Ticks : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_STREQ(PL_BackendName(), "headless");
    ASSERT_EQ(OV_CreateMainWindow(GetModuleHandleA(nullptr)), 1);
  }
  void TearDown() override {
    GUI_StopTimer();
    latetimer::Remove();
  }
  void Script(const char* text) {
    std::string error;
    ASSERT_TRUE(PL_ScriptLoad(text, &error)) << error;
  }
};

TEST_F(Ticks, DelayZeroReturnsWithoutPumping) {
  Script("wait 10\nend none");
  gui_ticks = 5;
  GUI_Delay(0);
  EXPECT_EQ(gui_ticks, 0);
  GUI_Delay(-3);
  GUI_DelayOrKey(0);
  EXPECT_EQ(PL_ScriptPendingSteps(), 10);
}

TEST_F(Ticks, DelayOfThreeTicksLastsAbout43Milliseconds) {
  // Measured from the timer's start: every tick stands for a whole 1/70 s since then, so three
  // cannot come sooner than 42.9 ms, however the thread is scheduled.
  const auto start = std::chrono::steady_clock::now();
  GUI_StartTimer();
  GUI_Delay(3);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(gui_ticks, 3);
  EXPECT_GE(ms, 42);
  EXPECT_LT(ms, 1000);
}

// A timer that was held up pays the ticks it owes in one batch, here just after a delay has
// reset the count: each delay still lasts its number of periods from its start, the button
// held or not, and the text entry's blink as long.
TEST_F(Ticks, DelaysLastTheirPeriodsWhenTheTimerPaysABatchAsTheyBegin) {
  latetimer::Install(12);
  const auto timerStart = std::chrono::steady_clock::now();  // its ticks fall whole periods after
  GUI_StartTimer();
  Script("mouse 0 0 L\nwait 100000\nend none");
  OV_ProcessMessages();
  ASSERT_EQ(OV_MouseButtons, 1);
  const struct {
    const char* name;
    int32_t ticks;
    void (*wait)(int32_t);
  } delays[] = {
      {"GUI_Delay", 10, GUI_Delay},
      {"GUI_DelayOrKey", 5, GUI_DelayOrKey},
      {"GUI_DelayWhileHeld", 10, [](int32_t n) { EXPECT_TRUE(GUI_DelayWhileHeld(n)); }},
  };
  for (const auto& d : delays) {
    const int32_t batches = latetimer::Batches();
    const auto start = std::chrono::steady_clock::now();
    d.wait(d.ticks);
    const auto end = std::chrono::steady_clock::now();
    const auto since = [&](auto t) { return std::chrono::duration<double, std::milli>(t - timerStart).count(); };
    EXPECT_GT(latetimer::Batches(), batches) << d.name << ": the ticks came in a batch as it began";
    EXPECT_GE(gui_ticks, d.ticks) << d.name;
    // Not before the n-th tick of the timer's schedule after its start: between n - 1 and n
    // periods, n whole periods for a wait that begins on a tick.
    const double period = 1000.0 / GUI_TICK_RATE;
    EXPECT_GE(since(end), (std::floor(since(start) / period) + d.ticks) * period - 1.0) << d.name;
    EXPECT_LT(since(end) - since(start), 5000.0) << d.name;
  }
}

// The timer driven without its thread by a clock that every reading moves on by a thousandth
// of a period, delivering the ticks then due: a wait ends at the n-th tick of the timer's schedule
// after it begins, not a whole number of periods after it (a held button's 1-tick wait after
// a redraw ends at the next tick), and not on the ticks a late timer owed from before it.
uint32_t g_clock = 0;
uint32_t SteppingClock() {
  g_clock += OV_TimerPeriod / 1000;
  OV_TimerTick(g_clock);
  return g_clock;
}

TEST_F(Ticks, WaitsEndOnTheTicksOfTheTimersSchedule) {
  Script("wait 100000\nend none");
  // Each wait here lasts less than the 20 ms an idle pass may sleep, which this clock would
  // not see pass.
  const struct {
    int32_t ticks;
    double begins;  // periods after the timer's last tick
    int32_t owed;   // ticks it owes at the wait's start, paid at its first reading of the clock
    double lasts;   // periods
  } cases[] = {
      {1, 0.5, 0, 0.5},
      {1, 0.9, 0, 0.1},
      {2, 0.9, 0, 1.1},
      {2, 0.9, 5, 1.1},
      {1, 0.2, 12, 0.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ticks) + " ticks, begun " + std::to_string(c.begins) + " periods in, " +
                 std::to_string(c.owed) + " owed");
    g_clock = 0;
    OV_TimerClockSource = SteppingClock;
    ASSERT_EQ(OV_TimerPrepare(GUI_Tick, GUI_TICK_RATE), 1);
    const uint32_t period = OV_TimerPeriod, step = period / 1000;
    const uint32_t start = static_cast<uint32_t>(g_clock + (c.owed + c.begins) * period);
    g_clock = start - step;  // the wait's first reading is its start
    GUI_Delay(c.ticks);
    const double lasted = static_cast<double>(g_clock - start) / period;
    EXPECT_GE(lasted, c.lasts - 0.001);
    EXPECT_LE(lasted, c.lasts + 0.01);
    EXPECT_GE(gui_ticks, c.ticks);
    OV_TimerStop();
  }
}

TEST_F(Ticks, StoppedTimerCountsNoMore) {
  GUI_StartTimer();
  GUI_Delay(14);
  GUI_StopTimer();
  const int32_t stopped = gui_ticks;
  Sleep(60);
  EXPECT_EQ(gui_ticks, stopped);
}

TEST_F(Ticks, DelayOrKeyReturnsAtOnceWhenAKeyWaitsAndLeavesIt) {
  GUI_StartTimer();
  Script("wait 1000\nend none");
  OV_PutKey(65);
  const auto start = std::chrono::steady_clock::now();
  GUI_DelayOrKey(700);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(PL_ScriptPendingSteps(), 1000);
  ASSERT_EQ(OV_KeyHit(), 1);
  EXPECT_EQ(OV_GetKey(), 65);
}

TEST_F(Ticks, DelayOrKeyEndsOnAKeyTypedWhileItWaits) {
  GUI_StartTimer();
  Script("wait 3\nkey A\nwait 1000\nend none");
  GUI_DelayOrKey(7000);  // 100 s unless the key ends it
  ASSERT_EQ(OV_KeyHit(), 1);
  EXPECT_EQ(OV_GetKey(), 'A');
  EXPECT_GT(PL_ScriptPendingSteps(), 900);
}

// The wait after a held button's first step: it ends at the release, and says whether the
// button was held all through.
TEST_F(Ticks, DelayWhileHeldEndsAtTheRelease) {
  GUI_StartTimer();
  Script("mouse 0 0 L\nwait 2\nmouse 0 0 -\nwait 1000\nend none");
  OV_ProcessMessages();
  ASSERT_EQ(OV_MouseButtons, 1);
  EXPECT_FALSE(GUI_DelayWhileHeld(7000));  // 100 s unless the release ends it
  EXPECT_EQ(PL_ScriptPendingSteps(), 1000);
  PL_ScriptClear();
  Script("mouse 0 0 R\nwait 1000\nend none");
  OV_ProcessMessages();
  EXPECT_TRUE(GUI_DelayWhileHeld(3));
  EXPECT_GE(gui_ticks, 3);
  EXPECT_FALSE(GUI_DelayWhileHeld(0));
}

TEST_F(Ticks, WaitsEndWhenTheWindowIsClosed) {
  // No timer: only the close can end these waits; the button stays held throughout.
  Script("mouse 0 0 L\nwait 2\nclose\nwait 1000\nend none");
  GUI_Delay(100);
  EXPECT_FALSE(IsWindow(OV_MainWindow));
  GUI_DelayOrKey(100);
  GUI_Delay(100);
  ASSERT_NE(OV_MouseButtons, 0);
  OV_WaitMouseRelease();
  EXPECT_EQ(OV_QuitRequested, 1);
  EXPECT_GT(PL_ScriptPendingSteps(), 990);
}

}  // namespace
