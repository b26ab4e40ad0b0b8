// Source assignment, the source modes, the players' source queries and
// activity detection: the players' lists after each call, the messages of
// the refused calls, and what the detection answers for scripted keys,
// clicks and pads.
#include <string>

#include "scriptlibs/input/pointer/InputPointer.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "tests/scriptlibs/input/sources/sources_fixture.h"

namespace source_assignment_test {

using InputSourceAssignmentTest = InputSourcesTest;

// Adding, setting and sharing all refuse the whole pad array with this same text.
constexpr const char* kPadArrayMessage =
    "Cannot use INPUT_GAMEPAD for a source\nPlease use a specific gamepad e.g. INPUT_GAMEPAD[1]";

bool Says(const std::string& error, const std::string& text) { return error.find(text) != std::string::npos; }

TEST_F(InputSourceAssignmentTest, AddMovesAHeldPadToTheEndOnlyWhenExclusiveAndSetCanShare) {
  Hold(0, 3);
  Hold(0, -1);
  // The third argument is the exclusive flag. With false, a pad the player already holds stays
  // where it is in the list.
  Call(qxl_Script_input_source_add, {Pads()[3], CValue(0), CValue(false)});
  EXPECT_EQ(Sources(0), "gamepad 3,keyboard and mouse");
  // Left out, the player is 0 and the call is exclusive: the pad is taken from every holder,
  // player 0 included, and then added at the end. That is why the order turns round.
  Call(qxl_Script_input_source_add, {Pads()[3]});
  EXPECT_EQ(Sources(0), "keyboard and mouse,gamepad 3");

  // The fourth argument false lets player 1 have the pad without taking it from player 0.
  Call(qxl_Script_input_source_set, {Pads()[3], CValue(1), CValue(true), CValue(false)});
  EXPECT_EQ(Sources(0), "keyboard and mouse,gamepad 3");
  EXPECT_EQ(Sources(1), "gamepad 3");
  EXPECT_EQ(InputText(InputMember(Player(1), "__profile_name")), "gamepad");
  // The defaults are exclusive again, so both earlier holders lose the pad. Player 0 keeps its
  // keyboard.
  Call(qxl_Script_input_source_set, {Pads()[3], CValue(2)});
  EXPECT_EQ(Sources(0), "keyboard and mouse");
  EXPECT_EQ(Sources(1), "");
  EXPECT_EQ(Sources(2), "gamepad 3");
}

TEST_F(InputSourceAssignmentTest, SetOfEverySourceClearsTheOthersAndSkipsTheClaimCheck) {
  Hold(0, 4);
  Hold(3, -1);
  // Without gamepad bindings a single pad could not be claimed, but setting -3, every source, goes
  // through all the same.
  SetState("__any_gamepad_binding_defined", CValue(false));
  Call(qxl_Script_input_source_set, {CValue(-3), CValue(2)});
  EXPECT_EQ(Sources(0), "");
  EXPECT_EQ(Sources(3), "");
  std::string expected = "keyboard and mouse";
  // The full list is the keyboard and mouse followed by the 12 pads in slot order, 13 entries in
  // all.
  for (int32_t g = 0; g < 12; ++g) expected += ",gamepad " + std::to_string(g);
  EXPECT_EQ(Sources(2), expected);  // touch is not allowed on the desktop
  EXPECT_EQ(InputText(InputMember(Player(2), "__profile_name")), "mixed");

  Hold(0, 4);
  // With the exclusive flag false, player 1 gets every source while player 0 keeps pad 4 and
  // player 2 its full list.
  Call(qxl_Script_input_source_set, {CValue(-3), CValue(1), CValue(false), CValue(false)});
  EXPECT_EQ(Sources(0), "gamepad 4");
  EXPECT_EQ(Sources(2), expected);
}

TEST_F(InputSourceAssignmentTest, ShareWithNoArrayOrAnEmptyOneTakesTheSourceFromEveryone) {
  // Neither value names a player: the array is empty and the string is no array. The source is
  // still taken from its holders, so the call then only removes.
  for (const CValue& players : {Array({}), CValue("1")}) {
    Hold(0, 4);
    Hold(1, 4);
    Call(qxl_Script_input_source_share, {Pads()[4], players});
    EXPECT_EQ(Sources(0) + "|" + Sources(1), "|") << InputText(players);
  }
  // Both players in the array end up with the same pad, since sharing does not take it from one to
  // give it to the next.
  Call(qxl_Script_input_source_share, {Pads()[4], Array({CValue(1), CValue(3)})});
  EXPECT_EQ(Sources(1) + "|" + Sources(3), "gamepad 4|gamepad 4");
  // An invalid element is found after the earlier ones got the source.
  const std::string error = ErrorOf(qxl_Script_input_source_share, {Pads()[5], Array({CValue(0), CValue(9)})});
  EXPECT_TRUE(Says(error, "Player index too large (9 must be less than 4)")) << error;
  // Player 0 came before the invalid 9 and keeps pad 5. The error undoes nothing, so a caller that
  // catches it finds the sharing half done.
  EXPECT_EQ(Sources(0), "gamepad 5");
}

TEST_F(InputSourceAssignmentTest, ValuesThatAreNoSourceAreRefusedAndThePadArrayOnlyAsksInUsing) {
  struct Case {
    ScriptFunction script;
    CValue source;
    const char* message;
  };
  // The value -3 is refused by adding and sharing although setting accepts it, so the meaning of
  // every source belongs to the setter.
  const Case cases[] = {
      {&qxl_Script_input_source_add, CValue(-3), "Invalid source provided (-3)"},
      {&qxl_Script_input_source_share, CValue(-3), "Invalid source provided (-3)"},
      {&qxl_Script_input_source_set, CValue("pad"), "Invalid source provided (pad)"},
      {&qxl_Script_input_source_add, Pads(), kPadArrayMessage},
      {&qxl_Script_input_source_set, Pads(), kPadArrayMessage},
      {&qxl_Script_input_source_share, Pads(), kPadArrayMessage},
  };
  for (const Case& c : cases) {
    // Sharing takes an array of players where the other two take a single index, so the second
    // argument is built to suit the script.
    const bool share = c.script == &qxl_Script_input_source_share;
    const std::string error = ErrorOf(c.script, {c.source, share ? Array({CValue(0)}) : CValue(0)});
    EXPECT_TRUE(Says(error, std::string("Input 1.0.0:\n") + c.message)) << c.message << " got " << error;
  }
  EXPECT_EQ(Sources(0), "");
  // When asking, the pad array means any pad: false while player 0 holds none, true with pad 7.
  EXPECT_FALSE(Call(qxl_Script_input_source_using, {Pads()}).Bool());
  Hold(0, 7);
  EXPECT_TRUE(Call(qxl_Script_input_source_using, {Pads()}).Bool());
}

TEST_F(InputSourceAssignmentTest, AClaimNeedsABindingOfTheSourcesKind) {
  const CValue keyboard = StateField("__source_keyboard");
  // Keyboard and mouse are one source, so a binding of either kind is enough to claim it. The
  // refusal comes only when both flags are off.
  SetState("__any_keyboard_binding_defined", CValue(false));
  Call(qxl_Script_input_source_add, {keyboard});
  EXPECT_EQ(Sources(0), "keyboard and mouse");  // mouse bindings alone are enough

  SetState("__any_mouse_binding_defined", CValue(false));
  std::string error = ErrorOf(qxl_Script_input_source_set, {keyboard, CValue(1)});
  EXPECT_TRUE(Says(error,
                   "Cannot claim keyboard and mouse, no keyboard or mouse bindings have been created in a "
                   "default profile (see __input_config_verbs())"))
      << error;
  SetState("__any_gamepad_binding_defined", CValue(false));
  error = ErrorOf(qxl_Script_input_source_add, {Pads()[2], CValue(1)});
  EXPECT_TRUE(Says(error, "Cannot claim gamepad 2, no gamepad bindings have been created in a default profile"))
      << error;
  EXPECT_EQ(Sources(1), "");
  // All three binding flags are off by now and touch can still be claimed, so it depends on none
  // of them.
  Call(qxl_Script_input_source_add, {Touch(), CValue(1)});
  EXPECT_EQ(Sources(1), "touch");
}

TEST_F(InputSourceAssignmentTest, ClearChecksTheIndexTakesEveryPlayerForMinusThreeAndTruncates) {
  std::string error = ErrorOf(qxl_Script_input_source_clear, {CValue(-1)});
  EXPECT_TRUE(Says(error, "Invalid player index provided (-1)")) << error;
  error = ErrorOf(qxl_Script_input_source_clear, {CValue(4)});
  EXPECT_TRUE(Says(error,
                   "Player index too large (4 must be less than 4)\nIncrease INPUT_MAX_PLAYERS to support "
                   "more players"))
      << error;
  // Player p gets pad p, so each list shows which player a call has hit.
  for (int32_t p = 0; p < 4; ++p) Hold(p, p);
  // 3.5 is cut down to 3: player 3 loses its pad and player 2 keeps its own.
  Call(qxl_Script_input_source_clear, {CValue(3.5)});
  EXPECT_EQ(Sources(2) + "|" + Sources(3), "gamepad 2|");
  Call(qxl_Script_input_source_clear, {CValue(-3)});
  EXPECT_EQ(Sources(0) + Sources(1) + Sources(2), "");
  // Once its last holder is cleared, a pad is free again for others.
  EXPECT_TRUE(Call(qxl_Script_input_source_is_available, {Pads()[0]}).Bool());
  // The getter returns the player's own array and not a copy, so a change made to the result would
  // change the player.
  EXPECT_EQ(Call(qxl_Script_input_source_get_array, {CValue(1)}).Obj(), InputMember(Player(1), "__source_array").Obj());
}

TEST_F(InputSourceAssignmentTest, AModeChangeRunsItsEntryActionOnceAndIsStoredAfterIt) {
  EXPECT_EQ(Call(qxl_Script_input_source_mode_get).Real(), 2);
  EXPECT_TRUE(StateField("__previous_source_mode").IsUndefined());

  Hold(1, -1);
  // Mode 2 is already set, so nothing is stored as the previous mode and player 1 keeps its
  // keyboard.
  Call(qxl_Script_input_source_mode_set, {CValue(2.0)});
  EXPECT_EQ(Sources(1), "keyboard and mouse");  // the same mode: no entry action
  EXPECT_TRUE(StateField("__previous_source_mode").IsUndefined());

  // Leaving mode 2 for 1 records the old mode, and players keep the sources they had.
  EXPECT_TRUE(Says(Traced(qxl_Script_input_source_mode_set, {CValue(1)}), "Input: Storing previous source mode (2)\n"));
  EXPECT_EQ(StateField("__previous_source_mode").Real(), 2);
  EXPECT_EQ(Sources(1), "keyboard and mouse");

  // Entering mode 3 gives player 0 all 13 sources, the keyboard and 12 pads, and takes them from
  // the others. Mode 4 below does the same, which is why player 1 is given its keyboard again
  // first.
  Call(qxl_Script_input_source_mode_set, {CValue(3)});
  EXPECT_EQ(Sources(1), "");
  EXPECT_EQ(InputMember(Player(0), "__source_array").Length(), 13);
  Hold(1, -1);
  Call(qxl_Script_input_source_mode_set, {CValue(4)});
  EXPECT_EQ(Sources(1), "");
  EXPECT_EQ(InputMember(Player(0), "__source_array").Length(), 13);

  Call(qxl_Script_input_source_mode_set, {CValue(2)});
  EXPECT_EQ(InputMember(Player(0), "__source_array").Length(), 13);  // kept until a switch
  Hold(1, 5);
  // A mode number without an entry action is accepted and stored, and player 1 keeps its pad.
  Call(qxl_Script_input_source_mode_set, {CValue(7)});
  EXPECT_EQ(Call(qxl_Script_input_source_mode_get).Real(), 7);
  EXPECT_EQ(Sources(1), "gamepad 5");
  // Acts as fixed: the tick moves nobody onto a pad that is pressed.
  Call(qxl_Script_input_source_clear);
  PlugPad(3);
  Press(3);
  Tick();
  EXPECT_EQ(Sources(0), "");
  Call(qxl_Script_input_source_mode_set, {CValue(2)});
  // The same pad is still down. Back in mode 2, and with the last input made old, the next tick
  // does move player 0 onto it.
  CallBuiltin("variable_struct_set", {Player(0), CValue("__last_input_time"), CValue(-1)});
  Tick();
  EXPECT_EQ(Sources(0), "gamepad 3");
}

TEST_F(InputSourceAssignmentTest, UsingGamepadAsksPlayerZeroAboutAnyPadItHoldsPluggedOrNot) {
  EXPECT_FALSE(Call(qxl_Script_input_player_using_gamepad).Bool());
  // Pad 9 is never plugged in. The query looks only at what the player holds, not at whether the
  // device is there.
  Hold(0, 9);
  EXPECT_TRUE(Call(qxl_Script_input_player_using_gamepad).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_player_using_keyboard).Bool());
  EXPECT_TRUE(Says(ErrorOf(qxl_Script_input_player_using_gamepad, {CValue(4)}), "Player index too large (4"));
  EXPECT_TRUE(Says(ErrorOf(qxl_Script_input_player_using_gamepad, {CValue(-1)}), "Invalid player index provided (-1)"));
  Hold(3, -1);
  // The one keyboard and mouse source answers yes to the keyboard, mouse and touch questions
  // alike.
  for (ScriptFunction query : {&qxl_Script_input_player_using_keyboard, &qxl_Script_input_player_using_mouse,
                               &qxl_Script_input_player_using_touch})
    EXPECT_TRUE(Call(query, {CValue(3)}).Bool());
}

