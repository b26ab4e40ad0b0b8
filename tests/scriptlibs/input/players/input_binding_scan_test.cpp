// A player's binding scan over scripted frames: the real binding records,
// sources and player, with the keyboard, mouse and gamepad readings the
// scan asks for faked, and callbacks that note what they were given.
#include <set>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "tests/scriptlibs/input/bindings/binding_fixture.h"
#include "tests/scriptlibs/input/players/players_fixture.h"

namespace input_binding_scan_test {

// These globals are the input of a frame. A test sets them, and the hook scripts and wheel
// functions below hand them to the scan when Frame or a direct source scan asks. They outlive a
// fixture object, so SetUp puts the readings back to rest before each test.
double g_key = 0;
double g_mouse = 0;
bool g_wheelUp = false;
std::set<double> g_held;                        // pad constants held
std::vector<std::pair<double, double>> g_axes;  // pad constant, value
std::vector<std::string> g_callbacks;
std::string g_foundLabel;  // the text of the binding the success callback was given

QXL_SCRIPT(input_scan_keyboard_key) { f.Return(g_key); }
QXL_SCRIPT(input_scan_mouse_button) { f.Return(g_mouse); }
// Both ends count as axes, so 32785 is read as a stick while the 32769 to 32771 used by the tests
// are plain buttons.
QXL_SCRIPT(input_scan_is_axis) { f.Return(f.Arg(1).Real() >= 32785 && f.Arg(1).Real() <= 32788); }
// A constant not in g_axes reads 0, a stick at rest. With duplicates the last entry wins.
QXL_SCRIPT(input_scan_value) {
  double found = 0;
  for (const auto& [constant, value] : g_axes)
    if (constant == f.Arg(1).Real()) found = value;
  f.Return(found);
}
QXL_SCRIPT(input_scan_check) { f.Return(g_held.count(f.Arg(1).Real()) > 0); }
// Notes the scan state as it is during the callback, read from the global state, so a test can
// tell whether the scan was ended before or after the call. It reads player 0, the one player
// these tests scan with.
QXL_SCRIPT(input_scan_success) {
  g_foundLabel = InputText(f.Arg(0));
  g_callbacks.push_back("success " + InputText(InputMember(f.Arg(0), "__type")) + " " +
                        InputText(InputMember(f.Arg(0), "__value")) + " state " +
                        InputText(InputMember(InputMember(InputStateNow(f), "__players")[0], "__rebind_state")));
}
QXL_SCRIPT(input_scan_failure) { g_callbacks.push_back("failure " + InputText(f.Arg(0))); }
// The wheel is read through engine built-ins and not through a library hook, so these have the
// built-in signature and write their answer into result.
void WheelUp(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitBool(result, g_wheelUp); }
void WheelDown(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitBool(result, false); }

class InputBindingScanTest : public InputPlayersTest {
 protected:
  // The hooks are set before Start and player_ is read after it. Begin comes last, so every test
  // starts with a scan in state 1 on a connected player that owns the keyboard and pad 0.
  void SetUp() override {
    InputPlayersTest::SetUp();
    g_key = 0;
    g_mouse = 0;
    g_wheelUp = false;
    g_held.clear();
    g_axes.clear();
    g_callbacks.clear();
    InputLibHooks& h = InputLib_Hooks;
    InputUseBindingMakers(h);
    h.keyboardKey = &qxl_Script_input_scan_keyboard_key;
    h.mouseButton = &qxl_Script_input_scan_mouse_button;
    h.gamepadIsAxis = &qxl_Script_input_scan_is_axis;
    h.gamepadValue = &qxl_Script_input_scan_value;
    h.gamepadCheck = &qxl_Script_input_scan_check;
    Start();
    player_ = Player(0);
    Set(state_, "__any_keyboard_binding_defined", CValue(true));
    Set(state_, "__any_gamepad_binding_defined", CValue(true));
    Set(state_, "__mouse_allowed", CValue(true));
    Own(Keyboard());
    Own(Pad(0));
    g_padConnected[0] = true;
    Set(player_, "__connected", CValue(true));
    Set(player_, "__rebind_success_callback", CValue::Method(&qxl_Script_input_scan_success, nullptr));
    Set(player_, "__rebind_failure_callback", CValue::Method(&qxl_Script_input_scan_failure, nullptr));
    Begin();
  }

