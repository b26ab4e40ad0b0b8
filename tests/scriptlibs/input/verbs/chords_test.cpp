// Chords over frames: the four-state machine of each chord state, its
// timing window, and what creation registers or refuses.
#include <cmath>
#include <string>
#include <vector>

#include "scriptlibs/input/verbs/InputVerbNames.h"
#include "tests/scriptlibs/input/verbs/verbs_fixture.h"

namespace chords_test {

namespace {

const char* const kHead = "Input 1.0.0:\n";

class ChordsTest : public InputVerbsTest {
 protected:
  void SetUp() override {
    InputVerbsTest::SetUp();
    InputLib_Hooks.classChordState = &qxl_id___input_class_chord_state;
  }
  static CValue Create(std::vector<CValue> args) { return Call(qxl_Script_input_chord_create, std::move(args)); }
  CValue ChordState(const char* chord, int32_t player = 0) const {
    return InputMember(InputMember(Player(player), "__chord_state_dict"), chord);
  }
  void Hold(std::vector<const char*> verbs, int32_t player = 0) {
    std::vector<VerbInput> inputs;
    for (const char* verb : verbs) inputs.push_back({verb, CValue(1)});
    Frame(inputs, player);
  }
};

TEST_F(ChordsTest, EachChordStateWaitsCollectsHoldsAndBreaksOverFrames) {
  Create({"ab", 4, "accept", "cancel"});
  Create({"zero", 0, "accept", "cancel"});
  Create({"solo", CValue(), "accept"});
  Create({"empty"});
  Create({"ghost", CValue(), "accept", "ghost"});  // ghost is no verb of the player: never held
  const std::vector<const char*> chords = {"ab", "zero", "solo", "empty", "ghost"};
  const struct {
    std::vector<const char*> held;
    const char* states;  // of the chords above, in order
  } frames[] = {
      {{"accept"}, "1 1 2 0 1"},            // 10: ab starts; solo active at once
      {{"accept"}, "1 3 2 0 1"},            // 11: zero timed out
      {{"accept"}, "1 3 2 0 1"},            // 12
      {{"accept"}, "1 3 2 0 1"},            // 13
      {{"accept", "cancel"}, "2 3 2 0 1"},  // 14: ab active 4 frames after its start
      {{"accept", "cancel"}, "2 3 2 0 3"},  // 15: ghost timed out
      {{"accept"}, "3 3 2 0 3"},            // 16: a release breaks ab
      {{}, "0 0 3 0 0"},                    // 17: every verb released: idle again
      {{"accept"}, "1 1 3 0 1"},            // 18: solo pressed the frame after its release: broken
      {{"accept", "cancel"}, "2 3 3 0 1"},  // 19
      {{}, "3 0 0 0 1"},                    // 20: ghost keeps collecting without input
      {{"accept", "cancel"}, "3 2 2 0 1"},  // 21: zero: both in one frame
      {{}, "0 3 3 0 1"},                    // 22
      {{}, "0 0 0 0 3"},                    // 23
      {{}, "0 0 0 0 0"},                    // 24
      {{"accept"}, "1 1 2 0 1"},            // 25: ab starts again
      {{"accept"}, "1 3 2 0 1"},            // 26
      {{"accept"}, "1 3 2 0 1"},            // 27
      {{"accept"}, "1 3 2 0 1"},            // 28
      {{"accept"}, "1 3 2 0 1"},            // 29
      {{"accept", "cancel"}, "3 3 2 0 3"},  // 30: cancel 5 frames after the start: broken
      {{"accept", "cancel"}, "3 3 2 0 3"},  // 31
      {{"cancel"}, "3 3 3 0 0"},            // 32: broken until both are released
      {{}, "0 0 0 0 0"},                    // 33
      {{"accept", "cancel"}, "2 2 2 0 1"},  // 34: both together
  };
  SetTime(9);
  for (const auto& frame : frames) {
    Hold(frame.held);
    std::string states;
    for (const char* chord : chords) {
      const CValue state = InputMember(ChordState(chord), "__state");
      if (!states.empty()) states += " ";
      states += std::to_string(state.Int());
      // The chord's verb is held exactly while its state is active.
      EXPECT_EQ(Call(qxl_Script_input_check, {chord}).Bool(), state.Int() == 2) << chord << " " << Time();
    }
    EXPECT_EQ(states, frame.states) << Time();
  }
  // Broken, then idle again: the attempt's start is forgotten.
  Hold({});
  Hold({});
  EXPECT_TRUE(std::isinf(InputMember(ChordState("ab"), "__start_time").Real()));
}

TEST_F(ChordsTest, AChordIsAVerbOfTheFourPlayersWithItsPressAndRelease) {
  Create({"ab", CValue(), "accept", "cancel"});
  SetTime(40);
  Hold({"accept", "cancel"}, 3);
  EXPECT_TRUE(Call(qxl_Script_input_check_pressed, {"ab", 3}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_check, {"ab", 0}).Bool());
  Hold({"accept"}, 3);
  EXPECT_TRUE(Call(qxl_Script_input_check_released, {"ab", 3}).Bool());

  for (int32_t p = 0; p < 4; ++p) {
    const CValue verb = Verb("ab", p);
    EXPECT_EQ(InputMember(verb, "__type").Kind(), VALUE_INT64) << p;
    EXPECT_EQ(InputMember(verb, "__type").Int(), 1) << p;
    EXPECT_FALSE(InputMember(verb, "__analogue").Bool()) << p;
    EXPECT_EQ(InputText(InputMember(ChordState("ab", p), "__name")), "ab");
    EXPECT_EQ(InputMember(ChordState("ab", p), "__definition_struct").Obj(),
              InputMember(InputMember(state_, "__chord_verb_dict"), "ab").Obj());
  }
  // The default player has neither.
  EXPECT_TRUE(InputMember(InputMember(Player(-1), "__chord_state_dict"), "ab").IsUndefined());
  EXPECT_TRUE(InputMember(InputMember(Player(-1), "__verb_state_dict"), "ab").IsUndefined());
}

TEST_F(ChordsTest, CreationRegistersTheNameOnceOrNothingAtAll) {
  const auto Registered = [&] {
    return InputText(InputMember(state_, "__all_verb_array")) + " " +
           InputText(InputMember(state_, "__chord_verb_array"));
  };
  const std::string before = Registered();
  const struct {
    std::vector<CValue> args;
    std::string error;
  } refused[] = {
      {{"accept", 4, "cancel"}, "A basic verb named \"accept\" already exists"},
      {{"both", 4, "cancel"}, "A chord named \"both\" already exists"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(ErrorOf(qxl_Script_input_chord_create, c.args), kHead + c.error + "\n ");
    EXPECT_EQ(Registered(), before);
  }
  EXPECT_EQ(ErrorOf(qxl_Script___input_ensure_unique_verb_name, {"fresh"}), "(no error)");

  Create({"ab", CValue(), "accept", "cancel"});
  Create({"slow", "later", "left"});
  EXPECT_EQ(Registered(),
            "[ \"accept\",\"cancel\",\"left\",\"right\",\"both\",\"ab\",\"slow\" ] "
            "[ \"both\",\"ab\",\"slow\" ]");
  EXPECT_TRUE(InputMember(InputMember(state_, "__all_verb_dict"), "ab").Bool());
  const CValue definitions = InputMember(state_, "__chord_verb_dict");
  EXPECT_EQ(InputMember(InputMember(definitions, "ab"), "__max_time_between_presses").Real(), 4);
  EXPECT_EQ(InputText(InputMember(InputMember(definitions, "slow"), "__max_time_between_presses")), "later");
  EXPECT_EQ(InputText(InputMember(InputMember(definitions, "ab"), "__verb_array")), "[ \"accept\",\"cancel\" ]");
  EXPECT_EQ(ErrorOf(qxl_Script_input_chord_create, {"ab"}),
            std::string(kHead) + "A chord named \"ab\" already exists\n ");
  EXPECT_EQ(ErrorOf(qxl_Script___input_ensure_unique_verb_name, {"ab"}),
            std::string(kHead) + "A chord named \"ab\" already exists\n ");
}

TEST_F(ChordsTest, AStateOutsideTheFourIsRefused) {
  Create({"ab", 4, "accept", "cancel"});
  const CValue chord = ChordState("ab");
  CallBuiltin("variable_struct_set", {chord, CValue("__state"), CValue(9)});
  EXPECT_EQ(InputPlayersTest::ErrorOf(chord, var___evaluate, {InputMember(Player(0), "__verb_state_dict")}),
            std::string(kHead) + "State \"9\" not recognised\n ");
  // The states match by value: 2.000001 is active.
  CallBuiltin("variable_struct_set", {chord, CValue("__state"), CValue(2.000001)});
  EXPECT_FALSE(CallOn(chord, var___evaluate, {InputMember(Player(0), "__verb_state_dict")}).Bool());
  EXPECT_EQ(InputMember(chord, "__state").Real(), 3);
  // Without verb states nothing is held.
  EXPECT_FALSE(CallOn(chord, var___evaluate).Bool());
  EXPECT_EQ(InputMember(chord, "__state").Real(), 0);
}

}  // namespace

}  // namespace chords_test
