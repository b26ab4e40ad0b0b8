// The four vibration event classes: a constant level, a raised sine pulse,
// an animation curve and an attack-decay-sustain-release envelope. Each
// step advances the event by the time delta and sets its two outputs.
// Invariants: a class's `__tick` is one method value, set on its first
// construction and shared by all its events; with arguments in range every
// output lies in [0, 1]; a step never produces NaN (a pulse of duration 0
// is sampled at its end).
#include <cmath>
#include <limits>

#include "engine/value/CoreBuiltins.h"
#include "engine/value/ObjectBase.h"
#include "scriptlibs/input/feedback/InputVibration.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

QXL_DECLARE_SCRIPT(__input_vibration_constant__tick);
QXL_DECLARE_SCRIPT(__input_vibration_pulse__tick);
QXL_DECLARE_SCRIPT(__input_vibration_curve__tick);
QXL_DECLARE_SCRIPT(__input_vibration_adsr__tick);

namespace input_vibration_events {

constexpr double kPi = 3.14159265358979323846;

void SetTick(const NameBinding& id, ScriptFunction tick) {
  ZqrObjectBase* statics = InputLib_Statics(id);
  if (statics == nullptr || !InputLib_Unset(Var(statics, vib___tick).Get())) return;
  Var(statics, vib___tick) = CValue::Method(tick, nullptr);
}

// Panning only attenuates the far side: pan -1 keeps the left at full strength.
double LeftShare(const CValue& strength, const CValue& pan) {
  return strength.Real() * Math_Clamp(1 - pan.Real(), 0, 1);
}
double RightShare(const CValue& strength, const CValue& pan) {
  return strength.Real() * Math_Clamp(1 + pan.Real(), 0, 1);
}

// The members every shaped event (all but the constant) begins with: the
// force, silent outputs and the strength split by the pan.
void StartShaped(CScriptFrame& f, const CValue& strength, const CValue& pan, const CValue& force) {
  f.Self(vib___force) = force;
  f.Self(vib___output_left) = 0;
  f.Self(vib___output_right) = 0;
  f.Self(vib___strength_left) = LeftShare(strength, pan);
  f.Self(vib___strength_right) = RightShare(strength, pan);
}

// A shaped event's outputs for a level of its wave or envelope.
void Sound(CScriptFrame& f, double level) {
  f.Self(vib___output_left) = level * f.Self(vib___strength_left).Real();
  f.Self(vib___output_right) = level * f.Self(vib___strength_right).Real();
}

// The shared start of every timed step: the time advances by the delta.
CValue Advance(CScriptFrame& f) {
  const CValue time = f.Self(vib___time).Get() + f.Arg(0);
  f.Self(vib___time) = time;
  return time;
}

// A channel's value at x, clamped to the motor range.
double ChannelLevel(CScriptFrame& f, const CValue& channel, double x) {
  return Math_Clamp(f.Call(vibfn_animcurve_channel_evaluate, {channel, x}).Real(), 0, 1);
}

}  // namespace input_vibration_events

namespace ve = input_vibration_events;

// Arguments: strength, pan, duration, force.
QXL_CONSTRUCTOR(__input_class_vibration_constant) {
  ve::SetTick(qxl_id___input_class_vibration_constant, &qxl_Script___input_vibration_constant__tick);
  f.Self(vib___force) = f.Arg(3);
  f.Self(vib___output_left) = ve::LeftShare(f.Arg(0), f.Arg(1));
  f.Self(vib___output_right) = ve::RightShare(f.Arg(0), f.Arg(1));
  f.Self(vib___time) = 0;
  f.Self(vib___duration) = f.Arg(2);
}
INPUT_SCRIPT_FILE(__input_class_vibration_constant) {}
QXL_SCRIPT(__input_vibration_constant__tick) { f.Return(ve::Advance(f) < f.Self(vib___duration).Get()); }

// Arguments: strength, pan, repeats, duration, force.
QXL_CONSTRUCTOR(__input_class_vibration_pulse) {
  ve::SetTick(qxl_id___input_class_vibration_pulse, &qxl_Script___input_vibration_pulse__tick);
  ve::StartShaped(f, f.Arg(0), f.Arg(1), f.Arg(4));
  f.Self(vib___repeats) = f.Arg(2);
  f.Self(vib___time) = 0;
  f.Self(vib___duration) = f.Arg(3);
}
INPUT_SCRIPT_FILE(__input_class_vibration_pulse) {}
QXL_SCRIPT(__input_vibration_pulse__tick) {
  const CValue time = ve::Advance(f);
  const CValue duration = f.Self(vib___duration).Get();
  // Time over a zero duration has no angle; the one step plays the pulse's end.
  const double x = duration.Real() == 0 ? 1.0 : time.Real() / duration.Real();
  const double degrees = x * (360 * f.Self(vib___repeats).Real() - 180);
  const double level = 0.5 + 0.5 * std::sin(degrees * ve::kPi / 180.0);
  ve::Sound(f, level);
  f.Return(time < duration);
}

