// The game's verb configuration, the default-profile build over it at
// start-up (traces, verb lists, kind flags, every player's copies), the
// configurations that stop start-up, and the reset of all players.
#include <set>
#include <string>
#include <vector>

#include "tests/scriptlibs/input/bindings/defaults_fixture.h"

namespace input_default_profiles_test {

namespace {

// The expected values are plain numbers held here, so the checks compare the configuration with
// fixed values and not with anything the scripts return.
constexpr int32_t kAxisLh = 32785;
constexpr int32_t kShoulderLb = 32775;
constexpr int32_t kShoulderRb = 32776;
constexpr int32_t kPadL = 32783;
constexpr int32_t kFace1 = 32769, kFace2 = 32770, kFace3 = 32771, kFace4 = 32772;
// Mind the near-identical names: kShoulderLb and kShoulderRb are expected as axes, for "lt" and
// "rt", while kShoulderL and kShoulderR are expected as buttons, for "lb" and "rb".
constexpr int32_t kShoulderL = 32773, kShoulderR = 32774, kSelect = 32777, kStickR = 32780;
constexpr int32_t kAxisRv = 32788;

class DefaultProfilesTest : public InputDefaultsTest {
 protected:
  // Runs the configuration script directly and so gives a newly built struct, apart from the one
  // start-up stored in the state as __default_profile_dict. A test may change the result without
  // touching the started game.
  static CValue Configuration() { return Call(qxl_Script___input_config_verbs); }
  static std::string Type(const CValue& binding) { return InputText(InputMember(binding, "__type")); }
  static CValue Value(const CValue& binding) { return InputMember(binding, "__value"); }
  static bool Negative(const CValue& binding) { return InputMember(binding, "__axis_negative").Bool(); }
};

TEST_F(DefaultProfilesTest, TheConfigurationHoldsTheGamesVerbs) {
  StartGame();
  const CValue configuration = Configuration();
  const CValue keyboard = InputMember(configuration, "keyboard_and_mouse");
  const CValue gamepad = InputMember(configuration, "gamepad");
  const CValue touch = InputMember(configuration, "touch");
  // Three profiles exactly: "mixed" and "multidevice" are not among them, which is why the next
  // test expects a warning for each of those two.
  EXPECT_EQ(MemberNames(configuration).size(), 3u);
  EXPECT_EQ(MemberNames(keyboard).size(), 14u);
  EXPECT_EQ(MemberNames(gamepad).size(), 34u);
  ASSERT_EQ(MemberNames(touch).size(), 9u);
  for (const std::string& verb : MemberNames(touch))
    EXPECT_EQ(Type(InputMember(touch, verb.c_str())), "virtual button");
  // The gamepad profile lists every verb of the game.
  const std::vector<std::string> pad = MemberNames(gamepad);
  // With the gamepad profile as a superset of the other two, the game's verb list has the
  // gamepad's 34 names. The next test builds its counts of missing verbs on that.
  const std::set<std::string> all(pad.begin(), pad.end());
  for (const CValue& other : {keyboard, touch})
    for (const std::string& verb : MemberNames(other)) EXPECT_TRUE(all.count(verb)) << verb;

  // Steering on the pad: stick left, the left trigger's axis, the d-pad.
  const CValue carLeft = InputMember(gamepad, "car_left");
  // The length is asserted, not just expected, because the lines below index the array. The order
  // matters too: an alternate's position in the array becomes its slot number in the built
  // profile.
  ASSERT_EQ(carLeft.Length(), 3);
  EXPECT_EQ(Type(carLeft[0]), "gamepad axis");
  EXPECT_EQ(Value(carLeft[0]).Real(), kAxisLh);
  EXPECT_TRUE(Negative(carLeft[0]));
  EXPECT_EQ(Type(carLeft[1]), "gamepad axis");
  EXPECT_EQ(Value(carLeft[1]).Real(), kShoulderLb);
  EXPECT_FALSE(Negative(carLeft[1]));
  EXPECT_EQ(Type(carLeft[2]), "gamepad button");
  EXPECT_EQ(Value(carLeft[2]).Real(), kPadL);

  // "shoot": the left mouse button alone; both triggers as positive axes.
  const CValue shootKeys = InputMember(keyboard, "shoot");
  // A verb with one binding holds the binding itself, not an array of one, so code that walks the
  // configuration has to accept both shapes.
  EXPECT_NE(shootKeys.Kind(), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(Label(shootKeys), "mouse button left");
  const CValue shootPad = InputMember(gamepad, "shoot");
  ASSERT_EQ(shootPad.Length(), 2);
  // The same two values are expected for "lt" and "rt" further down, so pulling a trigger answers
  // to "shoot" as well as to the trigger's own verb.
  const int32_t triggers[] = {kShoulderLb, kShoulderRb};
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Type(shootPad[i]), "gamepad axis");
    EXPECT_EQ(Value(shootPad[i]).Real(), triggers[i]);
    EXPECT_FALSE(Negative(shootPad[i]));
  }

