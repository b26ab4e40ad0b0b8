// The sources fixture: this part's scripts in the seam, and pad records
// whose input the tests set frame by frame.
// Invariant: a pad record answers only from its own fields, so a test
// sees exactly which pads the library asked.
#include "tests/scriptlibs/input/sources/sources_fixture.h"

#include "scriptlibs/input/pointer/InputPointer.h"
#include "scriptlibs/input/sources/InputSources.h"

// Drives the library's hot-swap and source detection with pads that are plain struct records.
// PlugPad builds a record and files it under its slot, Press and Move rewrite its fields, and the
// scripts set as its methods read those fields back through self when the library asks.
// HotswapFrame then advances input, counter and clock and runs one hot-swap step. A press query
// also leaves a note in g_inputCalls, the log the tests read.
QXL_DECLARE_SCRIPT(input_sources_pad_pressed);
QXL_DECLARE_SCRIPT(input_sources_pad_value);
QXL_DECLARE_SCRIPT(input_sources_pad_delta);
QXL_DECLARE_SCRIPT(input_sources_pad_quiet);

namespace {

void PadSet(const CValue& record, const std::string& name, const CValue& value) {
  CallBuiltin("variable_struct_set", {record, CValue(name.c_str()), value});
}

// Joins the prefix and the asked input into a field name: "v" and input 2 read `v2`, the key Move
// writes. An input that was never moved has no such field and reads 0.
CValue PadField(CScriptFrame& f, const char* prefix) {
  const CValue name = CValue(prefix) + CallBuiltin("string", {f.Arg(0)});
  const CValue v = CallBuiltin("variable_struct_get", {f.SelfValue(), name});
  return v.IsUndefined() ? CValue(0) : v;
}

}  // namespace

QXL_SCRIPT(input_sources_pad_pressed) {
  // Noted before the answer, so a pad that was asked but is not pressed shows in the log too.
  g_inputCalls.push_back("pad_read " + InputText(InputMember(f.SelfValue(), "__index")));
  f.Return(InputMember(f.SelfValue(), "__pressed").Bool());
}
QXL_SCRIPT(input_sources_pad_value) { f.Return(PadField(f, "v")); }
QXL_SCRIPT(input_sources_pad_delta) { f.Return(PadField(f, "d")); }
QXL_SCRIPT(input_sources_pad_quiet) {}

void InputSourcesTest::BeforeStart() {
  // Both fills write the same hook table, so the later line wins wherever two of them set one
  // entry.
  input_pointer::FillHooks(InputLib_Hooks);
  InputLib_Hooks.keyboardKey = &input_pointer::qxl_Script___input_keyboard_key;
  input_sources::FillHooks(InputLib_Hooks);
}

void InputSourcesTest::SetUp() {
  InputFramesTest::SetUp();
  for (const char* kind : {"keyboard", "mouse", "gamepad"})
    SetState((std::string("__any_") + kind + "_binding_defined").c_str(), CValue(true));
  for (int32_t p = 0; p < 4; ++p)
    for (const char* profile : {"keyboard_and_mouse", "gamepad", "touch", "mixed", "multidevice"})
      CallOn(Player(p), var___profile_ensure, {CValue(profile)});
  // Last, so that notes left by the profile calls above do not reach the test.
  g_inputCalls.clear();
}

CValue InputSourcesTest::PlugPad(int32_t slot) {
  const CValue pad = CValue::NewStruct();
  PadSet(pad, "__index", CValue(slot));
  PadSet(pad, "__description", CValue(("Pad " + std::to_string(slot)).c_str()));
  PadSet(pad, "__pressed", CValue(false));
  PadSet(pad, "__get_any_pressed", CValue::Method(&qxl_Script_input_sources_pad_pressed, nullptr));
  PadSet(pad, "__get_value", CValue::Method(&qxl_Script_input_sources_pad_value, nullptr));
  PadSet(pad, "__get_delta", CValue::Method(&qxl_Script_input_sources_pad_delta, nullptr));
  PadSet(pad, "__color_set", CValue::Method(&qxl_Script_input_sources_pad_quiet, nullptr));
  // The record and both connection flags must sit at the same slot index; Press and Move find the
  // pad again through `__gamepads`.
  CallBuiltin("array_set", {StateField("__gamepads"), CValue(slot), pad});
  CallBuiltin("array_set", {StateField("__gamepad_connections_native"), CValue(slot), CValue(true)});
  CallBuiltin("array_set", {StateField("__gamepad_connections_internal"), CValue(slot), CValue(true)});
  return pad;
}

void InputSourcesTest::Press(int32_t slot, bool pressed) {
  PadSet(StateField("__gamepads")[slot], "__pressed", CValue(pressed));
}

// Move(0, 2, 0.5, 0.1) stores `v2` as 0.5 and `d2` as 0.1. The fixture does not reset either
// between frames, so a test that wants the axis still must set the change back to 0.
void InputSourcesTest::Move(int32_t slot, int32_t axis, double value, double delta) {
  const CValue pad = StateField("__gamepads")[slot];
  PadSet(pad, "v" + std::to_string(axis), CValue(value));
  PadSet(pad, "d" + std::to_string(axis), CValue(delta));
}

std::string InputSourcesTest::Sources(int32_t player) const {
  const CValue list = InputMember(Player(player), "__source_array");
  std::string out;
  for (int32_t i = 0; i < list.Length(); ++i) out += (i ? "," : "") + InputText(list[i]);
  return out;
}

std::string InputSourcesTest::HotswapFrame(double ms) {
  Step();
  // Counter and clock are set before the step runs, so it sees this frame's values; `ms` is the
  // absolute time, not the time passed.
  SetState("__frame", StateField("__frame") + 1);
  SetState("__current_time", CValue(ms));
  CConsoleCapture capture;
  Run(qxl_Script___input_hotswap_tick);
  return capture.Text();
}

std::string InputSourcesTest::Traced(ScriptFunction script, std::vector<CValue> args) {
  CConsoleCapture capture;
  // Kept in a variable so the script has run before the captured text is read; within one
  // expression that order would not be fixed.
  const std::string error = ErrorOf(script, std::move(args));
  return error + "|" + capture.Text();
}
