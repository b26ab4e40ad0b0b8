// One frame of joining over the real system tick: connected players (ghosts
// here, always connected) fall into free lower slots in one frame, the
// slots above the maximum lose their sources, a leave verb that is no
// basic verb stops every frame, the keyboard joins, leaves and aborts by
// scripted key presses, and the press that joins is never seen again.
#include <string>

#include "scriptlibs/input/players/InputPlayerPublic.h"
#include "scriptlibs/input/sources/InputJoin.h"
#include "tests/scriptlibs/input/sources/sources_fixture.h"

namespace join_tick_test {

// The abort script has no fixture to write to, so it counts here, and EnterJoin sets the count
// back to 0.
int g_aborts = 0;
QXL_SCRIPT(input_join_test_abort) { ++g_aborts; }

class JoinTickTest : public InputSourcesTest {
 protected:
  void SetUp() override {
    InputSourcesTest::SetUp();
    // The mode is written straight into the state, so the setter's entry action and its storing of
    // the previous mode do not run. Tests that need those call EnterJoin.
    SetState("__source_mode", CValue(1));
  }
  // The ghost flags of the four slots, as "0101", and each record's own index.
  std::string Ghosts() const {
    std::string out;
    for (int32_t p = 0; p < 4; ++p) {
      out += InputMember(Player(p), "__ghost").Bool() ? "1" : "0";
      // Moving a player swaps what the slots hold, so every reading also checks that the record in
      // slot p still carries index p.
      EXPECT_EQ(InputMember(Player(p), "__index").Real(), p);
    }
    return out;
  }
  std::string TracedTick() {
    // The capture covers just this one tick, and its text is copied out before it is destroyed.
    CConsoleCapture capture;
    Tick();
    return capture.Text();
  }
  // Escape is "cancel" and A is "accept" in every player's keyboard profile.
  void BindKeys() {
    // Each player has its own profiles, so all four are bound and the keys mean the same whichever
    // slot the keyboard joins.
    for (int32_t p = 0; p < 4; ++p) {
      const CValue profile = InputMember(InputMember(Player(p), "__profiles_dict"), "keyboard_and_mouse");
      CallBuiltin("array_set", {InputMember(profile, "cancel"), CValue(0), Key(27)});
      CallBuiltin("array_set", {InputMember(profile, "accept"), CValue(0), Key(65)});
    }
  }
  // Joining entered from hotswap, as the mode setter enters it.
  void EnterJoin(const CValue& min, const CValue& callback) {
    // The setter acts only on a change of mode. SetUp left mode 1, so the state goes to 2 first,
    // and the setter then stores 2 as the mode an abort returns to.
    SetState("__source_mode", CValue(2));
    Call(qxl_Script_input_source_mode_set, {CValue(1)});
    Call(qxl_Script_input_join_params_set, {min, CValue(4), CValue("cancel"), callback});
    g_aborts = 0;
  }
  bool Pressed(const char* verb, int32_t p) {
    return Call(qxl_Script_input_check_pressed, {CValue(verb), CValue(p)}).Bool();
  }
};

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST_F(JoinTickTest, ConnectedPlayersFallIntoFreeSlotsInOneFrameUnlessDropDownIsOff) {
  // A player drops one slot at a time and each step is traced. From "0001" the ghost goes 3 to 2,
  // 2 to 1 and 1 to 0, three moves in one tick. "0101" also takes three: one for the lower ghost
  // and two for the upper.
  const struct {
    const char* ghosts;
    const char* after;
    size_t moves;
  } cases[] = {{"1010", "1100", 1}, {"0101", "1100", 3}, {"0001", "1000", 3}};
  for (const auto& c : cases) {
    // All four flags are written, the false ones too, so nothing is left over from the row before.
    for (int32_t p = 0; p < 4; ++p) Call(qxl_Script_input_player_ghost_set, {CValue(c.ghosts[p] == '1'), CValue(p)});
    const std::string traced = TracedTick();
    EXPECT_EQ(Ghosts(), c.after) << c.ghosts;
    EXPECT_EQ(Count(traced, "Assignment: Moving player "), c.moves) << traced;
  }
  // The index -3 stands for every player, which empties all the slots before the single ghost is
  // placed.
  Call(qxl_Script_input_player_ghost_set, {CValue(false), CValue(-3)});
  Call(qxl_Script_input_player_ghost_set, {CValue(true), CValue(2)});
  const std::string traced = TracedTick();
  EXPECT_TRUE(traced.find("Assignment: Moving player 2 (connected) to 1 (disconnected)") != std::string::npos)
      << traced;
  // The fifth argument switches dropping down off, so the ghost in slot 3 stays there above three
  // free slots.
  Call(qxl_Script_input_join_params_set, {CValue(1), CValue(4), CValue("cancel"), CValue(), CValue(false)});
  Call(qxl_Script_input_player_ghost_set, {CValue(false), CValue(-3)});
  Call(qxl_Script_input_player_ghost_set, {CValue(true), CValue(3)});
  Tick();
  EXPECT_EQ(Ghosts(), "0001");
}

TEST_F(JoinTickTest, DevicesThatGiveInputJoinTheLowestFreeSlotsInTheSameFrame) {
  PlugPad(3);
  PlugPad(6);
  Press(3);
  Press(6);
  // Each pad goes to a different player: pad 6 fills slot 0, pad 3 slot 1, and slot 2 stays empty.
  const std::string traced = TracedTick();
  // The detection offers the highest pad slot first.
  EXPECT_EQ(Sources(0) + "|" + Sources(1) + "|" + Sources(2), "gamepad 6|gamepad 3|") << traced;
  EXPECT_TRUE(traced.find("Assignment: Player 0 joined") != std::string::npos) << traced;
  EXPECT_TRUE(traced.find("Assignment: Player 1 joined") != std::string::npos) << traced;
}

TEST_F(JoinTickTest, SlotsAboveTheMaximumLoseTheirSourcesEveryFrame) {
  Call(qxl_Script_input_join_params_set, {CValue(1), CValue(2), CValue("cancel"), CValue()});
  for (int32_t frame = 0; frame < 2; ++frame) {
    // With a maximum of 2 the allowed slots are 0 and 1. The sources are given back inside the
    // loop, so the second round shows that the clearing is repeated and not done once on entry.
    Hold(2, 5);
    Hold(3, -1);
    Tick();
    EXPECT_EQ(Sources(2) + "|" + Sources(3), "|") << frame;
  }
}

TEST_F(JoinTickTest, ALeaveVerbThatIsNoBasicVerbStopsEveryFrame) {
  // The setter takes any string as the verb. Whether it names a basic verb is looked at only in
  // the tick, so the error appears there.
  Call(qxl_Script_input_join_params_set, {CValue(1), CValue(4), CValue("x"), CValue()});
  for (int32_t frame = 0; frame < 2; ++frame) {
    const std::string error = MessageOf([&] { Tick(); });
    EXPECT_TRUE(error.find("Multiplayer leave verb \"x\" doesn't exist\n(You should call input_join_params_set() "
                           "to set the leave verb)") != std::string::npos)
        << error;
  }
}

TEST_F(JoinTickTest, APlayerLeavesWithCancelAndThePlayerAboveMovesDownNextFrame) {
  BindKeys();
  // The keyboard joins in frame 0 with key 65 and pad 3 joins in the next. Frame 2 is an idle one
  // with the release, and key 27 in frame 3 is the leave.
  Script("0 keydown 65\n2 keyup 65\n3 keydown 27\n4 keyup 27\n");
  PlugPad(3);
  Tick();
  EXPECT_EQ(Sources(0), "keyboard and mouse");
  Press(3);
  Tick();
  Press(3, false);
  EXPECT_EQ(Sources(1), "gamepad 3");
  Tick();
  const std::string left = TracedTick();
  EXPECT_TRUE(left.find("Assignment: Player 0 left") != std::string::npos) << left;
  // For this one frame slot 0 is free with a connected player above it. The gap is closed at the
  // next tick, not in the one where the player left.
  EXPECT_EQ(Sources(0) + "|" + Sources(1), "|gamepad 3");
  const std::string moved = TracedTick();
  EXPECT_TRUE(moved.find("Assignment: Moving player 1 (connected) to 0 (disconnected)") != std::string::npos) << moved;
  EXPECT_EQ(Sources(0) + "|" + Sources(1), "gamepad 3|");
}

TEST_F(JoinTickTest, AJoiningPressIsConsumedSoItNeitherShowsNorLeaves) {
  BindKeys();
  EnterJoin(CValue(1), CValue::Method(&qxl_Script_input_join_test_abort, nullptr));
  // Key 27 does two jobs here: as a free keyboard's press it joins, and once joined it is
  // "cancel". If the joining press were not consumed, the player would leave again at once.
  Script("0 keydown 27\n2 keyup 27\n3 keydown 27\n");
  const std::string joined = TracedTick();
  EXPECT_TRUE(joined.find("Assignment: Player 0 joined") != std::string::npos) << joined;
  EXPECT_FALSE(Pressed("cancel", 0));
  EXPECT_EQ(Sources(0), "keyboard and mouse");
  Tick();  // still held: no fresh press
  Tick();
  EXPECT_EQ(Sources(0), "keyboard and mouse");
  // The key was released in frame 2, so the press in frame 3 is a fresh one and now counts as
  // leaving.
  const std::string left = TracedTick();
  EXPECT_TRUE(left.find("Assignment: Player 0 left") != std::string::npos) << left;
  EXPECT_EQ(Sources(0), "");
  EXPECT_EQ(StateField("__source_mode").Real(), 1);
  EXPECT_EQ(g_aborts, 0);  // with a minimum of 1 nothing aborts
}

TEST_F(JoinTickTest, CancelBelowTheMinimumAbortsToThePreviousModeAndCallsBack) {
  BindKeys();
  // A script number is the script base plus the function's index in the hook table. The loop runs
  // the same abort once with a method and once with this number.
  const int32_t script = FUNCTION_ID_SCRIPT_BASE + Script_Hooks.indexByFunction(&qxl_Script_input_join_test_abort);
  const CValue callbacks[] = {CValue::Method(&qxl_Script_input_join_test_abort, nullptr), CValue(script)};
  for (const CValue& callback : callbacks) {
    // The first round leaves the keyboard with player 0, so it is taken away to start the second
    // round equally empty.
    Call(qxl_Script_input_source_clear, {CValue(0)});
    EnterJoin(CValue(2), callback);
    EXPECT_EQ(StateField("__previous_source_mode").Real(), 2);
    // Script frames are numbered by the running frame count, and the first round has used some up.
    // Building the numbers from framesRun makes the key fall in the very next tick in both rounds.
    const std::string at = std::to_string(Frame_Timing.framesRun);
    Script(at + " keydown 27\n" + std::to_string(Frame_Timing.framesRun + 1) + " keyup 27\n");
    const std::string traced = TracedTick();
    EXPECT_TRUE(traced.find("Assignment: Player 0 aborted source assignment") != std::string::npos) << traced;
    EXPECT_TRUE(traced.find("Assignment: Restoring source mode 2") != std::string::npos) << traced;
    EXPECT_EQ(StateField("__source_mode").Real(), 2);
    EXPECT_EQ(StateField("__previous_source_mode").Real(), 2);
    EXPECT_EQ(g_aborts, 1);
    EXPECT_EQ(Sources(0), "keyboard and mouse");  // consumed: no leave
    // Two more ticks show that the callback belongs to the abort alone and is not repeated in the
    // restored mode.
    Tick();
    Tick();
    EXPECT_EQ(g_aborts, 1);
  }
}

TEST_F(JoinTickTest, AnIllegalAbortCallbackRaisesAfterTheModeIsRestored) {
  BindKeys();
  EnterJoin(CValue(2), CValue());
  // An undefined callback gets through the setter, and the bad value is then written directly into
  // the state, so its type is noticed only when the abort comes to call it.
  SetState("__join_abort_callback", CValue("later"));
  Script("0 keydown 27\n");
  const std::string error = MessageOf([&] { Tick(); });
  EXPECT_TRUE(error.find("Multiplayer abort callback set to an illegal value (typeof=string)") != std::string::npos)
      << error;
  // The error is raised after the mode has gone back to 2, so a failing callback does not leave
  // the game stuck in joining.
  EXPECT_EQ(StateField("__source_mode").Real(), 2);
  EXPECT_EQ(StateField("__previous_source_mode").Real(), 2);
}

}  // namespace join_tick_test
