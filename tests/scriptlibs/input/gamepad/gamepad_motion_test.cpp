// The gamepad motion record over library frames, against a fake Steam
// motion read, and input_motion_data_get.
#include <string>

#include "engine/script/BuiltinTable.h"
#include "scriptlibs/input/gamepad/InputGamepadMotion.h"
#include "tests/scriptlibs/input/players/players_fixture.h"

namespace gamepad_motion_test {

// What the fake Steam read answers, and how often it was asked.
inline CValue g_answer;
// Counting the reads lets a test tell a remembered result from a fresh one, which the returned
// values alone could not show.
inline int32_t g_reads = 0;
// Ignores the handle it is given and answers every pad with g_answer, so a test changes the answer
// between ticks to give two pads different data.
void FakeMotionRead(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  ++g_reads;
  RValue_Assign(result, &g_answer.v);
}
// A script wrapper, because the motion record is constructed through the script call frame f. Its
// one argument is the slot.
QXL_SCRIPT(gamepad_motion_test_new) { f.Return(f.New(qxl_id___input_class_gamepad_motion, {f.Arg(0)})); }
// Takes the place of a player's motion getter and returns that player's index, so the result shows
// which player was asked.
QXL_SCRIPT(gamepad_motion_test_player_motion) { f.Return(InputMember(f.SelfValue(), "__index")); }

namespace {

class GamepadMotionTest : public InputPlayersTest {
 protected:
  void SetUp() override {
    InputPlayersTest::SetUp();
    // The builtin is registered only when it is not found, since the table outlasts a single test
    // and this runs before each one.
    if (BuiltinFunction_IndexOf("steam_input_get_motion_data") < 0) {
      BuiltinFunction_Register("steam_input_get_motion_data", &FakeMotionRead, 1);
      ScriptRegistry_UseWithoutDataFile();
    }
    // The globals are shared by all tests, so the answer and the count are reset here before the
    // library starts.
    g_answer = CValue();
    g_reads = 0;
    CConsoleCapture quiet;
    Start();
    // Both input gates are opened and the frame number is fixed at 1, so a test that wants a
    // blocked tick has to close a gate itself.
    Put(state_, "__game_input_allowed", CValue(true));
    Put(state_, "__cleared", CValue(false));
    Put(state_, "__frame", CValue(1));
  }
  void TearDown() override {
    // The global lets go of its struct before the base fixture is torn down, so no script value is
    // held past the end of the test.
    g_answer = CValue();
    InputPlayersTest::TearDown();
  }
  static void Put(const CValue& s, const char* name, const CValue& v) {
    CallBuiltin("variable_struct_set", {s, CValue(name), v});
  }
  // A pad in the slot with this Steam handle, and a motion record for it.
  CValue Record(int32_t slot, const CValue& handle) {
    // The handle is stored on the pad before the motion record is made for that slot. An empty
    // handle stands for a pad that Steam does not know.
    Put(PutPad(slot, {}), "__steam_handle", handle);
    return Run(qxl_Script_gamepad_motion_test_new, {CValue(slot)});
  }
  // Steam's answer: every member 0 but the ones given.
  static CValue Answer(std::vector<std::pair<const char*, double>> members) {
    CValue s = CValue::NewStruct();
    // All six members are present before the given ones overwrite theirs, so an answer never lacks
    // a member.
    for (const char* m : {"pos_accel_x", "pos_accel_y", "pos_accel_z", "rot_vel_x", "rot_vel_y", "rot_vel_z"})
      Put(s, m, CValue(0.0));
    for (const auto& [name, value] : members) Put(s, name, CValue(value));
    return s;
  }
  // Lists the three accelerations and then the three angular velocities, each as x, y, z. The
  // expected vectors in the tests follow this order.
  static std::vector<double> Values(const CValue& data) {
    std::vector<double> out;
    for (const char* m : {"acceleration_x", "acceleration_y", "acceleration_z", "angular_velocity_x",
                          "angular_velocity_y", "angular_velocity_z"})
      out.push_back(InputMember(data, m).Real());
    return out;
  }
  static CValue Tick(const CValue& record) { return CallOn(record, var___tick); }
  // A record reads Steam at most once per frame number, so a test must call this before a new
  // answer can show.
  void NextFrame() { Put(state_, "__frame", InputMember(state_, "__frame") + 1); }
};

// At rest the acceleration is -1 on y and everything else is 0.
const std::vector<double> kRest = {0, -1, 0, 0, 0, 0};

TEST_F(GamepadMotionTest, NoHandleReadsRestValuesAndOneFrameMakesOneRead) {
  const CValue none = Record(0, CValue());
  EXPECT_EQ(Values(Tick(none)), kRest);
  NextFrame();
  EXPECT_EQ(Values(Tick(none)), kRest);
  // Two ticks in different frames made no read at all, so a missing handle is settled before Steam
  // is asked.
  EXPECT_EQ(g_reads, 0);

  const CValue pad = Record(1, CValue(55));
  g_answer = Answer({{"pos_accel_x", 16384}});
  EXPECT_EQ(Values(Tick(pad)), (std::vector<double>{1, 0, 0, 0, 0, 0}));
  // The answer changes but the frame does not, so the next tick must still return the earlier
  // values and leave the count at 1.
  g_answer = Answer({});
  EXPECT_EQ(Values(Tick(pad)), (std::vector<double>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(g_reads, 1);
  NextFrame();
  // An all-zero answer gives zeros, including 0 and not -1 for acceleration y. The rest values do
  // not replace a real reading.
  EXPECT_EQ(Values(Tick(pad)), (std::vector<double>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(g_reads, 2);
}

TEST_F(GamepadMotionTest, SteamAxesTurnIntoTheLibrarysUnits) {
  // Acceleration is divided by 16384 and rotation by 2949.12, so 8192 becomes a half. Acceleration
  // y and z change sign. Steam's rotation z becomes -y and its rotation y becomes -z, while both x
  // axes pass straight through.
  struct Case {
    std::vector<std::pair<const char*, double>> steam;
    std::vector<double> want;
  } cases[] = {
      {{{"pos_accel_y", 16384}, {"rot_vel_z", 2949.12}}, {0, -1, 0, 0, -1, 0}},
      {{{"rot_vel_y", 2949.12}}, {0, 0, 0, 0, 0, -1}},
      {{{"pos_accel_z", 8192}, {"rot_vel_x", 1474.56}}, {0, 0, -0.5, 0.5, 0, 0}},
  };
  const CValue pad = Record(0, CValue(9));
  for (const Case& c : cases) {
    // The frame must advance first, or the record would return the previous case's values without
    // reading the new answer.
    NextFrame();
    g_answer = Answer(c.steam);
    EXPECT_EQ(Values(Tick(pad)), c.want) << c.steam.front().first;
  }
}

TEST_F(GamepadMotionTest, ABlockedTickReadsNothingAndLeavesTheFrameReadable) {
  const CValue pad = Record(0, CValue(9));
  g_answer = Answer({{"rot_vel_x", 2949.12}});
  // The two gates are tried one at a time, and each alone is enough to give the rest values
  // without a read.
  Put(state_, "__cleared", CValue(true));
  EXPECT_EQ(Values(Tick(pad)), kRest);
  Put(state_, "__cleared", CValue(false));
  Put(state_, "__game_input_allowed", CValue(false));
  EXPECT_EQ(Values(Tick(pad)), kRest);
  EXPECT_EQ(g_reads, 0);
  Put(state_, "__game_input_allowed", CValue(true));
  // The frame number has not moved since the blocked ticks, so this read proves that they did not
  // use up the frame's one read.
  EXPECT_EQ(Values(Tick(pad)), (std::vector<double>{0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(g_reads, 1);
}

TEST_F(GamepadMotionTest, ANonStructAnswerAndTheSharedStruct) {
  const CValue first = Record(0, CValue(9));
  const CValue second = Record(1, CValue(10));
  // An answer that is not a struct comes back as undefined on the tick that read it. A second tick
  // in the same frame gives the rest values and does not ask again.
  g_answer = CValue(-4);
  EXPECT_TRUE(Tick(first).IsUndefined());
  EXPECT_EQ(Values(Tick(first)), kRest);
  EXPECT_EQ(g_reads, 1);

  NextFrame();
  g_answer = Answer({{"pos_accel_x", 16384}});
  const CValue a = Tick(first);
  g_answer = Answer({{"pos_accel_x", -16384}});
  const CValue b = Tick(second);
  // Both records return the same struct, so the second tick overwrites what the first returned: a
  // held 1 and now shows -1. A caller that wants to keep the values has to copy them before
  // another tick.
  EXPECT_EQ(a.Obj(), b.Obj());
  EXPECT_EQ(InputMember(a, "acceleration_x").Real(), -1);
}

TEST_F(GamepadMotionTest, ThePublicFunctionAsksAPlayer) {
  // Every player gets the same getter, so only the index tells the answers apart.
  for (int32_t p = 0; p < 4; ++p)
    Put(Player(p), "__motion_data_get", CValue::Method(&qxl_Script_gamepad_motion_test_player_motion, nullptr));
  // Without an argument player 0 is asked, and 2.5 is taken as player 2.
  EXPECT_EQ(Run(qxl_Script_input_motion_data_get).Real(), 0);
  EXPECT_EQ(Run(qxl_Script_input_motion_data_get, {CValue(2.5)}).Real(), 2);
  // An index below 0 and one at or above the player count raise errors with different texts; 4 is
  // the first index too large for four players.
  EXPECT_NE(
      MessageOf([] { Run(qxl_Script_input_motion_data_get, {CValue(-1)}); }).find("Invalid player index provided (-1)"),
      std::string::npos);
  EXPECT_NE(MessageOf([] {
              Run(qxl_Script_input_motion_data_get, {CValue(4)});
            }).find("Player index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS"),
            std::string::npos);
}

}  // namespace

}  // namespace gamepad_motion_test
