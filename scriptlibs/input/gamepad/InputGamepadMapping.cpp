// The mapping entry: one raw button, axis, hat bit or pair of them read as
// one logical gamepad constant, and the two small lookups beside it.
// Invariants: after a tick that read its source an entry's value lies in
// [-1, 1] and `__value_previous` is a number; a tick that may not read
// reports no release, a tick the gate blocks does; the bitwise hat test
// never casts a value it has not clamped.
#include <algorithm>
#include <cmath>
#include <limits>

#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

int64_t InputLib_PadInteger(const CValue& value) {
  // Anything that is not a number, an undefined mask for example, counts as 0 and so has no bits
  // set.
  if (!InputLib_IsNumber(value)) return 0;
  const double v = value.Real();
  if (std::isnan(v)) return 0;
  // The limit is just under 2^63, about 9.22e18. Casting a double outside the integer's range is
  // undefined behaviour, so both ends are cut before the cast, which then drops any fraction.
  constexpr double kLimit = 9.0e18;
  return int64_t(std::clamp(v, -kLimit, kLimit));
}

namespace input_gamepad_mapping {

bool HatSet(CScriptFrame& f, const CValue& slot, const CValue& hat, const CValue& mask) {
  // One shared bit is enough. A hat value of 3 with mask 2 leaves 2 and counts as set, while with
  // mask 4 it leaves 0.
  return (InputLib_PadInteger(f.Call(padfn_gamepad_hat_value, {slot, hat})) & InputLib_PadInteger(mask)) > 0;
}

double Clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// The raw reading of the entry's kind; 0 for a kind that is none of the six.
double Reading(CScriptFrame& f, const CValue& slot) {
  const CValue kind = f.Self(var___type).Get();
  if (kind == INPUT_MAPPING_BUTTON) return f.Call(padfn_gamepad_button_check, {slot, f.Self(var___raw)}).Real();
  if (kind == INPUT_MAPPING_AXIS) return f.Call(padfn_gamepad_axis_value, {slot, f.Self(var___raw)}).Real();
  if (kind == INPUT_MAPPING_HAT) return HatSet(f, slot, f.Self(var___raw), f.Self(pad___hat_mask)) ? 1 : 0;
  if (kind == INPUT_MAPPING_HAT_PAIR) {
    const bool positive = HatSet(f, slot, f.Self(pad___raw_positive), f.Self(pad___hat_mask_positive));
    const bool negative = HatSet(f, slot, f.Self(pad___raw_negative), f.Self(pad___hat_mask_negative));
    // The positive side alone gives 1 and the negative side alone gives -1. Both together cancel
    // to 0.
    return double(positive) - double(negative);
  }
  if (kind == INPUT_MAPPING_BUTTON_PAIR) {
    return f.Call(padfn_gamepad_button_check, {slot, f.Self(pad___raw_positive)}).Real() -
           f.Call(padfn_gamepad_button_check, {slot, f.Self(pad___raw_negative)}).Real();
  }
  if (kind == INPUT_MAPPING_AXIS_PAIR) {
    double positive = f.Call(padfn_gamepad_axis_value, {slot, f.Self(pad___raw_positive)}).Real();
    double negative = f.Call(padfn_gamepad_axis_value, {slot, f.Self(pad___raw_negative)}).Real();
    // Each flag cuts a side to one half of its axis before the subtraction. With both sides cut to
    // 0..1, readings of 0.8 and 0.3 give 0.5. Without flags, 1 and -1 give 2, which the tick later
    // clamps to 1.
    if (f.Self(pad___positive_clamp_negative).Bool()) positive = Clamp(positive, -1, 0);
    if (f.Self(pad___positive_clamp_positive).Bool()) positive = Clamp(positive, 0, 1);
    if (f.Self(pad___negative_clamp_negative).Bool()) negative = Clamp(negative, -1, 0);
    if (f.Self(pad___negative_clamp_positive).Bool()) negative = Clamp(negative, 0, 1);
    return positive - negative;
  }
  return 0;
}

// The gate: game input is allowed, or the tester shows over the debug overlay.
bool GateOpen(CScriptFrame& f) {
  const CValue s = f.Self(var___global).Get();
  if (Var(s, var___game_input_allowed).Bool()) return true;
  if (!Var(s, var___allow_gamepad_tester).Bool()) return false;
  const CValue tester = InputLib_Member(f, s, "__gamepad_tester_data");
  // The tests run in this order because the tester's data may not be a struct, and only a struct
  // can be asked for its enabled field.
  return InputLib_IsStruct(tester) && Var(tester, pad___enabled).Bool() && f.Call(fn_is_debug_overlay_open).Bool();
}

}  // namespace input_gamepad_mapping

