// A player's sources and its frame update: the list and its side effects
// (scan failure, pad colours and trigger effects, the virtual buttons'
// owner), the touch alias of the desktop, and the update's connection
// rule over engine frames.
#include "scriptlibs/input/players/InputPlayers.h"
#include "tests/scriptlibs/input/system/frames_fixture.h"

namespace input_player_sources_test {

// Runs the player's own methods through CallOn and compares the list of sources with the calls
// that the fixture records on the way. TakeCalls hands over the calls recorded so far and empties
// the record, so tests take it once before the step they examine. Most tests write the fields and
// clocks they need directly into the player or the state; those about the update go through
// TickPlayers, which feeds one engine frame to the players. Order matters throughout: sources act
// in list order, and recorded calls are compared in sequence.
class InputPlayerSourcesTest : public InputFramesTest {
 protected:
  // Far from the start, so that no press counts as the second of a double.
  void SetUp() override {
    InputFramesTest::SetUp();
    SetState("__frame", CValue(100));
  }
  CValue Call(int32_t player, const CVariableBinding& method, std::vector<CValue> args = {}) {
    return CallOn(Player(player), method, std::move(args));
  }
  // The sources of a player by name, in list order.
  std::string Sources(int32_t player) const {
    const CValue list = InputMember(Player(player), "__source_array");
    std::string out;
    for (int32_t i = 0; i < list.Length(); ++i) out += (i ? ", " : "") + InputText(list[i]);
    return out;
  }
  // Writes the field directly, past the player's methods, so it triggers none of their side
  // effects.
  void SetPlayer(int32_t player, const char* field, const CValue& value) const {
    CallBuiltin("variable_struct_set", {Player(player), CValue(field), value});
  }
  // One tick of every player, as the system tick's players phase runs it.
  void TickPlayers() {
    // The engine frame comes first, so that the players read fresh input, then the frame counter
    // goes up by one, then players 0 to 3 update. The default player at index -1 is left out.
    Step();
    SetState("__frame", StateField("__frame") + 1);
    for (int32_t p = 0; p < 4; ++p) CallOn(Player(p), var___tick);
  }
};

TEST_F(InputPlayerSourcesTest, AddingAHeldSourceChangesNothing) {
  Plug(2);
  Call(0, var___source_add, {Source(2)});
  // A marker: a real addition would replace 5 with the current time, and the rebind state of 1
  // below would make it report a failed scan.
  SetPlayer(0, "__last_input_time", CValue(5));
  SetPlayer(0, "__rebind_state", CValue(1));
  TakeCalls();
  Call(0, var___source_add, {Source(2)});
  EXPECT_EQ(Sources(0), "gamepad 2");
  EXPECT_EQ(InputMember(Player(0), "__last_input_time").Real(), 5);
  EXPECT_TRUE(TakeCalls().empty());
}

// A rebind state of 1 stands for a running scan. The failure is looked for at the front of the
// calls, because it has to come before the other effects of the change.
TEST_F(InputPlayerSourcesTest, ChangingTheListDuringAScanFailsItUnlessAnEmptyListIsCleared) {
  SetPlayer(0, "__rebind_state", CValue(1));
  TakeCalls();
  Call(0, var___sources_clear);  // an empty list: the scan goes on
  EXPECT_TRUE(TakeCalls().empty());
  Call(0, var___source_add, {Source(-1)});
  const std::vector<std::string> calls = TakeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "binding_scan_failure 0 -11");
  // The list now holds a source and the rebind state is still 1, so this clear does report the
  // failure, unlike the first one.
  Call(0, var___sources_clear);
  const std::vector<std::string> again = TakeCalls();
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.front(), "binding_scan_failure 0 -11");
}

TEST_F(InputPlayerSourcesTest, ClearingResetsEachPadsColourAndTriggersInListOrder) {
  Plug(1);
  Plug(3);
  Hold(0, 1);
  Hold(0, 3);
  SetState("__current_time", CValue(1234));
  TakeCalls();
  Call(0, var___sources_clear);
  // Each pad is finished before the next one starts: colour and triggers of pad 1, then both for
  // pad 3.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"gamepad_reset_color 1", "stop_trigger_effects 1",
                                                   "gamepad_reset_color 3", "stop_trigger_effects 3"}));
  EXPECT_EQ(Sources(0), "");
  // Clearing a list that held sources stamps the current time, as adding a source does.
  EXPECT_EQ(InputMember(Player(0), "__last_input_time").Real(), 1234);
}

