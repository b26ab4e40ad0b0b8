// Verb groups: finalisation of the configuration and its errors, the
// per-player switches with their exclusive pass, and the queries.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/scriptlibs/input/verbs/verbs_fixture.h"

namespace verb_groups_test {

// The configuration the running test declares (an empty struct when none).
CValue (*g_makeConfiguration)() = nullptr;

// The configuration comes through a plain function pointer, so a test can supply a lambda only if
// it captures nothing. With the pointer at null the script declares no groups.
QXL_SCRIPT(verb_groups_test_configuration) {
  f.Return(g_makeConfiguration != nullptr ? g_makeConfiguration() : CValue::NewStruct());
}

namespace {

// Every library message expected in these tests begins with this. The closing newline and space
// are added by each expectation itself.
const char* const kHead = "Input 1.0.0:\n";

// The items may be values of other kinds than strings, which the tests of bad shapes use to nest
// an array. No items gives an empty array.
CValue Strings(std::vector<CValue> items) {
  CValue array = CallBuiltin("array_create", {CValue(int32_t(items.size()))});
  for (size_t i = 0; i < items.size(); ++i) array[int32_t(i)] = items[i];
  return array;
}

// Each pair becomes a member of a struct, so a name given twice would keep only its last value.
CValue Groups(std::vector<std::pair<const char*, CValue>> groups) {
  CValue configuration = CValue::NewStruct();
  for (auto& [name, verbs] : groups) CallBuiltin("variable_struct_set", {configuration, CValue(name), verbs});
  return configuration;
}

// Three groups: two verbs, a value that is no array, one verb.
CValue ThreeGroups() {
  return Groups({{"g1", Strings({"accept", "cancel"})}, {"g2", CValue("text")}, {"g3", Strings({"left"})}});
}

// Group names come from the members of a struct, whose order the tests do not rely on. Sorting
// makes the comparison independent of it.
std::vector<std::string> Sorted(const CValue& names) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < names.Length(); ++i) out.push_back(InputText(names[i]));
  std::sort(out.begin(), out.end());
  return out;
}

// Runs the real finalisation over a configuration the test controls. The hooks have to be in place
// before start-up, because start-up is what runs the finalisation.
class VerbGroupsTest : public InputVerbsTest {
 protected:
  void BeforeStart() override {
    // The registered finalisation, over the test's configuration.
    InputLib_Hooks.finalizeVerbGroups = savedHooks_.finalizeVerbGroups;
    InputLib_Hooks.configVerbGroups = &qxl_Script_verb_groups_test_configuration;
    g_makeConfiguration = &ThreeGroups;
  }
  // The pointer is global and would otherwise carry this test's configuration over into the next
  // one.
  void TearDown() override {
    g_makeConfiguration = nullptr;
    InputVerbsTest::TearDown();
  }
  // Reads the stored flag directly instead of asking the library's own query, so the switch and
  // the query are tested apart. It also works for player -1, an index the scripts refuse.
  CValue Flag(const char* group, int32_t player) const {
    return InputMember(InputMember(Player(player), "__verb_group_state_dict"), group);
  }
  static void Switch(const char* group, bool on, int32_t player, bool exclusive = false) {
    Call(qxl_Script_input_verb_group_active, {group, on, player, exclusive});
  }
  // Finalisation again, from the members start-up gives it.
  std::string Finalize(CValue (*make)()) {
    // The three members are emptied first because finalisation fills them. A leftover entry for
    // accept, for example, would be reported as a verb that already has a group.
    g_makeConfiguration = make;
    CallBuiltin("variable_struct_set", {state_, CValue("__verb_to_group_dict"), CValue::NewStruct()});
    CallBuiltin("variable_struct_set", {state_, CValue("__group_to_verbs_dict"), CValue::NewStruct()});
    CallBuiltin("variable_struct_set", {state_, CValue("__verb_group_array"), Strings({})});
    // Gives the message of the error, or "(no error)" when the configuration is accepted.
    return ErrorOf(qxl_Script___input_finalize_verb_groups);
  }
};

class VerbGroupsEmptyTest : public VerbGroupsTest {
 protected:
  // Does not call the version of its base class, so both hooks stay the ones registered in this
  // build and the test's configuration is not used.
  void BeforeStart() override {
    InputLib_Hooks.finalizeVerbGroups = savedHooks_.finalizeVerbGroups;
    InputLib_Hooks.configVerbGroups = savedHooks_.configVerbGroups;
  }
};

