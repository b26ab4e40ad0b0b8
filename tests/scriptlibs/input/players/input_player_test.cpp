// Player records: the fields of a new player in their order, the players
// start-up makes, the one method table they share and the methods other
// parts of the library have not built yet.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/script/BuiltinGroups.h"
#include "tests/scriptlibs/input/players/players_fixture.h"

namespace input_player_test {

// Checks the records by looking at their structure: member names, value kinds, object identity and
// the static struct behind them. Each test begins with the players that start-up has just made, so
// the values read are those of the constructor unless a test writes first. This small script calls
// one player method by name on whatever value it is given, which lets a test see the error for a
// value that has no methods.
QXL_SCRIPT(input_player_test_call_missing) { InputLib_CallMethod(f, f.Arg(0), var___get_invalid_gamepad_bindings); }

// A struct's member names, sorted (the engine enumerates them in its own order).
std::vector<std::string> Names(const CValue& s) {
  const CValue names = CallBuiltin("variable_struct_get_names", {s});
  std::vector<std::string> out;
  for (int32_t i = 0; i < names.Length(); ++i) {
    const CValue name = names[i];
    out.push_back(name.Text());
  }
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

class InputPlayerTest : public InputPlayersTest {
 protected:
  void SetUp() override {
    InputPlayersTest::SetUp();
    // Swallows what start-up prints, for as long as this function runs.
    CConsoleCapture quiet;
    Start();
  }
};

TEST_F(InputPlayerTest, ANewPlayerHasEveryFieldAtItsFirstValue) {
  const CValue p = Player(0);
  // Both name lists are sorted before they are compared, so a missing field, an extra one and a
  // misspelt one all fail, whatever order the engine gives.
  std::vector<std::string> fields = {
      "__index",
      "__source_array",
      "__verb_state_dict",
      "__chord_state_dict",
      "__last_input_time",
      "__verb_group_state_dict",
      "__vibration_paused",
      "__vibration_strength",
      "__vibration_event_array",
      "__trigger_effect_paused",
      "__trigger_effect_strength",
      "__trigger_intercepted_left",
      "__trigger_intercepted_right",
      "__trigger_effect_left",
      "__trigger_effect_right",
      "__color",
      "__rebind_state",
      "__rebind_start_time",
      "__rebind_success_callback",
      "__rebind_failure_callback",
      "__rebind_source_filter",
      "__rebind_ignore_struct",
      "__rebind_allow_struct",
      "__axis_thresholds_dict",
      "__profiles_dict",
      "__profile_name",
      "__active",
      "__ghost",
      "__gamepad_type_override",
      "__connected",
      "__post_disconnection_tick",
      "__cursor",
      "__cursor_inverted",
      "__mouse_enabled",
      "__gyro_gamepad",
      "__gyro_axis_x",
      "__gyro_axis_y",
      "__gyro_sensitivity_x",
      "__gyro_sensitivity_y",
      "__gyro_screen_width",
      "__gyro_screen_height",
      "__gyro_enabled",
  };
  std::sort(fields.begin(), fields.end());
  EXPECT_EQ(Names(p), fields);
  const auto field = [&](const char* name) { return InputMember(p, name); };
  EXPECT_TRUE(field("__active").Bool());
  EXPECT_FALSE(field("__ghost").Bool());
  EXPECT_FALSE(field("__connected").Bool());
  EXPECT_EQ(field("__source_array").Kind(), VALUE_ARRAY);
  EXPECT_EQ(field("__source_array").Length(), 0);
  EXPECT_TRUE(field("__profile_name").IsUndefined());
  // Minus infinity lies before every real time stamp, so a new player never looks more recent than
  // one that has had input.
  EXPECT_TRUE(std::isinf(field("__last_input_time").Real()) && field("__last_input_time").Real() < 0);
  EXPECT_FALSE(field("__gyro_enabled").Bool());
  EXPECT_TRUE(field("__mouse_enabled").Bool());
  EXPECT_EQ(field("__vibration_strength").Real(), 1);
  EXPECT_EQ(field("__trigger_effect_strength").Real(), 1);
  EXPECT_EQ(field("__rebind_state").Real(), 0);
  // The start time is taken from the state's clock when the player is made, not left at zero.
  EXPECT_EQ(field("__rebind_start_time").Real(), InputMember(state_, "__current_time").Real());
  // The kind is checked as well as the number, because Real() alone would not tell an integer 1
  // from a floating-point one.
  EXPECT_EQ(field("__gyro_axis_x").Kind(), VALUE_INT64);
  EXPECT_EQ(field("__gyro_axis_x").Int64Value(), 1);
  EXPECT_EQ(field("__gyro_axis_y").Kind(), VALUE_INT64);
  EXPECT_EQ(field("__gyro_axis_y").Int64Value(), 0);
  EXPECT_EQ(field("__gyro_sensitivity_x").Real(), 2);
  EXPECT_EQ(field("__gyro_sensitivity_y").Real(), -2);
  // Measured with the gyro switched on for a moment, left off.
  EXPECT_EQ(field("__gyro_screen_width").Kind(), VALUE_REAL);
  EXPECT_EQ(field("__gyro_screen_height").Kind(), VALUE_REAL);
  // The cursor knows its player.
  EXPECT_EQ(InputMember(field("__cursor"), "__player").Obj(), p.Obj());
}

TEST_F(InputPlayerTest, StartUpMakesTheDefaultPlayerThenFourIndexedPlayers) {
  // Index -1 gives the default player, which is kept apart from the four in the array and has no
  // index of its own.
  EXPECT_TRUE(InputMember(Player(-1), "__index").IsUndefined());
  const CValue players = InputMember(state_, "__players");
  ASSERT_EQ(players.Length(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(InputMember(Player(i), "__index").Real(), i);
  // Five distinct records, each with its own cursor.
  for (int32_t i = -1; i < 4; ++i) {
    // Starting at i + 1 compares each pair once: 4 + 3 + 2 + 1 gives ten pairs for five players.
    for (int32_t j = i + 1; j < 4; ++j) {
      EXPECT_NE(Player(i).Obj(), Player(j).Obj());
      EXPECT_NE(InputMember(Player(i), "__cursor").Obj(), InputMember(Player(j), "__cursor").Obj());
    }
  }
}

TEST_F(InputPlayerTest, PlayersShareOneMethodTableAndNoField) {
  ZqrObjectBase* statics = Function_GetStaticStruct(qxl_id___input_class_player.id);
  ASSERT_NE(statics, nullptr);
  // The methods hang on the prototype, so the records themselves hold only fields, and every
  // player must point to the same table.
  for (int32_t i = -1; i < 4; ++i) EXPECT_EQ(Player(i).Obj()->m_prototype, statics) << i;
  // `__global` and the built methods, nothing else.
  std::vector<std::string> bound = {"__global"};
  // The expected names come from the method table itself. An entry without a script must not be
  // bound, so it is left out of the expectation too.
  for (int32_t i = 0; i < kInputPlayerMethodCount; ++i)
    if (kInputPlayerMethods[i].script != nullptr) bound.push_back(kInputPlayerMethods[i].name->m_binding.name);
  std::sort(bound.begin(), bound.end());
  EXPECT_EQ(Names(CValue::Object(statics)), bound);
  EXPECT_EQ(Var(CValue::Object(statics), var___global).Get().Obj(), state_.Obj());
  // Methods read through any player are the same values.
  EXPECT_EQ(Var(Player(0), var___verb_ensure).Get().Obj(), Var(Player(3), var___verb_ensure).Get().Obj());

  // A write lands on that player only, a method name included.
  CallBuiltin("variable_struct_set", {Player(0), CValue("__active"), CValue(false)});
  // The number 5 hides the method on player 0 only. If the write reached the shared table, player
  // 1 would read 5 instead of a method object.
  CallBuiltin("variable_struct_set", {Player(0), CValue("__verb_set"), CValue(5)});
  // Writes into a nested struct, which would show up in player 1 if the two shared one profile
  // dictionary.
  CallBuiltin("variable_struct_set", {InputMember(Player(0), "__profiles_dict"), CValue("p"), CValue(1)});
  EXPECT_TRUE(InputMember(Player(1), "__active").Bool());
  EXPECT_EQ(Var(Player(1), var___verb_set).Get().Kind(), VALUE_OBJECT);
  EXPECT_TRUE(InputMember(InputMember(Player(1), "__profiles_dict"), "p").IsUndefined());
}

TEST_F(InputPlayerTest, EveryMethodIsBuiltAndAValueThatIsNoRecordHasNone) {
  EXPECT_EQ(MessageOf([&] { Run(qxl_Script_input_player_test_call_missing, {Player(0)}); }), "(no error)");
  // A value that is no record has no methods at all.
  EXPECT_EQ(MessageOf([&] { Run(qxl_Script_input_player_test_call_missing, {CValue(4)}); }),
            "__get_invalid_gamepad_bindings is not available in this build");

  std::vector<std::string> listed;
  // The callback is a lambda without captures, as a plain function pointer requires, so the vector
  // reaches it through the user pointer.
  ScriptPlaceholders_List(
      [](void* user, const char* name) { static_cast<std::vector<std::string>*>(user)->push_back(name); }, &listed);
  const auto has = [&](const std::string& name) {
    // Names are compared whole, in the form class, dot, method; a similar entry does not count.
    for (const std::string& n : listed)
      if (n == name) return true;
    return false;
  };
  // A name in this list would stand for a method that is still a placeholder, so the built ones
  // must be absent.
  EXPECT_FALSE(has("__input_class_player.__get_invalid_gamepad_bindings"));
  EXPECT_FALSE(has("__input_class_player.__profile_create"));
  EXPECT_FALSE(has("__input_class_player.__binding_scan_failure"));
  EXPECT_FALSE(has("__input_class_source.__scan_for_binding"));
  EXPECT_FALSE(has("__input_class_player.__verb_ensure"));
  EXPECT_FALSE(has("__input_class_player.__gyro_enabled_set"));
  EXPECT_FALSE(has("__input_class_source.__validate_binding"));
}

}  // namespace

}  // namespace input_player_test
