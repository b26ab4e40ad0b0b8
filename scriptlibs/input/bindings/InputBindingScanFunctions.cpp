// The script side of the rebinding scan: start and abort a player's scan,
// ask about it, and keep the player's scan parameters (ignore set, allow
// set, source filter).
// Invariant: every check of a call comes before its first write to the
// player; starting, aborting and ending a scan never touch the
// parameters, and the parameters never touch a running scan's state.
#include <algorithm>

#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/bindings/InputBindings.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

QXL_FUNCTION_NAMED(bsfn_is_method, "is_method");
QXL_FUNCTION_NAMED(bsfn_is_numeric, "is_numeric");
QXL_FUNCTION_NAMED(bsfn_script_exists, "script_exists");
QXL_FUNCTION_NAMED(bsfn_array_push, "array_push");
QXL_VAR(__ignore_array);
QXL_VAR(__allow_array);
QXL_VAR(__source_filter);

namespace input_binding_scan_functions {

constexpr double kAllPlayers = -3;
constexpr double kScanAborted = -30;
constexpr double kScanTimeoutMs = 10000;  // INPUT_BINDING_SCAN_TIMEOUT

CValue PlayerAt(const CValue& state, int32_t index) { return Var(state, var___players).Get()[index]; }

// A method value, or the index of a script that exists.
bool Callable(CScriptFrame& f, const CValue& callback) {
  if (f.Call(bsfn_is_method, {callback}).Bool()) return true;
  return f.Call(bsfn_is_numeric, {callback}).Bool() && f.Call(bsfn_script_exists, {callback}).Bool();
}

bool IsArray(const CValue& value) { return value.Kind() == VALUE_ARRAY; }

// One value in place of a list is the list of that value.
CValue AsList(CScriptFrame& f, const CValue& value) {
  if (value.IsUndefined() || IsArray(value)) return value;
  const CValue list = f.Call(fn_array_create, {0});
  f.Call(bsfn_array_push, {list, value});
  return list;
}

CValue NamesOf(CScriptFrame& f, const CValue& set) {
  if (!InputLib_IsStruct(set)) return CValue();
  return f.Call(fn_variable_struct_get_names, {set});
}

}  // namespace input_binding_scan_functions

CValue InputLib_InputSet(CScriptFrame& f, const CValue& given) {
  const CValue list = input_binding_scan_functions::AsList(f, given);
  if (!input_binding_scan_functions::IsArray(list)) return CValue();
  const CValue set = CValue::NewStruct();
  const int32_t count = list.Length();
  for (int32_t i = 0; i < count; ++i) {
    CValue value = list[i];
    if (value.Kind() == VALUE_STRING && value != CValue("mouse wheel up") && value != CValue("mouse wheel down"))
      value = f.Call(fn_ord, {value});
    f.Call(fn_variable_struct_set, {set, f.Call(fn_string, {value}), true});
  }
  return set;
}

// Arguments: the success callback, the failure callback (undefined), the
// player index (0).
QXL_SCRIPT(input_binding_scan_start) {
  namespace bsf = input_binding_scan_functions;
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_scan_start);
  const CValue success = f.Arg(0);
  const CValue failure = f.Arg(1);
  const CValue given = f.Arg(2).IsUndefined() ? CValue(0) : f.Arg(2);
  const int32_t index = InputLib_PlayerIndex(f, given);
  if (!f.Call(bsfn_is_numeric, {given}).Bool()) {
    f.Call(qxl_Script___input_error,
           {"Usage of input_binding_scan_start() has changed. Please refer to documentation for details"});
    return;
  }
  if (!bsf::Callable(f, success)) {
    f.Call(qxl_Script___input_error,
           {"Binding scan success callback set to an illegal value (typeof=", f.Call(fn_typeof, {success}), ")"});
    return;
  }
  if (!failure.IsUndefined() && !bsf::Callable(f, failure)) {
    f.Call(qxl_Script___input_error,
           {"Binding scan failure callback set to an illegal value (typeof=", f.Call(fn_typeof, {failure}), ")"});
    return;
  }
  const CValue player = bsf::PlayerAt(state, index);
  Var(player, var___rebind_state) = 1;
  Var(player, var___rebind_start_time) = Var(state, var___current_time).Get();
  Var(player, var___rebind_success_callback) = success;
  Var(player, var___rebind_failure_callback) = failure;
  f.Call(qxl_Script___input_trace, {"Binding scan started for player ", given});
}
INPUT_SCRIPT_FILE(input_binding_scan_start) {}

