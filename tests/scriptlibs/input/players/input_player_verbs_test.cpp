// A player's verb states, verb-group flags and chord states, and the
// values pushed into a verb for its next update.
#include <string>
#include <vector>

#include "tests/scriptlibs/input/players/players_fixture.h"

namespace input_player_verbs_test {

// Calls the methods that create and change verb states, then reads the plain structs on the player
// to see the result. The helpers build script arrays and write struct members, and the fixture
// uses them to put a small group configuration into the state. Set-up order counts: the profile
// "kb" must exist before a verb is ensured in it, since a missing profile is an error. Player 0 is
// the one changed by most tests, while player 1 and the default player serve the refused cases.
CValue Strings(std::vector<const char*> items) {
  CValue array = CallBuiltin("array_create", {CValue(int32_t(items.size()))});
  for (size_t i = 0; i < items.size(); ++i) array[int32_t(i)] = CValue(items[i]);
  return array;
}

// A struct value refers to shared data, so writing through a value returned by InputMember changes
// the player's own record.
void Set(const CValue& s, const char* name, const CValue& value) {
  CallBuiltin("variable_struct_set", {s, CValue(name), value});
}

namespace {

// Groups g1 (verbs a and b) and g2 (verb c) are configured, g3 has no verb
// list; player 0 has a profile "kb" and verb states for a and c only.
class InputPlayerVerbsTest : public InputPlayersTest {
 protected:
  void SetUp() override {
    InputPlayersTest::SetUp();
    CConsoleCapture quiet;
    Start();
    CValue lists = CValue::NewStruct();
    Set(lists, "g1", Strings({"a", "b"}));
    Set(lists, "g2", Strings({"c"}));
    Set(state_, "__group_to_verbs_dict", lists);
    Set(state_, "__verb_group_array", Strings({"g1", "g2", "g3"}));
    player_ = Player(0);
    Set(InputMember(player_, "__profiles_dict"), "kb", CValue::NewStruct());
    // Leaving out b gives g1 one verb with a state and one without, which a group switch has to
    // cope with.
    for (const char* verb : {"a", "c"}) CallOn(player_, var___verb_ensure, {CValue("kb"), CValue(verb)});
    for (const char* group : {"g1", "g2", "g3"}) CallOn(player_, var___verb_group_ensure, {CValue(group)});
  }
  // Gives undefined for a verb that has no state on the player, and several tests rely on that to
  // show that none was made.
  CValue Verb(const char* name) const { return InputMember(InputMember(player_, "__verb_state_dict"), name); }
  // Returns the stored value itself rather than a bool, so that a flag never set can be told from
  // one that is false.
  CValue GroupFlag(const char* group) const { return CallOn(player_, var___verb_group_is_active, {CValue(group)}); }
  void Activate(const char* group, bool state, bool exclusive) {
    CallOn(player_, var___verb_group_active, {CValue(group), CValue(state), CValue(exclusive)});
  }
  // The four flags a group switch writes, as "group_inactive previous_held inactive toggle".
  std::string Flags(const char* verb) const {
    // One digit per flag in the fixed order: "1110" means that the first three are set and the
    // toggle is off.
    std::string out;
    for (const char* name : {"__group_inactive", "__previous_held", "__inactive", "__toggle_state"})
      out += InputMember(Verb(verb), name).Bool() ? "1" : "0";
    return out;
  }