TEST_F(InputPlayerSourcesTest, AddingAPadColoursItAndAppliesTriggerEffects) {
  Plug(5);
  SetPlayer(1, "__color", CValue(255));
  SetState("__current_time", CValue(77));
  Call(1, var___source_add, {Source(5)});
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"pad_color 5 255", "player_apply_trigger_effects 1"}));
  EXPECT_EQ(InputMember(Player(1), "__last_input_time").Real(), 77);
  Call(1, var___source_remove, {Source(5)});
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"gamepad_reset_color 5", "stop_trigger_effects 5"}));
  EXPECT_EQ(InputMember(Player(1), "__last_input_time").Real(), 77);  // removing stamps nothing
}

TEST_F(InputPlayerSourcesTest, KeyboardAndMouseCarryTheVirtualButtonsWithThem) {
  Call(0, var___source_add, {Source(-1)});
  // The source is not taken from player 0; both players hold it now, but the virtual buttons
  // follow whoever added it last.
  Call(1, var___source_add, {Source(-1)});
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"player_apply_trigger_effects 0", "virtual_player_set 0",
                                                   "player_apply_trigger_effects 1", "virtual_player_set 1"}));
  // Resetting the owner here without a check would take the buttons away from player 1, so nothing
  // may be recorded.
  Call(0, var___source_remove, {Source(-1)});  // player 0 no longer owns them
  EXPECT_TRUE(TakeCalls().empty());
  Call(1, var___source_remove, {Source(-1)});
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"virtual_player_set undefined"}));
}

TEST_F(InputPlayerSourcesTest, OnTheDesktopTheTouchSourceStandsForTheMouse) {
  Hold(0, -1);
  const CValue touch = StateField("__source_touch");
  EXPECT_TRUE(Call(0, var___source_contains, {touch}).Bool());
  // The second argument switches the alias off, and then only a touch source really in the list
  // would count.
  EXPECT_FALSE(Call(0, var___source_contains, {touch, CValue(false)}).Bool());
  // Removal follows the alias as well: asking for touch takes the keyboard and mouse source out of
  // the list.
  Call(0, var___source_remove, {touch});
  EXPECT_EQ(Sources(0), "");
}

TEST_F(InputPlayerSourcesTest, AnyGamepadAndTheFirstConnectedPad) {
  // Plugging and unplugging leaves pad 7 known but disconnected. It still counts as a held
  // gamepad, while the search for a connected pad gives -1.
  Plug(7);
  Plug(7, false);
  Hold(0, 7);
  EXPECT_TRUE(Call(0, var___source_contains, {StateField("__source_gamepad")}).Bool());
  EXPECT_FALSE(Call(1, var___source_contains, {StateField("__source_gamepad")}).Bool());
  EXPECT_EQ(Call(0, var___source_get_gamepad).Real(), -1);
  Plug(4);
  Plug(4, false);
  Plug(2);
  // The list becomes keyboard and mouse, pad 4, pad 2. With pad 4 disconnected the answer is 2;
  // once it is back the answer is 4, because list order decides and not the lower index.
  Hold(1, -1);
  Hold(1, 4);
  Hold(1, 2);
  EXPECT_EQ(Call(1, var___source_get_gamepad).Real(), 2);
  Plug(4, true);
  CallBuiltin("array_set", {StateField("__gamepad_connections_internal"), CValue(4), CValue(true)});
  EXPECT_EQ(Call(1, var___source_get_gamepad).Real(), 4);
  EXPECT_TRUE(Call(1, var___source_contains, {Source(2)}).Bool());
  EXPECT_FALSE(Call(1, var___source_contains, {Source(7)}).Bool());
  // Player 2 holds no source, so there is none that could accept the key.
  EXPECT_FALSE(Call(2, var___sources_validate_binding, {Key(65)}).Bool());
}

TEST_F(InputPlayerSourcesTest, RelinquishingTakesTheSourceFromEveryPlayerWhoHoldsIt) {
  Hold(0, 6);
  Hold(2, 6);
  Hold(2, -1);
  // Nobody holds pad 9, so both lists must stay as they are.
  Run(qxl_Script___input_source_relinquish, {Source(9)});
  EXPECT_EQ(Sources(0) + " | " + Sources(2), "gamepad 6 | gamepad 6, keyboard and mouse");
  Run(qxl_Script___input_source_relinquish, {Source(6)});
  // Pad 6 leaves both players in one call, and the other source of player 2 stays. The left side
  // of the text is empty for player 0.
  EXPECT_EQ(Sources(0) + " | " + Sources(2), " | keyboard and mouse");
}

