// Binding and verb icons over the game's icon tables, with the real
// bindings, players and default profiles: the special icons, the gamepad
// type and its override, the fallback table and its trace, the player
// index, and the verb lookup's defaults.
#include <string>
#include <vector>

#include "scriptlibs/input/feedback/InputIcons.h"
#include "tests/scriptlibs/input/bindings/defaults_fixture.h"

namespace icon_lookup_test {

// Follows a binding or a verb to its icon: through the single icons, the table of the player's pad
// type, the "xbox one" fallback table and finally the binding's own label. SetUp installs a
// scripted pad type, starts the game and then fills the icon tables; the tests vary this text, a
// player's type override or the registry, and compare the returned icon and the library's traces.
// The first lookup that passes the player index check settles the fallback table for the run, so
// the last two tests must change the registry before making any such lookup.
std::string g_padType;  // what input_gamepad_get_type answers for any slot

QXL_SCRIPT(icon_lookup_test_pad_type) { f.Return(CValue(g_padType.c_str())); }

constexpr int32_t kSouth = 32769;
constexpr int32_t kEast = 32770;
constexpr int32_t kWest = 32771;
// Has no row in the "xbox one" table, which makes it the button for reaching the label at the end
// of the search.
constexpr int32_t kGuide = 32799;
constexpr int32_t kPaddle3 = 32806;

class IconLookupTest : public InputDefaultsTest {
 protected:
  void SetUp() override {
    InputDefaultsTest::SetUp();
    // Both hooks are in place before StartGame, so start-up already gets the test's pad type.
    InputLib_Hooks.valueIsBinding = &qxl_Script_input_value_is_binding;
    InputLib_Hooks.gamepadGetType = &qxl_Script_icon_lookup_test_pad_type;
    // The text is a global and outlives a test, so each test has to start from a known type.
    g_padType = "unknown";
    StartGame();
    Run(qxl_GlobalScript___input_config_icons);
  }
  static CValue Icon(const CValue& binding, const CValue& player = CValue()) {
    return Run(qxl_Script_input_binding_get_icon, {binding, player});
  }
  static std::string IconText(const CValue& binding, const CValue& player = CValue()) {
    return InputText(Icon(binding, player));
  }
  // A null type stores undefined, which takes the override away.
  void Override(int32_t player, const char* type) const {
    Put(Player(player), "__gamepad_type_override", type ? CValue(type) : CValue());
  }
  static CValue Mouse(int32_t button) { return Run(qxl_Script_input_binding_mouse_button, {CValue(button)}); }
  // The library's traces of a call.
  template <class F>
  static std::vector<std::string> Traces(F call) {
    // The capture covers just this call, so output from earlier steps cannot slip into the result;
    // lines without the library's prefix are dropped.
    CConsoleCapture capture;
    call();
    return LinesWith(capture.Text(), "Input: ");
  }
};

TEST_F(IconLookupTest, NonBindingsEmptyAndVirtualBindingsGiveTheSingleIcons) {
  CValue plain = CValue::NewStruct();
  const struct {
    const char* what;
    CValue binding;
    const char* icon;
  } cases[] = {
      {"undefined", CValue(), "Not a binding"},
      {"number", CValue(5), "Not a binding"},
      {"text", CValue("x"), "Not a binding"},
      {"plain struct", plain, "Not a binding"},
      {"empty binding", Run(qxl_Script_input_binding_empty), "Empty"},
      {"virtual button", Run(qxl_Script_input_binding_virtual_button), "Virtual button"},
  };
  for (const auto& c : cases) EXPECT_EQ(IconText(c.binding), c.icon) << c.what;

  // Without its row the default text stands in.
  CallBuiltin("variable_struct_remove",
              {InputMember(InputMember(InputMember(state_, "__icons"), "empty"), "__dictionary"), CValue("-3")});
  // The lower-case "empty" is the built-in default; the configured icon was "Empty", so the two
  // cannot be confused.
  EXPECT_EQ(IconText(Run(qxl_Script_input_binding_empty)), "empty");
}

TEST_F(IconLookupTest, AGamepadBindingLooksInItsPadsTableThenInTheFallbackTable) {
  // "unknown" has no category and goes straight to the fallback, giving "A". "ps5" has a category
  // but no guide row, and neither has the fallback, so the label comes back with a trace. "switch"
  // has its own guide row and never needs the fallback.
  const struct {
    const char* type;
    int32_t constant;
    const char* icon;
    bool traced;
  } cases[] = {
      {"ps5", kSouth, "cross", false},        {"switch", kSouth, "B", false},
      {"gamecube", kSouth, "A", false},       {"unknown", kSouth, "A", false},
      {"ps5", kPaddle3, "P3", false},         {"xbox one", kGuide, "gamepad guide", true},
      {"ps5", kGuide, "gamepad guide", true}, {"switch", kGuide, "home", false},
  };
  // The trace names the fallback table, the last one searched, even when the pad is a "ps5".
  const std::string trace = "Input: Warning! Could not find valid icon for \"gamepad guide\" using \"xbox one\"";
  for (const auto& c : cases) {
    g_padType = c.type;
    const CValue binding = PadButton(c.constant);
    std::vector<std::string> traces;
    std::string icon;
    // Two rounds gather the traces of both calls, so a traced case must end with two equal lines
    // and the others with none.
    for (int32_t round = 0; round < 2; ++round) {
      const std::vector<std::string> seen = Traces([&] { icon = IconText(binding); });
      traces.insert(traces.end(), seen.begin(), seen.end());
      EXPECT_EQ(icon, c.icon) << c.type << " " << c.constant;
    }
    // The trace comes on every call, not once.
    const std::vector<std::string> expected =
        c.traced ? std::vector<std::string>(2, trace) : std::vector<std::string>();
    EXPECT_EQ(traces, expected) << c.type << " " << c.constant;
  }
}

TEST_F(IconLookupTest, TheTypeOverrideBeatsThePadAndKeyboardBindingsKeepTheirLabel) {
  g_padType = "xbox one";
  Override(0, "psx");
  // The pad says "xbox one", where east is "B"; "circle" can only come from the override.
  EXPECT_EQ(IconText(PadButton(kEast)), "circle");
  Override(0, "no such pad");  // no category: the fallback table
  EXPECT_EQ(IconText(PadButton(kEast)), "B");

  const CValue mouse = Mouse(1);
  EXPECT_EQ(Label(mouse), "mouse button left");
  const CValue key = Key(CValue("Q"));
  for (const CValue& binding : {mouse, key}) {
    std::string icon;
    // The "keyboard and mouse" category is configured without rows, so the label is the answer,
    // and unlike a gamepad miss this leaves no trace.
    EXPECT_TRUE(Traces([&] { icon = IconText(binding); }).empty());
    EXPECT_EQ(icon, Label(binding));
  }
}

TEST_F(IconLookupTest, ThePlayerIndexIsCheckedFirstAndItsWholePartPicksThePlayer) {
  // The first case pairs a bad index with a value that is not a binding. If the binding were
  // looked at first, the call would return "Not a binding" instead of raising.
  const struct {
    CValue player;
    CValue binding;
    std::string message;
  } refused[] = {
      {CValue(4), CValue("not a binding"),
       Error("Player index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players")},
      {CValue(-1), PadButton(kSouth), Error("Invalid player index provided (-1)")},
  };
  for (const auto& c : refused)
    EXPECT_EQ(ErrorOf(&qxl_Script_input_binding_get_icon, {c.binding, c.player}), c.message);

  g_padType = "xbox one";
  Override(0, "ps5");
  Override(3, "switch");
  EXPECT_EQ(IconText(PadButton(kSouth)), "cross") << "undefined is player 0";
  // 3.5 is cut to player 3, whose "switch" override gives "B". Rounding up would give 4, which is
  // refused, and player 0 would give "cross".
  EXPECT_EQ(IconText(PadButton(kSouth), CValue(3.5)), "B");

  CValue odd = PadButton(kSouth);
  // A binding struct with a type the lookup does not know raises; it is not treated as "Not a
  // binding".
  Put(odd, "__type", CValue("joystick"));
  EXPECT_EQ(ErrorOf(&qxl_Script_input_binding_get_icon, {odd}), Error("\"joystick\" unsupported"));
}

TEST_F(IconLookupTest, AVerbIconIsThePlayersStoredBindingsIcon) {
  const CValue profile("gamepad");
  // With the "ps5" override set below, the three buttons give three different icons: south
  // "cross", east "circle" and west "square". A mixed-up player or alternate therefore shows.
  const struct { int32_t player, alternate, constant; } slots[] = {{0, 0, kSouth}, {0, 1, kEast}, {1, 0, kWest}};
  for (const auto& s : slots)
    Call(qxl_Script_input_binding_set,
         {CValue("accept"), PadButton(s.constant), CValue(s.player), CValue(s.alternate), profile});
  for (int32_t player = 0; player < 2; ++player) {
    // The bindings are stored under the "gamepad" profile, so each player is switched to it before
    // the verb lookup.
    Call(qxl_Script_input_profile_set, {profile, CValue(player)});
    Override(player, "ps5");
  }
  // An undefined player stands for player 0 and makes it possible to pass the alternate as the
  // third argument.
  const CValue none;
  EXPECT_EQ(InputText(Run(qxl_Script_input_verb_get_icon, {CValue("accept")})), "cross");
  EXPECT_EQ(InputText(Run(qxl_Script_input_verb_get_icon, {CValue("accept"), none, CValue(1)})), "circle");
  EXPECT_EQ(InputText(Run(qxl_Script_input_verb_get_icon, {CValue("accept"), CValue(1)})), "square");
  EXPECT_EQ(ErrorOf(&qxl_Script_input_verb_get_icon, {CValue("nope")}), Error("Verb \"nope\" not recognised"));
}

TEST_F(IconLookupTest, TheFallbackTableIsFixedByTheFirstCallPastTheIndexCheck) {
  const CValue icons = InputMember(state_, "__icons");
  const CValue xbox = InputMember(icons, "xbox one");
  // Taken out before the refused call: had that call settled the fallback table, it would have
  // found no category, and the "A" expected below could not appear.
  CallBuiltin("variable_struct_remove", {icons, CValue("xbox one")});
  // A refused call fixes nothing.
  EXPECT_TRUE(Traces([&] { ErrorOf(&qxl_Script_input_binding_get_icon, {PadButton(kSouth), CValue(4)}); }).empty());
  CallBuiltin("variable_struct_set", {icons, CValue("xbox one"), xbox});
  g_padType = "unknown";
  EXPECT_EQ(IconText(PadButton(kSouth)), "A");
  // The table is the category's own: a row added later is seen.
  CallBuiltin("variable_struct_set", {InputMember(xbox, "__dictionary"), CValue("gamepad guide"), CValue("home")});
  EXPECT_EQ(IconText(PadButton(kGuide)), "home");
}

TEST_F(IconLookupTest, WithoutTheFallbackCategoryAtTheFirstCallAnEmptyTableStaysForTheRun) {
  const CValue icons = InputMember(state_, "__icons");
  const CValue xbox = InputMember(icons, "xbox one");
  CallBuiltin("variable_struct_remove", {icons, CValue("xbox one")});
  g_padType = "unknown";
  const std::string missing = "Input: Warning! Could not find valid icon for \"gamepad face south\" using \"xbox one\"";
  std::string icon;
  // The first call leaves two traces, one for the missing category and one for the row not found
  // in the empty table that replaces it.
  EXPECT_EQ(Traces([&] { icon = IconText(PadButton(kSouth)); }),
            (std::vector<std::string>{"Input: Warning! \"xbox one\" icon data not found", missing}));
  EXPECT_EQ(icon, "gamepad face south");
  CallBuiltin("variable_struct_set", {icons, CValue("xbox one"), xbox});
  // Putting the category back changes nothing. The missing category is not reported again, but the
  // row is still not found and the label still stands in.
  EXPECT_EQ(Traces([&] { icon = IconText(PadButton(kSouth)); }), (std::vector<std::string>{missing}));
  EXPECT_EQ(icon, "gamepad face south");
  g_padType = "ps5";
  // Only the fallback is lost; a pad type with a table of its own is still looked up as usual.
  EXPECT_EQ(IconText(PadButton(kSouth)), "cross");
}

}  // namespace icon_lookup_test
