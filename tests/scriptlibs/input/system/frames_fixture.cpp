// The frames fixture: the engine's input under a headless window, and the
// stand-ins for the library's parts not built yet.
// Invariant: the stand-ins only note what they are asked and read the
// engine's own pad state, so the tests see the library's calls in order.
#include "tests/scriptlibs/input/system/frames_fixture.h"

#include "engine/platform/Console.h"
#include "engine/platform/Thread.h"
#include "engine/run/Gamepad.h"
#include "engine/run/PlatformFunctions.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/system/InputTick.h"

// Runs the library over the engine's real input with a headless window in place of the platform's.
// SetUp swaps the unbuilt library parts for scripts that note their calls in g_inputCalls, saves
// the engine's globals and opens the window; TearDown puts them back. Script queues events, Step
// lets one engine frame consume them, and Tick adds the library's own tick. Bind, Hold and Plug
// write straight into the library's state, so a test can begin from a given arrangement without
// playing it out.
QXL_DECLARE_SCRIPT(input_fake_gamepad_is_connected);
QXL_DECLARE_SCRIPT(input_frames_pad_tick);
QXL_DECLARE_SCRIPT(input_frames_pad_get_held);
QXL_DECLARE_SCRIPT(input_frames_pad_get_value);
QXL_DECLARE_SCRIPT(input_frames_pad_color_set);
QXL_DECLARE_SCRIPT(input_frames_pad_virtual_set);
QXL_DECLARE_SCRIPT(input_frames_pad_led_set);

namespace {

// The method is made with no instance bound, so one script serves many records and tells them
// apart by reading `__index` from self.
void SetMethod(const CValue& record, const char* name, ScriptFunction script) {
  CallBuiltin("variable_struct_set", {record, CValue(name), CValue::Method(script, nullptr)});
}

}  // namespace

// A pad record: dropped after 5 ticks reported unplugged; buttons and axes
// read from the engine's pad in its slot.
QXL_CONSTRUCTOR(input_frames_fake_gamepad) {
  InputNote(f, "class_gamepad");
  CallBuiltin("variable_struct_set", {f.SelfValue(), CValue("__index"), f.Arg(0)});
  // Counts the ticks in a row reported unplugged; the tick script below keeps it.
  CallBuiltin("variable_struct_set", {f.SelfValue(), CValue("__lost"), CValue(0)});
  const CValue self = f.SelfValue();
  SetMethod(self, "__tick", &qxl_Script_input_frames_pad_tick);
  SetMethod(self, "__get_held", &qxl_Script_input_frames_pad_get_held);
  SetMethod(self, "__get_value", &qxl_Script_input_frames_pad_get_value);
  SetMethod(self, "__color_set", &qxl_Script_input_frames_pad_color_set);
  SetMethod(self, "__virtual_set", &qxl_Script_input_frames_pad_virtual_set);
  SetMethod(self, "__led_set", &qxl_Script_input_frames_pad_led_set);
}
// Building a record needs a script frame for f.New, so Plug runs this as a script. It stores the
// record and sets the library's own connection flag together.
QXL_SCRIPT(input_frames_put_pad) {
  const CValue s = InputStateNow(f);
  Var(s, var___gamepads)[f.Arg(0).Int()] = f.New(qxl_id_input_frames_fake_gamepad, {f.Arg(0)});
  Var(s, var___gamepad_connections_internal)[f.Arg(0).Int()] = true;
}
QXL_SCRIPT(input_frames_pad_tick) {
  // A connected tick puts the count back to 0, any other adds 1. Five unplugged ticks in a row
  // count 1, 2, 3, 4, 5: the first four still return true, the fifth returns false.
  const CValue lost = f.Arg(0).Bool() ? CValue(0) : InputMember(f.SelfValue(), "__lost") + 1;
  CallBuiltin("variable_struct_set", {f.SelfValue(), CValue("__lost"), lost});
  f.Return(lost < 5.0);
}
QXL_SCRIPT(input_frames_pad_get_held) {
  f.Return(CallBuiltin("gamepad_button_check", {InputMember(f.SelfValue(), "__index"), f.Arg(0)}));
}
QXL_SCRIPT(input_frames_pad_get_value) {
  f.Return(CallBuiltin("gamepad_axis_value", {InputMember(f.SelfValue(), "__index"), f.Arg(0)}));
}
QXL_SCRIPT(input_frames_pad_color_set) {
  g_inputCalls.push_back("pad_color " + InputText(InputMember(f.SelfValue(), "__index")) + " " + InputText(f.Arg(0)));
}
QXL_SCRIPT(input_frames_pad_virtual_set) { InputNote(f, "pad_virtual_set"); }
QXL_SCRIPT(input_frames_pad_led_set) { InputNote(f, "pad_led_set"); }
// The player's parts not built yet.
QXL_SCRIPT(input_frames_tick_vibration) {
  g_inputCalls.push_back("tick_vibration " + InputText(InputMember(f.SelfValue(), "__index")));
}
QXL_SCRIPT(input_frames_tick_binding_scan) {
  g_inputCalls.push_back("tick_binding_scan " + InputText(InputMember(f.SelfValue(), "__index")));
}
QXL_SCRIPT(input_frames_binding_scan_failure) {
  g_inputCalls.push_back("binding_scan_failure " + InputText(InputMember(f.SelfValue(), "__index")) + " " +
                         InputText(f.Arg(0)));
}
// The pointer's owner of the virtual buttons: noted and kept in the state.
QXL_SCRIPT(input_frames_virtual_player_set) {
  const CValue player = f.Arg(0);
  // An undefined player means the buttons have no owner, so it is tested before `__index` is read
  // from it.
  g_inputCalls.push_back("virtual_player_set " +
                         (player.IsUndefined() ? std::string("undefined") : InputText(InputMember(player, "__index"))));
  // Stored even when undefined, which is how the owner is cleared.
  CallBuiltin("variable_struct_set", {InputStateNow(f), CValue("__touch_player"), player});
}
QXL_SCRIPT(input_frames_cursor_tick) { g_inputCalls.push_back("cursor_tick"); }
QXL_SCRIPT(input_frames_chord_evaluate) { f.Return(InputMember(f.SelfValue(), "__holds").Bool()); }