// Being a ghost is enough to count as connected: the cursor and the vibration tick although the
// list of sources is empty.
TEST_F(InputPlayerSourcesTest, AGhostWithoutSourcesUpdatesFully) {
  SetPlayer(3, "__ghost", CValue(true));
  Step();
  TakeCalls();
  CallOn(Player(3), var___tick);
  EXPECT_TRUE(InputMember(Player(3), "__connected").Bool());
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"cursor_tick", "tick_vibration 3"}));
}

TEST_F(InputPlayerSourcesTest, ALostPadReleasesEveryVerbOnceAndThenThePlayerFreezes) {
  Hold(0, 0);
  Plug(0);
  SetState("__source_mode", CValue::Int64(3));
  Bind("accept", 0, Binding(CValue("gamepad button"), CValue(32769)));
  Script("0 padbutton 0 12 1000\n");
  TickPlayers();
  // Establishes a verb that is down before the pad is lost; without it there would be no release
  // to observe.
  EXPECT_EQ(Events("accept"), "press held");
  Plug(0, false);
  TakeCalls();
  TickPlayers();
  EXPECT_EQ(Events("accept"), "release");
  EXPECT_FALSE(InputMember(Player(0), "__connected").Bool());
  // Marks that the one full update after the loss has been spent. That update released the verb
  // and still ticked the vibration; the next one is skipped.
  EXPECT_TRUE(InputMember(Player(0), "__post_disconnection_tick").Bool());
  std::vector<std::string> calls = TakeCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "tick_vibration 0"), calls.end());
  // Frozen: the verbs keep what the last update left, nothing of the player ticks.
  SetPlayer(0, "__rebind_state", CValue(1));
  TickPlayers();
  EXPECT_EQ(Events("accept"), "release");
  calls = TakeCalls();
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "tick_vibration 0"), calls.end());
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "tick_binding_scan 0"), calls.end());
  // The pad comes back: full updates again, the scan first.
  Plug(0, true);
  CallBuiltin("array_set", {StateField("__gamepad_connections_internal"), CValue(0), CValue(true)});
  TickPlayers();
  // Tests only that the text starts with "press held", since further events may follow it.
  EXPECT_EQ(Events("accept").rfind("press held", 0), 0u);  // a second press soon after: a double too
  calls = TakeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "tick_binding_scan 0");
}

TEST_F(InputPlayerSourcesTest, AHeldChordIsOneAndOtherwiseZeroEvenWhenForced) {
  Hold(0, -1);
  const CValue chord = InputMember(InputMember(Player(0), "__chord_state_dict"), kInputTestChord);
  // Sets the chord's result by hand, so the test covers only how the update turns it into a verb
  // value.
  CallBuiltin("variable_struct_set", {chord, CValue("__holds"), CValue(true)});
  TickPlayers();
  EXPECT_EQ(Field(kInputTestChord, "__value").Real(), 1);
  EXPECT_EQ(Field(kInputTestChord, "__raw").Real(), 1);
  EXPECT_EQ(Events(kInputTestChord), "press held");
  CallBuiltin("variable_struct_set", {chord, CValue("__holds"), CValue(false)});
  // Forces the verb to 1 while the chord does not hold. The update has to give 0 and a release, so
  // a chord's own state overrules a forced value.
  CallOn(Player(0), var___verb_set, {CValue(kInputTestChord), CValue(1), CValue(false)});
  TickPlayers();
  EXPECT_EQ(Field(kInputTestChord, "__value").Real(), 0);
  EXPECT_EQ(Events(kInputTestChord), "release");
}

TEST_F(InputPlayerSourcesTest, AColourGoesToEveryPadThePlayerHoldsAndIsKept) {
  // Without sources there is no pad to colour, but the value is stored on the player all the same.
  CallOn(Player(2), var___color_set, {CValue(16711680)});
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(InputMember(Player(2), "__color").Real(), 16711680);
  Plug(1);
  Plug(8);
  Hold(2, 8);
  Hold(2, -1);
  Hold(2, 1);
  Hold(2, 10);  // not plugged: no record to colour
  CallOn(Player(2), var___color_set, {CValue()});
  // Pad 8 comes before pad 1 because it was added first; the keyboard and mouse and the unplugged
  // pad 10 are passed over. An undefined colour is sent on and stored like any other.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"pad_color 8 undefined", "pad_color 1 undefined"}));
  EXPECT_TRUE(InputMember(Player(2), "__color").IsUndefined());
}

}  // namespace input_player_sources_test
