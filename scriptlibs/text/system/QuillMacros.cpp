// Macros, and the registration of named functions that macros share with
// typist events: a name of the markup tied to a function the game gives.
// Colour names, effect names and the other kind's names keep their
// built-in meaning, so such a name is refused with a warning.
// Invariant: only a string name and a method value or an existing script
// index are ever stored; the refusals are tested colour, effect, other
// table, in that order, and nothing is stored after any of them.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"

namespace quill_macros {

QXL_VAR(quill_add_macro);
QXL_BUILTIN(is_method);
QXL_BUILTIN(is_numeric);
QXL_BUILTIN(typeof);
QXL_BUILTIN(script_exists);
QXL_BUILTIN(script_get_name);
QXL_BUILTIN(ds_map_exists);

}  // namespace quill_macros

namespace qmc = quill_macros;

void Quill_AddNamedFunction(const CScriptFrame& f, const QuillNamedFunctionKind& kind, const CValue& name,
                            const CValue& function) {
  f.Call(qxl_Script___quill_initialize);
  const std::string what = kind.kind;
  if (!f.Call(fn_is_string, {name}).Bool()) {
    f.Call(qxl_Script___quill_error,
           {CValue((what + " names should be strings.\n(Input to script was \"").c_str()), name, "\")"});
    return;
  }
  if (!f.Call(qmc::fn_is_method, {function}).Bool()) {
    // A plain real is the only other kind: int32, int64 and booleans fail here.
    if (!f.Call(fn_is_real, {function}).Bool()) {
      f.Call(qxl_Script___quill_error,
             {"Invalid function provided\n(Input datatype was \"", f.Call(qmc::fn_typeof, {function}), "\")"});
      return;
    }
    if (!f.Call(qmc::fn_script_exists, {function}).Bool()) {
      f.Call(qxl_Script___quill_error, {"Script with asset index ", function, " doesn't exist\n ", false});
      return;
    }
  }
  const CValue warning = CValue(("Warning! " + what + " name \"").c_str()) + name;
  if (f.Call(fn_variable_struct_exists, {f.Call(qxl_Script___quill_config_colours), name}).Bool()) {
    f.Call(qxl_Script___quill_trace, {warning + "\" has already been defined as a colour"});
    return;
  }
  if (f.Call(qmc::fn_ds_map_exists, {f.Call(qxl_Script___quill_get_effects_map), name}).Bool()) {
    f.Call(qxl_Script___quill_trace, {warning + "\" has already been defined as an effect"});
    return;
  }
  if (f.Call(qmc::fn_ds_map_exists, {f.Call(kind.otherMap), name}).Bool()) {
    f.Call(qxl_Script___quill_trace,
           {warning + CValue((std::string("\" has already been defined as ") + kind.otherWord).c_str())});
    return;
  }
  const CValue map = f.Call(kind.map);
  const CValue old = f.Call(fn_ds_map_find_value, {map, name});
  if (!old.IsUndefined()) {
    // The word is "event" for macros too.
    const CValue head = CValue("Warning! Overwriting event [") + name;
    if (f.Call(qmc::fn_is_numeric, {old}).Bool() && old < 0) {
      f.Call(qxl_Script___quill_trace, {head + "] tied to <invalid script>"});
    } else {
      const CValue description =
          f.Call(qmc::fn_is_method, {old}).Bool() ? f.Call(fn_string, {old}) : f.Call(qmc::fn_script_get_name, {old});
      f.Call(qxl_Script___quill_trace, {head + "] tied to \"" + description + "\""});
    }
  }
  f.Call(fn_ds_map_set, {map, name, function});
}

QXL_SCRIPT(quill_add_macro) {
  static const QuillNamedFunctionKind kMacro = {"Macro", &qxl_Script___quill_get_macros_map,
                                                &qxl_Script___quill_get_typewriter_events_map, "a typist event"};
  Quill_AddNamedFunction(f, kMacro, f.Arg(0), f.Arg(1));
}

QXL_GLOBAL_SCRIPT(quill_add_macro) {
  Global(qmc::var_quill_add_macro) = CValue::Method(&qxl_Script_quill_add_macro, nullptr);
}