namespace gm = input_gamepad_mapping;

QXL_CONSTRUCTOR(__input_class_gamepad_mapping) {
  // The statics are shared by the mapping entries, so the state reference and the tick method are
  // stored once and not in each entry.
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_gamepad_mapping);
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var___global).Get())) {
    const CValue state = f.Call(qxl_Script___input_global);
    // Fetching the state may itself have filled the statics, so the test is repeated and a value
    // already there is kept.
    if (InputLib_Unset(Var(statics, var___global).Get())) {
      Var(statics, var___global) = state;
      Var(statics, pad___tick) = CValue::Method(&qxl_Script___input_class_gamepad_mapping__tick, nullptr);
    }
  }
  f.Self(pad___kvg) = f.Arg(0);
  f.Self(var___raw) = f.Arg(1);
  f.Self(var___type) = f.Arg(2);
  f.Self(pad___sdl_name) = f.Arg(3);
  // The modifiers start neutral: with these flags off and a scale of 1, the tick only clamps the
  // raw reading to [-1, 1].
  f.Self(pad___invert) = false;
  f.Self(pad___clamp_negative) = false;
  f.Self(pad___clamp_positive) = false;
  f.Self(pad___reverse) = false;
  f.Self(pad___limited_range) = false;
  f.Self(pad___extended_range) = false;
  f.Self(pad___hat_mask) = CValue();
  f.Self(pad___scale) = 1;
  f.Self(pad___raw_negative) = CValue();
  f.Self(pad___raw_positive) = CValue();
  f.Self(pad___hat_mask_negative) = CValue();
  f.Self(pad___hat_mask_positive) = CValue();
  f.Self(pad___positive_clamp_negative) = false;
  f.Self(pad___positive_clamp_positive) = false;
  f.Self(pad___negative_clamp_negative) = false;
  f.Self(pad___negative_clamp_positive) = false;
  f.Self(pad___held_previous) = false;
  f.Self(var___value) = 0;
  f.Self(var___held) = false;
  f.Self(var___press) = false;
  f.Self(var___release) = false;
  // Undefined means that no reading has been taken yet, and the tick tests for this to avoid a
  // false jump on the first one.
  f.Self(pad___value_previous) = CValue();
  f.Self(pad___value_delta) = 0;
}
INPUT_SCRIPT_FILE(__input_class_gamepad_mapping) {}