TEST_F(VerbGroupsEmptyTest, ThisBuildDeclaresNoGroupSoEveryGroupNameIsRefused) {
  EXPECT_EQ(savedHooks_.configVerbGroups, &qxl_Script___input_config_verb_groups);
  EXPECT_EQ(savedHooks_.finalizeVerbGroups, &qxl_Script___input_finalize_verb_groups);
  const CValue groups = Call(qxl_Script_input_verb_groups_get);
  EXPECT_EQ(groups.Kind(), VALUE_ARRAY);
  EXPECT_EQ(groups.Length(), 0);
  EXPECT_TRUE(Call(qxl_Script_input_verb_get_group, {"accept"}).IsUndefined());
  // Counts from -1 because there is a player struct for that index too: five structs, each with no
  // flags.
  for (int32_t p = -1; p < 4; ++p)
    EXPECT_EQ(CallBuiltin("variable_struct_get_names", {InputMember(Player(p), "__verb_group_state_dict")}).Length(),
              0);
  const std::string undeclared = std::string(kHead) +
                                 "Verb group \"g\" doesn't exist\nPlease make sure it has been "
                                 "defined in __input_config_verbs()\n ";
  // The switch and the verb list point to __input_config_verbs() in their message, while the
  // active query names __input_config_verb_groups(). The two texts have to be kept apart.
  EXPECT_EQ(ErrorOf(qxl_Script_input_verb_group_active, {"g", false}), undeclared);
  EXPECT_EQ(ErrorOf(qxl_Script_input_verb_group_get_verbs, {"g"}), undeclared);
  EXPECT_EQ(
      ErrorOf(qxl_Script_input_verb_group_is_active, {"g"}),
      std::string(kHead) +
          "Verb group \"g\" doesn't exist\nPlease make sure it has been defined in __input_config_verb_groups()\n ");
}

TEST_F(VerbGroupsTest, FinalisationBuildsTheLookupsAndAFlagPerGroupAndPlayer) {
  EXPECT_EQ(Sorted(Call(qxl_Script_input_verb_groups_get)), (std::vector<std::string>{"g1", "g2", "g3"}));
  // Two calls hand out two different arrays. Both live until the end of the statement, so their
  // addresses cannot be equal by reuse.
  EXPECT_NE(Call(qxl_Script_input_verb_groups_get).v.arr, Call(qxl_Script_input_verb_groups_get).v.arr);
  EXPECT_EQ(Sorted(InputMember(state_, "__verb_group_array")), (std::vector<std::string>{"g1", "g2", "g3"}));
  // Group g2 gets its flags although it has no verbs. With five player structs and three groups,
  // 15 flags begin as true.
  for (int32_t p = -1; p < 4; ++p)
    for (const char* group : {"g1", "g2", "g3"}) EXPECT_TRUE(Flag(group, p).Bool()) << group << " " << p;
  // Right belongs to no group. That is no error: the answer is undefined, which turns into the
  // text compared here.
  const struct {
    const char* verb;
    const char* group;
  } verbs[] = {{"accept", "g1"}, {"cancel", "g1"}, {"left", "g3"}, {"right", "undefined"}};
  for (const auto& v : verbs) EXPECT_EQ(InputText(Call(qxl_Script_input_verb_get_group, {v.verb})), v.group);
  // The stored values themselves: a value that is no array is a group without verbs.
  EXPECT_EQ(InputText(Call(qxl_Script_input_verb_group_get_verbs, {"g2"})), "text");
  // Here the addresses are equal: the caller gets the stored array itself, unlike the list of
  // group names.
  EXPECT_EQ(Call(qxl_Script_input_verb_group_get_verbs, {"g1"}).v.arr,
            InputMember(InputMember(state_, "__group_to_verbs_dict"), "g1").v.arr);
  // Basic verbs only, the chord test first.
  EXPECT_EQ(ErrorOf(qxl_Script_input_verb_get_group, {kInputTestChord}),
            std::string(kHead) + "\"both\" is a chord verb. Verbs passed to this function must be basic verb\n ");
  EXPECT_EQ(ErrorOf(qxl_Script_input_verb_get_group, {"x"}), std::string(kHead) + "Verb \"x\" not recognised\n ");
}

