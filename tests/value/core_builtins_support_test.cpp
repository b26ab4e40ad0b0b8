// Support utilities: the clock and both sleeps on the virtual clock, path
// and number helpers, environment reads, and the CSV reader over a fake
// file and grid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "engine/platform/Clock.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/MemoryManager.h"

namespace core_builtins_support_test {

namespace {

std::string Take(char* block) {
  std::string s = block ? block : "(null)";
  MemoryManager_Free(block);
  return s;
}

class ClockTest : public ::testing::Test {
 protected:
  CVirtualClock clock_{1000000};
  CClockOverride override_{&clock_};
  void SetUp() override { Timing_Init(); }
  void TearDown() override {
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

int g_pumps = 0;

TEST_F(ClockTest, PreciseSleepWaitsToTheMarginThenSpinsPumping) {
  g_pumps = 0;
  Timing_PumpMessages = [] { ++g_pumps; };
  Timing_Sleep(12000, true);  // 2 ms on the timer, the rest spun
  EXPECT_GE(g_pumps, 1);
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
  for (const auto& p : paths) EXPECT_EQ(Take(FilePath_ExtractDirectory(p.path, p.keep)), p.dir) << p.path;

  const struct {
    uint32_t in, out;
  } powers[] = {{0, 0}, {1, 1}, {3, 4}, {1024, 1024}, {1025, 2048}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
  for (const auto& p : powers) EXPECT_EQ(Math_NextPowerOfTwo(p.in), p.out) << p.in;

  EXPECT_FALSE(ReturnFalse());
  EXPECT_EQ(Take(String_WideToNarrow(u"abc")), "abc");
  EXPECT_EQ(Take(String_WideToNarrow(u"\u0141")), "A");  // low 8 bits only
  setenv("ROADTRIP_TEST_ENV", "v\xC3\xA9", 1);
  EXPECT_EQ(Take(Env_GetVariable("ROADTRIP_TEST_ENV")), "v\xC3\xA9");
  unsetenv("ROADTRIP_TEST_ENV");
  EXPECT_EQ(Env_GetVariable("ROADTRIP_TEST_ENV"), nullptr);
}

TEST(SupportUtil, DummyConsoleIsSilentAndAvailable) {
  ASSERT_EQ(InfoConsole, &DummyConsole_Instance);
  EXPECT_TRUE(InfoConsole->IsAvailable());
  InfoConsole->Output("%s %d", "nothing", 1);
}

// A fake file store and grid for the CSV reader.
std::map<std::string, std::string> g_files;
struct FakeGrid {
  int32_t width = 0, height = 0;
  std::map<std::pair<int32_t, int32_t>, std::string> cells;
};
FakeGrid g_grid;
bool g_gridMade = false;

class CsvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_files.clear();
    g_grid = FakeGrid();
    g_gridMade = false;
    Csv_Hooks.readFile = [](const char* name, int32_t* length) -> char* {
      auto it = g_files.find(name);
      if (it == g_files.end()) return nullptr;
      auto* block = static_cast<char*>(MemoryManager_Allocate(it->second.size() + 1, __FILE__, __LINE__, false));
      std::memcpy(block, it->second.data(), it->second.size());
      block[it->second.size()] = '\0';
      *length = static_cast<int32_t>(it->second.size());
      return block;
    };
    Csv_Hooks.gridCreate = [](int32_t w, int32_t h) {
      g_grid.width = w;
      g_grid.height = h;
      g_gridMade = true;
      return 3;
    };
    Csv_Hooks.gridSetCellString = [](int32_t grid, int32_t x, int32_t y, const char* text) {
      ASSERT_EQ(grid, 3);
      ASSERT_GE(x, 0);
      ASSERT_LT(x, g_grid.width);
      ASSERT_GE(y, 0);
      ASSERT_LT(y, g_grid.height);
      g_grid.cells[{x, y}] = text;
    };
  }
  void TearDown() override { Csv_Hooks = {}; }
};

TEST_F(CsvTest, QuotedFieldsLineEndsAndWidth) {
  g_files["t.csv"] = "a,\"b,c\",d\r\n\"say \"\"hi\"\"\",2,3,extra\r\n\r\n";
  EXPECT_EQ(Csv_LoadToGrid("t.csv"), 3);
  EXPECT_EQ(g_grid.width, 3);
  EXPECT_EQ(g_grid.height, 2);  // no empty row for the trailing \r\n\r\n
  EXPECT_EQ((g_grid.cells[{1, 0}]), "b,c");
  EXPECT_EQ((g_grid.cells[{0, 1}]), "say \"hi\"");
  EXPECT_EQ((g_grid.cells[{2, 1}]), "3");
  EXPECT_EQ(g_grid.cells.count({3, 1}), 0u);  // beyond the width: dropped
}

TEST_F(CsvTest, LineEndsInsideQuotesAndBareEnds) {
  g_files["q.csv"] = "\"two\nlines\",x\nlast,y";
  EXPECT_EQ(Csv_LoadToGrid("q.csv"), 3);
  EXPECT_EQ(g_grid.height, 2);
  EXPECT_EQ((g_grid.cells[{0, 0}]), "two\nlines");
  EXPECT_EQ((g_grid.cells[{0, 1}]), "last");
  g_files["cr.csv"] = "a\rb\n\nc";
  EXPECT_EQ(Csv_LoadToGrid("cr.csv"), 3);
  EXPECT_EQ(g_grid.height, 3);
  EXPECT_EQ((g_grid.cells[{0, 2}]), "c");
}

TEST_F(CsvTest, MissingEmptyOrZeroLedFilesGiveMinusOne) {
  EXPECT_EQ(Csv_LoadToGrid("none.csv"), -1);
  g_files["empty.csv"] = "";
  EXPECT_EQ(Csv_LoadToGrid("empty.csv"), -1);
  g_files["zero.csv"] = std::string("\0abc", 4);
  EXPECT_EQ(Csv_LoadToGrid("zero.csv"), -1);
  g_files["blank.csv"] = "\r\n\n";
  EXPECT_EQ(Csv_LoadToGrid("blank.csv"), -1);
  EXPECT_FALSE(g_gridMade);
  g_files["open.csv"] = "\"never closed,1";
  EXPECT_EQ(Csv_LoadToGrid("open.csv"), 3);
  EXPECT_EQ((g_grid.cells[{0, 0}]), "never closed,1");
}

}  // namespace

}  // namespace core_builtins_support_test
