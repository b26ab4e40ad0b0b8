// The live bindings fixture: the real binding scripts in the seam, the
// player's own scan step in place of the frames fixture's stand-in, and
// gamepad queries over the engine's pads.
// Invariant: the stand-ins only read the engine's pad state, so a pad
// reports exactly what the scripted input put there.
#include "tests/scriptlibs/input/bindings/live_fixture.h"

#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "tests/scriptlibs/input/bindings/binding_fixture.h"

QXL_SCRIPT(input_live_scan_success) {
  g_scanCalls.push_back("success " + InputText(InputMember(f.Arg(0), "__type")) + " " +
                        InputText(InputMember(f.Arg(0), "__value")));
}
QXL_SCRIPT(input_live_scan_failure) { g_scanCalls.push_back("failure " + InputText(f.Arg(0))); }
QXL_SCRIPT(input_live_pad_is_axis) { f.Return(f.Arg(1).Real() >= 32785 && f.Arg(1).Real() <= 32788); }
QXL_SCRIPT(input_live_pad_value) { f.Return(CallBuiltin("gamepad_axis_value", {f.Arg(0), f.Arg(1)})); }
QXL_SCRIPT(input_live_pad_check) { f.Return(CallBuiltin("gamepad_button_check", {f.Arg(0), f.Arg(1)})); }

void InputLiveBindingsTest::BeforeStart() {
  InputSourcesTest::BeforeStart();
  InputLibHooks& h = InputLib_Hooks;
  InputUseBindingMakers(h);
  h.bindingGetName = &qxl_Script_input_binding_get_name;
  h.axisIsDirectional = &qxl_Script___input_axis_is_directional;
  h.gamepadIsAxis = &qxl_Script_input_live_pad_is_axis;
  h.gamepadValue = &qxl_Script_input_live_pad_value;
  h.gamepadCheck = &qxl_Script_input_live_pad_check;
}

void InputLiveBindingsTest::SetUp() {
  previousClock_ = Platform_InstallClock(&clock_);
  InputSourcesTest::SetUp();
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_player);
  Var(statics, var___tick_binding_scan) = CValue::Method(&qxl_Script___input_class_player__tick_binding_scan, nullptr);
  Var(statics, var___binding_scan_failure) =
      CValue::Method(&qxl_Script___input_class_player__binding_scan_failure, nullptr);
  g_scanCalls.clear();
}

void InputLiveBindingsTest::TearDown() {
  InputSourcesTest::TearDown();
  Platform_InstallClock(previousClock_);
}

std::string InputLiveBindingsTest::TracedTick() {
  CConsoleCapture capture;
  Tick();
  return capture.Text();
}

std::string InputLiveBindingsTest::Describe(const CValue& bindings) {
  std::string out;
  for (int32_t i = 0; i < bindings.Length(); ++i) {
    const CValue b = bindings[i];
    out += (i ? "," : "") + InputText(InputMember(b, "__type")) + " " + InputText(InputMember(b, "__value"));
    if (InputText(InputMember(b, "__type")) == "gamepad axis" && InputMember(b, "__axis_negative").Bool())
      out += " negative";
    const CValue pad = InputMember(b, "__gamepad_index");
    if (!pad.IsUndefined()) out += " pad " + InputText(pad);
  }
  return out;
}