TEST_F(VerbGroupsTest, EachBadShapeOfTheConfigurationHasItsMessage) {
  const struct {
    CValue (*make)();
    std::string error;
  } cases[] = {
      {[] {
         // The repeat lies within a single group, so the group named in the message is the one the
         // verb already belongs to.
         return Groups({{"g", Strings({"accept", "accept"})}});
       },
       "Verb \"accept\" already has a group (g)"},
      {[] {
         return Groups({{"g", Strings({"x"})}});
       },
       "Verb \"x\" doesn't exist\nPlease check __input_config_verb_groups() matches __input_config_verbs()"},
      {[] {
         // The chord exists, but only basic verbs can be put in a group, so the message is the one
         // for an unknown name.
         return Groups({{"g", Strings({"both"})}});
       },
       "Verb \"both\" doesn't exist\nPlease check __input_config_verb_groups() matches __input_config_verbs()"},
      {[] {
         // Unlike the verb checks, finalisation does not look inside a nested array. It takes the
         // inner array as a verb name, by its text.
         return Groups({{"g", Strings({Strings({"accept"})})}});
       },
       "Verb \"[ \"accept\" ]\" doesn't exist\nPlease check __input_config_verb_groups() matches "
       "__input_config_verbs()"},
      {[] { return CValue(5); },
       "__input_config_verb_groups() must contain a struct (was number)\nDocumentation on "
       "__input_config_verb_groups() can be found offline in __input_config_verbs()\nOnline documentation can be "
       "found at docs/input.md"},
      {[] { return Strings({}); },
       "__input_config_verb_groups() must contain a struct (was array)\nDocumentation on "
       "__input_config_verb_groups() can be found offline in __input_config_verbs()\nOnline documentation can be "
       "found at docs/input.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(Finalize(c.make), kHead + c.error + "\n ");

  // A verb in two groups: the group processed second is named.
  const std::string twice = Finalize([] {
    // Accept stands in both groups, so the error comes up whichever group is processed first.
    return Groups({{"g1", Strings({"accept"})}, {"g2", Strings({"cancel", "accept"})}});
  });
  // The order in which the groups were processed is read back from the state rather than assumed.
  // If it is g1, g2 the message names g2, and the other way round it names g1.
  const CValue order = InputMember(state_, "__verb_group_array");
  EXPECT_EQ(twice, std::string(kHead) + "Verb \"accept\" already has a group (" + InputText(order[1]) + ")\n ");
  // A good configuration passes after all these failures, which shows that nothing from them is
  // left behind.
  EXPECT_EQ(Finalize(&ThreeGroups), "(no error)");
}

TEST_F(VerbGroupsTest, SwitchingIsPerPlayerAndHappensOnlyOnAChange) {
  SetTime(100);
  Frame({{"accept", CValue(1)}}, 0);
  Frame({{"accept", CValue(1)}}, 1);
  // Only player 1 is switched. The checks on player 0 below show that the flag and the verb's own
  // mark are kept for each player.
  Switch("g1", false, 1);
  EXPECT_FALSE(Flag("g1", 1).Bool());
  EXPECT_TRUE(Flag("g1", 0).Bool());
  EXPECT_EQ(Events("accept", 1), "press held inactive");  // this frame's events stay; the checks go silent
  EXPECT_FALSE(Call(qxl_Script_input_check, {"accept", 1}).Bool());
  EXPECT_TRUE(Field("accept", "__group_inactive", 1).Bool());
  EXPECT_FALSE(Field("accept", "__group_inactive", 0).Bool());

  // Off again changes no verb state.
  SetField("accept", "__toggle_state", true, 1);
  Switch("g1", false, 1);
  EXPECT_TRUE(Field("accept", "__toggle_state", 1).Bool());

  // On again: active from the next frame, with no second press for a held key.
  Switch("g1", true, 1);
  EXPECT_FALSE(Field("accept", "__group_inactive", 1).Bool());
  Frame({{"accept", CValue(1)}}, 1);
  // There is no "press" among the events, although the verb was silent until now: the key was down
  // all the time.
  EXPECT_EQ(Events("accept", 1), "held");
  EXPECT_TRUE(Call(qxl_Script_input_check, {"accept", 1}).Bool());
  EXPECT_TRUE(Call(qxl_Script_input_verb_group_is_active, {"g1", 1}).Bool());
  EXPECT_TRUE(Call(qxl_Script_input_verb_group_is_active, {"g1"}).Bool());
}

TEST_F(VerbGroupsTest, AnExclusiveSwitchOnTurnsTheOtherGroupsOfThatPlayerOff) {
  // The plain pass has to come first. It leaves g3 on, and the exclusive pass then turns g3 off,
  // although g1 was on already and does not change itself.
  for (bool exclusive : {false, true}) {
    Switch("g1", true, 0, exclusive);  // already on
    EXPECT_EQ(Flag("g3", 0).Bool(), !exclusive);
    EXPECT_EQ(Field("left", "__group_inactive", 0).Bool(), exclusive);
  }
  // The pass also covers g2, whose value is a text and brings no verbs along.
  EXPECT_FALSE(Flag("g2", 0).Bool());
  EXPECT_TRUE(Flag("g1", 0).Bool());
  // Player 2 still has all three groups on, since the exclusive pass stays with the player it was
  // called for.
  for (const char* group : {"g1", "g2", "g3"}) EXPECT_TRUE(Flag(group, 2).Bool()) << group;
  // Off with the exclusive flag touches no other group.
  Switch("g3", true, 0);
  // The loop left g3 off, so it was switched on again just before. Otherwise its flag could not
  // show whether this call touches it.
  Switch("g1", false, 0, true);
  EXPECT_TRUE(Flag("g3", 0).Bool());
}

TEST_F(VerbGroupsTest, ThePlayerIndexIsCheckedBeforeTheGroupExceptWhenAsking) {
  EXPECT_EQ(ErrorOf(qxl_Script_input_verb_group_active, {"nope", false, -1}),
            std::string(kHead) + "Invalid player index provided (-1)\n ");
  EXPECT_EQ(
      ErrorOf(qxl_Script_input_verb_group_active, {"nope", false, 4}),
      std::string(kHead) +
          "Player index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players\n ");
  // Index 3 is the last valid one, so the call gets past the player check and fails on the group.
  // Searching backwards from position 0 tests only how the message begins.
  EXPECT_EQ(ErrorOf(qxl_Script_input_verb_group_active, {"nope", false, 3})
                .rfind(std::string(kHead) + "Verb group \"nope\" doesn't exist", 0),
            0u);
  // Asking reads the players' array as it is: the engine refuses the index.
  EXPECT_EQ(ErrorOf(qxl_Script_input_verb_group_is_active, {"g1", 5}).rfind("Variable Index [5] out of range [4]", 0),
            0u);
  // This value does not fit a 32-bit index, so the number in the message is left out of the
  // comparison.
  EXPECT_EQ(ErrorOf(qxl_Script_input_verb_group_is_active, {"g1", -1e12}).rfind("Variable Index [", 0), 0u);
  // Both arguments are wrong here and the group is reported: this query looks up the group before
  // it reads the player.
  EXPECT_EQ(ErrorOf(qxl_Script_input_verb_group_is_active, {"nope", 5}).rfind(std::string(kHead) + "Verb group", 0),
            0u);
}

// Built on the players' fixture so that the test can call Start itself and catch its error.
class VerbGroupsStartTest : public InputPlayersTest {};

TEST_F(VerbGroupsStartTest, ABadConfigurationStopsStartUp) {
  InputLib_Hooks.finalizeVerbGroups = savedHooks_.finalizeVerbGroups;
  InputLib_Hooks.configVerbGroups = &qxl_Script_verb_groups_test_configuration;
  // Accept is a good name in the tests above, but it is not among the verbs of this fixture, and
  // that makes the configuration a bad one.
  g_makeConfiguration = [] { return Groups({{"g", Strings({"accept"})}}); };
  CConsoleCapture quiet;
  const std::string error = MessageOf([&] { Start(); });
  // Put back before the expectations, as this fixture has no teardown of its own that would do it.
  g_makeConfiguration = nullptr;
  EXPECT_EQ(error, std::string(kHead) +
                       "Verb \"accept\" doesn't exist\nPlease check __input_config_verb_groups() matches "
                       "__input_config_verbs()\n ");
  // What was built before the error stays.
  EXPECT_EQ(InputText(InputMember(State(), "__verb_group_array")), "[ \"g\" ]");
}

}  // namespace

}  // namespace verb_groups_test
