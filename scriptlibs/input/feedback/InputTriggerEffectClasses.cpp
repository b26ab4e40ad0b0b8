// The four adaptive-trigger effect classes: each turns its normalised
// arguments into device units once, at construction.
// Invariants: `__params` is a fresh struct per effect and is never written
// after construction; the statics (mode, name, methods) are set on a
// class's first construction and shared by all its effects.
#include <algorithm>

#include "engine/value/ObjectBase.h"
#include "scriptlibs/input/feedback/InputTriggerEffects.h"
#include "scriptlibs/input/gamepad/InputGamepad.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

// Builds an effect in two halves: the constructor registers the class statics and stores
// device-unit numbers in `__params`, and later the two methods read those numbers back through
// self. The state method compares the trigger's live reading with a stored position and returns a
// phase number from 0 to 7, distinct across the four classes. The PS5 method passes the stored
// numbers to the platform call and applies the strength factor only there. These scripts are
// declared ahead because the constructors take their addresses before the bodies appear.
QXL_DECLARE_SCRIPT(__input_trigger_effect_off__steam_get_state);
QXL_DECLARE_SCRIPT(__input_trigger_effect_off__apply_ps5);
QXL_DECLARE_SCRIPT(__input_trigger_effect_feedback__steam_get_state);
QXL_DECLARE_SCRIPT(__input_trigger_effect_feedback__apply_ps5);
QXL_DECLARE_SCRIPT(__input_trigger_effect_weapon__steam_get_state);
QXL_DECLARE_SCRIPT(__input_trigger_effect_weapon__apply_ps5);
QXL_DECLARE_SCRIPT(__input_trigger_effect_vibration__steam_get_state);
QXL_DECLARE_SCRIPT(__input_trigger_effect_vibration__apply_ps5);

namespace input_trigger_effect_classes {

// Tolerance for comparing readings with thresholds, since a position such as 3 / 10 has no exact
// binary form.
constexpr double kEpsilon = 1e-5;

// The larger of v and lo, then the smaller of that and hi.
double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }
// Argument times scale as a script value (a non-number raises there).
double Scaled(CScriptFrame& f, int32_t arg, double scale) { return (f.Arg(arg) * CValue(scale)).Real(); }
// A reading within the tolerance of the threshold is neither below nor above it, so a trigger
// resting right on a position counts as having reached it.
bool Below(double v, double threshold) { return v < threshold - kEpsilon; }
bool Above(double v, double threshold) { return v > threshold + kEpsilon; }

// Runs on each construction, but the name doubles as the "already done" mark, so the statics are
// written once. All four have to be set together, because a later call stops at the name.
void SetStatics(const NameBinding& id, const char* name, double mode, ScriptFunction state, ScriptFunction ps5) {
  ZqrObjectBase* statics = InputLib_Statics(id);
  if (statics == nullptr || !InputLib_Unset(Var(statics, fx___mode_name).Get())) return;
  Var(statics, fx___mode_name) = name;
  Var(statics, fx___mode) = CValue::Int64(int64_t(mode));
  // No instance is bound, as the method is shared by the whole class; it must be called with the
  // effect as self for `Param` to find the right `__params`.
  Var(statics, fx___steam_get_state) = CValue::Method(state, nullptr);
  Var(statics, fx___apply_ps5) = CValue::Method(ps5, nullptr);
}

double Param(CScriptFrame& f, const CVariableBinding& name) { return Var(f.Self(fx___params).Get(), name).Real(); }
// Expects the gamepad slot and the trigger as the method's first two arguments, in the order
// `input_trigger_effect_get_state` passes them.
double Reading(CScriptFrame& f) { return InputLib_Call(f, &InputLibHooks::gamepadValue, {f.Arg(0), f.Arg(1)}).Real(); }

}  // namespace input_trigger_effect_classes

namespace te = input_trigger_effect_classes;

QXL_CONSTRUCTOR(__input_class_trigger_effect_off) {
  te::SetStatics(qxl_id___input_class_trigger_effect_off, "off", 0,
                 &qxl_Script___input_trigger_effect_off__steam_get_state,
                 &qxl_Script___input_trigger_effect_off__apply_ps5);
  f.Self(fx___params) = CValue::NewStruct();
}
// The same 0 that `input_trigger_effect_get_state` returns when no effect is stored.
QXL_SCRIPT(__input_trigger_effect_off__steam_get_state) { f.Return(CValue::Int64(0)); }
QXL_SCRIPT(__input_trigger_effect_off__apply_ps5) {
  f.Return(f.Call(fxfn_ps5_gamepad_set_trigger_effect_off, {f.Arg(0), f.Arg(1)}));
}

