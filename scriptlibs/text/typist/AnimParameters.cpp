// The global animation parameters: eight setters over consecutive slots of
// the shared animation-properties array, the blink timing in the library
// state, and the reset to the defaults.
// Invariant: a setter writes (and marks both shader families stale for
// values that are not the defaults) only when one of its arguments differs
// from its slot beyond the engine's epsilon, and it writes the shared
// array itself; a family's default flag changes only when its shader
// receives the array, so a reset rewrites the defaults only while some
// family's last upload was not the defaults.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"
#include "scriptlibs/text/typist/TypistNames.h"
#include "scriptlibs/text/typist/TypistScripts.h"

namespace anim_parameters {

QXL_VAR(_array);
QXL_VAR(__blink_on_duration);
QXL_VAR(__blink_off_duration);
QXL_VAR(__blink_time_offset);
QXL_VAR(__standard_anim_desync);
QXL_VAR(__standard_anim_desync_to_default);
QXL_VAR(__standard_anim_default);
QXL_VAR(__msdf_anim_desync);
QXL_VAR(__msdf_anim_desync_to_default);
QXL_VAR(__msdf_anim_default);
QXL_VAR(quill_anim_wave);
QXL_VAR(quill_anim_shake);
QXL_VAR(quill_anim_rainbow);
QXL_VAR(quill_anim_wobble);
QXL_VAR(quill_anim_pulse);
QXL_VAR(quill_anim_wheel);
QXL_VAR(quill_anim_cycle);
QXL_VAR(quill_anim_jitter);
QXL_VAR(quill_anim_blink);
QXL_VAR(quill_anim_reset);
QXL_BUILTIN(array_set);

// Slot by slot: wave 0-2, shake 3-4, rainbow 5-6, wobble 7-8, pulse 9-10,
// wheel 11-13, cycle 14-16, jitter 17-19; no setter writes slot 20.
constexpr double kDefaults[21] = {4, 50,  0.2, 2,   0.4, 0.5, 0.01, 40,  0.15, 0.4, 0.1,
                                  1, 0.5, 0.2, 0.5, 180, 255, 0.7,  1.2, 0.4,  0.25};

// The function's own statics, pointing at the one array and the one state.
struct Shared {
  CValue array;
  CValue state;
};
Shared SharedOf(const CScriptFrame& f, const NameBinding& script) {
  return {TextStatic(script, var__array, [&] { return f.Call(qxl_Script___quill_get_anim_properties); }).Get(),
          TextStatic(script, qt::var__quill_state, [&] { return f.Call(qxl_Script___quill_get_state); }).Get()};
}

void SetSlots(const CScriptFrame& f, const NameBinding& script, int32_t first, int32_t count) {
  const Shared shared = SharedOf(f, script);
  int32_t i = 0;
  while (i < count && f.Arg(i) == shared.array[first + i]) ++i;
  if (i == count) return;
  for (i = 0; i < count; ++i) f.Call(fn_array_set, {shared.array, first + i, f.Arg(i)});
  Var(shared.state, var___standard_anim_desync) = true;
  Var(shared.state, var___standard_anim_desync_to_default) = false;
  Var(shared.state, var___msdf_anim_desync) = true;
  Var(shared.state, var___msdf_anim_desync_to_default) = false;
}

}  // namespace anim_parameters

namespace apm = anim_parameters;

QXL_SCRIPT(quill_anim_wave) { apm::SetSlots(f, qxl_id_quill_anim_wave, 0, 3); }
QXL_SCRIPT(quill_anim_shake) { apm::SetSlots(f, qxl_id_quill_anim_shake, 3, 2); }
QXL_SCRIPT(quill_anim_rainbow) { apm::SetSlots(f, qxl_id_quill_anim_rainbow, 5, 2); }
QXL_SCRIPT(quill_anim_wobble) { apm::SetSlots(f, qxl_id_quill_anim_wobble, 7, 2); }
QXL_SCRIPT(quill_anim_pulse) { apm::SetSlots(f, qxl_id_quill_anim_pulse, 9, 2); }
QXL_SCRIPT(quill_anim_wheel) { apm::SetSlots(f, qxl_id_quill_anim_wheel, 11, 3); }
QXL_SCRIPT(quill_anim_cycle) { apm::SetSlots(f, qxl_id_quill_anim_cycle, 14, 3); }
QXL_SCRIPT(quill_anim_jitter) { apm::SetSlots(f, qxl_id_quill_anim_jitter, 17, 3); }

QXL_SCRIPT(quill_anim_blink) {
  const apm::Shared shared = apm::SharedOf(f, qxl_id_quill_anim_blink);
  Var(shared.state, apm::var___blink_on_duration) = f.Arg(0);
  Var(shared.state, apm::var___blink_off_duration) = f.Arg(1);
  Var(shared.state, apm::var___blink_time_offset) = f.Arg(2);
}

QXL_SCRIPT(quill_anim_reset) {
  const apm::Shared shared = apm::SharedOf(f, qxl_id_quill_anim_reset);
  const bool standardDefault = Var(shared.state, apm::var___standard_anim_default).Bool();
  const bool msdfDefault = Var(shared.state, apm::var___msdf_anim_default).Bool();
  if (!standardDefault || !msdfDefault) {
    for (int32_t i = 0; i < 21; ++i) f.Call(apm::fn_array_set, {shared.array, i, apm::kDefaults[i]});
    Var(shared.state, apm::var___blink_on_duration) = 50;
    Var(shared.state, apm::var___blink_off_duration) = 50;
    Var(shared.state, apm::var___blink_time_offset) = 0;
  }
  if (!standardDefault) {
    Var(shared.state, apm::var___standard_anim_desync) = true;
    Var(shared.state, apm::var___standard_anim_desync_to_default) = true;
  }
  if (!msdfDefault) {
    Var(shared.state, apm::var___msdf_anim_desync) = true;
    Var(shared.state, apm::var___msdf_anim_desync_to_default) = true;
  }
}

QXL_GLOBAL_SCRIPT(quill_anim_parameters) {
  const struct {
    const CVariableBinding& name;
    ScriptFunction script;
  } functions[] = {
      {apm::var_quill_anim_wave, &qxl_Script_quill_anim_wave},
      {apm::var_quill_anim_shake, &qxl_Script_quill_anim_shake},
      {apm::var_quill_anim_rainbow, &qxl_Script_quill_anim_rainbow},
      {apm::var_quill_anim_wobble, &qxl_Script_quill_anim_wobble},
      {apm::var_quill_anim_pulse, &qxl_Script_quill_anim_pulse},
      {apm::var_quill_anim_wheel, &qxl_Script_quill_anim_wheel},
      {apm::var_quill_anim_cycle, &qxl_Script_quill_anim_cycle},
      {apm::var_quill_anim_jitter, &qxl_Script_quill_anim_jitter},
      {apm::var_quill_anim_blink, &qxl_Script_quill_anim_blink},
      {apm::var_quill_anim_reset, &qxl_Script_quill_anim_reset},
  };
  for (const auto& fn : functions) Global(fn.name) = CValue::Method(fn.script, nullptr);
}
