// The joining parameters: the fewest and most players, the leave verb, the
// abort callback and drop-down, and whether the connected players are
// within the bounds.
// Invariant: a call that raises stores nothing; the parameter record given
// out is one record for every call, rewritten each time.
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerPublic.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/sources/InputJoin.h"
#include "scriptlibs/input/sources/InputSources.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

// Names the static under which input_join_params_get keeps its one record between calls.
QXL_VAR(_join_params);

namespace input_join_params {

// Accepts a method, or a number for which a script exists. The kind test keeps booleans out, so
// true cannot pass as script index 1. Undefined is refused here, and the caller lets it through by
// its own test.
bool IsCallback(CScriptFrame& f, const CValue& v) {
  if (f.Call(fn_is_method, {v}).Bool()) return true;
  return InputLib_IsNumber(v) && v.Kind() != VALUE_BOOL && f.Call(fn_script_exists, {v}).Bool();
}

}  // namespace input_join_params

// Arguments: min, max, leave verb, abort callback (all four required),
// drop-down (default true).
QXL_SCRIPT(input_join_params_set) {
  // Only the number of arguments is tested, so undefined given explicitly for the verb or the
  // callback counts as given.
  if (f.argc < 4) {
    f.Call(qxl_Script___input_error, {"input_join_params_set() must be given at least 4 arguments"});
    return;
  }
  const CValue min = f.Arg(0);
  const CValue max = f.Arg(1);
  const CValue verb = f.Arg(2);
  const CValue callback = f.Arg(3);
  const CValue dropDown = f.Arg(4).IsUndefined() ? CValue(true) : f.Arg(4);
  // The order of the bound checks matters. The maximum is first held to 1..INPUT_MAX_PLAYERS and
  // the minimum then to 1..maximum, so the minimum needs no test of its own against
  // INPUT_MAX_PLAYERS.
  if (max < 1.0) {
    f.Call(qxl_Script___input_error, {"Invalid maximum player count provided (", max, ")"});
    return;
  }
  if (max > INPUT_MAX_PLAYERS) {
    f.Call(qxl_Script___input_error, {"Maximum player count too large (", max, " must not be greater than ",
                                      INPUT_MAX_PLAYERS, ")\nIncrease INPUT_MAX_PLAYERS to support more players"});
    return;
  }
  if (min < 1.0) {
    f.Call(qxl_Script___input_error, {"Invalid minimum player count provided (", min, ")"});
    return;
  }
  // Equal bounds pass: 2 and 2 ask for exactly two players, while 3 and 2 raise.
  if (min > max) {
    f.Call(qxl_Script___input_error,
           {"Minimum player count larger than maximum (", min, " must be less than ", max, ")"});
    return;
  }
  // Only the type is checked here. Whether the verb exists is tested by
  // __input_multiplayer_assignment_tick each time it runs.
  if (verb.Kind() != VALUE_STRING && !verb.IsUndefined()) {
    f.Call(qxl_Script___input_error, {"Multiplayer leave verb must be a string or <undefined>"});
    return;
  }
  // Undefined means no callback, and the joining tick then never aborts.
  if (!callback.IsUndefined() && !input_join_params::IsCallback(f, callback)) {
    f.Call(qxl_Script___input_error, {"Multiplayer abort callback must be a function, a script, or <undefined>"});
    return;
  }
  // The state is first touched here, below the last check. A new check belongs above this line, or
  // a refused call could leave some of the parameters changed.
  const CValue state = InputLib_StateOf(f, qxl_id_input_join_params_set);
  Var(state, var___join_player_min) = min;
  Var(state, var___join_player_max) = max;
  Var(state, var___join_leave_verb) = verb;
  Var(state, var___join_abort_callback) = callback;
  Var(state, var___join_drop_down) = dropDown;
}
INPUT_SCRIPT_FILE(input_join_params_set) {}

QXL_SCRIPT(input_join_params_get) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_join_params_get);
  ZqrObjectBase* statics = InputLib_Statics(qxl_id_input_join_params_get);
  // Created on the first call and reused afterwards, so a caller that keeps the record sees its
  // members change at the next call. Values go only from the state to the record: editing a member
  // changes no setting.
  if (InputLib_Unset(Var(statics, var__join_params).Get())) Var(statics, var__join_params) = CValue::NewStruct();
  const CValue params = Var(statics, var__join_params).Get();
  InputLib_SetMember(f, params, "__min_players", Var(state, var___join_player_min).Get());
  InputLib_SetMember(f, params, "__max_players", Var(state, var___join_player_max).Get());
  InputLib_SetMember(f, params, "__leave_verb", Var(state, var___join_leave_verb).Get());
  InputLib_SetMember(f, params, "__abort_callback", Var(state, var___join_abort_callback).Get());
  InputLib_SetMember(f, params, "__drop_down", Var(state, var___join_drop_down).Get());
  f.Return(params);
}
INPUT_SCRIPT_FILE(input_join_params_get) {}

// Ghosts count, as they are always connected.
QXL_SCRIPT(input_join_is_finished) {
  const CValue state = InputLib_StateOf(f, qxl_id_input_join_is_finished);
  const CValue count = f.Call(qxl_Script_input_player_connected_count);
  const double n = count.Real();
  // Both bounds are inclusive: with 2 and 4, counts of 2, 3 and 4 give true, while 1 and 5 give
  // false.
  f.Return(n >= Var(state, var___join_player_min).Get().Real() && n <= Var(state, var___join_player_max).Get().Real());
}
INPUT_SCRIPT_FILE(input_join_is_finished) {}
