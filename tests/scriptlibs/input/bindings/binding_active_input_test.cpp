// What is held now, as bindings, over scripted keys, mouse, wheel and pads:
// the order of the report, the ignore and allow lists, the library's own
// ignored keys, the sticks' thresholds, pads tied in the multidevice mode,
// the mouse block, and the player form's refusals.
#include <string>
#include <vector>

#include "scriptlibs/input/pointer/InputPointer.h"
#include "tests/scriptlibs/input/bindings/live_fixture.h"

namespace binding_active_input_test {

// A stick value the engine's pads cannot give exactly (they keep 16 bits).
double g_stick = 0;
// Answers only for pad 2 and axis 32785 and gives 0 for every other query, so one stick direction
// at most can show up in a report while this hook is installed.
QXL_SCRIPT(input_active_exact_stick) { f.Return(f.Arg(0).Real() == 2 && f.Arg(1).Real() == 32785 ? g_stick : 0.0); }

class ActiveInputTest : public InputLiveBindingsTest {
 protected:
  // Queues the lines for the next engine frame and steps it.
  void Hold(const std::vector<std::string>& events) {
    std::string text;
    // Each line is stamped with the frame count read before Step, so the step that follows is the
    // one that plays it.
    for (const std::string& e : events) text += std::to_string(Frame_Timing.framesRun) + " " + e + "\n";
    Script(text);
    Step();
  }
  // The arguments are the ignore list, the allow list and the source list, in that order. The
  // result is one comma-separated text, so a comparison checks the order of the report as well as
  // its content.
  static std::string All(std::vector<CValue> args = {}) {
    return Describe(Call(qxl_Script_input_debug_all_input, std::move(args)));
  }
  static std::string OfPlayer(int32_t player) {
    return Describe(Call(qxl_Script_input_debug_player_input, {CValue(player)}));
  }
  using InputLiveBindingsTest::Hold;
};

TEST_F(ActiveInputTest, KeysComeBeforeMouseButtonsAndNothingHeldGivesNothing) {
  InputLiveBindingsTest::Hold(0, -1);
  CallBuiltin("variable_struct_set", {Player(0), CValue("__connected"), CValue(true)});
  Step();
  EXPECT_EQ(All(), "");
  EXPECT_EQ(OfPlayer(0), "");
  Hold({"keydown 13", "mousedown 1 10 10"});
  EXPECT_EQ(All(), "key 13,mouse button 1");
  EXPECT_EQ(OfPlayer(0), "key 13,mouse button 1");
  const CValue first = Call(qxl_Script_input_debug_all_input);
  // The first array is still held here, so a differing pointer means a second array and not a
  // reused address.
  EXPECT_NE(first.v.arr, Call(qxl_Script_input_debug_all_input).v.arr);  // a new array each call
  // The game's input block silences the player's mouse buttons only.
  SetState("__game_input_allowed", CValue(false));
  // The block acts on the player's report alone. The scan over all input still lists the button on
  // the next line.
  EXPECT_EQ(OfPlayer(0), "key 13");
  EXPECT_EQ(All(), "key 13,mouse button 1");
}

TEST_F(ActiveInputTest, IgnoreAndAllowListsFilterByTheInputsText) {
  // Key 90 goes on the library's own ignored list and is then held with the others, so its absence
  // from every row below is the effect of that list.
  Call(input_pointer::qxl_Script_input_ignore_key_add, {CValue(90)});
  Hold({"keydown 13", "keydown 65", "keydown 97", "keydown 90", "wheel 120"});
  const CValue none;
  // An undefined filter means no filter, while an empty allow array allows nothing. A single value
  // works like a list of one. Text is compared with case: "a" removes key 97 and leaves 65, and
  // "A" does the reverse.
  const struct {
    CValue ignore;
    CValue allow;
    const char* report;
  } cases[] = {
      {none, none, "key 13,key 65,key 97,mouse wheel up undefined"},
      {CValue("a"), none, "key 13,key 65,mouse wheel up undefined"},
      {CValue("A"), none, "key 13,key 97,mouse wheel up undefined"},
      {none, Array({CValue(13)}), "key 13"},
      {none, CValue("mouse wheel up"), "mouse wheel up undefined"},
      {none, CValue(90), ""},  // the library ignores it, whatever the caller allows
      {none, Array({}), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(All({c.ignore, c.allow}), c.report) << InputText(c.ignore) << " / " << InputText(c.allow);
}

TEST_F(ActiveInputTest, TheSourceListIsCheckedElementByElement) {
  Hold({"keydown 13"});
  const CValue keyboard = StateField("__source_keyboard");
  EXPECT_EQ(All({CValue(), CValue(), keyboard}), "");  // one source is no list
  EXPECT_EQ(All({CValue(), CValue(), Array({})}), "");
  // A source with nothing held adds nothing and does not stop the scan from reaching the keyboard
  // after it.
  EXPECT_EQ(All({CValue(), CValue(), Array({Pads()[3], keyboard})}), "key 13");
  // The valid keyboard comes first, so the error has to name the second element: index 1, value 5.
  const std::string error = MessageOf([&] {
    Call(qxl_Script_input_debug_all_input, {CValue(), CValue(), Array({keyboard, CValue(5)})});
  });
  EXPECT_NE(error.find("Value in filter array is not a source (index 1, 5)"), std::string::npos) << error;
}

TEST_F(ActiveInputTest, SticksNeedMoreThanTheirThresholdAndPadsAreTiedOnlyInMultideviceMode) {
  Plug(2);
  const ScriptFunction engineValue = InputLib_Hooks.gamepadValue;
  InputLib_Hooks.gamepadValue = &qxl_Script_input_active_exact_stick;
  // Exactly 0.3 is not enough and 0.30002 is, which shows a strict comparison against the
  // threshold. The value has to come through the hook because a 16-bit stick could not land on 0.3
  // itself.
  g_stick = 0.3;
  EXPECT_EQ(All(), "");
  g_stick = 0.30002;
  EXPECT_EQ(All(), "gamepad axis 32785");
  // The engine's own reader must be back before the next lines, since they move the stick through
  // scripted pad events.
  InputLib_Hooks.gamepadValue = engineValue;
  Hold({"padaxis 2 0 -800"});
  EXPECT_EQ(All(), "gamepad axis 32785 negative");
  // The axis event is listed first here, yet the button is reported first: the order belongs to
  // the scan, not to the events.
  Hold({"padaxis 2 0 800", "padbutton 2 12 1000"});
  EXPECT_EQ(All(), "gamepad button 32769,gamepad axis 32785");
  SetState("__source_mode", CValue(4));
  EXPECT_EQ(All(), "gamepad button 32769 pad 2,gamepad axis 32785 pad 2");
}

TEST_F(ActiveInputTest, WithTheMouseNotAllowedOnlyTheWheelCounts) {
  Hold({"mousedown 1 10 10", "wheel -120"});
  // Changing the flag alters the report without another step, so it is read at the time of the
  // call. The button is held throughout and returns once the flag is true again.
  SetState("__mouse_allowed", CValue(false));
  EXPECT_EQ(All(), "mouse wheel down undefined");
  SetState("__mouse_allowed", CValue(true));
  EXPECT_EQ(All(), "mouse button 1,mouse wheel down undefined");
}

TEST_F(ActiveInputTest, ThePlayerFormReportsNothingWhereTheScanWouldFail) {
  Hold({"keydown 13"});
  InputLiveBindingsTest::Hold(1, -1);
  CallBuiltin("variable_struct_set", {Player(1), CValue("__connected"), CValue(true)});
  // This baseline has to hold first, otherwise the empty reports below would prove nothing about
  // the member being changed.
  ASSERT_EQ(OfPlayer(1), "key 13");
  const struct {
    const char* what;
    const char* member;
    CValue value;
  } cases[] = {
      {"ghost", "__ghost", CValue(true)},
      {"inactive", "__active", CValue(false)},
      {"disconnected", "__connected", CValue(false)},
  };
  // One member is changed at a time and put back afterwards, so each empty report has a single
  // cause.
  for (const auto& c : cases) {
    const CValue before = InputMember(Player(1), c.member);
    CallBuiltin("variable_struct_set", {Player(1), CValue(c.member), c.value});
    EXPECT_EQ(OfPlayer(1), "") << c.what;
    CallBuiltin("variable_struct_set", {Player(1), CValue(c.member), before});
  }
  // With the touch source added, the whole report is empty, including the key that the keyboard
  // source still holds. The source is not removed again, so the later checks use other players.
  CallBuiltin("array_push", {InputMember(Player(1), "__source_array"), Touch()});
  EXPECT_EQ(OfPlayer(1), "");
  EXPECT_EQ(OfPlayer(2), "");  // no sources
  // The highest valid index is 3, so 4 is the first one refused, and it raises an error where the
  // cases above return an empty report.
  const std::string error = MessageOf([] { Call(qxl_Script_input_debug_player_input, {CValue(4)}); });
  EXPECT_NE(error.find("Player index too large (4 must be less than 4)"), std::string::npos) << error;

  // The player's own scan parameters filter its report.
  Call(qxl_Script_input_binding_scan_params_set, {CValue(13), CValue(), CValue(), CValue(0)});
  InputLiveBindingsTest::Hold(0, -1);
  CallBuiltin("variable_struct_set", {Player(0), CValue("__connected"), CValue(true)});
  // Key 13 is still held from the start of the test and this player is connected, so the ignore
  // value 13 set for player 0 is what empties the report.
  EXPECT_EQ(OfPlayer(0), "");
}

}  // namespace binding_active_input_test
