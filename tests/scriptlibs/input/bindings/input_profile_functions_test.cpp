// The public profile functions: each reaches its player's method for
// players 0 to 3 (undefined meaning 0) and refuses other indices before any
// method runs; the default player's profiles through "default".
#include <string>
#include <vector>

#include "tests/scriptlibs/input/bindings/defaults_fixture.h"

namespace input_profile_functions_test {

// Player methods that note their call ("method index args") and give back
// the method's name.
#define INPUT_NOTING_METHOD(method)                                                    \
  QXL_SCRIPT(input_profile_functions_note##method) {                                   \
    std::string line = #method " " + InputText(InputMember(f.SelfValue(), "__index")); \
    for (int32_t i = 0; i < f.argc; ++i) line += " " + InputText(f.Arg(i));            \
    g_inputCalls.push_back(line);                                                      \
    f.Return(CValue(#method));                                                         \
  }
// The macro pastes its argument into the script's name, giving
// input_profile_functions_note__profile_set_auto here, and turns it into text for the log and the
// return value. Called on player 2 with "road", the __profile_create version logs
// "__profile_create 2 road".
INPUT_NOTING_METHOD(__profile_set_auto)
INPUT_NOTING_METHOD(__profile_create)
INPUT_NOTING_METHOD(__profile_destroy)
INPUT_NOTING_METHOD(__profile_exists)
INPUT_NOTING_METHOD(__profile_get_array)
INPUT_NOTING_METHOD(__profile_get)
INPUT_NOTING_METHOD(__profile_reset_bindings)
INPUT_NOTING_METHOD(__profile_set)
#undef INPUT_NOTING_METHOD

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ProfileFunctionsTest : public InputDefaultsTest {};

// Ties a public function to the player method it must call and to the noting script put in that
// method's place. The function's name serves the failure trace alone.
struct Forwarded {
  const char* function;
  ScriptFunction script;
  const char* method;
  ScriptFunction noting;
  bool named;  // takes a profile name before the player index
};
// The method text has to equal the argument given to INPUT_NOTING_METHOD, because the noting
// script returns that argument and the test compares the two. The names do not follow from each
// other: input_profile_auto calls __profile_set_auto.
const Forwarded kForwarded[] = {
    {"input_profile_auto", &qxl_Script_input_profile_auto, "__profile_set_auto",
     &qxl_Script_input_profile_functions_note__profile_set_auto, false},
    {"input_profile_create", &qxl_Script_input_profile_create, "__profile_create",
     &qxl_Script_input_profile_functions_note__profile_create, true},
    {"input_profile_destroy", &qxl_Script_input_profile_destroy, "__profile_destroy",
     &qxl_Script_input_profile_functions_note__profile_destroy, true},
    {"input_profile_exists", &qxl_Script_input_profile_exists, "__profile_exists",
     &qxl_Script_input_profile_functions_note__profile_exists, true},
    {"input_profile_get_array", &qxl_Script_input_profile_get_array, "__profile_get_array",
     &qxl_Script_input_profile_functions_note__profile_get_array, false},
    {"input_profile_get", &qxl_Script_input_profile_get, "__profile_get",
     &qxl_Script_input_profile_functions_note__profile_get, false},
    {"input_profile_reset_bindings", &qxl_Script_input_profile_reset_bindings, "__profile_reset_bindings",
     &qxl_Script_input_profile_functions_note__profile_reset_bindings, true},
    {"input_profile_set", &qxl_Script_input_profile_set, "__profile_set",
     &qxl_Script_input_profile_functions_note__profile_set, true},
};

TEST_F(ProfileFunctionsTest, EachFunctionReachesItsMethodOnThePlayerItNames) {
  StartGame();
  // Starts at -1 so that the default player gets the noting methods too; the call with "default"
  // at the end of the test lands there.
  for (const Forwarded& row : kForwarded)
    for (int32_t p = -1; p < 4; ++p) Put(Player(p), row.method, CValue::Method(row.noting, nullptr));
  const std::string tooLarge =
      Error("Player index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players");
  for (const Forwarded& row : kForwarded) {
    SCOPED_TRACE(row.function);
    // Puts the index where the function expects it: second behind a profile name, or first when
    // there is none.
    const auto args = [&](const CValue& index) {
      return row.named ? std::vector<CValue>{CValue("road"), index} : std::vector<CValue>{index};
    };
    const std::string named = row.named ? " road" : "";
    for (int32_t p = 0; p < 4; ++p) {
      g_inputCalls.clear();
      // The noting method returns its own name, so getting that back shows that the function
      // passes on the method's result.
      EXPECT_EQ(InputText(Call(row.script, args(CValue(p)))), row.method);
      // Exactly one entry, so no other player was called. It also shows what the method receives:
      // the profile name if there is one, but not the player index, which has been used up in
      // choosing the player.
      EXPECT_EQ(g_inputCalls, std::vector<std::string>{row.method + (" " + std::to_string(p)) + named});
    }
    g_inputCalls.clear();
    Call(row.script, args(CValue()));
    EXPECT_EQ(g_inputCalls, std::vector<std::string>{row.method + std::string(" 0") + named});
    g_inputCalls.clear();
    EXPECT_EQ(ErrorOf(row.script, args(CValue(4))), tooLarge);
    // -1 is the index the fixture uses for the default player, but the public functions refuse it;
    // that player is reached through "default".
    EXPECT_EQ(ErrorOf(row.script, args(CValue(-1))), Error("Invalid player index provided (-1)"));
    // Neither refusal may leave a note behind: the index has to be checked before the method is
    // called.
    EXPECT_TRUE(g_inputCalls.empty());
  }
  // Only the existence test takes "default": the default player, unchecked.
  g_inputCalls.clear();
  EXPECT_EQ(InputText(Call(qxl_Script_input_profile_exists, {CValue("road"), CValue("default")})), "__profile_exists");
  // The default player has no __index, so the note reads "undefined" where a number stands for the
  // others.
  EXPECT_EQ(g_inputCalls, std::vector<std::string>{"__profile_exists undefined road"});
}

TEST_F(ProfileFunctionsTest, ThePlayersOwnMethodsAnswer) {
  StartGame();
  // A player that never had a profile set has none.
  EXPECT_TRUE(Call(qxl_Script_input_profile_get, {CValue(2)}).IsUndefined());
  // With an undefined profile name the answer is true for each player, even though player 2 has
  // just been shown to have no profile set.
  for (int32_t p = 0; p < 4; ++p) EXPECT_TRUE(Call(qxl_Script_input_profile_exists, {CValue(), CValue(p)}).Bool()) << p;
  EXPECT_TRUE(Call(qxl_Script_input_profile_exists, {CValue()}).Bool());
  EXPECT_TRUE(Call(qxl_Script_input_profile_exists, {CValue("touch"), CValue("default")}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_profile_exists, {CValue("road"), CValue("default")}).Bool());
  // Another function meets "default" in the index check.
  EXPECT_NE(ErrorOf(qxl_Script_input_profile_get, {CValue("default")}), "(no error)");

  // Only player 1 gets "road". The checks that follow make sure that neither player 0, meant when
  // the index is left out, nor the default player has it.
  Call(qxl_Script_input_profile_create, {CValue("road"), CValue(1)});
  EXPECT_TRUE(Call(qxl_Script_input_profile_exists, {CValue("road"), CValue(1)}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_profile_exists, {CValue("road")}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_profile_exists, {CValue("road"), CValue("default")}).Bool());
  // The three default profiles and "road".
  EXPECT_EQ(Texts(Call(qxl_Script_input_profile_get_array, {CValue(1)})).size(), 4u);
  Call(qxl_Script_input_profile_set, {CValue("road"), CValue(1)});
  EXPECT_EQ(InputText(Call(qxl_Script_input_profile_get, {CValue(1)})), "road");
  // An undefined name means the player's current profile, which is why "road" has to be set first.
  // It has no default to go back to, so the reset is an error that names it.
  EXPECT_EQ(ErrorOf(qxl_Script_input_profile_reset_bindings, {CValue(), CValue(1)}),
            Error("Profile \"road\" doesn't exist as a default profile"));
  EXPECT_EQ(ErrorOf(qxl_Script_input_profile_destroy, {CValue("gamepad"), CValue(1)}),
            Error("Cannot remove profile \"gamepad\" as it is a default profile"));
  // "road" is still player 1's current profile here, and that does not prevent its removal; the
  // default profile above is refused.
  Call(qxl_Script_input_profile_destroy, {CValue("road"), CValue(1)});
  EXPECT_FALSE(Call(qxl_Script_input_profile_exists, {CValue("road"), CValue(1)}).Bool());
}

}  // namespace

}  // namespace input_profile_functions_test