TEST_F(InputSourceAssignmentTest, PlayersUsingASourceListsConnectedHoldersInOneArray) {
  const CValue keyboard = StateField("__source_keyboard");
  // The connected flags are set by hand, with player 2 left out. It holds the keyboard like player
  // 0 but must not be listed.
  for (int32_t p = 0; p < 4; ++p)
    CallBuiltin("variable_struct_set", {Player(p), CValue("__connected"), CValue(p != 2)});
  Hold(0, -1);
  Hold(2, -1);
  const CValue first = Call(qxl_Script_input_players_using_source, {keyboard});
  EXPECT_EQ(InputText(first), "[ 0 ]");
  // With the second argument true the answer is the first matching player's index itself, not an
  // array.
  EXPECT_EQ(Call(qxl_Script_input_players_using_source, {keyboard, CValue(true)}).Real(), 0);
  Hold(1, 6);
  Hold(1, -1);
  // Player 0 holds only the keyboard and is still found, because touch matches the keyboard and
  // mouse source. Player 1 matches both entries.
  const CValue second = Call(qxl_Script_input_players_using_source, {Array({Touch(), Pads()[6]})});
  // The script fills one array again and again, so `first` now shows the second answer too. A
  // caller that needs a result for longer has to copy it.
  EXPECT_EQ(second.Obj(), first.Obj());
  EXPECT_EQ(InputText(second), "[ 0,1 ]");  // player 1 once, for either source
  EXPECT_EQ(InputText(Call(qxl_Script_input_players_using_source, {Pads()[11]})), "[  ]");
  // With nobody found, this form gives undefined, where the array form gives an empty array.
  EXPECT_TRUE(Call(qxl_Script_input_players_using_source, {Pads()[11], CValue(true)}).IsUndefined());

  EXPECT_TRUE(Says(ErrorOf(qxl_Script_input_players_using_source, {CValue(5)}), "Invalid source provided (5)"));
  // The source is checked only against connected players, so with nobody connected the invalid 5
  // goes unnoticed.
  for (int32_t p = 0; p < 4; ++p) CallBuiltin("variable_struct_set", {Player(p), CValue("__connected"), CValue(false)});
  EXPECT_EQ(ErrorOf(qxl_Script_input_players_using_source, {CValue(5)}), "(no error)");
}