void InputFramesTest::SetUp() {
  InputVerbsTest::SetUp();
  InputLib_Hooks.gamepadIsConnected = &qxl_Script_input_fake_gamepad_is_connected;
  InputLib_Hooks.classGamepad = &qxl_id_input_frames_fake_gamepad;
  InputLib_Hooks.virtualPlayerSet = &qxl_Script_input_frames_virtual_player_set;
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_player);
  // These three are replaced once on the player class's statics, while the cursors and chord
  // states are separate records for each player and need the loop below.
  Var(statics, var___tick_vibration) = CValue::Method(&qxl_Script_input_frames_tick_vibration, nullptr);
  Var(statics, var___tick_binding_scan) = CValue::Method(&qxl_Script_input_frames_tick_binding_scan, nullptr);
  Var(statics, var___binding_scan_failure) = CValue::Method(&qxl_Script_input_frames_binding_scan_failure, nullptr);
  for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p) {
    SetMethod(InputMember(Player(p), "__cursor"), "__tick", &qxl_Script_input_frames_cursor_tick);
    // The chord state must exist before its `__evaluate` can be replaced on the next line.
    CallOn(Player(p), var___add_chord_state, {CValue(kInputTestChord), CValue()});
    SetMethod(InputMember(InputMember(Player(p), "__chord_state_dict"), kInputTestChord), "__evaluate",
              &qxl_Script_input_frames_chord_evaluate);
    // Makes "test" the current profile, the one Bind writes into.
    CallBuiltin("variable_struct_set", {Player(p), CValue("__profile_name"), CValue("test")});
  }

  Platform_RecordMainThread();
  // The previous window, hooks and timing are saved before IO_Init and Window_Create run, so
  // TearDown restores what stood before either could change it.
  previousWindow_ = PlatformWindow_Install(&window_);
  savedWindowHooks_ = WindowProc_Hooks;
  savedIOHooks_ = IO_Hooks;
  savedFrame_ = Frame_Timing;
  IO_ResetAll();
  Window_ResetAll();
  PauseEvent_Reset();
  IO_Init();
  {
    // Lives only for this block, so the output of opening pads and window is dropped and the
    // test's own output is not.
    CConsoleCapture quiet;
    Gamepad_CreateSlots(kGamepadPoolSlots);
    ASSERT_TRUE(Window_Create(640, 360));
  }
  // Frame 0 for the queued events, which count engine frames from here.
  Frame_Timing.framesRun = 0;
  g_inputCalls.clear();
}

