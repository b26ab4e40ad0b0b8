// The room and game control built-ins over a small room table: requests
// recorded in the new-room value (and refused while the game ends), the
// room order's ends, game_end's exit code and line, sleep's cap and the
// timer period.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/room/RoomSwitch.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/Runner.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/datafile/GameOptions.h"
#include "tests/support/builtin_call.h"

namespace room_control_test {

namespace {

class RoomControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Room_InitTables();
    for (int32_t i = 0; i < 3; ++i) Room_SetSlot(i, new CRoom(), ("rm_" + std::to_string(i)).c_str());
    const int32_t order[] = {0, 1, 2};
    Room_LoadOrder(order, 3);
    Room_SetCurrent(nullptr, 0);
    Run_NewRoom = ROOM_NONE;
    // Errors go to the console, not to a dialog that could end the test process's game.
    headless_ = Options_Headless;
    Options_Headless = true;
  }
  void TearDown() override {
    Options_Headless = headless_;
    Room_InitTables();
    Room_SetCurrent(nullptr, -1);
    Run_NewRoom = ROOM_NONE;
    Runner_ExitCode = 0;
  }
  static RValue Call(const char* name, std::initializer_list<double> args = {}) {
    return CallBuiltin(name, std::vector<CValue>(args.begin(), args.end())).v;  // reals only: nothing to free
  }
  bool headless_ = false;
};

TEST_F(RoomControlTest, RequestsAreRecordedCheckedAndRefusedWhileEnding) {
  CConsoleCapture capture;
  Call("room_goto", {2});
  EXPECT_EQ(Run_NewRoom, 2);
  Call("room_goto", {1});
  EXPECT_EQ(Run_NewRoom, 1);  // the last request of a step wins
  Room_SetCurrent(nullptr, 1);
  Call("room_restart");
  EXPECT_EQ(Run_NewRoom, 1);
  Room_Hooks.requestChange(0);  // "room = 0" in a script
  EXPECT_EQ(Run_NewRoom, 0);

  // No room at the index: reported, and the game ends.
  Call("room_goto", {7});
  EXPECT_EQ(Run_NewRoom, ROOM_ABORT_GAME);
  EXPECT_NE(capture.Text().find("Unexisting room number: 7"), std::string::npos);

  // Ending: no room change is taken any more.
  for (int32_t ending : {ROOM_END_GAME, ROOM_ABORT_GAME}) {
    capture.Clear();
    Run_NewRoom = ending;
    Call("room_goto", {0});
    EXPECT_EQ(Run_NewRoom, ending);
    EXPECT_NE(capture.Text().find("Unable to change room when exiting the game\n"), std::string::npos);
  }
}

TEST_F(RoomControlTest, TheEndsOfTheRoomOrder) {
  struct Case {
    const char* name;
    double room;
    double expected;
  } const cases[] = {
      {"room_next", 0, 1}, {"room_next", 2, -1}, {"room_next", 9, -1},
      {"room_previous", 2, 1}, {"room_previous", 0, -1}, {"room_previous", -3, -1},
  };
  for (const Case& c : cases) {
    RValue r = Call(c.name, {c.room});
    EXPECT_EQ(RValue_AsReal(&r), c.expected) << c.name << "(" << c.room << ")";
  }

  CConsoleCapture capture;
  Room_SetCurrent(nullptr, 2);
  Call("room_goto_next");
  EXPECT_EQ(Run_NewRoom, ROOM_ABORT_GAME);
  EXPECT_NE(capture.Text().find("Moving to next room after the last room."), std::string::npos);
  Run_NewRoom = ROOM_NONE;
  Call("room_goto_previous");
  EXPECT_EQ(Run_NewRoom, 1);
  Room_SetCurrent(nullptr, 0);
  Run_NewRoom = ROOM_NONE;
  Call("room_goto_previous");
  EXPECT_EQ(Run_NewRoom, ROOM_ABORT_GAME);
  EXPECT_NE(capture.Text().find("Moving to previous room before the first room."), std::string::npos);
}

TEST_F(RoomControlTest, GameEndThenRoomGotoAndTheReverse) {
  CConsoleCapture capture;
  Call("room_goto", {1});
  Call("game_end", {3});
  EXPECT_EQ(Run_NewRoom, ROOM_END_GAME);
  EXPECT_EQ(Runner_ExitCode, 3);
  EXPECT_NE(capture.Text().find("###game_end###3\n"), std::string::npos);
  Call("room_goto", {2});
  EXPECT_EQ(Run_NewRoom, ROOM_END_GAME);
  EXPECT_NE(capture.Text().find("Unable to change room when exiting the game\n"), std::string::npos);

  // The direct forms compiled scripts call; without an argument the exit code stays.
  capture.Clear();
  game_end_direct(0, nullptr);
  EXPECT_NE(capture.Text().find("###game_end###3\n"), std::string::npos);
  RValue four;
  RValue_InitReal(&four, 4);
  game_end_direct(1, &four);
  EXPECT_EQ(Runner_ExitCode, 4);
  Run_NewRoom = ROOM_NONE;
  game_restart_direct();
  EXPECT_EQ(Run_NewRoom, ROOM_RESTART_GAME);
}

TEST_F(RoomControlTest, SleepIsCappedAtThreeSeconds) {
  CVirtualClock clock(1000);
  CClockOverride override(&clock);
  for (auto [ms, advance] : {std::pair<double, int64_t>{5000, 3000000}, {2, 2000}, {0, 0}, {-4, 0}}) {
    const int64_t before = clock.NowMicros();
    Call("sleep", {ms});
    EXPECT_EQ(clock.NowMicros() - before, advance) << ms;
  }
}

TEST_F(RoomControlTest, SchedulerResolutionSetAndUndone) {
  CConsoleCapture capture;
  const int32_t previous = Timer_GetResolution();
  Call("scheduler_resolution_set", {5});
  RValue r = Call("scheduler_resolution_get");
  EXPECT_EQ(RValue_AsReal(&r), 5.0);
  Call("scheduler_resolution_set", {0});
  r = Call("scheduler_resolution_get");
  EXPECT_EQ(RValue_AsReal(&r), -1.0);
  EXPECT_NE(capture.Text().find("Unsetting previous scheduler resolution of 5\n"), std::string::npos);
  if (previous > 0) Timer_SetResolution(previous);
}

}  // namespace

}  // namespace room_control_test