TEST_F(InputSourceAssignmentTest, DetectionIsBlockedWithoutGameInputAndSkipsIgnoredKeys) {
  Call(input_pointer::qxl_Script_input_ignore_key_add, {CValue(90)});
  // The first two steps run frames 0 and 1, leaving just the ignored key down. The next two run
  // frames 2 and 3, after which the mouse button is held and the ignored key is down again.
  Script("1 keydown 90\n2 keyup 90\n2 mousedown 1 10 10\n3 keydown 90\n");
  const CValue keyboard = StateField("__source_keyboard");
  Step();
  Step();
  EXPECT_FALSE(Call(qxl_Script_input_source_detect_input, {keyboard}).Bool());  // the ignored key alone
  Step();
  Step();  // the ignored key again, with the mouse button held
  // The held button would count as input, but without permission all forms answer no: every
  // source, an array, and the search for a new one.
  SetState("__game_input_allowed", CValue(false));
  EXPECT_FALSE(Call(qxl_Script_input_source_detect_input, {CValue(-3)}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_source_detect_input, {Array({keyboard})}).Bool());
  EXPECT_TRUE(Call(qxl_Script_input_source_detect_new).IsUndefined());
  SetState("__game_input_allowed", CValue(true));
  // The ignored key does not hide the rest: the held mouse button is enough for the shared source.
  EXPECT_TRUE(Call(qxl_Script_input_source_detect_input, {keyboard}).Bool());
  EXPECT_FALSE(Call(qxl_Script_input_source_detect_input, {Array({})}).Bool());
  // Arrays are searched inside arrays, so a nested list works, while the empty one above matches
  // nothing.
  EXPECT_TRUE(Call(qxl_Script_input_source_detect_input, {Array({Array({Touch(), keyboard})})}).Bool());

  // Held by a player: only with the flag false.
  Hold(0, -1);
  EXPECT_FALSE(Call(qxl_Script_input_source_detect_input, {keyboard}).Bool());
  EXPECT_TRUE(Call(qxl_Script_input_source_detect_input, {keyboard, CValue(false)}).Bool());
}

