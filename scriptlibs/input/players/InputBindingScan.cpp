// A player's binding scan: the checks that end it, the wait until the
// player's sources are quiet, the listening over the source filter, and the
// two endings with their callbacks; with the source's scan and the scan of
// one device kind under the raw-value sets.
// Invariant: `__rebind_state` is 0 before any callback runs (a callback
// may start the next scan); a filter element is used only after its class
// test passed; the scan of a device reports nothing the raw-value sets
// refuse.
#include <iterator>
#include <vector>

#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputTickNames.h"

// Bound under names of this file: other parts bind some of these too.
QXL_FUNCTION_NAMED(scanfn_abs, "abs");
QXL_FUNCTION_NAMED(scanfn_math_get_epsilon, "math_get_epsilon");
QXL_FUNCTION_NAMED(scanfn_instanceof, "instanceof");
QXL_FUNCTION_NAMED(scanfn_is_method, "is_method");
QXL_FUNCTION_NAMED(scanfn_is_numeric, "is_numeric");
QXL_FUNCTION_NAMED(scanfn_script_exists, "script_exists");
QXL_FUNCTION_NAMED(scanfn_script_execute, "script_execute");
QXL_FUNCTION_NAMED(scanfn_typeof, "typeof");

namespace {

// The failure codes handed to a scan's failure callback.
constexpr int64_t kScanSourceUnusable = -10;
// Serves two checks of the tick, an empty source filter and a ghost player; only the trace text
// tells them apart.
constexpr int64_t kScanNotPermitted = -15;
constexpr int64_t kScanDisconnected = -16;
constexpr int64_t kScanInactive = -17;
constexpr int64_t kScanTimedOut = -20;

// The comparison is a strict "greater than": a scan exactly 10000 ms old goes on, one of 10001 ms
// ends. The wait for quiet sources uses up the same time, since both phases are measured from one
// start time.
constexpr double kScanTimeoutMs = 10000;  // INPUT_BINDING_SCAN_TIMEOUT

// The gamepad constants a scan tries, in order, before the extended ones.
constexpr double kScanPadConstants[] = {32769, 32770, 32771, 32772, 32781, 32782, 32783, 32784, 32773, 32774,
                                        32775, 32776, 32778, 32777, 32779, 32780, 32785, 32786, 32787, 32788};

// An empty array is not "no filter": it permits no source, and the tick fails with -15.
bool NoFilter(const CValue& filter) {
  return filter.IsUndefined() || (filter.Kind() == VALUE_PTR && filter.v.ptr == nullptr);
}

bool NonEmptyArray(const CValue& value) { return value.Kind() == VALUE_ARRAY && value.Length() > 0; }

// Traces why the scan ends and ends it with the code.
void ScanFails(CScriptFrame& f, int64_t code, CArgs pieces) {
  // The caller must return right after this, because the failure callback may already have started
  // another scan.
  f.Call(qxl_Script___input_trace, pieces);
  InputLib_CallMethod(f, f.SelfValue(), var___binding_scan_failure, {CValue::Int64(code)});
}

bool IsSource(CScriptFrame& f, const CValue& state, const CValue& element) {
  // The engine's own test also accepts a struct whose constructor inherits from the source class;
  // the name comparison below accepts only the class itself.
  if (Var(state, var___use_is_instanceof).Get().Bool())
    return f.Call(fn_is_instanceof, {element, InputLib_ConstructorValue(&InputLibHooks::classSource)}).Bool();
  return f.Call(scanfn_instanceof, {element}) == CValue("__input_class_source");
}

// Runs a scan's callback with its one argument, by the callback rule.
void RunCallback(CScriptFrame& f, const CValue& callback, const CValue& argument, const char* which) {
  // Methods are tried first, then numbers that name an existing script. Undefined means that no
  // callback was set and is passed over in silence; anything else, such as a number without a
  // script, is reported as an error.
  if (f.Call(scanfn_is_method, {callback}).Bool()) {
    f.CallMethod(callback, {argument});
  } else if (f.Call(scanfn_is_numeric, {callback}).Bool() && f.Call(scanfn_script_exists, {callback}).Bool()) {
    f.Call(scanfn_script_execute, {callback, argument});
  } else if (!callback.IsUndefined()) {
    f.Call(
        qxl_Script___input_error,
        {"Binding scan ", which, " callback set to an illegal value (typeof=", f.Call(scanfn_typeof, {callback}), ")"});
  }
}

// With `flag` set the answer is a plain true and no binding is made. In either mode an empty value
// means that nothing usable was pressed; the mouse and gamepad scans follow the same rule.
CValue ScanKeyboard(CScriptFrame& f, const CValue& state, bool flag, const CValue& ignore, const CValue& allow) {
  const CValue key = InputLib_Call(f, &InputLibHooks::keyboardKey);
  // Key codes 8 to 57343 are in range, so 7 is refused and 8 is not. A key in range must still
  // pass the library's ignored keys and the sets of this scan.
  if (!Var(state, var___any_keyboard_binding_defined).Get().Bool() || !(key >= 8.0) || !(key <= 57343.0) ||
      InputLib_Call(f, &InputLibHooks::keyIsIgnored, {key}).Bool() || !InputLib_ScanAccepts(f, key, ignore, allow))
    return CValue();
  if (flag) return true;
  const CValue binding = InputLib_Call(f, &InputLibHooks::bindingEmpty);
  // The result of `__set_key` becomes the result of the scan, so that method has to hand back the
  // binding.
  return InputLib_CallMember(f, binding, "__set_key", {key, true});
}

CValue ScanMouse(CScriptFrame& f, const CValue& state, bool flag, const CValue& ignore, const CValue& allow) {
  // Button 0 stands for no button. An accepted button returns before the wheel is looked at, so it
  // wins when both happen in one tick; a refused button still leaves the wheel its turn.
  const CValue button = InputLib_Call(f, &InputLibHooks::mouseButton);
  if (Var(state, var___mouse_allowed).Get().Bool() && !Var(state, var___window_focus_block_mouse).Get().Bool() &&
      button != 0.0 && InputLib_ScanAccepts(f, button, ignore, allow)) {
    if (flag) return true;
    return InputLib_Call(f, &InputLibHooks::bindingMouseButton, {button});
  }
  // The wheel needs neither the mouse allowed nor the focus block lifted.
  if (f.Call(fn_mouse_wheel_up).Bool() && InputLib_ScanAccepts(f, "mouse wheel up", ignore, allow)) {
    if (flag) return true;
    return InputLib_Call(f, &InputLibHooks::bindingMouseWheelUp);
  }
  // The raw-value sets name wheel moves by text, so an ignore set with the member "mouse wheel
  // down" blocks this one.
  if (f.Call(fn_mouse_wheel_down).Bool() && InputLib_ScanAccepts(f, "mouse wheel down", ignore, allow)) {
    if (flag) return true;
    return InputLib_Call(f, &InputLibHooks::bindingMouseWheelDown);
  }
  return CValue();
}

// The first constant of the scan list that the pad gives: an axis past the
// player's minimum threshold, or a held button.
CValue ScanGamepad(CScriptFrame& f, const CValue& state, const CValue& slot, const CValue& player, bool flag,
                   const CValue& ignore, const CValue& allow) {
  if (!Var(state, var___any_gamepad_binding_defined).Get().Bool()) return CValue();
  const std::vector<CValue> constants = InputLib_ScanPadConstants(state);
  const CValue epsilon = f.Call(scanfn_math_get_epsilon);
  // A constant that is idle or refused is skipped, not treated as the end, so an ignored button
  // that is held down does not hide a later one.
  for (const CValue& constant : constants) {
    CValue binding;
    // Asked for each slot, since the pad decides whether a constant is an axis or a button; the
    // list therefore needs no separate parts.
    if (InputLib_Call(f, &InputLibHooks::gamepadIsAxis, {slot, constant}).Bool()) {
      const CValue value = InputLib_Call(f, &InputLibHooks::gamepadValue, {slot, constant});
      const CValue thresholds = InputLib_Call(f, &InputLibHooks::axisThresholdGet, {constant, player});
      // With a minimum of 0.3 and a value of -0.8, 0.8 - 0.3 = 0.5 is above epsilon, so the axis
      // counts, and the negative value makes the second binding argument true. A value of exactly
      // 0.3 leaves 0 and does not count.
      if (!(f.Call(scanfn_abs, {value}) - Var(thresholds, var___mini).Get() > epsilon) ||
          !InputLib_ScanAccepts(f, constant, ignore, allow))
        continue;
      if (flag) return true;
      binding = InputLib_Call(f, &InputLibHooks::bindingGamepadAxis, {constant, value < 0.0});
    } else {
      if (!InputLib_Call(f, &InputLibHooks::gamepadCheck, {slot, constant}).Bool() ||
          !InputLib_ScanAccepts(f, constant, ignore, allow))
        continue;
      if (flag) return true;
      binding = InputLib_Call(f, &InputLibHooks::bindingGamepadButton, {constant});
    }
    // Only in multidevice mode does the scan tie the new binding to the slot it was found on.
    if (Var(state, var___source_mode).Get() == INPUT_SOURCE_MODE_MULTIDEVICE)
      InputLib_CallMember(f, binding, "__gamepad_set", {slot});
    return binding;
  }
  return CValue();
}

}  // namespace

