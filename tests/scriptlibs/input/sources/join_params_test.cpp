// The joining parameters: the checks in their order with nothing stored on
// an error, the defaults of the last argument, the one record the getter
// gives out, and whether the connected players (ghosts included) are
// within the bounds.
#include <string>

#include "scriptlibs/input/players/InputPlayerPublic.h"
#include "scriptlibs/input/sources/InputJoin.h"
#include "tests/scriptlibs/input/sources/sources_fixture.h"

namespace join_params_test {

using JoinParamsTest = InputSourcesTest;

// The messages are matched in part, because the raised text can carry more around them.
bool Says(const std::string& error, const std::string& text) { return error.find(text) != std::string::npos; }

TEST_F(JoinParamsTest, BadParametersRaiseInOrderAndStoreNothing) {
  const CValue cancel("cancel");
  struct Case {
    std::vector<CValue> args;
    const char* message;
  };
  // The maximum limit here is 4. The pair 1 and 0 is also a minimum above its maximum, yet the
  // message is about the maximum alone, so each count is checked before the two are compared.
  const Case cases[] = {
      {{CValue(1), CValue(4), cancel}, "input_join_params_set() must be given at least 4 arguments"},
      {{CValue(1), CValue(0), cancel, CValue()}, "Invalid maximum player count provided (0)"},
      {{CValue(2), CValue(5), cancel, CValue()},
       "Maximum player count too large (5 must not be greater than 4)\nIncrease INPUT_MAX_PLAYERS to support more "
       "players"},
      {{CValue(0), CValue(2), cancel, CValue()}, "Invalid minimum player count provided (0)"},
      {{CValue(3), CValue(2), cancel, CValue()}, "Minimum player count larger than maximum (3 must be less than 2)"},
      {{CValue(1), CValue(2), CValue(7), CValue()}, "Multiplayer leave verb must be a string or <undefined>"},
      {{CValue(1), CValue(2), cancel, CValue("f")},
       "Multiplayer abort callback must be a function, a script, or <undefined>"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(qxl_Script_input_join_params_set, c.args);
    EXPECT_TRUE(Says(error, c.message)) << c.message << " got " << error;
  }
  // The last two rows had a valid maximum of 2 and failed only on a later argument. A maximum of 4
  // here shows that the setter checks everything before it stores anything.
  const CValue params = Call(qxl_Script_input_join_params_get);
  EXPECT_EQ(InputMember(params, "__min_players").Real(), 1);
  EXPECT_EQ(InputMember(params, "__max_players").Real(), 4);
  EXPECT_EQ(InputText(InputMember(params, "__leave_verb")), "cancel");
  EXPECT_TRUE(InputMember(params, "__drop_down").Bool());

  // The setter does not touch the record already given out. The next getter call fills that same
  // record again, so `params` changes under whoever holds it.
  Call(qxl_Script_input_join_params_set, {CValue(2), CValue(2), cancel, CValue(), CValue(false)});
  EXPECT_EQ(InputMember(params, "__min_players").Real(), 1);  // kept until the next call
  EXPECT_EQ(Call(qxl_Script_input_join_params_get).Obj(), params.Obj());
  EXPECT_EQ(InputMember(params, "__min_players").Real(), 2);
  EXPECT_FALSE(InputMember(params, "__drop_down").Bool());
  // Leaving out the fifth argument puts dropping down back to true instead of keeping the earlier
  // false. An undefined leave verb is accepted and stored.
  Call(qxl_Script_input_join_params_set, {CValue(1), CValue(4), CValue(), CValue()});
  Call(qxl_Script_input_join_params_get);
  EXPECT_TRUE(InputMember(params, "__leave_verb").IsUndefined());
  EXPECT_TRUE(InputMember(params, "__drop_down").Bool());
}

TEST_F(JoinParamsTest, FinishedWhenTheConnectedPlayersAreWithinTheBounds) {
  Call(qxl_Script_input_join_params_set, {CValue(2), CValue(3), CValue("cancel"), CValue()});
  // The bounds 2 and 3 are both included: one player is too few, two and three are finished, four
  // are too many.
  const bool expected[] = {false, true, true, false};
  for (int32_t n = 1; n <= 4; ++n) {
    // Ghosts are always connected, and they count.
    Call(qxl_Script_input_player_ghost_set, {CValue(true), CValue(n - 1)});
    // Each round adds one ghost in slot n - 1 and keeps the earlier ones, so after the tick
    // exactly n players are connected.
    Tick();
    EXPECT_EQ(Call(qxl_Script_input_player_connected_count).Real(), n);
    EXPECT_EQ(Call(qxl_Script_input_join_is_finished).Bool(), expected[n - 1]) << n;
  }
}

}  // namespace join_params_test