TEST_F(InputSourceAssignmentTest, PadDetectionReadsOnlyConnectedSlotsAndTheNewSourceFollowsTheScanOrder) {
  for (int32_t slot : {2, 6, 7}) {
    PlugPad(slot);
    Press(slot);
  }
  // Slot 6 is marked as not connected while its pad still has a button down, so only the mark can
  // keep it out.
  CallBuiltin("array_set", {StateField("__gamepad_connections_internal"), CValue(6), CValue(false)});
  // Plugging and pressing may have logged calls. Emptying the log first means that whatever
  // TakeCalls returns comes from the detection.
  g_inputCalls.clear();
  EXPECT_FALSE(Call(qxl_Script_input_source_detect_input, {Pads()[6]}).Bool());
  EXPECT_TRUE(TakeCalls().empty());  // a disconnected slot's record is never read
  EXPECT_TRUE(Call(qxl_Script_input_source_detect_input, {CValue(-3)}).Bool());

  // Slots 2 and 7 are left. The scan starts at the top and gives 7; with the flag on it starts at
  // the bottom and gives 2, and the change takes effect from one call to the next.
  EXPECT_EQ(InputText(Call(qxl_Script_input_source_detect_new)), "gamepad 7");
  SetState("__using_steamworks", CValue(true));
  EXPECT_EQ(InputText(Call(qxl_Script_input_source_detect_new)), "gamepad 2");
  // A pad that a player holds is no longer new, so the scan passes over slot 2 and goes on to 7.
  Hold(0, 2);
  EXPECT_EQ(InputText(Call(qxl_Script_input_source_detect_new)), "gamepad 7");
  SetState("__any_gamepad_binding_defined", CValue(false));
  EXPECT_TRUE(Call(qxl_Script_input_source_detect_new).IsUndefined());
}

TEST_F(InputSourceAssignmentTest, AHeldMouseButtonOverAFreeKeyboardGivesTheKeyboardSourceEveryFrame) {
  // Without keyboard bindings the held key 65 cannot count, so the answers in the loop come from
  // the mouse button, in the frame it goes down and in the two where it is only held.
  SetState("__any_keyboard_binding_defined", CValue(false));
  Script("0 mousedown 1 10 10\n0 keydown 65\n");
  for (int32_t frame = 0; frame < 3; ++frame) {
    Step();
    EXPECT_EQ(InputText(Call(qxl_Script_input_source_detect_new)), "keyboard and mouse") << frame;
  }
  // Only the button is released here. Key 65 is still down, and alone it finds nothing.
  Script("3 mouseup 1 10 10\n");
  Step();
  EXPECT_TRUE(Call(qxl_Script_input_source_detect_new).IsUndefined());  // keys need keyboard bindings
}

}  // namespace source_assignment_test