QXL_CONSTRUCTOR(__input_class_trigger_effect_feedback) {
  te::SetStatics(qxl_id___input_class_trigger_effect_feedback, "feedback", 1,
                 &qxl_Script___input_trigger_effect_feedback__steam_get_state,
                 &qxl_Script___input_trigger_effect_feedback__apply_ps5);
  const CValue params = CValue::NewStruct();
  f.Self(fx___params) = params;
  // Position 0.5 becomes 5; 1.0 would be 10 and is held at 9, so the effect starts at 0.9 of the
  // travel at the latest.
  Var(params, fx_position) = te::Clamp(te::Scaled(f, 0, 10), 0, 9);
  Var(params, fx_strength) = te::Clamp(te::Scaled(f, 1, 8), 0, 8);
}
QXL_SCRIPT(__input_trigger_effect_feedback__steam_get_state) {
  // Dividing by 10 brings the stored position back to the scale of the reading. With position 5, a
  // reading of 0.4 gives 1 and 0.5 gives 2.
  f.Return(CValue::Int64(te::Below(te::Reading(f), te::Param(f, fx_position) / 10) ? 1 : 2));
}
QXL_SCRIPT(__input_trigger_effect_feedback__apply_ps5) {
  f.Return(f.Call(fxfn_ps5_gamepad_set_trigger_effect_feedback,
                  {f.Arg(0), f.Arg(1), te::Param(f, fx_position), te::Param(f, fx_strength) * f.Arg(2).Real()}));
}

// The first argument is the trigger, which the public function passes and this ignores.
QXL_CONSTRUCTOR(__input_class_trigger_effect_weapon) {
  te::SetStatics(qxl_id___input_class_trigger_effect_weapon, "weapon", 2,
                 &qxl_Script___input_trigger_effect_weapon__steam_get_state,
                 &qxl_Script___input_trigger_effect_weapon__apply_ps5);
  const CValue params = CValue::NewStruct();
  f.Self(fx___params) = params;
  // Kept unclamped because the end position below is compared with this raw value, not with the
  // stored start.
  const double start = te::Scaled(f, 1, 10);
  const double end = te::Scaled(f, 2, 10);
  Var(params, fx_start_position) = te::Clamp(start, 2, 7);
  // The lower bound lifts an end that lies before the start, and the cap of 8 is applied last.
  // Start 0.6 with end 0.4 gives 6 and 6; start 0.9 with end 0.5 gives 7 and 8, as the raw 9 is
  // cut to 8.
  Var(params, fx_end_position) = te::Clamp(end, std::max(end, start), 8);
  Var(params, fx_strength) = te::Clamp(te::Scaled(f, 3, 8), 0, 8);
}
QXL_SCRIPT(__input_trigger_effect_weapon__steam_get_state) {
  const double v = te::Reading(f);
  // Phase 5 begins two units past the end position: an end of 6 gives 0.8. With an end of 8 the
  // sum would be 10, a threshold of 1.0 that a reading of 1.0 does not exceed, so 9.9 holds it at
  // 0.99.
  if (te::Above(v, std::min(9.9, te::Param(f, fx_end_position) + 2) / 10)) {
    f.Return(CValue::Int64(5));
    return;
  }
  // With start 3 and end 6, readings below 0.3 give 3, and those from 0.3 up to 0.8 give 4.
  f.Return(CValue::Int64(te::Below(v, te::Param(f, fx_start_position) / 10) ? 3 : 4));
}
QXL_SCRIPT(__input_trigger_effect_weapon__apply_ps5) {
  f.Return(f.Call(fxfn_ps5_gamepad_set_trigger_effect_weapon,
                  {f.Arg(0), f.Arg(1), te::Param(f, fx_start_position), te::Param(f, fx_end_position),
                   te::Param(f, fx_strength) * f.Arg(2).Real()}));
}

QXL_CONSTRUCTOR(__input_class_trigger_effect_vibration) {
  te::SetStatics(qxl_id___input_class_trigger_effect_vibration, "vibration", 3,
                 &qxl_Script___input_trigger_effect_vibration__steam_get_state,
                 &qxl_Script___input_trigger_effect_vibration__apply_ps5);
  const CValue params = CValue::NewStruct();
  f.Self(fx___params) = params;
  Var(params, fx_position) = te::Clamp(te::Scaled(f, 0, 10), 0, 9);
  Var(params, fx_amplitude) = te::Clamp(te::Scaled(f, 1, 8), 0, 8);
  // Not rounded: 0.5 is stored as 127.5.
  Var(params, fx_frequency) = te::Clamp(te::Scaled(f, 2, 255), 0, 255);
}
QXL_SCRIPT(__input_trigger_effect_vibration__steam_get_state) {
  f.Return(CValue::Int64(te::Below(te::Reading(f), te::Param(f, fx_position) / 10) ? 6 : 7));
}
QXL_SCRIPT(__input_trigger_effect_vibration__apply_ps5) {
  // The factor scales the amplitude alone; position and frequency go out as stored.
  f.Return(f.Call(fxfn_ps5_gamepad_set_trigger_effect_vibration,
                  {f.Arg(0), f.Arg(1), te::Param(f, fx_position), te::Param(f, fx_amplitude) * f.Arg(2).Real(),
                   te::Param(f, fx_frequency)}));
}