  static void Set(const CValue& s, const char* name, const CValue& value) {
    CallBuiltin("variable_struct_set", {s, CValue(name), value});
  }
  CValue Keyboard() const { return InputMember(state_, "__source_keyboard"); }
  CValue Pad(int32_t slot) const { return InputMember(state_, "__source_gamepad")[slot]; }
  // array_push changes the player's own array in place, which is why a test can take the source
  // off again with array_pop.
  void Own(const CValue& source) const { CallBuiltin("array_push", {InputMember(player_, "__source_array"), source}); }
  // A scan started now, as input_binding_scan_start leaves it.
  void Begin(double state = 1) const {
    // State 1 waits until all input is released, and state 2 reports the next input. Tests that
    // set their input before the first frame pass 2, since in state 1 that input would only be
    // waited out.
    Set(player_, "__rebind_state", CValue(state));
    Set(player_, "__rebind_start_time", InputMember(state_, "__current_time"));
  }
  // Counts from the stored start time and not from the clock's present value, so the argument is
  // the age of the scan in milliseconds.
  void Elapse(double ms) const {
    Set(state_, "__current_time", CValue(InputMember(player_, "__rebind_start_time").Real() + ms));
  }
  static CValue Array(std::vector<CValue> items) {
    CValue a = CallBuiltin("array_create", {CValue(0)});
    for (CValue& item : items) CallBuiltin("array_push", {a, item});
    return a;
  }
  // The scan's sets are structs whose member names are the entries, so key 90 is listed as the
  // text "90".
  static CValue SetOf(const char* member) {
    CValue s = CValue::NewStruct();
    Set(s, member, CValue(true));
    return s;
  }
  // One frame of the scan; its trace.
  std::string Frame() const {
    CConsoleCapture capture;
    CallOn(player_, var___tick_binding_scan);
    return capture.Text();
  }
  double ScanState() const { return InputMember(player_, "__rebind_state").Real(); }
  // What the pad source reports, as the player's own scan asks it.
  CValue PadScan(const CValue& ignore = CValue(), const CValue& allow = CValue()) const {
    // Calls the source directly, past the player's tick and its callbacks. A set left out is
    // passed as undefined and filters nothing.
    return CallOn(Pad(0), var___scan_for_binding, {CValue(0), CValue(false), ignore, allow});
  }
  // A binding without a value shows as "undefined", as in "mouse wheel up undefined". The sign is
  // added only for a negative axis.
  static std::string Describe(const CValue& binding) {
    if (binding.IsUndefined()) return "nothing";
    std::string text = InputText(InputMember(binding, "__type")) + " " + InputText(InputMember(binding, "__value"));
    if (InputMember(binding, "__axis_negative").Bool()) text += " negative";
    return text;
  }

