// The public threshold functions: a player's record per axis (made with
// the defaults on its first read) and a binding's own pair.
// Invariant: the axis functions give the player's stored record itself, so
// every holder sees a later set; the binding read gives a new pair each
// time; nothing here checks an axis, a minimum or a maximum.
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_thresholds {

// The binding functions refuse anything else with the value's kind.
bool IsBinding(CScriptFrame& f, const CValue& value) {
  if (f.Call(qxl_Script_input_value_is_binding, {value}).Bool()) return true;
  f.Call(qxl_Script___input_error, {"Parameter is not a binding (typeof=", f.Call(fn_typeof, {value}), ")"});
  return false;
}

}  // namespace input_thresholds

// Arguments: the axis, the player index (default 0).
QXL_SCRIPT(input_axis_threshold_get) {
  const CValue player = InputLib_PlayerOf(f, qxl_id_input_axis_threshold_get, f.Arg(1));
  f.Return(InputLib_CallMethod(f, player, var___axis_threshold_get, {f.Arg(0)}));
}
INPUT_SCRIPT_FILE(input_axis_threshold_get) {}

// Arguments: the axis, the minimum, the maximum, the player index (default 0).
QXL_SCRIPT(input_axis_threshold_set) {
  const CValue player = InputLib_PlayerOf(f, qxl_id_input_axis_threshold_set, f.Arg(3));
  f.Return(InputLib_CallMethod(f, player, var___axis_threshold_set, {f.Arg(0), f.Arg(1), f.Arg(2)}));
}
INPUT_SCRIPT_FILE(input_axis_threshold_set) {}

// Argument: the binding. A new {mini, maxi} pair.
QXL_SCRIPT(input_binding_threshold_get) {
  const CValue binding = f.Arg(0);
  if (!input_thresholds::IsBinding(f, binding)) return;
  f.Return(InputLib_CallMethod(f, binding, var___threshold_get));
}
INPUT_SCRIPT_FILE(input_binding_threshold_get) {}

// Arguments: the binding, the minimum, the maximum. Gives undefined.
QXL_SCRIPT(input_binding_threshold_set) {
  const CValue binding = f.Arg(0);
  if (!input_thresholds::IsBinding(f, binding)) return;
  InputLib_CallMethod(f, binding, var___threshold_set, {f.Arg(1), f.Arg(2)});
}
INPUT_SCRIPT_FILE(input_binding_threshold_set) {}
