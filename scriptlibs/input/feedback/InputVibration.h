// The feedback part's vibration scripts: the four event classes and the
// public rumble functions, callable from its other files.
// Invariant: every event has `__force`, `__output_left`, `__output_right`
// and a shared `__tick`(delta) that answers whether it still runs.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// The member and built-in names the vibration files bind.
#define INPUT_VIB_NAME(name) \
  inline CVariableBinding vib_##name { #name }
#define INPUT_VIB_BUILTIN(name) QXL_FUNCTION_NAMED(vibfn_##name, #name)
INPUT_VIB_NAME(__attack);
INPUT_VIB_NAME(__curve);
INPUT_VIB_NAME(__decay);
INPUT_VIB_NAME(__duration);
INPUT_VIB_NAME(__force);
INPUT_VIB_NAME(__output_left);
INPUT_VIB_NAME(__output_right);
INPUT_VIB_NAME(__phase);
INPUT_VIB_NAME(__release);
INPUT_VIB_NAME(__repeats);
INPUT_VIB_NAME(__strength_left);
INPUT_VIB_NAME(__strength_right);
INPUT_VIB_NAME(__sustain);
INPUT_VIB_NAME(__sustain_level);
INPUT_VIB_NAME(__tick);
INPUT_VIB_NAME(__time);
INPUT_VIB_NAME(__time_in_phase);
INPUT_VIB_BUILTIN(animcurve_channel_evaluate);
INPUT_VIB_BUILTIN(animcurve_exists);
INPUT_VIB_BUILTIN(animcurve_get);
INPUT_VIB_BUILTIN(animcurve_get_channel);
INPUT_VIB_BUILTIN(array_resize);
INPUT_VIB_BUILTIN(clamp);
INPUT_VIB_BUILTIN(is_array);
INPUT_VIB_BUILTIN(max);
INPUT_VIB_BUILTIN(variable_struct_get);

QXL_DECLARE_SCRIPT(__input_class_vibration_constant);
QXL_DECLARE_SCRIPT(__input_class_vibration_pulse);
QXL_DECLARE_SCRIPT(__input_class_vibration_curve);
QXL_DECLARE_SCRIPT(__input_class_vibration_adsr);

QXL_DECLARE_SCRIPT(input_vibrate_constant);
QXL_DECLARE_SCRIPT(input_vibrate_pulse);
QXL_DECLARE_SCRIPT(input_vibrate_curve);
QXL_DECLARE_SCRIPT(input_vibrate_adsr);
QXL_DECLARE_SCRIPT(input_vibrate_set_pause);
QXL_DECLARE_SCRIPT(input_vibrate_get_pause);
QXL_DECLARE_SCRIPT(input_vibrate_set_strength);
QXL_DECLARE_SCRIPT(input_vibrate_get_strength);
QXL_DECLARE_SCRIPT(input_vibrate_stop);
