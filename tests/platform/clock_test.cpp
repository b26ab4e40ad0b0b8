// The virtual clock moves only by sleeps and by exactly what was asked; the
// real clock never goes back; the process clock can be swapped and restored.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/platform/Backend.h"
#include "engine/platform/Clock.h"

namespace clock_test {

// The rows share one clock, so each expected time builds on the row before: 500 + 1 = 501, 501 +
// 16667 = 17168, and 3000000 more gives 3017168. Reordering rows changes the expected values.
TEST(VirtualClock, ReadsDoNotAdvanceAndSleepsAdvanceExactly) {
  struct Step { int64_t sleep; int64_t expect; };
  const Step steps[] = {
      {0, 500},              // nothing for zero
      {-40, 500},            // nor for a negative time
      {1, 501},
      {16667, 17168},
      {3000000, 3017168},
  };
  CVirtualClock clock(500);
  EXPECT_EQ(clock.NowMicros(), 500);
  for (const Step& s : steps) {
    clock.SleepMicros(s.sleep);
    EXPECT_EQ(clock.NowMicros(), s.expect) << "after sleeping " << s.sleep;
    EXPECT_EQ(clock.NowMicros(), s.expect) << "a second read moved the clock";
  }
}

// The first sleep asks for 100 with only 10 left before the largest value, and the second starts
// at the limit itself. A plain signed addition would overflow in both, which C++ leaves undefined.
TEST(VirtualClock, SaturatesInsteadOfWrapping) {
  CVirtualClock clock(INT64_MAX - 10);
  clock.SleepMicros(100);
  EXPECT_EQ(clock.NowMicros(), INT64_MAX);
  clock.SleepMicros(INT64_MAX);
  EXPECT_EQ(clock.NowMicros(), INT64_MAX);
}

// The total must be exactly 60000. An unguarded read, add and write would lose sleeps when two
// threads overlap, and the sum would fall short.
TEST(VirtualClock, ConcurrentSleepsAllCount) {
  CVirtualClock clock;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&clock] {
      for (int i = 0; i < 5000; ++i) clock.SleepMicros(3);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(clock.NowMicros(), 4 * 5000 * 3);
}

TEST(RealClock, IsMonotonicAndSleepsAtLeastTheTimeAsked) {
  CRealClock clock;
  int64_t previous = clock.NowMicros();
  for (int i = 0; i < 10000; ++i) {
    const int64_t now = clock.NowMicros();
    ASSERT_GE(now, previous);
    previous = now;
  }
  const int64_t before = clock.NowMicros();
  clock.SleepMicros(2000);
  EXPECT_GE(clock.NowMicros() - before, 2000);
  const int64_t beforeNothing = clock.NowMicros();
  clock.SleepMicros(-5000000);  // returns at once
  // One second is loose enough for a busy machine, yet well below the five seconds that sleeping
  // the magnitude would take.
  EXPECT_LT(clock.NowMicros() - beforeNothing, 1000000);
}

TEST(ProcessClock, HeadlessDefaultIsVirtual) {
  ASSERT_EQ(Platform_Backend(), PlatformBackend::Headless);
  const int64_t start = Platform_ClockNow();
  EXPECT_EQ(Platform_ClockNow(), start);
  Platform_ClockSleep(12345);
  EXPECT_EQ(Platform_ClockNow(), start + 12345);
}

// Each override puts back the clock that was installed before it, not the process default, so
// nested scopes unwind in steps: real to outer, then outer to original.
TEST(ProcessClock, OverrideInstallsAndRestores) {
  CClock* const original = &Platform_Clock();
  CVirtualClock outer(1000);
  {
    CClockOverride useOuter(&outer);
    EXPECT_EQ(&Platform_Clock(), &outer);
    Platform_ClockSleep(250);
    EXPECT_EQ(outer.NowMicros(), 1250);
    // Declared outside the inner block so that the clock outlives the override pointing at it.
    CRealClock real;
    {
      CClockOverride useReal(&real);
      EXPECT_EQ(&Platform_Clock(), &real);
    }
    EXPECT_EQ(&Platform_Clock(), &outer);
    EXPECT_EQ(Platform_ClockNow(), 1250);
  }
  EXPECT_EQ(&Platform_Clock(), original);
}

}  // namespace clock_test
