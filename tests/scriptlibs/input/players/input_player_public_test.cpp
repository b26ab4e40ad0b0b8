// The public player functions over started players: connection counts with
// and without ghosts, the index tests and their own messages, the ghost
// state clearing sources, swaps that renumber whole records, the trial
// import that leaves the player whole, and copies that carry settings but
// no sources.
#include <string>

#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputPlayerPublic.h"
#include "tests/scriptlibs/input/players/profiles_fixture.h"
#include "tests/scriptlibs/input/sources/sources_fixture.h"

namespace input_player_public_test {

// Calls the public script functions on started players, then reads the records, source lists or
// export text back to see what changed. Player(n) is looked up again after each swap, because a
// swap puts other records in the slots, while a CValue taken earlier keeps pointing at the same
// record. Most checks here need only simple sources and bindings; the second fixture serves the
// tests that compare whole exports after a copy or an import. Connection checks need a tick first,
// since the player update sets the connected state.
class InputPlayerPublicTest : public InputSourcesTest {
 protected:
  // The player's settings as export text, to compare before and after.
  static std::string Exported(int32_t player) {
    return InputText(Run(qxl_Script_input_player_export, {CValue(player)}));
  }
};

// Copies and trial imports need the binding part's real records, which
// export themselves.
class InputPlayerTrialTest : public InputProfilesTest {
 protected:
  static std::string Exported(int32_t player) {
    return InputText(Run(qxl_Script_input_player_export, {CValue(player)}));
  }
  static CValue Call(ScriptFunction script, std::vector<CValue> args = {}) { return Run(script, std::move(args)); }
  // Writes straight into the second alternate (index 1) of "fire" in the keyboard_and_mouse
  // profile, so the profile and its array must exist already. The tests use it to make one
  // player's export differ from another's.
  void BindFire(int32_t player, int32_t key) {
    const CValue profile = InputMember(InputMember(Player(player), "__profiles_dict"), "keyboard_and_mouse");
    CallBuiltin("array_set", {InputMember(profile, "fire"), CValue(1), Key(CValue(key))});
  }
};

bool Says(const std::string& error, const std::string& text) { return error.find(text) != std::string::npos; }

// Player 2 is a ghost without sources and player 1 holds the keyboard and mouse, so the count is 2
// with ghosts and 1 when the argument is false.
TEST_F(InputPlayerPublicTest, GhostsCountAsConnectedUnlessLeftOut) {
  Call(qxl_Script_input_player_ghost_set, {CValue(true), CValue(2)});
  Hold(1, -1);
  Tick();
  EXPECT_EQ(Call(qxl_Script_input_player_connected_count).Real(), 2);
  EXPECT_EQ(Call(qxl_Script_input_player_connected_count, {CValue(false)}).Real(), 1);
  EXPECT_TRUE(Call(qxl_Script_input_player_connected, {CValue(2)}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_player_connected, {CValue(2), CValue(false)}).Bool());
  EXPECT_TRUE(Call(qxl_Script_input_player_connected, {CValue(1), CValue(false)}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_player_connected).Bool());

  const CValue status = Call(qxl_Script_input_players_get_status);
  // The function hands out the live status struct of the state, not a copy, which is why the same
  // value can be read again after the next tick without another call.
  EXPECT_EQ(status.Obj(), StateField("__players_status").Obj());
  EXPECT_EQ(InputText(InputMember(status, "__players")), "[ 0,1,1,0 ]");
  Tick();
  // Both players go from 1 in the tick that connects them to 2 in the following one, and the list
  // of new connections is empty by then.
  EXPECT_EQ(InputText(InputMember(status, "__players")), "[ 0,2,2,0 ]");
  EXPECT_EQ(InputMember(status, "__new_connections").Length(), 0);
}

TEST_F(InputPlayerPublicTest, IndexTestsRunFirstAndFractionsPickTheIntegerPart) {
  struct Case {
    ScriptFunction script;
    std::vector<CValue> args;
    const char* message;
  };
  // Completes the "too large" rows: "Player index too large (4" plus this tail reads "(4 must be
  // less than 4)", where the second 4 is the number of players.
  const char* kMore = " must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support more players";
  // The swap row with -1 and 9 has two bad indexes and expects the message about A, so A is tested
  // before B. The verify row expects the index message although its text is an import candidate
  // too.
  const Case cases[] = {
      {&qxl_Script_input_player_active_get, {CValue(4)}, "Player index too large (4"},
      {&qxl_Script_input_player_active_get, {CValue(-1)}, "Invalid player index provided (-1)"},
      {&qxl_Script_input_player_ghost_set, {CValue(true), CValue(7)}, "Player index too large (7"},
      {&qxl_Script_input_player_disconnect, {CValue(-1)}, "Invalid player index provided (-1)"},
      {&qxl_Script_input_player_copy, {CValue(-1), CValue(0)}, "Invalid source player index provided (-1)"},
      {&qxl_Script_input_player_copy, {CValue(4), CValue(0)}, "Source player index too large (4"},
      {&qxl_Script_input_player_copy, {CValue(0), CValue(-2)}, "Invalid destination player index provided (-2)"},
      {&qxl_Script_input_player_copy, {CValue(0), CValue(4)}, "Destination player index too large (4"},
      {&qxl_Script_input_player_swap, {CValue(-1), CValue(9)}, "Invalid player index A provided (-1)"},
      {&qxl_Script_input_player_swap, {CValue(4), CValue(0)}, "Player index A too large (4"},
      {&qxl_Script_input_player_swap, {CValue(0), CValue(-1)}, "Invalid player index B provided (-1)"},
      {&qxl_Script_input_player_swap, {CValue(0), CValue(4)}, "Player index B too large (4"},
      {&qxl_Script_input_player_verify, {CValue("{}"), CValue(4)}, "Player index too large (4"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.script, c.args);
    // Only rows containing the word "large" get the tail; the "Invalid" rows are already complete
    // messages.
    const std::string wanted = std::string(c.message) + (Says(c.message, "large") ? kMore : "");
    EXPECT_TRUE(Says(error, wanted)) << wanted << " got " << error;
  }
  // The text "on" is written to player 3 and read back through 3.5, which shows both that the
  // fraction is dropped and that the value is not turned into a boolean.
  Call(qxl_Script_input_player_active_set, {CValue("on"), CValue(3)});
  EXPECT_EQ(InputText(Call(qxl_Script_input_player_active_get, {CValue(3.5)})), "on");  // stored as given
  EXPECT_EQ(Player(0).Obj(), StateField("__players")[0].Get().Obj());
}

// Index -3 addresses all four players at once. Becoming a ghost empties the source list, and the
// list is not remembered for the time after.
TEST_F(InputPlayerPublicTest, GhostingEveryoneClearsSourcesOnceAndLeavingGivesNoneBack) {
  for (int32_t p = 0; p < 4; ++p) Hold(p, p);
  Call(qxl_Script_input_player_ghost_set, {CValue(true), CValue(-3)});
  for (int32_t p = 0; p < 4; ++p) {
    EXPECT_TRUE(Call(qxl_Script_input_player_ghost_get, {CValue(p)}).Bool());
    EXPECT_EQ(Sources(p), "");
  }
  // A ghost can still be given a source by hand. Ghosting it again is no change of state, so this
  // pad has to survive the second call.
  Hold(1, 5);
  Call(qxl_Script_input_player_ghost_set, {CValue(true), CValue(-3)});
  EXPECT_EQ(Sources(1), "gamepad 5");  // no change, nothing cleared
  Call(qxl_Script_input_player_ghost_set, {CValue(false), CValue(0)});
  // Called without an index: players 1 to 3 are still ghosts, so the false answer belongs to
  // player 0.
  EXPECT_FALSE(Call(qxl_Script_input_player_ghost_get).Bool());
  EXPECT_EQ(Sources(0), "");
  Call(qxl_Script_input_player_disconnect, {CValue(-3)});
  EXPECT_EQ(Sources(1), "");
}

TEST_F(InputPlayerPublicTest, SwapMovesWholeRecordsAndRenumbersThem) {
  Hold(2, 6);
  Bind("accept", 0, Key(65), 2);
  // Keeps the record itself, so that the checks after the swap can tell a moved record from one
  // whose fields were copied over.
  const CValue two = Player(2);
  const CValue cursor = InputMember(two, "__cursor");
  // Swapping a player with itself must leave its index at 1.
  Call(qxl_Script_input_player_swap, {CValue(1), CValue(1)});
  EXPECT_EQ(InputMember(Player(1), "__index").Real(), 1);
  // The fraction is cut, not rounded: 2.9 picks slot 2, where rounding would have picked slot 3.
  Call(qxl_Script_input_player_swap, {CValue(0), CValue(2.9)});
  EXPECT_EQ(Player(0).Obj(), two.Obj());
  // The index is the one field that must not travel with the record; it is rewritten to match the
  // new slot on both sides.
  EXPECT_EQ(InputMember(Player(0), "__index").Real(), 0);
  EXPECT_EQ(InputMember(Player(2), "__index").Real(), 2);
  EXPECT_EQ(Sources(0), "gamepad 6");
  EXPECT_EQ(Sources(2), "");
  EXPECT_EQ(InputMember(Player(0), "__cursor").Obj(), cursor.Obj());
  const CValue jump = InputMember(InputMember(InputMember(Player(0), "__profiles_dict"), "test"), "accept");
  EXPECT_EQ(InputText(InputMember(jump[0], "__value")), "65");
}

TEST_F(InputPlayerTrialTest, VerifyTriesTheImportAndAlwaysRestoresThePlayer) {
  Call(qxl_Script_input_player_copy, {CValue(0), CValue(1)});
  // Gives player 1 a strength of its own, so that its export is valid but different from that of
  // player 0.
  CallBuiltin("variable_struct_set", {Player(1), CValue("__vibration_strength"), CValue(0.25)});
  const std::string good = Exported(1);
  BindFire(0, 70);
  const std::string before = Exported(0);
  // If both texts were equal, a successful trial that forgot to restore the player would go
  // unnoticed below.
  ASSERT_NE(good, before);
  std::string bad;
  {
    // A failed trial returns false and prints its reason on the console, so the text has to be
    // captured there rather than taken from an error.
    CConsoleCapture capture;
    EXPECT_FALSE(Call(qxl_Script_input_player_verify, {CValue("{ not data")}).Bool());
    bad = capture.Text();
  }
  EXPECT_TRUE(Says(bad, "input_player_verify() failed with the following error: ")) << bad;
  // The first and the last place of the name are the same only if it occurs once.
  EXPECT_EQ(bad.find("input_player_verify()"), bad.rfind("input_player_verify()")) << "one trace";
  EXPECT_EQ(Exported(0), before);
  EXPECT_TRUE(Call(qxl_Script_input_player_verify, {CValue(good.c_str())}).Bool());
  // The import of player 1's text succeeded, yet player 0 still exports its own binding for key 70
  // and its own strength.
  EXPECT_EQ(Exported(0), before);
}

TEST_F(InputPlayerTrialTest, CopyCarriesBindingsAndStrengthsButNoSources) {
  // The entry only has to be there, since the test looks at the lengths of the lists; a plain
  // string is enough.
  CallBuiltin("array_push", {InputMember(Player(0), "__source_array"), CValue("a source")});
  BindFire(0, 66);
  CallBuiltin("variable_struct_set", {Player(0), CValue("__vibration_strength"), CValue(0.5)});
  CallBuiltin("variable_struct_set", {Player(0), CValue("__trigger_effect_strength"), CValue(0.75)});
  const std::string zero = Exported(0);
  // Copying a player onto itself must not wipe the settings that it is reading from.
  Call(qxl_Script_input_player_copy, {CValue(0), CValue(0)});
  EXPECT_EQ(Exported(0), zero);
  Call(qxl_Script_input_player_copy, {CValue(0), CValue(1)});
  EXPECT_EQ(Exported(1), zero);
  EXPECT_EQ(InputMember(Player(1), "__trigger_effect_strength").Real(), 0.75);
  // The copied player starts with an empty list, while the one copied from keeps its entry.
  EXPECT_EQ(InputMember(Player(1), "__source_array").Length(), 0);
  EXPECT_EQ(InputMember(Player(0), "__source_array").Length(), 1);
}

}  // namespace input_player_public_test
