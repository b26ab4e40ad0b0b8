// The accessibility aids' switches and verb sets: a momentary toggle turns
// a hold into a switch, a cooldown ignores a verb for half a second after
// each release. The verb state's update applies them; these only read and
// write the library state's four members.
// Invariant: the sets only ever gain basic verb names (membership is what
// counts); a switch holds exactly what its setter was given.
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/verbs/InputVerbNames.h"
#include "scriptlibs/input/verbs/InputVerbs.h"

namespace {

// Adds the verb (or each verb of an array, nested arrays too) to a set, or
// takes it out; false once an error was raised: the verbs before it stay.
bool AccessibilitySet(CScriptFrame& f, const CValue& global, const CVariableBinding& set, const CValue& verb,
                      const CValue& state, int32_t depth) {
  if (verb.Kind() == VALUE_ARRAY) {
    if (!InputLib_VerbDepthOk(f, verb, depth)) return false;
    for (int32_t i = 0; i < verb.Length(); ++i)
      if (!AccessibilitySet(f, global, set, verb[i], state, depth + 1)) return false;
    return true;
  }
  if (!InputLib_BasicVerbOk(f, global, verb)) return false;
  if (state.Bool()) {
    f.Call(fn_variable_struct_set, {Var(global, set), verb, true});
  } else {
    f.Call(fn_variable_struct_remove, {Var(global, set), verb});
  }
  return true;
}

void AccessibilityGet(CScriptFrame& f, const NameBinding& script, const CVariableBinding& set) {
  const CValue global = InputLib_StateOf(f, script);
  if (!InputLib_BasicVerbOk(f, global, f.Arg(0))) return;
  f.Return(f.Call(fn_variable_struct_exists, {Var(global, set), f.Arg(0)}));
}

}  // namespace

QXL_SCRIPT(input_accessibility_global_toggle_get) {
  f.Return(Var(InputLib_StateOf(f, qxl_id_input_accessibility_global_toggle_get), var___toggle_momentary_state).Get());
}
INPUT_SCRIPT_FILE(input_accessibility_global_toggle_get) {}

// Argument: the switch, stored unconverted (missing: undefined, which reads as off).
QXL_SCRIPT(input_accessibility_global_toggle_set) {
  Var(InputLib_StateOf(f, qxl_id_input_accessibility_global_toggle_set), var___toggle_momentary_state) = f.Arg(0);
}
INPUT_SCRIPT_FILE(input_accessibility_global_toggle_set) {}

QXL_SCRIPT(input_accessibility_global_cooldown_get) {
  f.Return(Var(InputLib_StateOf(f, qxl_id_input_accessibility_global_cooldown_get), var___cooldown_state).Get());
}
INPUT_SCRIPT_FILE(input_accessibility_global_cooldown_get) {}

QXL_SCRIPT(input_accessibility_global_cooldown_set) {
  Var(InputLib_StateOf(f, qxl_id_input_accessibility_global_cooldown_set), var___cooldown_state) = f.Arg(0);
}
INPUT_SCRIPT_FILE(input_accessibility_global_cooldown_set) {}

// Argument of the two getters: a basic verb.
QXL_SCRIPT(input_accessibility_verb_toggle_get) {
  AccessibilityGet(f, qxl_id_input_accessibility_verb_toggle_get, var___toggle_momentary_dict);
}
INPUT_SCRIPT_FILE(input_accessibility_verb_toggle_get) {}

QXL_SCRIPT(input_accessibility_verb_cooldown_get) {
  AccessibilityGet(f, qxl_id_input_accessibility_verb_cooldown_get, var___cooldown_dict);
}
INPUT_SCRIPT_FILE(input_accessibility_verb_cooldown_get) {}

// Arguments of the two setters: a basic verb or an array of them, the state
// (true by the engine's truth rule adds, anything else removes).
QXL_SCRIPT(input_accessibility_verb_toggle_set) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_accessibility_verb_toggle_set);
  AccessibilitySet(f, global, var___toggle_momentary_dict, f.Arg(0), f.Arg(1), 0);
}
INPUT_SCRIPT_FILE(input_accessibility_verb_toggle_set) {}

QXL_SCRIPT(input_accessibility_verb_cooldown_set) {
  const CValue global = InputLib_StateOf(f, qxl_id_input_accessibility_verb_cooldown_set);
  AccessibilitySet(f, global, var___cooldown_dict, f.Arg(0), f.Arg(1), 0);
}
INPUT_SCRIPT_FILE(input_accessibility_verb_cooldown_set) {}