// Arguments: strength, curve struct, pan, duration, force.
QXL_CONSTRUCTOR(__input_class_vibration_curve) {
  ve::SetTick(qxl_id___input_class_vibration_curve, &qxl_Script___input_vibration_curve__tick);
  ve::StartShaped(f, f.Arg(0), f.Arg(2), f.Arg(4));
  f.Self(vib___curve) = f.Arg(1);
  f.Self(vib___time) = 0;
  f.Self(vib___duration) = f.Arg(3);
}
INPUT_SCRIPT_FILE(__input_class_vibration_curve) {}
// The channels are looked up on every step, so a curve changed by a script shows at once.
QXL_SCRIPT(__input_vibration_curve__tick) {
  const CValue time = ve::Advance(f);
  const CValue duration = f.Self(vib___duration).Get();
  const double x = time.Real() / duration.Real();  // the evaluation clamps it to [0, 1]
  const CValue curve = f.Self(vib___curve).Get();
  // Read into a value of our own: a direct member read of an accessor
  // property parks the new array in the engine's temporary ring, where the
  // collector does not see it and may free it under the ring.
  const CValue channels = f.Call(vibfn_variable_struct_get, {curve, "channels"});
  const int32_t count = f.Call(vibfn_is_array, {channels}).Bool() ? channels.Length() : 0;
  if (count == 1) {
    const double level = ve::ChannelLevel(f, f.Call(vibfn_animcurve_get_channel, {curve, 0}), x);
    f.Self(vib___output_left) = level;
    f.Self(vib___output_right) = level;
  } else {
    const CValue left = f.Call(vibfn_animcurve_get_channel, {curve, 0});
    const CValue right = f.Call(vibfn_animcurve_get_channel, {curve, 1});
    if (left != -1) f.Self(vib___output_left) = ve::ChannelLevel(f, left, x);
    if (right != -1) f.Self(vib___output_right) = ve::ChannelLevel(f, right, x);
  }
  f.Self(vib___output_left) *= f.Self(vib___strength_left).Get();
  f.Self(vib___output_right) *= f.Self(vib___strength_right).Get();
  f.Return(time < duration);
}

// Arguments: strength, sustain level, pan, attack, decay, sustain, release, force.
QXL_CONSTRUCTOR(__input_class_vibration_adsr) {
  ve::SetTick(qxl_id___input_class_vibration_adsr, &qxl_Script___input_vibration_adsr__tick);
  ve::StartShaped(f, f.Arg(0), f.Arg(2), f.Arg(7));
  f.Self(vib___sustain_level) = f.Arg(1);
  f.Self(vib___attack) = f.Arg(3);
  f.Self(vib___decay) = f.Arg(4);
  f.Self(vib___sustain) = f.Arg(5);
  f.Self(vib___release) = f.Arg(6);
  f.Self(vib___phase) = 0;
  f.Self(vib___time_in_phase) = 0;
}
INPUT_SCRIPT_FILE(__input_class_vibration_adsr) {}
// At most one phase ends per step; the remainder carries into the next phase.
QXL_SCRIPT(__input_vibration_adsr__tick) {
  const CValue inPhase = f.Self(vib___time_in_phase).Get() + f.Arg(0);
  const CValue phase = f.Self(vib___phase).Get();
  const double sustainLevel = f.Self(vib___sustain_level).Real();
  double start = 0, end = 0;
  CValue length(std::numeric_limits<double>::infinity());
  if (phase == 0) {
    end = 1;
    length = f.Self(vib___attack).Get();
  } else if (phase == 1) {
    start = 1;
    end = sustainLevel;
    length = f.Self(vib___decay).Get();
  } else if (phase == 2) {
    start = end = sustainLevel;
    length = f.Self(vib___sustain).Get();
  } else if (phase == 3) {
    start = sustainLevel;
    length = f.Self(vib___release).Get();
  }
  // A phase of length 0 is at its end at once.
  const double t = length.Real() == 0 ? 1.0 : Math_Clamp(inPhase.Real() / length.Real(), 0, 1);
  const double level = start + (end - start) * t;
  ve::Sound(f, level);
  if (inPhase > length) {
    f.Self(vib___time_in_phase) = inPhase - length;
    f.Self(vib___phase) = phase + 1;
  } else {
    f.Self(vib___time_in_phase) = inPhase;
  }
  f.Return(f.Self(vib___phase).Get() <= 3);
}