// Undoes SetUp from the inside out: window and pads close while the headless window is still
// installed, the resets follow, then the saved globals return, and the base fixture goes last.
void InputFramesTest::TearDown() {
  {
    CConsoleCapture quiet;
    Window_Destroy();
    Gamepad_End();
  }
  GamepadScript_Reset();
  IO_ResetAll();
  Window_ResetAll();
  PauseEvent_Reset();
  WindowProc_Hooks = savedWindowHooks_;
  IO_Hooks = savedIOHooks_;
  Frame_Timing = savedFrame_;
  PlatformWindow_Install(previousWindow_);
  InputVerbsTest::TearDown();
}

void InputFramesTest::Script(const std::string& text) {
  std::vector<InputScriptEvent> events;
  std::string error;
  // A text that does not parse ends only this function and queues nothing; the test itself goes
  // on, marked failed.
  ASSERT_TRUE(InputScript_Parse(text, "test", &events, &error)) << error;
  window_.SetScript(std::move(events));
}

void InputFramesTest::Step() {
  CConsoleCapture quiet;
  // Messages are pumped before the input step so that events due this frame count in this frame.
  // The counter rises last, so the first Step runs as frame 0.
  Window_Pump();
  DoAStep_IO();
  ++Frame_Timing.framesRun;
}

void InputFramesTest::Tick() {
  Step();
  Run(qxl_Script___input_system_tick);
}

void InputFramesTest::TickTo(double frame) {
  while (StateField("__frame").Real() < frame) Tick();
}

void InputFramesTest::Bind(const char* verb, int32_t alt, const CValue& binding, int32_t player) {
  const CValue profile = InputMember(InputMember(Player(player), "__profiles_dict"), "test");
  // Writes into the verb's existing array of alternates, so the player must already have the
  // "test" profile with that verb in it.
  CallBuiltin("array_set", {InputMember(profile, verb), CValue(alt), binding});
}

CValue InputFramesTest::Axis(int32_t axis, bool negative, CValue min, CValue max) {
  CValue binding = Binding(CValue("gamepad axis"), CValue(axis));
  CallBuiltin("variable_struct_set", {binding, CValue("__axis_negative"), CValue(negative)});
  // Both thresholds are written even when left undefined, replacing whatever the binding held.
  CallBuiltin("variable_struct_set", {binding, CValue("__threshold_min"), min});
  CallBuiltin("variable_struct_set", {binding, CValue("__threshold_max"), max});
  return binding;
}

CValue InputFramesTest::Source(int32_t source) const {
  if (source < 0) return StateField("__source_keyboard");
  return StateField("__source_gamepad")[source];
}

void InputFramesTest::Hold(int32_t player, int32_t source) {
  // Nothing checks for duplicates: holding the same source twice lists it twice.
  CallBuiltin("array_push", {InputMember(Player(player), "__source_array"), Source(source)});
}

void InputFramesTest::Plug(int32_t slot, bool connected) {
  // Only a slot without a record gets a new one and an engine pad. Otherwise just the library's
  // flag changes: Plug(0), Plug(0, false), Plug(0) keeps the first record, and the engine's pad
  // stays connected throughout.
  if (connected && !InputLib_IsStruct(StateField("__gamepads")[slot])) {
    // This also sets the connection flag, so the branch needs no array_set of its own.
    Run(qxl_Script_input_frames_put_pad, {CValue(slot)});
    g_inputCalls.pop_back();  // the record's construction is the fixture's, not the test's
    GamepadScript_Connect(slot, nullptr, kGamepadFixedButtons, 6, 1);
  } else {
    CallBuiltin("array_set", {StateField("__gamepad_connections_internal"), CValue(slot), CValue(connected)});
  }
}

std::vector<std::string> InputFramesTest::TakeCalls() {
  std::vector<std::string> calls;
  // The swap hands over the notes and leaves the log empty in one step.
  calls.swap(g_inputCalls);
  return calls;
}