// Gives 27 constants, the twenty fixed ones and then seven extended ones. The order matters,
// because the gamepad scan takes the first that is active. The extended values are read from the
// state on each call, so they must be set there before a scan.
std::vector<CValue> InputLib_ScanPadConstants(const CValue& state) {
  std::vector<CValue> constants(std::begin(kScanPadConstants), std::end(kScanPadConstants));
  for (const CVariableBinding* extended : {&var___gp_paddle1, &var___gp_paddle2, &var___gp_paddle3, &var___gp_paddle4,
                                           &var___gp_guide, &var___gp_touchpad, &var___gp_misc1})
    constants.push_back(Var(state, *extended).Get());
  return constants;
}

bool InputLib_ScanAccepts(CScriptFrame& f, const CValue& raw, const CValue& ignore, const CValue& allow) {
  // The sets are structs with the raw values as member names, so the number 32769 is looked up as
  // "32769".
  const CValue name = f.Call(fn_string, {raw});
  // Asked before the allow set, so a value that is in both is refused.
  if (InputLib_IsStruct(ignore) && f.Call(fn_variable_struct_exists, {ignore, name}).Bool()) return false;
  // Without an allow struct, whatever is not ignored passes; an empty allow struct lets nothing
  // through.
  if (InputLib_IsStruct(allow) && !f.Call(fn_variable_struct_exists, {allow, name}).Bool()) return false;
  return true;
}

