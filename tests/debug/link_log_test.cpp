// The debugger's log queue and console block: the 4,096-line cap, the
// 511-character cut, capacity growth with entries intact, draining, the
// quiet option and the console block's limit.
#include <string>

#include "engine/debug/link/DebugLog.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/Runner.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/DataFile.h"
#include "tests/debug/link_fixture.h"

namespace link_log_test {

using linktest::ReplyBuffer;
using linktest::WireReader;

// Lines go in through Debug_LogCapture or the Misc_Hooks capture hook, and come back out through
// the entry accessors or by decoding what a write call put into a reply buffer. Queue and console
// text are shared by the whole process, so the fixture resets them on both sides of a test; the
// counts and indexes below rely on that empty start. Writing also empties what it sends, so
// anything to be inspected in place must be read before the write.
class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override { DebugLog_Reset(); }
  void TearDown() override { DebugLog_Reset(); }
};

TEST_F(DebugLogTest, TheQueueHolds4096LinesAndDropsTheRest) {
  // The loop queues one line too many, numbers 0 to 4096. Entry 4095 keeping its own text shows
  // that the newest line is refused, not the oldest pushed out.
  for (int32_t i = 0; i < kDebugLogMaxLines + 1; ++i) Debug_LogCapture(DEBUG_LOG_MESSAGE, "line %d", i);
  EXPECT_EQ(DebugLog_Count(), 4096);
  ASSERT_NE(DebugLog_Entry(4095), nullptr);
  EXPECT_STREQ(DebugLog_Entry(4095)->text, "line 4095");
  EXPECT_EQ(DebugLog_Entry(4096), nullptr);
}

TEST_F(DebugLogTest, ALongMessageKeeps511Characters) {
  const std::string text(600, 'q');
  Debug_LogCapture(DEBUG_LOG_MESSAGE, "%s", text.c_str());
  ASSERT_EQ(DebugLog_Count(), 1);
  EXPECT_EQ(std::string(DebugLog_Entry(0)->text), text.substr(0, 511));
}

TEST_F(DebugLogTest, CapacityDoublesWithEntriesIntact) {
  // Lines queued -> capacity: it doubles one line before it would fill.
  const struct {
    int32_t lines;
    int32_t capacity;
  } kCases[] = {{1, 64}, {63, 64}, {64, 128}, {127, 128}, {128, 256}, {300, 512}};
  // Carries over between rows, so each row gives a running total: the row for 64 adds a single
  // line to the 63 before it and sees the capacity jump.
  int32_t queued = 0;
  for (const auto& c : kCases) {
    for (; queued < c.lines; ++queued) Debug_LogCapture(DEBUG_LOG_GAME_FLOW, "entry %d", queued);
    EXPECT_EQ(DebugLog_Capacity(), c.capacity) << c.lines;
    // Entry 0 was queued before any doubling, so checking it again at each size shows that growth
    // keeps the old text and type.
    EXPECT_STREQ(DebugLog_Entry(0)->text, "entry 0");
    EXPECT_EQ(DebugLog_Entry(0)->type, DEBUG_LOG_GAME_FLOW);
    EXPECT_STREQ(DebugLog_Entry(c.lines - 1)->text, ("entry " + std::to_string(c.lines - 1)).c_str());
  }
}

TEST_F(DebugLogTest, ADrainSendsTheLinesOldestFirstAndTheQueueTakesNewOnesAtOnce) {
  for (int32_t i = 0; i < kDebugLogMaxLines + 5; ++i) Debug_LogCapture(DEBUG_LOG_GRAPHICS, "old %d", i);
  ReplyBuffer reply;
  DebugLog_WriteQueue(reply.get());
  WireReader first = reply.Read();
  EXPECT_EQ(first.U16(), 4096);
  EXPECT_EQ(first.U16(), DEBUG_LOG_GRAPHICS);
  // "old 0" has five characters; the sixth is its terminating zero.
  EXPECT_EQ(first.U32(), 6u);
  EXPECT_EQ(first.Get<char>(), 'o');
  EXPECT_EQ(DebugLog_Count(), 0);
  // 4,096 lines need 8,192 slots, because the array doubles one line before it would fill.
  EXPECT_EQ(DebugLog_Capacity(), 8192);  // the array keeps its capacity

  Debug_LogCapture(DEBUG_LOG_MESSAGE, "%s", "fresh");
  reply.Rewind();
  DebugLog_WriteQueue(reply.get());
  WireReader second = reply.Read();
  EXPECT_EQ(second.U16(), 1);
  EXPECT_EQ(second.U16(), DEBUG_LOG_MESSAGE);
  EXPECT_EQ(second.String(), "fresh");
  EXPECT_EQ(second.Left(), 0u);
}

TEST_F(DebugLogTest, TheQuietOptionCapturesNothing) {
  const uint8_t saved = GameData_Header.debuggerFlags;
  GameData_Header.debuggerFlags = 1;
  ASSERT_NE(Misc_Hooks.debugLogCapture, nullptr);
  Misc_Hooks.debugLogCapture(DEBUG_LOG_MESSAGE, "hidden");
  Game_RequestRestart();
  EXPECT_EQ(DebugLog_Count(), 0);
  GameData_Header.debuggerFlags = saved;
  Misc_Hooks.debugLogCapture(DEBUG_LOG_MESSAGE, "shown %d");  // a text, never a format
  Game_RequestRestart();
  // Withdraws the room change left pending by the restart requests, so that it does not outlive
  // this test.
  Run_NewRoom = ROOM_NONE;
  ASSERT_EQ(DebugLog_Count(), 2);
  EXPECT_STREQ(DebugLog_Entry(0)->text, "shown %d");
  EXPECT_STREQ(DebugLog_Entry(1)->text, "Game restarted");
  EXPECT_EQ(DebugLog_Entry(1)->type, DEBUG_LOG_GAME_FLOW);
}

TEST_F(DebugLogTest, TheConsoleBlockDropsTextPastItsLimitAndEmptiesWhenSent) {
  ReplyBuffer reply;
  DebugLog_WriteConsoleText(reply.get());  // never made: an empty text
  EXPECT_EQ(reply.Read().String(), "");

  const std::string chunk(10000, 'c');
  // Three chunks make 30,000 characters and leave room for 2,766. Text that does not fit is
  // refused whole, so the shorter text after it still finds that room.
  for (int i = 0; i < 3; ++i) Debug_AppendConsoleText(chunk.c_str());
  Debug_AppendConsoleText(std::string(2767, 'x').c_str());  // 32,767 > 32,766: dropped
  Debug_AppendConsoleText(std::string(2766, 'y').c_str());  // exactly 32,766: kept
  EXPECT_EQ(DebugLog_ConsoleLength(), 32766);
  reply.Rewind();
  DebugLog_WriteConsoleText(reply.get());
  WireReader r = reply.Read();
  const std::string text = r.String();
  EXPECT_EQ(text.size(), 32766u);
  EXPECT_EQ(text.back(), 'y');
  EXPECT_EQ(DebugLog_ConsoleLength(), 0);
}

}  // namespace link_log_test