  CValue player_;
};

TEST_F(InputPlayerVerbsTest, GroupFlagsAreEnsuredOnceAndAreUndefinedUntilThen) {
  EXPECT_TRUE(GroupFlag("g1").Bool());
  EXPECT_TRUE(GroupFlag("never").IsUndefined());
  Activate("g1", false, false);
  // Ensuring a flag that exists must not put it back to true; the group stays switched off.
  CallOn(player_, var___verb_group_ensure, {CValue("g1")});
  EXPECT_FALSE(GroupFlag("g1").Bool());
  // An undefined flag could also pass as false, so this shows that a real value is stored.
  EXPECT_FALSE(GroupFlag("g1").IsUndefined());
}

TEST_F(InputPlayerVerbsTest, SwitchingAGroupOffMarksItsHeldVerbsInOneCall) {
  // The toggle starts on to show that it is cleared: "0001" becomes "1110", with the first three
  // flags set in the same call.
  Set(Verb("a"), "__toggle_state", true);
  EXPECT_EQ(Flags("a"), "0001");
  Activate("g1", false, false);  // b has no state on this player: skipped
  EXPECT_EQ(Flags("a"), "1110");
  EXPECT_EQ(Flags("c"), "0000");
  // Back on: only the group flag of the verb clears; the toggle stays off.
  Activate("g1", true, false);
  EXPECT_EQ(Flags("a"), "0110");
  EXPECT_TRUE(GroupFlag("g1").Bool());
}

// The group's own flag decides whether there is a change, not the flags of its verbs. A call that
// finds it already right leaves the verbs alone.
TEST_F(InputPlayerVerbsTest, SwitchingAnActiveGroupOnChangesNothingUnlessExclusive) {
  Set(Verb("a"), "__group_inactive", true);  // disagrees with the group's flag
  Activate("g1", true, false);
  EXPECT_EQ(Flags("a"), "1000");
  EXPECT_TRUE(GroupFlag("g2").Bool());

  // Exclusive switches every other configured group off, even though g1 was already on.
  Activate("g1", true, true);
  // Trace: g1 was on already, so verb a keeps its odd "1000". g2 goes from on to off, which takes
  // verb c from "0000" to "1110"; g3 has no verbs, but its flag is cleared too.
  EXPECT_TRUE(GroupFlag("g1").Bool());
  EXPECT_FALSE(GroupFlag("g2").Bool());
  EXPECT_FALSE(GroupFlag("g3").Bool());
  EXPECT_EQ(Flags("a"), "1000");
  EXPECT_EQ(Flags("c"), "1110");
}

TEST_F(InputPlayerVerbsTest, AGroupWithoutVerbsStillStoresItsFlag) {
  Activate("g3", false, false);
  EXPECT_FALSE(GroupFlag("g3").Bool());
  // This group is in neither the configuration nor the player's flags, and the call creates its
  // flag.
  Activate("unlisted", true, false);
  EXPECT_TRUE(GroupFlag("unlisted").Bool());
}

TEST_F(InputPlayerVerbsTest, EnsuringAVerbMakesItsStateAndThreeEmptyAlternates) {
  const CValue profile = InputMember(InputMember(player_, "__profiles_dict"), "kb");
  CallOn(player_, var___verb_ensure, {CValue("kb"), CValue("jump")});
  const CValue state = Verb("jump");
  EXPECT_EQ(InputMember(state, "__player").Obj(), player_.Obj());
  EXPECT_STREQ(InputMember(state, "__name").Text(), "jump");
  EXPECT_EQ(InputMember(state, "__type").Kind(), VALUE_INT64);
  EXPECT_EQ(InputMember(state, "__type").Int64Value(), 0);
  const CValue alternates = InputMember(profile, "jump");
  ASSERT_EQ(alternates.Length(), 3);
  // The three alternates must be separate objects, or a binding set in one slot would appear in
  // the others.
  EXPECT_NE(alternates[0].Obj(), alternates[1].Obj());
  EXPECT_NE(alternates[1].Obj(), alternates[2].Obj());
  EXPECT_NE(alternates[0].Obj(), nullptr);

  // Again: the same state and array.
  CallOn(player_, var___verb_ensure, {CValue("kb"), CValue("jump")});
  EXPECT_EQ(Verb("jump").Obj(), state.Obj());
  // Compares the array pointers: a fresh array of equal length would have lost the bindings made
  // so far.
  EXPECT_EQ(InputMember(profile, "jump").v.arr, alternates.v.arr);

  // An existing array of any length stays; a missing state is still made.
  const CValue one = Strings({"x"});
  Set(profile, "run", one);
  CallOn(player_, var___verb_ensure, {CValue("kb"), CValue("run")});
  EXPECT_EQ(InputMember(profile, "run").v.arr, one.v.arr);
  // The short array is not filled up to three entries, as its length is left to whoever stored it.
  EXPECT_EQ(InputMember(profile, "run").Length(), 1);
  EXPECT_NE(Verb("run").Obj(), nullptr);
}

TEST_F(InputPlayerVerbsTest, EnsuringRefusesAnEmptyNameAndAMissingProfile) {
  // A profile entry that exists but is the number 5 must be refused with the same message as a
  // missing one.
  Set(InputMember(Player(1), "__profiles_dict"), "broken", 5);
  // The default player has no index, so its message ends in "player undefined" where the others
  // name player 1.
  const struct {
    const char* what;
    CValue player;
    CValue profile, verb;
    const char* error;
  } cases[] = {
      {"empty verb name", player_, "kb", "", "Input 1.0.0:\nVerb name cannot be an empty string\n "},
      {"missing profile", Player(1), "p", "jump", "Input 1.0.0:\nProfile \"p\" does not exist for player 1\n "},
      {"profile that is no struct", Player(1), "broken", "jump",
       "Input 1.0.0:\nProfile \"broken\" does not exist for player 1\n "},
      {"default player", Player(-1), "p", "jump", "Input 1.0.0:\nProfile \"p\" does not exist for player undefined\n "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.player, var___verb_ensure, {c.profile, c.verb}), c.error) << c.what;
    // The refusal has to come before anything is stored, so no verb state may remain after the
    // error.
    EXPECT_TRUE(InputMember(InputMember(c.player, "__verb_state_dict"), InputText(c.verb).c_str()).IsUndefined())
        << c.what;
  }
}

TEST_F(InputPlayerVerbsTest, ComplexVerbsAndChordStatesAreAddedOnce) {
  const CValue definition = CValue::NewStruct();
  CallOn(player_, var___add_chord_state, {CValue("both"), definition});
  CallOn(player_, var___add_complex_verb, {CValue("both"), CValue(1)});
  const CValue chord = InputMember(InputMember(player_, "__chord_state_dict"), "both");
  EXPECT_STREQ(InputMember(chord, "__name").Text(), "both");
  // The chord keeps the definition struct it was given, not a copy of it.
  EXPECT_EQ(InputMember(chord, "__definition_struct").Obj(), definition.Obj());
  const CValue verb = Verb("both");
  EXPECT_EQ(InputMember(verb, "__type").Real(), 1);
  EXPECT_FALSE(InputMember(verb, "__analogue").Bool());
  EXPECT_EQ(InputMember(verb, "__player").Obj(), player_.Obj());
  // No alternates for a complex verb.
  EXPECT_TRUE(InputMember(InputMember(InputMember(player_, "__profiles_dict"), "kb"), "both").IsUndefined());

  EXPECT_EQ(ErrorOf(player_, var___add_chord_state, {CValue("both"), CValue::NewStruct()}),
            "Input 1.0.0:\nChord state with name \"both\" has already been added to player 0\n ");
  EXPECT_EQ(ErrorOf(player_, var___add_complex_verb, {CValue("both"), CValue(1)}),
            "Input 1.0.0:\nVerb \"both\" has already been added to player 0\n ");
  // The refused calls must not have replaced the first records, even though the second chord came
  // with a new definition.
  EXPECT_EQ(InputMember(InputMember(player_, "__chord_state_dict"), "both").Obj(), chord.Obj());
  EXPECT_EQ(Verb("both").Obj(), verb.Obj());

  // A chord named like a basic verb is stored before the verb is refused.
  EXPECT_EQ(ErrorOf(player_, var___add_chord_state, {CValue("a"), definition}), "(no error)");
  EXPECT_EQ(ErrorOf(player_, var___add_complex_verb, {CValue("a"), CValue(1)}),
            "Input 1.0.0:\nVerb \"a\" has already been added to player 0\n ");
  EXPECT_NE(InputMember(InputMember(player_, "__chord_state_dict"), "a").Obj(), nullptr);
  EXPECT_EQ(InputMember(Verb("a"), "__type").Int64Value(), 0);
}

TEST_F(InputPlayerVerbsTest, AForcedValueIsStoredAsGivenOnKnownVerbsOnly) {
  CallOn(player_, var___verb_set, {CValue("nothing"), CValue(1), CValue(true)});
  EXPECT_TRUE(Verb("nothing").IsUndefined());
  // The value 7 shows that nothing is limited to the range 0 to 1 at this point.
  CallOn(player_, var___verb_set, {CValue("a"), CValue(7), CValue(false)});
  EXPECT_EQ(InputMember(Verb("a"), "__force_value").Real(), 7);
  EXPECT_FALSE(InputMember(Verb("a"), "__force_analogue").Bool());
  // Distinguishes a stored false from a field that was never written.
  EXPECT_FALSE(InputMember(Verb("a"), "__force_analogue").IsUndefined());
}

TEST_F(InputPlayerVerbsTest, TheLargestVirtualOfferWinsAndTheFirstOfEqualOnes) {
  struct Offer {
    CValue value;
    const char* raw;
  };
  // In "falling", 0.4 does not replace 0.7, and in "tie" the second 0.7 does not replace the
  // first, so only a strictly larger offer wins. Zero still beats undefined, and the text "0.9" is
  // ignored because it is not a number.
  const struct {
    const char* what;
    std::vector<Offer> offers;
    CValue value;
    const char* raw;  // null: no offer taken
  } cases[] = {
      {"rising", {{0.4, "r1"}, {0.7, "r2"}}, 0.7, "r2"},
      {"falling", {{0.7, "r1"}, {0.4, "r2"}}, 0.7, "r1"},
      {"tie", {{0.7, "r1"}, {0.7, "r2"}}, 0.7, "r1"},
      {"zero beats nothing", {{0, "r1"}}, 0, "r1"},
      {"no number", {{"0.9", "r1"}, {CValue(), "r2"}}, CValue(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows share verb a, so the winner of the previous row has to be cleared, or 0.7 would
    // beat the zero of a later one.
    Set(Verb("a"), "__virtual_value", CValue());
    Set(Verb("a"), "__virtual_raw_value", CValue());
    for (const Offer& o : c.offers)
      CallOn(player_, var___verb_set_from_virtual, {CValue("a"), CValue(o.raw), o.value, CValue(true)});
    // Comparing as text lets one check cover both numbers and undefined. The raw value must come
    // from the same offer as the winning value.
    EXPECT_EQ(InputText(InputMember(Verb("a"), "__virtual_value")), InputText(c.value));
    EXPECT_EQ(InputText(InputMember(Verb("a"), "__virtual_raw_value")), c.raw ? c.raw : "undefined");
  }
  // Only a verb name that is a string, for a verb the player has.
  Set(Verb("a"), "__virtual_value", CValue());
  // Neither call may raise an error or store anything: 1 is not a string, and b has no state on
  // this player, nor may it be given one.
  CallOn(player_, var___verb_set_from_virtual, {CValue(1), CValue("r"), CValue(0.5), CValue(true)});
  CallOn(player_, var___verb_set_from_virtual, {CValue("b"), CValue("r"), CValue(0.5), CValue(true)});
  EXPECT_TRUE(InputMember(Verb("a"), "__virtual_value").IsUndefined());
  EXPECT_TRUE(Verb("b").IsUndefined());
}

}  // namespace

}  // namespace input_player_verbs_test