// Arguments: slot index, read flag.
QXL_SCRIPT(__input_class_gamepad_mapping__tick) {
  // The last held state and value must be saved before the reset below wipes them.
  f.Self(pad___held_previous) = f.Self(var___held).Get();
  // The previous value stays undefined until a first reading has set it.
  if (!f.Self(pad___value_previous).Get().IsUndefined()) f.Self(pad___value_previous) = f.Self(var___value).Get();
  f.Self(var___value) = 0;
  f.Self(var___held) = false;
  f.Self(var___press) = false;
  f.Self(var___release) = false;
  // Leaving here skips the comparison at the end, so no release is reported. Held is already
  // false, so the next tick does not report one late either.
  if (!(f.Arg(1).Kind() != VALUE_UNDEFINED && f.Arg(1).Bool())) return;

  // With the gate closed the value stays 0 and held stays false, but the comparison below still
  // runs, so an entry that was held reports a release.
  if (gm::GateOpen(f)) {
    double value = gm::Reading(f, f.Arg(0));
    // This stretches 0..1 to -1..1, so 0.75 becomes 0.5. The extended range does the opposite, so
    // -0.5 becomes 0.25.
    if (f.Self(pad___limited_range).Bool()) value = 2 * value - 1;
    if (f.Self(pad___extended_range).Bool()) value = 0.5 * value + 0.5;
    // Reversing comes before the clamps, so they pick a half of the reversed axis: -0.6 becomes
    // 0.6 and survives the positive clamp. Swapping the steps would turn it into 0.
    if (f.Self(pad___reverse).Bool()) value = -value;
    if (f.Self(pad___clamp_negative).Bool()) value = gm::Clamp(value, -1, 0);
    if (f.Self(pad___clamp_positive).Bool()) value = gm::Clamp(value, 0, 1);
    // Inverting suits a value in 0..1, where 0.2 becomes 0.8, so it has to follow the range and
    // clamp steps.
    if (f.Self(pad___invert).Bool()) value = 1 - value;
    const CValue scaled = f.Self(pad___scale).Get() * value;
    // The scale can push the value out of range, so the last clamp follows it: 0.8 with a scale of
    // 2 gives 1.6 and is stored as 1.
    const CValue result(gm::Clamp(scaled.Real(), -1, 1));
    f.Self(var___value) = result;
    // On the first reading the previous value is set to the current one, so the delta is 0 and not
    // a jump from nothing.
    if (f.Self(pad___value_previous).Get().IsUndefined()) f.Self(pad___value_previous) = result;
    f.Self(pad___value_delta) = result - f.Self(pad___value_previous).Get();
    // The magnitude is tested, so an axis at -0.5 counts as held while one at 0.1 does not.
    f.Self(var___held) = CValue(std::fabs(result.Real())) > 0.2;
  }
  const bool held = f.Self(var___held).Bool();
  // Press and release are set only on a change of the held state, so each lasts for one tick.
  if (f.Self(pad___held_previous).Bool() != held) {
    if (held) {
      f.Self(var___press) = true;
    } else {
      f.Self(var___release) = true;
    }
  }
}

// Arguments: slot index, constant. No input-blocking checks: the callers make them.
QXL_SCRIPT(__input_gamepad_value_internal) {
  const CValue s = InputLib_StateOf(f, qxl_id___input_gamepad_value_internal);
  const CValue slot = f.Arg(0);
  const CValue pads = Var(s, var___gamepads).Get();
  // The upper test is written as a negated `<`, so a slot that does not compare as below the
  // length is refused.
  if (slot.IsUndefined() || slot < 0.0 || !(slot < double(pads.Length()))) {
    f.Return(0);
    return;
  }
  const CValue pad = InputLib_ElementAt(pads, slot);
  if (!InputLib_IsStruct(pad)) {
    // A slot in range without a gamepad answers false, while one out of range answers 0.
    f.Return(false);
    return;
  }
  f.Return(InputLib_CallMethod(f, pad, pad___get_value, {f.Arg(1)}));
}
INPUT_SCRIPT_FILE(__input_gamepad_value_internal) {}

QXL_SCRIPT(__input_axis_is_directional) {
  const CValue& constant = f.Arg(0);
  // The four pad directions and the four stick axes count as directional. Triggers and other
  // buttons are not in the list and answer false.
  for (const double directional : {INPUT_GP_PADU, INPUT_GP_PADD, INPUT_GP_PADL, INPUT_GP_PADR, INPUT_GP_AXISLH,
                                   INPUT_GP_AXISLV, INPUT_GP_AXISRH, INPUT_GP_AXISRV}) {
    if (constant == directional) {
      f.Return(true);
      return;
    }
  }
  f.Return(false);
}
INPUT_SCRIPT_FILE(__input_axis_is_directional) {}