  CValue player_;
};

TEST_F(InputBindingScanTest, TheChecksEndTheScanInTheirOrder) {
  struct Case {
    const char* what;
    bool touch, emptyFilter, ghost, inactive, disconnected;
    const char* trace;
    const char* code;
  };
  // Each row also carries causes that are checked later, so the reported one proves the order: the
  // inactive row is disconnected too, yet gives -17 and not -16. The empty filter and the ghost
  // share -15, and only the trace tells them apart.
  const Case cases[] = {
      {"touch before all", true, true, true, true, true,
       "Input: Binding scan failed: Player 0 is using INPUT_TOUCH which cannot be rebound\n", "-10"},
      {"an empty filter", false, true, true, true, true,
       "Input: Binding scan failed: Source filter array for player 0 is empty (no sources are permitted)\n", "-15"},
      {"a ghost", false, false, true, true, true, "Input: Binding scan failed: Player 0 is a ghost\n", "-15"},
      {"inactive before disconnected", false, false, false, true, true,
       "Input: Binding scan failed: Player 0 is inactive\n", "-17"},
      {"disconnected", false, false, false, false, true, "Input: Binding scan failed: Player 0 disconnected\n", "-16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_callbacks.clear();
    if (c.touch) Own(InputMember(state_, "__source_touch"));
    // An undefined filter means no filter at all, while an empty array permits no source and ends
    // the scan.
    Set(player_, "__rebind_source_filter", c.emptyFilter ? Array({}) : CValue());
    Set(player_, "__ghost", CValue(c.ghost));
    Set(player_, "__active", CValue(!c.inactive));
    Set(player_, "__connected", CValue(!c.disconnected));
    // The failure of the row before left the state at 0, so the scan has to be started again.
    Begin();
    EXPECT_EQ(Frame(), std::string(c.trace) + "Input: Binding scan for player 0 failed (error=" + c.code + ")\n");
    EXPECT_EQ(g_callbacks, std::vector<std::string>{std::string("failure ") + c.code});
    EXPECT_EQ(ScanState(), 0);
    // Touch is checked first, so leaving it in the array would make every later row fail with -10.
    if (c.touch) CallBuiltin("array_pop", {InputMember(player_, "__source_array")});
  }
}

TEST_F(InputBindingScanTest, TheKeyThatOpenedTheMenuIsWaitedOutThenTheNextKeyIsReported) {
  g_key = 65;  // still down from the menu
  EXPECT_EQ(Frame(), "");
  EXPECT_EQ(Frame(), "");
  EXPECT_EQ(ScanState(), 1);
  g_key = 0;
  EXPECT_EQ(Frame(), "Input: Now scanning for a new binding from player 0\n");
  EXPECT_EQ(ScanState(), 2);
  // A scanning frame with nothing pressed traces nothing and keeps the state at 2.
  EXPECT_EQ(Frame(), "");
  g_key = 66;
  // The frame has to run before the expected text is built, because the success callback fills
  // g_foundLabel during it.
  const std::string found = Frame();
  EXPECT_EQ(found, "Input: Binding found for player 0: \"" + g_foundLabel + "\"\n");
  EXPECT_FALSE(g_foundLabel.empty());
  EXPECT_EQ(g_callbacks, std::vector<std::string>{"success key 66 state 0"});  // the state is cleared first
  EXPECT_EQ(ScanState(), 0);
}

TEST_F(InputBindingScanTest, TheScanTimesOutOnlyPastTheLimit) {
  // An age of exactly 10000 ms is still within the limit, so this frame moves on to scanning. One
  // millisecond more ends the scan with -20.
  Elapse(10000);
  EXPECT_EQ(Frame(), "Input: Now scanning for a new binding from player 0\n");
  Elapse(10001);
  EXPECT_EQ(Frame(), "Input: Binding scan failed: Timed out\nInput: Binding scan for player 0 failed (error=-20)\n");
  EXPECT_EQ(g_callbacks, std::vector<std::string>{"failure -20"});
}

TEST_F(InputBindingScanTest, KeysOutsideTheRangeAndIgnoredKeysAreNeverReported) {
  Set(state_, "__ignore_key_dict", SetOf("90"));
  struct Case {
    double key;
    bool reported;
  };
  // 8 and 57343 are the first and last keys reported, with 7 and 57344 just outside. 90 lies
  // inside the range and is dropped only because of the ignore set.
  for (const Case& c : {Case{7, false}, Case{8, true}, Case{57343, true}, Case{57344, false}, Case{90, false}}) {
    SCOPED_TRACE(c.key);
    g_key = c.key;
    const CValue found = CallOn(Keyboard(), var___scan_for_binding, {CValue(0), CValue(false), CValue(), CValue()});
    EXPECT_EQ(Describe(found), c.reported ? "key " + InputText(CValue(c.key)) : "nothing");
  }
}

TEST_F(InputBindingScanTest, TheRawValueSetsFilterWhatIsReported) {
  g_held = {32769, 32770};
  // Both buttons are held and one binding is returned. Putting the first in the ignore set lets
  // the scan go on to the second.
  EXPECT_EQ(Describe(PadScan()), "gamepad button 32769");  // earlier in the scan list
  EXPECT_EQ(Describe(PadScan(SetOf("32769"))), "gamepad button 32770");
  g_held.clear();

  // Given as the allow set, this shuts out the held key 65 and mouse button 1, so nothing is found
  // until the wheel turns.
  const CValue wheelOnly = SetOf("mouse wheel up");
  CReplacedBuiltin up("mouse_wheel_up", &WheelUp);
  CReplacedBuiltin down("mouse_wheel_down", &WheelDown);
  g_mouse = 1;
  g_key = 65;
  const auto mouseScan = [&] {
    return CallOn(Keyboard(), var___scan_for_binding, {CValue(0), CValue(false), CValue(), wheelOnly});
  };
  EXPECT_EQ(Describe(mouseScan()), "nothing");
  g_wheelUp = true;
  EXPECT_EQ(Describe(mouseScan()), "mouse wheel up undefined");
  g_key = 0;
  // g_wheelUp is still true here, so this also shows that a held button is reported ahead of the
  // wheel.
  EXPECT_EQ(Describe(CallOn(Keyboard(), var___scan_for_binding, {CValue(0), CValue(false), CValue(), CValue()})),
            "mouse button 1");  // no key down: the held button
}

TEST_F(InputBindingScanTest, AStickPastItsThresholdIsAnAxisBindingAndNeverAButton) {
  CallOn(player_, var___axis_threshold_set, {CValue(32785), CValue(0.3), CValue(0.95)});
  g_held = {32785};  // the pad also calls the axis held: it is not asked
  struct Case {
    double value;
    const char* found;
  };
  // The lower threshold is 0.3, so -0.5 and 0.5 pass and -0.29 does not. -0.30001 is expected to
  // find nothing as well: a difference of 0.00001 does not count as past the threshold. Since the
  // button is held throughout, "nothing" also shows that an axis does not fall back to being a
  // button.
  for (const Case& c : {Case{-0.5, "gamepad axis 32785 negative"}, Case{0.5, "gamepad axis 32785"},
                        Case{-0.29, "nothing"}, Case{-0.30001, "nothing"}}) {
    SCOPED_TRACE(c.value);
    g_axes = {{32785, c.value}};
    EXPECT_EQ(Describe(PadScan()), c.found);
  }
}

TEST_F(InputBindingScanTest, TheLaterFilterSourceWinsAndMultideviceKeepsThePadSlot) {
  // Both sources have input in the same frame, so the one reported depends on the order of this
  // array: the pad comes second and its button replaces key 66.
  Set(player_, "__rebind_source_filter", Array({Keyboard(), Pad(0)}));
  Begin(2);
  g_key = 66;
  g_held = {32771};
  Frame();
  EXPECT_EQ(g_callbacks, std::vector<std::string>{"success gamepad button 32771 state 0"});

  EXPECT_TRUE(InputMember(PadScan(), "__gamepad_index").IsUndefined());
  // The slot is kept in the binding only under this source mode. The same scan just before left it
  // undefined.
  Set(state_, "__source_mode", CValue::Int64(4));
  EXPECT_EQ(InputMember(PadScan(), "__gamepad_index").Real(), 0);
}

TEST_F(InputBindingScanTest, CallbacksByScriptIndexAndIllegalCallbacks) {
  // A callback may be a script's number instead of a method. The number is the script's place in
  // the table plus the base at which script ids start.
  const int32_t index = FUNCTION_ID_SCRIPT_BASE + Script_Hooks.indexByFunction(&qxl_Script_input_scan_failure);
  // Makes sure the number names a script first, so a failure further down is about the callback
  // and not about the lookup.
  ASSERT_TRUE(CallBuiltin("script_exists", {CValue(index)}).Bool());
  Set(player_, "__rebind_failure_callback", CValue(index));
  CallOn(player_, var___binding_scan_failure, {CValue::Int64(-30)});
  EXPECT_EQ(g_callbacks, std::vector<std::string>{"failure -30"});

  // A string is neither a method nor a script number. It is found out only when the callback is
  // due, so a key is pressed to get there.
  Set(player_, "__rebind_success_callback", CValue("later"));
  Begin(2);
  g_key = 70;
  EXPECT_EQ(ErrorOf(player_, var___tick_binding_scan),
            "Input 1.0.0:\nBinding scan success callback set to an illegal value (typeof=string)\n ");
  // The state was cleared before the callback was looked at, so the error does not leave the scan
  // running.
  EXPECT_EQ(ScanState(), 0);
}

TEST_F(InputBindingScanTest, AFilterElementThatIsNoSourceIsAnErrorBeforeItIsUsed) {
  // The first element is a real source, so the index 1 in the message shows that each element is
  // checked by its place. No input is held, so the error does not depend on anything being found.
  Set(player_, "__rebind_source_filter", Array({Keyboard(), CValue(5)}));
  Begin(2);
  EXPECT_EQ(ErrorOf(player_, var___tick_binding_scan),
            "Input 1.0.0:\nValue in filter array is not a source (index 1, 5)\n ");
}

TEST_F(InputBindingScanTest, AnAbortIsTracedWithItsCode) {
  CConsoleCapture capture;
  CallOn(player_, var___binding_scan_failure, {CValue::Int64(-30)});
  // Only the closing line appears, because the code was passed in directly and no check of the
  // scan ran to trace a reason.
  EXPECT_EQ(capture.Text(), "Input: Binding scan for player 0 failed (error=-30)\n");
}

}  // namespace input_binding_scan_test