// Argument: the player index (0), or -3 for every player in order.
QXL_SCRIPT(input_binding_scan_abort) {
  namespace bsf = input_binding_scan_functions;
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_scan_abort);
  const CValue given = f.Arg(0).IsUndefined() ? CValue(0) : f.Arg(0);
  if (given == bsf::kAllPlayers) {
    for (int32_t p = 0; p < int32_t(INPUT_MAX_PLAYERS); ++p) f.Call(qxl_Script_input_binding_scan_abort, {p});
    return;
  }
  const CValue player = bsf::PlayerAt(state, InputLib_PlayerIndex(f, given));
  if (Var(player, var___rebind_state).Get() > 0.0)
    InputLib_CallMethod(f, player, var___binding_scan_failure, {bsf::kScanAborted});
}
INPUT_SCRIPT_FILE(input_binding_scan_abort) {}

QXL_SCRIPT(input_binding_scan_in_progress) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_scan_in_progress);
  const CValue player = input_binding_scan_functions::PlayerAt(state, InputLib_PlayerIndex(f, f.Arg(0)));
  f.Return(Var(player, var___rebind_state).Get() > 0.0);
}
INPUT_SCRIPT_FILE(input_binding_scan_in_progress) {}

// Milliseconds until the time-out, within 0..10000; 0 without a scan.
QXL_SCRIPT(input_binding_scan_time_remaining) {
  namespace bsf = input_binding_scan_functions;
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_scan_time_remaining);
  const CValue player = bsf::PlayerAt(state, InputLib_PlayerIndex(f, f.Arg(0)));
  if (!(Var(player, var___rebind_state).Get() > 0.0)) {
    f.Return(0);
    return;
  }
  const CValue elapsed = Var(state, var___current_time).Get() - Var(player, var___rebind_start_time).Get();
  f.Return(std::clamp((bsf::kScanTimeoutMs - elapsed).Real(), 0.0, bsf::kScanTimeoutMs));
}
INPUT_SCRIPT_FILE(input_binding_scan_time_remaining) {}

// Arguments: the ignore list, the allow list, the source filter (each
// undefined by default, which clears it), the player index (0).
QXL_SCRIPT(input_binding_scan_params_set) {
  namespace bsf = input_binding_scan_functions;
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_scan_params_set);
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(3));
  const CValue filter = f.Arg(2);
  if (f.Call(bsfn_is_numeric, {filter}).Bool()) {
    f.Call(qxl_Script___input_error,
           {"Usage of input_binding_scan_params_set() has changed. Please refer to documentation for details"});
    return;
  }
  const CValue allow = InputLib_InputSet(f, f.Arg(1));
  const CValue ignore = InputLib_InputSet(f, f.Arg(0));
  const CValue player = bsf::PlayerAt(state, index);
  Var(player, var___rebind_ignore_struct) = ignore;
  Var(player, var___rebind_allow_struct) = allow;
  Var(player, var___rebind_source_filter) = bsf::AsList(f, filter);
}
INPUT_SCRIPT_FILE(input_binding_scan_params_set) {}

// A new report: the two sets' member names (undefined without a set) and
// the stored filter itself.
QXL_SCRIPT(input_binding_scan_params_get) {
  namespace bsf = input_binding_scan_functions;
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_scan_params_get);
  const CValue player = bsf::PlayerAt(state, InputLib_PlayerIndex(f, f.Arg(0)));
  const CValue report = CValue::NewStruct();
  Var(report, var___ignore_array) = bsf::NamesOf(f, Var(player, var___rebind_ignore_struct).Get());
  Var(report, var___allow_array) = bsf::NamesOf(f, Var(player, var___rebind_allow_struct).Get());
  Var(report, var___source_filter) = Var(player, var___rebind_source_filter).Get();
  f.Return(report);
}
INPUT_SCRIPT_FILE(input_binding_scan_params_get) {}

QXL_SCRIPT(input_binding_scan_params_clear) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_binding_scan_params_clear);
  const CValue player = input_binding_scan_functions::PlayerAt(state, InputLib_PlayerIndex(f, f.Arg(0)));
  Var(player, var___rebind_ignore_struct) = CValue();
  Var(player, var___rebind_allow_struct) = CValue();
  Var(player, var___rebind_source_filter) = CValue();
}
INPUT_SCRIPT_FILE(input_binding_scan_params_clear) {}
