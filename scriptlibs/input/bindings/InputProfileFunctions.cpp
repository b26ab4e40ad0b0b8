// The public profile functions: each defaults and checks the player index,
// then hands the call to one method of that player, whose result it
// returns. `input_profile_exists` also answers for the default player.
// Invariant: the index check runs before any player method (a refused call
// changes nothing); only `input_profile_exists` takes "default", and it
// asks the default player without an index check.
#include "scriptlibs/input/bindings/InputBindingFunctions.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_profile_functions {

// The method on the player at the index argument, with its result returned.
void Forward(CScriptFrame& f, const NameBinding& script, const CValue& index, const CVariableBinding& method,
             CArgs args = {}) {
  f.Return(InputLib_CallMethod(f, InputLib_PlayerOf(f, script, index), method, args));
}

}  // namespace input_profile_functions

CValue InputLib_PlayerOf(CScriptFrame& f, const NameBinding& script, const CValue& index) {
  const CValue players = Var(InputLib_StateOf(f, script), var___players).Get();
  return players[InputLib_PlayerIndex(f, index)];
}

// Argument: the player index (default 0).
QXL_SCRIPT(input_profile_auto) {
  input_profile_functions::Forward(f, qxl_id_input_profile_auto, f.Arg(0), var___profile_set_auto);
}
INPUT_SCRIPT_FILE(input_profile_auto) {}

// Arguments: the profile name, the player index (default 0).
QXL_SCRIPT(input_profile_create) {
  input_profile_functions::Forward(f, qxl_id_input_profile_create, f.Arg(1), var___profile_create, {f.Arg(0)});
}
INPUT_SCRIPT_FILE(input_profile_create) {}

// Arguments: the profile name, the player index (default 0).
QXL_SCRIPT(input_profile_destroy) {
  input_profile_functions::Forward(f, qxl_id_input_profile_destroy, f.Arg(1), var___profile_destroy, {f.Arg(0)});
}
INPUT_SCRIPT_FILE(input_profile_destroy) {}

// Arguments: the profile name, the player index (default 0) or "default".
QXL_SCRIPT(input_profile_exists) {
  const CValue index = f.Arg(1);
  if (index.Kind() == VALUE_STRING && index == CValue("default")) {
    const CValue state = InputLib_StateOf(f, qxl_id_input_profile_exists);
    f.Return(InputLib_CallMethod(f, Var(state, var___default_player).Get(), var___profile_exists, {f.Arg(0)}));
    return;
  }
  input_profile_functions::Forward(f, qxl_id_input_profile_exists, index, var___profile_exists, {f.Arg(0)});
}
INPUT_SCRIPT_FILE(input_profile_exists) {}

// Argument: the player index (default 0).
QXL_SCRIPT(input_profile_get_array) {
  input_profile_functions::Forward(f, qxl_id_input_profile_get_array, f.Arg(0), var___profile_get_array);
}
INPUT_SCRIPT_FILE(input_profile_get_array) {}

// Argument: the player index (default 0). The current profile's name, or
// undefined for a player without one.
QXL_SCRIPT(input_profile_get) {
  input_profile_functions::Forward(f, qxl_id_input_profile_get, f.Arg(0), var___profile_get);
}
INPUT_SCRIPT_FILE(input_profile_get) {}

// Arguments: the profile name (undefined: the current one), the player index (default 0).
QXL_SCRIPT(input_profile_reset_bindings) {
  input_profile_functions::Forward(f, qxl_id_input_profile_reset_bindings, f.Arg(1), var___profile_reset_bindings,
                                   {f.Arg(0)});
}
INPUT_SCRIPT_FILE(input_profile_reset_bindings) {}

// Arguments: the profile name, the player index (default 0).
QXL_SCRIPT(input_profile_set) {
  input_profile_functions::Forward(f, qxl_id_input_profile_set, f.Arg(1), var___profile_set, {f.Arg(0)});
}
INPUT_SCRIPT_FILE(input_profile_set) {}