  // One key, two verbs, two structs.
  const CValue accept = InputMember(keyboard, "accept");
  const CValue honk = InputMember(keyboard, "honk");
  EXPECT_EQ(Value(accept).Real(), 32);
  EXPECT_EQ(Value(honk).Real(), 32);
  // Equal values are not enough here. If both verbs held one struct, changing the binding of
  // "accept" would change "honk" along with it.
  EXPECT_FALSE(Same(accept, honk));
  // Proves the separation by writing: "accept" goes from 32 to 13 while "honk" must still read 32.
  Put(accept, "__value", CValue(13));
  EXPECT_EQ(Value(honk).Real(), 32);

  // Each call builds everything anew.
  const CValue again = Configuration();
  EXPECT_FALSE(Same(InputMember(InputMember(again, "keyboard_and_mouse"), "accept"), accept));
  // The 13 written into the first result must not show here; a configuration kept and handed out
  // again would give 13 instead of 32.
  EXPECT_EQ(Value(InputMember(InputMember(again, "keyboard_and_mouse"), "accept")).Real(), 32);
}

TEST_F(DefaultProfilesTest, TheGamesConfigurationBuildsEveryPlayersProfiles) {
  // The text traced during start-up is kept, since the warnings compared further down are picked
  // out of it.
  const std::string traced = StartGame();
  const CValue profileArray = InputMember(state_, "__profile_array");
  const std::vector<std::string> profiles = Texts(profileArray);
  const std::vector<std::string> verbs = Texts(InputMember(state_, "__basic_verb_array"));
  ASSERT_EQ(profiles.size(), 3u);
  ASSERT_EQ(verbs.size(), 34u);
  // These are vectors, so the two lists must agree in order as well as in content.
  EXPECT_EQ(Texts(InputMember(state_, "__all_verb_array")), verbs);
  // A set drops repeats, so 34 names left out of 34 means that no verb was listed twice.
  EXPECT_EQ(std::set<std::string>(verbs.begin(), verbs.end()).size(), 34u);

  // The warnings, in order: missing default profiles, missing cursor verbs,
  // then each profile's missing verbs in the verb list's order.
  std::vector<std::string> expected = {
      "Input: Warning! Default profile for mixed \"mixed\" has not been defined in __input_config_verbs()",
      "Input: Warning! Default profile for multidevice \"multidevice\" has not been defined in "
      "__input_config_verbs()",
  };
  // The directions must stay in this sequence, because the finished list is compared with the
  // trace line by line.
  for (const char* direction : {"up", "down", "left", "right"})
    expected.push_back(std::string("Input: Warning! Default cursor ") + direction + " verb \"aim_" + direction +
                       "\" has not been defined for any profile");
  // The remaining warnings are derived by walking the state's own profile and verb arrays. This
  // ties the order of the warnings to the order of those lists without fixing any particular order
  // of names.
  const CValue configuration = InputMember(state_, "__default_profile_dict");
  int32_t missingKeyboard = 0;
  int32_t missingTouch = 0;
  for (const std::string& profile : profiles) {
    const CValue definition = InputMember(configuration, profile.c_str());
    for (const std::string& verb : verbs) {
      // A verb the profile defines gives no warning. The gamepad profile defines all 34 and so
      // adds no line.
      if (CallBuiltin("variable_struct_exists", {definition, CValue(verb.c_str())}).Bool()) continue;
      expected.push_back("Input: Warning! Default profile \"" + profile +
                         "\" does not include a definition for basic verb \"" + verb + "\"");
      if (profile == "keyboard_and_mouse") ++missingKeyboard;
      if (profile == "touch") ++missingTouch;
    }
  }
  // 34 verbs less the keyboard's 14 leave 20, and less the 9 of touch leave 25. The fixed counts
  // are needed because the expected lines come from the same state that is under test.
  EXPECT_EQ(missingKeyboard, 20);
  EXPECT_EQ(missingTouch, 25);
  // The filter text occurs in all three kinds of warning and leaves other traces out. The whole
  // list must match: 2 for profiles, 4 for cursor verbs and 20 + 25 for missing verbs, 51 lines in
  // all.
  EXPECT_EQ(LinesWith(traced, "Warning! Default"), expected);

  for (const char* flag : {"__any_keyboard_binding_defined", "__any_mouse_binding_defined",
                           "__any_gamepad_binding_defined", "__any_touch_binding_defined"})
    EXPECT_TRUE(InputMember(state_, flag).Bool()) << flag;
  // Follows from the four cursor warnings above: without the "aim_" verbs in any profile the
  // cursor verbs cannot count as valid.
  EXPECT_FALSE(InputMember(state_, "__cursor_verbs_valid").Bool());
  // The strict check is off again once start-up has run to its end. The test of configuration
  // mistakes shows the opposite state after a stop.
  EXPECT_FALSE(InputMember(state_, "__strict_binding_check").Bool());

  // Every player: every profile, verb and slot, each a copy of the default.
  for (int32_t p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(MemberNames(InputMember(Player(p), "__profiles_dict")).size(), 3u);
    for (const std::string& profile : profiles) {
      // 34 even for the keyboard and touch profiles, which define fewer: verbs they lack are
      // filled in, so a lookup by profile and verb finds an entry whichever profile is used.
      EXPECT_EQ(MemberNames(InputMember(InputMember(Player(p), "__profiles_dict"), profile.c_str())).size(), 34u);
      for (const std::string& verb : verbs) {
        const CValue alternates =
            InputMember(InputMember(InputMember(Player(p), "__profiles_dict"), profile.c_str()), verb.c_str());
        // The number of slots does not depend on how many alternates were configured. The inner
        // loop indexes all three, so a shorter array has to end the test here.
        ASSERT_EQ(alternates.Length(), 3) << profile << " " << verb;
        for (int32_t a = 0; a < 3; ++a) {
          const CValue mine = alternates[a];
          // Index -1 is the default player, whose slots hold the templates the players' bindings
          // are copied from.
          const CValue template_ = Slot(-1, profile.c_str(), verb.c_str(), a);
          ASSERT_TRUE(Call(qxl_Script_input_value_is_binding, {mine}).Bool());
          // A different struct with the same label: a player who rebinds a verb must not alter the
          // default, which a later reset still needs.
          EXPECT_FALSE(Same(mine, template_));
          EXPECT_EQ(Label(mine), Label(template_));
        }
      }
    }
  }
  // The configured bindings sit in their slots; the rest are empty.
  EXPECT_EQ(Label(Slot(0, "keyboard_and_mouse", "shoot", 0)), "mouse button left");
  EXPECT_EQ(Label(Slot(0, "keyboard_and_mouse", "shoot", 1)), "empty binding");
  EXPECT_EQ(Label(Slot(0, "keyboard_and_mouse", "right_stick_press", 0)), "empty binding");
  // The d-pad button is the third alternate of "car_left" in the configuration, hence slot 2.
  EXPECT_EQ(InputMember(Slot(3, "gamepad", "car_left", 2), "__value").Real(), kPadL);
  EXPECT_EQ(Type(Slot(2, "touch", "pause", 0)), "virtual button");
}

// The verbs the game's scripts ask for by name, each with its one default
// binding: a verb missing here stops a script with "Verb not recognised".
TEST_F(DefaultProfilesTest, TheGamesNamedVerbsHaveTheirBindings) {
  StartGame();
  const CValue configuration = Configuration();
  // The negative field is compared for "gamepad axis" rows alone; in the other rows its false is
  // just a filler.
  struct Case {
    const char* profile;
    const char* verb;
    const char* type;
    int32_t value;
    bool negative;
  };
  // Rows may name only verbs with a single binding, as the loop rejects arrays; "shoot" on the
  // pad, with two, could not be listed. 'C' serves as the key value through its character code,
  // 67. Two verbs may share a button, as "special" and "car_menu" do with kFace4.
  const Case cases[] = {
      {"keyboard_and_mouse", "action", "key", 13, false},
      {"keyboard_and_mouse", "special", "key", 16, false},
      {"keyboard_and_mouse", "car_menu", "key", 'C', false},
      {"gamepad", "action", "gamepad button", kFace3, false},
      {"gamepad", "special", "gamepad button", kFace4, false},
      {"gamepad", "car_menu", "gamepad button", kFace4, false},
      {"gamepad", "only_A", "gamepad button", kFace1, false},
      {"gamepad", "only_B", "gamepad button", kFace2, false},
      {"gamepad", "lb", "gamepad button", kShoulderL, false},
      {"gamepad", "rb", "gamepad button", kShoulderR, false},
      {"gamepad", "lt", "gamepad axis", kShoulderLb, false},
      {"gamepad", "rt", "gamepad axis", kShoulderRb, false},
      {"gamepad", "dpad_left", "gamepad button", kPadL, false},
      {"gamepad", "left_left", "gamepad axis", kAxisLh, true},
      {"gamepad", "right_up", "gamepad axis", kAxisRv, true},
      {"gamepad", "right_stick_press", "gamepad button", kStickR, false},
      {"gamepad", "select", "gamepad button", kSelect, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + c.verb);
    const CValue binding = InputMember(InputMember(configuration, c.profile), c.verb);
    // Asserted first, because the members read below belong to a binding and not to an array of
    // them.
    ASSERT_NE(binding.Kind(), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(Type(binding), c.type);
    EXPECT_EQ(Value(binding).Real(), c.value);
    if (std::string(c.type) == "gamepad axis") {
      EXPECT_EQ(Negative(binding), c.negative);
    }
  }
  // No verb of another name stands in for them.
  for (const char* profile : {"keyboard_and_mouse", "gamepad", "touch"}) {
    // Each profile is searched, since a verb defined in just one of them still enters the common
    // verb list and gets slots in the others.
    for (const std::string& verb : MemberNames(InputMember(configuration, profile))) {
      for (const char* stray : {"interact", "brake", "road_map", "talk", "skip", "journal"})
        EXPECT_NE(verb, stray) << profile;
    }
  }
}

// Configurations that stop start-up, and those whose odd entries pass.
namespace bad {

// Sets the members through the runtime's own builtin. Calls are nested to form the levels a
// configuration needs: profiles outside, verbs inside.
CValue Struct(std::vector<std::pair<const char*, CValue>> members) {
  CValue s = CValue::NewStruct();
  for (auto& m : members) CallBuiltin("variable_struct_set", {s, CValue(m.first), m.second});
  return s;
}
// Starts from an array of length 0 and pushes, so Array({}) is a real empty array, which is a
// different case from an undefined value.
CValue Array(std::vector<CValue> items) {
  CValue a = CallBuiltin("array_create", {CValue(0)});
  for (CValue& item : items) CallBuiltin("array_push", {a, item});
  return a;
}
// Goes through the frame it is given because the makers run inside start-up. Each call makes a new
// binding, so four alternates are four structs.
CValue KeyIn(CScriptFrame& f) { return f.Call(qxl_Script_input_binding_key, {"W"}); }
// Wraps the value as profile "p", verb "v"; these are the names that the expected error messages
// quote.
CValue OneVerb(const CValue& value) { return Struct({{"p", Struct({{"v", value}})}}); }

CValue AnArray(CScriptFrame&) { return Array({}); }
CValue ANumber(CScriptFrame&) { return CValue(7); }
CValue Nothing(CScriptFrame&) { return CValue(); }
CValue NoProfile(CScriptFrame&) { return CValue::NewStruct(); }
CValue NumberProfile(CScriptFrame&) { return Struct({{"p", CValue(5)}}); }
// One alternate more than the three slots a verb has, with valid bindings throughout, so that
// nothing but the count can be refused.
CValue FourAlternates(CScriptFrame& f) { return OneVerb(Array({KeyIn(f), KeyIn(f), KeyIn(f), KeyIn(f)})); }
CValue NumberBinding(CScriptFrame&) { return OneVerb(CValue(5)); }
CValue TextBinding(CScriptFrame&) { return OneVerb(CValue("x")); }
CValue StructBinding(CScriptFrame&) { return OneVerb(CValue::NewStruct()); }
// The valid first entry matters: the error must name alternate 1, which shows that the check goes
// on past alternate 0.
CValue SecondNotABinding(CScriptFrame& f) { return OneVerb(Array({KeyIn(f), CValue(5)})); }
// The binding itself is well formed. It is refused because of the profile's name, so this case
// cannot use "p" as the others do.
CValue PadOnKeyboard(CScriptFrame& f) {
  return Struct({{"keyboard_and_mouse", Struct({{"v", f.Call(qxl_Script_input_binding_gamepad_button, {32769})}})}});
}

}  // namespace bad

TEST_F(DefaultProfilesTest, ConfigurationMistakesStopStartUp) {
  // The tail begins with the closing bracket because the type's name goes in front of it: "(was
  // array" + notAStruct reads "(was array)" and then the documentation lines.
  const std::string notAStruct =
      ")\nDocumentation on __input_config_verbs() can be found offline in __input_config_verbs()\nOnline "
      "documentation can be found at docs/input.md";
  // The numbers come from bad::FourAlternates: 4 given, 3 slots available.
  const std::string tooMany =
      "Verb \"v\" for default profile \"p\" has too many alternate bindings (4 versus max 3)\nPlease increase "
      "INPUT_MAX_ALTERNATE_BINDINGS if you'd like to use more alternate bindings";
  const std::string notBinding =
      " is not a binding\nPlease use one of the input_binding_*() functions to create "
      "bindings";
  // One row per mistake: a label for the failure trace, the maker that supplies the configuration
  // and the message start-up must stop with. The message is a std::string because most rows join
  // it from the shared pieces above.
  const struct {
    const char* what;
    InputConfigMaker maker;
    std::string message;
  } cases[] = {
      {"array", &bad::AnArray, "__input_config_verbs() must contain a struct (was array" + notAStruct},
      {"number", &bad::ANumber, "__input_config_verbs() must contain a struct (was number" + notAStruct},
      {"undefined", &bad::Nothing, "__input_config_verbs() must contain a struct (was undefined" + notAStruct},
      {"no profile", &bad::NoProfile, "__input_config_verbs() must contain at least one profile"},
      {"number profile", &bad::NumberProfile, "Profile \"p\" definition must be a struct (was number)"},
      {"four alternates", &bad::FourAlternates, tooMany},
      {"number binding", &bad::NumberBinding, "Binding for profile \"p\", verb \"v\", alternate 0" + notBinding},
      {"text binding", &bad::TextBinding, "Binding for profile \"p\", verb \"v\", alternate 0" + notBinding},
      {"struct binding", &bad::StructBinding, "Binding for profile \"p\", verb \"v\", alternate 0" + notBinding},
      {"second alternate", &bad::SecondNotABinding, "Binding for profile \"p\", verb \"v\", alternate 1" + notBinding},
      {"pad binding on the keyboard", &bad::PadOnKeyboard,
       "Gamepad binding \"gamepad face south\" not supported for profile \"keyboard_and_mouse\""},
  };
  // The check after the loop looks at the state left by the last row, the pad binding on the
  // keyboard. A row added behind it would have to stop while the defaults are being set as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs a start-up of its own. Tearing down first pairs with the SetUp the test
    // framework has already run, and the SetUp of the last round is left for the framework's
    // closing TearDown.
    TearDown();
    SetUp();
    EXPECT_EQ(StartWith(c.maker), Error(c.message));
    // Start-up ends there: the verb groups are never finalised.
    for (const std::string& call : g_inputCalls) EXPECT_NE(call, "finalize_verb_groups");
  }
  // A stop while the defaults are being set leaves the strict check on.
  EXPECT_TRUE(InputMember(State(), "__strict_binding_check").Bool());
}

namespace odd {

// Profile "p" covers the accepted shapes: undefined, an empty array, a bare binding and an array
// with a gap. Profile "q" defines "one" alone, so the other three verbs must be filled in there.
CValue Entries(CScriptFrame& f) {
  return bad::Struct({{"p", bad::Struct({{"none", CValue()},
                                         {"nothing", bad::Array({})},
                                         {"one", bad::KeyIn(f)},
                                         {"three", bad::Array({bad::KeyIn(f), CValue(), bad::KeyIn(f)})}})},
                      {"q", bad::Struct({{"one", f.Call(qxl_Script_input_binding_gamepad_axis, {32786, true})}})}});
}
// The verbs exist but no binding does, which lets the test see the four flags stay false after a
// start-up without error.
CValue OnlyEmpty(CScriptFrame&) {
  return bad::Struct({{"p", bad::Struct({{"none", CValue()}, {"nothing", bad::Array({})}})}});
}

// With touch allowed (as start-up finds it on mobile), an undefined or
// missing touch profile is an empty one.
CValue TouchUndefined(CScriptFrame& f) {
  // The flag is set from inside the maker because at that moment the state already exists, while
  // the configuration has not yet been returned for start-up to read.
  CallBuiltin("variable_struct_set", {InputStateNow(f), CValue("__touch_allowed"), CValue(true)});
  return bad::Struct({{"p", bad::Struct({{"v", bad::KeyIn(f)}})}, {"touch", CValue()}});
}
CValue TouchMissing(CScriptFrame& f) {
  CallBuiltin("variable_struct_set", {InputStateNow(f), CValue("__touch_allowed"), CValue(true)});
  // Here "touch" is not named at all, whereas the maker above names it with an undefined value.
  // Both must end in the same result.
  return bad::Struct({{"p", bad::Struct({{"v", bad::KeyIn(f)}})}});
}

}  // namespace odd

TEST_F(DefaultProfilesTest, EmptyAlternatesGiveEmptySlotsAndNoFlag) {
  ASSERT_EQ(StartWith(&odd::Entries), "(no error)");
  {
    // The inner block lets go of s before TearDown ends this run; the second half asks State()
    // again for the new one.
    const CValue s = State();
    // "one" occurs in both profiles and enters the lists once.
    std::vector<std::string> verbs = Texts(InputMember(s, "__basic_verb_array"));
    EXPECT_EQ(std::set<std::string>(verbs.begin(), verbs.end()),
              (std::set<std::string>{"none", "nothing", "one", "three"}));
    // The set comparison above hides repeats, so the size is checked separately: "one" listed
    // twice would make it 5.
    EXPECT_EQ(verbs.size(), 4u);
    // In "three" the gap stays in the middle: the second "W" keeps slot 2 and does not move up to
    // slot 1.
    const struct {
      const char* verb;
      const char* labels[3];
    } slots[] = {
        {"none", {"empty binding", "empty binding", "empty binding"}},
        {"nothing", {"empty binding", "empty binding", "empty binding"}},
        {"one", {"W", "empty binding", "empty binding"}},
        {"three", {"W", "empty binding", "W"}},
    };
    for (const auto& slot : slots)
      for (int32_t a = 0; a < 3; ++a) {
        EXPECT_EQ(Label(Slot(-1, "p", slot.verb, a)), slot.labels[a]) << slot.verb << " " << a;
        // The same labels are wanted for a real player, so empty slots and gaps must survive the
        // copy from the default player.
        EXPECT_EQ(Label(Slot(1, "p", slot.verb, a)), slot.labels[a]) << slot.verb << " " << a;
      }
    // "q" lacks three verbs: empty there, for the default player and the players.
    EXPECT_EQ(Label(Slot(-1, "q", "three", 2)), "empty binding");
    EXPECT_EQ(Label(Slot(3, "q", "none", 0)), "empty binding");
    // The keyboard flag comes from "p" and the gamepad flag from the axis in "q", so the flags
    // gather over the profiles and are not set by the last one read.
    EXPECT_TRUE(InputMember(s, "__any_keyboard_binding_defined").Bool());
    EXPECT_TRUE(InputMember(s, "__any_gamepad_binding_defined").Bool());
    EXPECT_FALSE(InputMember(s, "__any_mouse_binding_defined").Bool());
    EXPECT_FALSE(InputMember(s, "__any_touch_binding_defined").Bool());
  }
  TearDown();
  SetUp();
  // A fresh start is needed for this half, as the first one has already raised two of the flags.
  ASSERT_EQ(StartWith(&odd::OnlyEmpty), "(no error)");
  for (const char* flag : {"__any_keyboard_binding_defined", "__any_mouse_binding_defined",
                           "__any_gamepad_binding_defined", "__any_touch_binding_defined"})
    EXPECT_FALSE(InputMember(State(), flag).Bool()) << flag;
}

TEST_F(DefaultProfilesTest, WithTouchAllowedAMissingTouchProfileIsEmpty) {
  for (const InputConfigMaker maker : {&odd::TouchUndefined, &odd::TouchMissing}) {
    TearDown();
    SetUp();
    ASSERT_EQ(StartWith(maker), "(no error)");
    const std::vector<std::string> profiles = Texts(InputMember(State(), "__profile_array"));
    // Compared as a set, so the order of the two is left open. "touch" must be listed even when
    // the configuration never named it.
    EXPECT_EQ(std::set<std::string>(profiles.begin(), profiles.end()), (std::set<std::string>{"p", "touch"}));
    // "v" is defined in "p" alone, yet the empty touch profile has slots for it, for the default
    // player and for player 2.
    EXPECT_EQ(Label(Slot(-1, "touch", "v", 0)), "empty binding");
    EXPECT_EQ(Label(Slot(2, "touch", "v", 0)), "empty binding");
    EXPECT_EQ(Label(Slot(2, "p", "v", 0)), "W");
  }
}

// Stands in for a player's __reset and logs the __index of the struct it was called on, so the log
// tells which players were reset and in what sequence.
QXL_SCRIPT(input_default_profiles_note_reset) {
  g_inputCalls.push_back("reset " + InputText(InputMember(f.SelfValue(), "__index")));
}

TEST_F(DefaultProfilesTest, TheSystemResetResetsEveryPlayerInOrder) {
  StartGame();
  // A real reset: changed bindings, made profiles and thresholds go.
  const CValue changed = Slot(1, "gamepad", "honk", 0);
  // The button's default is 32779, as the check after the reset shows, so 32770 is a visible
  // change.
  Put(changed, "__value", CValue(32770));
  CallOn(Player(2), var___profile_create, {CValue("mine")});
  CallOn(Player(3), var___axis_threshold_set, {CValue(kAxisLh), CValue(0.5), CValue(0.6)});
  // This reset must run before the players' __reset methods are replaced below, because the
  // replacements only write a note and restore nothing.
  Call(qxl_Script_input_system_reset);
  // The slot is looked up again; the variable changed still refers to the struct taken before the
  // reset.
  EXPECT_EQ(InputMember(Slot(1, "gamepad", "honk", 0), "__value").Real(), 32779);
  EXPECT_FALSE(
      CallBuiltin("variable_struct_exists", {InputMember(Player(2), "__profiles_dict"), CValue("mine")}).Bool());
  EXPECT_TRUE(MemberNames(InputMember(Player(3), "__axis_thresholds_dict")).empty());

  // The order, and what stays: accessibility, verb sets, mouse capture.
  for (int32_t p = 3; p >= 0; --p)
    Put(Player(p), "__reset", CValue::Method(&qxl_Script_input_default_profiles_note_reset, nullptr));
  // The struct is kept in a variable so that the test can tell the very same struct, still holding
  // "honk", from a new one put in its place.
  const CValue momentary = CValue::NewStruct();
  Put(momentary, "honk", CValue(true));
  Put(state_, "__toggle_momentary_dict", momentary);
  Put(state_, "__toggle_momentary_state", CValue(true));
  Put(state_, "__cooldown_state", CValue(true));
  Put(state_, "__mouse_capture", CValue(true));
  Put(state_, "__mouse_capture_sensitivity", CValue(3));
  // Empties the log so that it holds nothing but the calls of the second reset.
  g_inputCalls.clear();
  Call(qxl_Script_input_system_reset);
  // The notes were installed from player 3 down to 0, so the ascending order must come from the
  // reset itself and cannot echo the installation.
  EXPECT_EQ(g_inputCalls, (std::vector<std::string>{"reset 0", "reset 1", "reset 2", "reset 3"}));
  EXPECT_TRUE(Same(InputMember(state_, "__toggle_momentary_dict"), momentary));
  EXPECT_EQ(MemberNames(momentary), std::vector<std::string>{"honk"});
  for (const char* flag : {"__toggle_momentary_state", "__cooldown_state", "__mouse_capture"})
    EXPECT_TRUE(InputMember(state_, flag).Bool()) << flag;
  EXPECT_EQ(InputMember(state_, "__mouse_capture_sensitivity").Real(), 3);
}

}  // namespace

}  // namespace input_default_profiles_test
