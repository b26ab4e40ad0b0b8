// Support utilities: the clock and both sleeps on the virtual clock, path
// and number helpers and environment reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/Clock.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/MemoryManager.h"

namespace core_builtins_support_test {

namespace {

// Copies the text out and releases the block, so a test can compare results without leaking them.
// A null block reads as "(null)", since a std::string can't be built from a null pointer.
std::string Take(char* block) {
  std::string s = block ? block : "(null)";
  MemoryManager_Free(block);
  return s;
}

class ClockTest : public ::testing::Test {
 protected:
  // Declared before override_, so it exists when the override takes its address and is destroyed
  // after it.
  CVirtualClock clock_{1000000};
  CClockOverride override_{&clock_};
  // Runs once the override is in place, so the counter base is taken from the virtual clock's
  // 1000000.
  void SetUp() override { Timing_Init(); }
  void TearDown() override {
    // The margin and the pump hook are globals that outlive the fixture, so a test's changes are
    // undone here.
    Timing_SetSleepMargin(10);
    Timing_PumpMessages = nullptr;
  }
};

TEST_F(ClockTest, MicrosecondsCountFromInit) {
  EXPECT_EQ(Timing_CounterBase, 1000000);
  EXPECT_EQ(Timing_Microseconds(), 0);
  clock_.SleepMicros(250);
  EXPECT_EQ(Timing_Microseconds(), 250);
}

// Requests above 3 seconds are cut to 3000000 microseconds and negative ones sleep for nothing, in
// both modes.
TEST_F(ClockTest, SleepsAreCappedAndExact) {
  const struct {
    int64_t ask;
    bool precise;
    int64_t slept;
  } cases[] = {{5000000, false, 3000000}, {5000000, true, 3000000}, {12000, true, 12000},
               {12000, false, 12000},     {0, false, 0},            {-5, true, 0},
               {500, true, 500}};
  for (const auto& c : cases) {
    const int64_t before = Timing_Microseconds();
    Timing_Sleep(c.ask, c.precise);
    EXPECT_EQ(Timing_Microseconds() - before, c.slept) << c.ask << " precise " << c.precise;
  }
}

// At namespace scope so that the captureless lambda used as the hook can count in it.
int g_pumps = 0;

TEST_F(ClockTest, PreciseSleepWaitsToTheMarginThenSpinsPumping) {
  g_pumps = 0;
  Timing_PumpMessages = [] { ++g_pumps; };
  Timing_Sleep(12000, true);  // 2 ms on the timer, the rest spun
  EXPECT_GE(g_pumps, 1);
  // A negative margin is clamped to 0.
  Timing_SetSleepMargin(-4);
  EXPECT_EQ(Timing_SleepMargin, 0);
}

TEST(SupportUtil, PathsNumbersAndText) {
  const struct {
    const char* path;
    bool keep;
    const char* dir;
  } paths[] = {{"saves/slot1/data.ini", false, "saves/slot1"}, {"saves/slot1/data.ini", true, "saves/slot1/"},
               {"a\\b/c", false, "a\\b"},                     {"plain.txt", false, ""},
               {"plain.txt", true, ""},                        {"/root.txt", false, ""},
               {"/root.txt", true, "/"}};
  // Either slash counts as a separator, and the last one ends the directory: "a\b/c" gives "a\b".
  // Without keep, "/root.txt" gives the same empty text as a bare file name.
  for (const auto& p : paths) EXPECT_EQ(Take(FilePath_ExtractDirectory(p.path, p.keep)), p.dir) << p.path;

  const struct {
    uint32_t in, out;
  } powers[] = {{0, 0}, {1, 1}, {3, 4}, {1024, 1024}, {1025, 2048}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
  // Powers of two map to themselves. Above 0x80000000 the next power, 2^32, doesn't fit in 32 bits
  // and the result is 0.
  for (const auto& p : powers) EXPECT_EQ(Math_NextPowerOfTwo(p.in), p.out) << p.in;

  EXPECT_FALSE(ReturnFalse());
  EXPECT_EQ(Take(String_WideToNarrow(u"abc")), "abc");
  EXPECT_EQ(Take(String_WideToNarrow(u"\u0141")), "A");  // low 8 bits only
  setenv("ROADTRIP_TEST_ENV", "v\xC3\xA9", 1);
  EXPECT_EQ(Take(Env_GetVariable("ROADTRIP_TEST_ENV")), "v\xC3\xA9");
  unsetenv("ROADTRIP_TEST_ENV");
  // An unset variable gives null, not an empty block, so there is nothing for Take to free.
  EXPECT_EQ(Env_GetVariable("ROADTRIP_TEST_ENV"), nullptr);
}

TEST(SupportUtil, DummyConsoleIsSilentAndAvailable) {
  ASSERT_EQ(InfoConsole, &DummyConsole_Instance);
  EXPECT_TRUE(InfoConsole->IsAvailable());
  InfoConsole->Output("%s %d", "nothing", 1);
}

}  // namespace

}  // namespace core_builtins_support_test
