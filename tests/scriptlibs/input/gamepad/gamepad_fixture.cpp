// The gamepad fixture: the engine's scripted pads, the fake Steam extension
// and the seam's gamepad entries.
// Invariant: the fakes only answer what the test set and note the calls
// that leave the library (lights, trigger effects).
#include "tests/scriptlibs/input/gamepad/gamepad_fixture.h"

#include "engine/script/BuiltinTable.h"
#include "scriptlibs/input/gamepad/InputGamepadIdentify.h"

namespace gamepad_fixture {

// Supplies scripted answers for the Steam extension and builds the library state that the gamepad
// tests start from. Three fakes return whatever the test put in the globals, and the light fake
// writes its arguments as a text line to g_inputCalls. SetUp registers the fakes, fills the seam,
// zeroes the frame count and clock base, and only then creates the engine slots and starts the
// library. TearDown ends the gamepads and puts the saved counters back. The helpers below connect
// an engine pad, make a library record for it and tick that record.
void Answer(RValue* result, const CValue& value) { RValue_Assign(result, &value.v); }
void FakeControllerForIndex(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { Answer(r, g_steamHandle); }
void FakeIndexForController(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { Answer(r, g_steamPadIndex); }
void FakeTypeForHandle(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { Answer(r, g_steamType); }
void FakeSetLedColor(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::string line = "set_led_color";
  // Handle 77 with colour 255 and a last argument of 0 becomes "set_led_color 77 255 0", the form
  // the light tests compare against.
  for (int32_t i = 0; i < argc; ++i) line += " " + InputText(&args[i]);
  g_inputCalls.push_back(line);
}

}  // namespace gamepad_fixture

QXL_SCRIPT(input_gamepad_fake_has_focus) { f.Return(g_gameHasFocus); }
QXL_SCRIPT(input_gamepad_fake_apply_trigger_effect) {
  InputNote(f, "apply_trigger_effect");
  f.Return(true);
}
QXL_CONSTRUCTOR(input_gamepad_fake_motion) { InputNote(f, "class_gamepad_motion"); }
QXL_SCRIPT(input_gamepad_new_pad) {
  const CValue s = InputStateNow(f);
  // The record is built before either slot entry is written, so its constructor runs while the
  // slot still holds its earlier value.
  const CValue pad = f.New(qxl_id___input_class_gamepad, {f.Arg(0)});
  Var(s, var___gamepads)[f.Arg(0).Int()] = pad;
  // Marked by hand because the record is made here and not by discovery.
  Var(s, var___gamepad_connections_internal)[f.Arg(0).Int()] = true;
  f.Return(pad);
}
QXL_SCRIPT(input_gamepad_new_entry) {
  // The fourth constructor argument is always "test", so callers give only the constant, the raw
  // index and the kind.
  f.Return(f.New(qxl_id___input_class_gamepad_mapping, {f.Arg(0), f.Arg(1), f.Arg(2), "test"}));
}

void InputGamepadTest::SetUp() {
  InputPlayersTest::SetUp();
  // Registered builtins outlast a single test, so this one lookup stands for all four and keeps
  // later tests from registering them again.
  if (BuiltinFunction_IndexOf("steam_input_get_controller_for_gamepad_index") < 0) {
    BuiltinFunction_Register("steam_input_get_controller_for_gamepad_index", &gamepad_fixture::FakeControllerForIndex,
                             1);
    BuiltinFunction_Register("steam_input_get_gamepad_index_for_controller", &gamepad_fixture::FakeIndexForController,
                             1);
    BuiltinFunction_Register("steam_input_get_input_type_for_handle", &gamepad_fixture::FakeTypeForHandle, 1);
    BuiltinFunction_Register("steam_input_set_led_color", &gamepad_fixture::FakeSetLedColor, 3);
    ScriptRegistry_UseWithoutDataFile();
  }
  // Set again for every test, since a test may change them. They must come before Start(), so that
  // start-up already sees these answers.
  g_steamHandle = CValue(77);
  g_steamPadIndex = CValue(0);
  g_steamType = CValue(10);
  g_gameHasFocus = true;
  // The entries are filled before Start(), so the library never starts with them missing. Most
  // point to the real scripts; motion, trigger effect and focus point to the fakes above.
  InputLib_Hooks.classGamepad = &qxl_id___input_class_gamepad;
  InputLib_Hooks.gamepadIsConnected = &qxl_Script_input_gamepad_is_connected;
  InputLib_Hooks.axisIsDirectional = &qxl_Script___input_axis_is_directional;
  InputLib_Hooks.gamepadConstantGetName = &qxl_Script_input_gamepad_constant_get_name;
  InputLib_Hooks.gamepadIsAnyConnected = &qxl_Script_input_gamepad_is_any_connected;
  InputLib_Hooks.defineGamepadTypes = &qxl_Script___input_define_gamepad_types;
  InputLib_Hooks.gamepadSetVidPid = &qxl_Script___input_gamepad_set_vid_pid;
  InputLib_Hooks.gamepadSetDescription = &qxl_Script___input_gamepad_set_description;
  InputLib_Hooks.gamepadFindInSdl2Database = &qxl_Script___input_gamepad_find_in_sdl2_database;
  InputLib_Hooks.gamepadSetType = &qxl_Script___input_gamepad_set_type;
  InputLib_Hooks.gamepadSetBlacklist = &qxl_Script___input_gamepad_set_blacklist;
  InputLib_Hooks.gamepadSetMapping = &qxl_Script___input_gamepad_set_mapping;
  InputLib_Hooks.gamepadTypeSwapAb = &qxl_Script___input_gamepad_type_swap_ab;
  InputLib_Hooks.classGamepadMotion = &qxl_id_input_gamepad_fake_motion;
  InputLib_Hooks.steamApplyTriggerEffect = &qxl_Script_input_gamepad_fake_apply_trigger_effect;
  InputLib_Hooks.gameHasFocus = &qxl_Script_input_gamepad_fake_has_focus;
  // Saved before being zeroed below, as TearDown has to restore the process-wide count.
  savedFrames_ = Frame_Timing.framesRun;
  // Time 0 is the virtual clock's 0, whatever base a game run earlier in the process left.
  savedCounterBase_ = Timing_CounterBase;
  Timing_CounterBase = 0;
  Frame_Timing.framesRun = 0;
  {
    CConsoleCapture quiet;
    // The slots come before Start(), so the library finds the engine's pool already there, with no
    // pad connected.
    Gamepad_CreateSlots(kGamepadPoolSlots);
    Start();
  }
  // Drops anything noted during start-up, so a test's first look shows only its own calls.
  g_inputCalls.clear();
}

void InputGamepadTest::TearDown() {
  {
    CConsoleCapture quiet;
    Gamepad_End();
  }
  GamepadScript_Reset();
  Frame_Timing.framesRun = savedFrames_;
  Timing_CounterBase = savedCounterBase_;
  // Clears the shared values so that nothing a test put there is held after it ends.
  g_steamHandle = g_steamPadIndex = g_steamType = CValue();
  InputPlayersTest::TearDown();
}

void InputGamepadTest::Connect(int32_t slot, int32_t buttons, int32_t axes, int32_t hats) {
  CConsoleCapture quiet;  // the engine says a pool pad has no mapping
  GamepadScript_Connect(slot, nullptr, buttons, axes, hats);
  // The new pad's values show only after a poll, so polling here lets the caller use the pad at
  // once.
  Poll();
}

CValue InputGamepadTest::NewPad(int32_t slot) {
  CConsoleCapture quiet;
  return Run(qxl_Script_input_gamepad_new_pad, {CValue(slot)});
}

CValue InputGamepadTest::NewEntry(double constant, const CValue& raw, double kind) {
  return Run(qxl_Script_input_gamepad_new_entry, {CValue(constant), raw, CValue(kind)});
}

bool InputGamepadTest::Tick(const CValue& pad, bool connected) {
  // The frame number rises before the tick, so the record sees a new frame; ticking two records
  // through this helper therefore advances the library by two frames.
  SetState("__frame", InputMember(state_, "__frame") + 1);
  return CallOn(pad, pad___tick, {CValue(connected)}).Bool();
}