// (source kind, gamepad slot, player index, flag, ignore set, allow set)
QXL_SCRIPT(__input_source_scan_for_binding) {
  // A kind other than the three below sets no result, which callers read as nothing found. Slot
  // and player index matter only to the gamepad scan.
  const CValue state = f.Call(qxl_Script___input_global);
  const CValue kind = f.Arg(0);
  const bool flag = f.Arg(3).Bool();
  if (kind == INPUT_SOURCE_KEYBOARD) {
    f.Return(ScanKeyboard(f, state, flag, f.Arg(4), f.Arg(5)));
  } else if (kind == INPUT_SOURCE_MOUSE) {
    f.Return(ScanMouse(f, state, flag, f.Arg(4), f.Arg(5)));
  } else if (kind == INPUT_SOURCE_GAMEPAD) {
    f.Return(ScanGamepad(f, state, f.Arg(1), f.Arg(2), flag, f.Arg(4), f.Arg(5)));
  }
}
INPUT_SCRIPT_FILE(__input_source_scan_for_binding) {}

INPUT_SOURCE_METHOD(__scan_for_binding) {
  const CValue kind = f.Self(var___source).Get();
  const CValue slot = f.Self(var___gamepad).Get();
  if (kind == INPUT_SOURCE_TOUCH) return;
  // When the two devices are assigned together, a source of either kind scans both. The keyboard
  // goes first, and the mouse is asked only if no key was found.
  if (INPUT_ASSIGN_KEYBOARD_AND_MOUSE_TOGETHER && (kind == INPUT_SOURCE_KEYBOARD || kind == INPUT_SOURCE_MOUSE)) {
    const CValue keys = f.Call(qxl_Script___input_source_scan_for_binding,
                               {INPUT_SOURCE_KEYBOARD, slot, f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3)});
    if (!keys.IsUndefined()) {
      f.Return(keys);
      return;
    }
    f.Return(f.Call(qxl_Script___input_source_scan_for_binding,
                    {INPUT_SOURCE_MOUSE, slot, f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3)}));
    return;
  }
  f.Return(f.Call(qxl_Script___input_source_scan_for_binding, {kind, slot, f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3)}));
}

// The ending checks run before the scan state is looked at, so a call in state 0 can still reach
// the failure callback; call this only while a scan is running. The first check that fails decides
// the code: a player both inactive and disconnected gets -17, not -16.
INPUT_PLAYER_METHOD(__tick_binding_scan) {
  const CValue state = f.Self(var___global).Get();
  const CValue index = f.Self(var___index).Get();
  const CValue sources = f.Self(var___source_array).Get();
  CValue filter = f.Self(var___rebind_source_filter).Get();
  if (NoFilter(filter)) filter = sources;

  // Asked without the touch/mouse alias: where touch is not allowed the
  // alias makes the touch source the mouse, and every keyboard-and-mouse
  // player would then count as holding touch and could never rebind.
  if (InputLib_CallMethod(f, f.SelfValue(), var___source_contains, {Var(state, var___source_touch), false}).Bool()) {
    ScanFails(f, kScanSourceUnusable,
              {"Binding scan failed: Player ", index, " is using INPUT_TOUCH which cannot be rebound"});
    return;
  }
  // Must come before the filter check: without a filter of its own the scan uses this same list,
  // and an empty one would then be reported as -15 instead of -10.
  if (!NonEmptyArray(sources)) {
    ScanFails(
        f, kScanSourceUnusable,
        {"Binding scan failed: Source array for player ", index, " is empty (the player has no source assigned)"});
    return;
  }
  if (!NonEmptyArray(filter)) {
    ScanFails(f, kScanNotPermitted,
              {"Binding scan failed: Source filter array for player ", index, " is empty (no sources are permitted)"});
    return;
  }
  if (f.Self(var___ghost).Get().Bool()) {
    ScanFails(f, kScanNotPermitted, {"Binding scan failed: Player ", index, " is a ghost"});
    return;
  }
  if (!f.Self(var___active).Get().Bool()) {
    ScanFails(f, kScanInactive, {"Binding scan failed: Player ", index, " is inactive"});
    return;
  }
  if (!f.Self(var___connected).Get().Bool()) {
    ScanFails(f, kScanDisconnected, {"Binding scan failed: Player ", index, " disconnected"});
    return;
  }
  if (Var(state, var___current_time).Get() - f.Self(var___rebind_start_time).Get() > kScanTimeoutMs) {
    ScanFails(f, kScanTimedOut, {"Binding scan failed: Timed out"});
    return;
  }

  // State 0 is idle, 1 waits and 2 listens. As long as a source still gives input, such as the
  // press that opened the scan, the state stays 1, so that press cannot become the binding.
  if (f.Self(var___rebind_state).Get() == 1.0) {
    if (!InputLib_CallMethod(f, f.SelfValue(), var___sources_any_rebind_allowed_input).Bool()) {
      f.Call(qxl_Script___input_trace, {"Now scanning for a new binding from player ", index});
      // Listening begins with the next call, because this one returns below.
      f.Self(var___rebind_state) = 2;
    }
    return;
  }
  if (f.Self(var___rebind_state).Get() != 2.0) return;

  CValue candidate;
  // There is no early exit: if two sources give input in the same tick, the one later in the
  // filter wins.
  for (int32_t i = 0; i < filter.Length(); ++i) {
    const CValue element = filter[i];
    if (!IsSource(f, state, element)) {
      f.Call(qxl_Script___input_error,
             {"Value in filter array is not a source (index ", i, ", ", f.Call(fn_string, {element}), ")"});
      return;
    }
    const CValue found =
        InputLib_CallMethod(f, element, var___scan_for_binding,
                            {index, false, f.Self(var___rebind_ignore_struct), f.Self(var___rebind_allow_struct)});
    if (!found.IsUndefined()) candidate = found;
  }
  // If nothing was found the candidate is still empty and the state stays 2, so the next tick
  // listens again until a binding is found or a check above ends the scan.
  if (InputLib_Call(f, &InputLibHooks::valueIsBinding, {candidate}).Bool())
    InputLib_CallMethod(f, f.SelfValue(), var___binding_scan_success, {candidate});
}

INPUT_PLAYER_METHOD(__binding_scan_success) {
  const CValue binding = f.Arg(0);
  f.Call(qxl_Script___input_trace,
         {"Binding found for player ", f.Self(var___index), ": \"", f.Call(fn_string, {binding}), "\""});
  // Clearing this after the callback would wipe out the state of a scan that the callback had just
  // started.
  f.Self(var___rebind_state) = 0;
  RunCallback(f, f.Self(var___rebind_success_callback).Get(), binding, "success");
}

INPUT_PLAYER_METHOD(__binding_scan_failure) {
  const CValue code = f.Arg(0);
  f.Call(qxl_Script___input_trace, {"Binding scan for player ", f.Self(var___index), " failed (error=", code, ")"});
  f.Self(var___rebind_state) = 0;
  RunCallback(f, f.Self(var___rebind_failure_callback).Get(), code, "failure");
}
