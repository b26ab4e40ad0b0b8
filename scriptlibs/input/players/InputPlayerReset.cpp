// A player's reset to its defaults, and the public functions over one
// player's saved settings: reset, export and import.
// Invariant: a reset changes profiles, thresholds, the type override, the
// vibration strength, the gyro settings and the cursor inversion, and
// nothing else (sources, trigger-effect strength and every state stay); a
// public function checks its player index before it changes anything.
#include "scriptlibs/input/config/InputConfigGamepads.h"
#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/config/InputConfigVibration.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

namespace input_player_reset {

// A trailing argument takes its default when missing or undefined.
CValue ArgOr(CScriptFrame& f, int32_t i, const CValue& fallback) {
  return f.Arg(i).IsUndefined() ? fallback : f.Arg(i);
}

CValue PlayerAt(CScriptFrame& f, const NameBinding& script, int32_t index) {
  const CValue players = Var(InputLib_StateOf(f, script), var___players).Get();
  return players[index];
}

}  // namespace input_player_reset

INPUT_PLAYER_METHOD(__reset) {
  const CValue names = f.Call(fn_variable_struct_get_names, {f.Self(var___profiles_dict)});
  const CValue defaults = Var(f.Self(var___global).Get(), var___default_profile_dict).Get();
  for (int32_t i = 0; i < names.Length(); ++i) {
    const CValue name = names[i];
    if (InputLib_IsStruct(defaults) && f.Call(fn_variable_struct_exists, {defaults, name}).Bool()) {
      f.Call(qxl_Script___input_class_player__profile_reset_bindings, {name});
    } else {
      f.Call(qxl_Script___input_class_player__profile_destroy, {name});
    }
  }
  f.Self(var___axis_thresholds_dict) = CValue::NewStruct();
  f.Self(var___gamepad_type_override) = CValue();
  f.Self(var___vibration_strength) = INPUT_VIBRATION_DEFAULT_STRENGTH;
  f.Self(var___gyro_axis_x) = CValue::Int64(1);
  f.Self(var___gyro_axis_y) = CValue::Int64(0);
  f.Self(var___gyro_sensitivity_x) = INPUT_GYRO_DEFAULT_SENSITIVITY_X;
  f.Self(var___gyro_sensitivity_y) = INPUT_GYRO_DEFAULT_SENSITIVITY_Y;
  f.Self(var___cursor_inverted) = false;
}

// Argument: the player index (default 0).
QXL_SCRIPT(input_player_reset) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(0));
  const CValue player = input_player_reset::PlayerAt(f, qxl_id_input_player_reset, index);
  InputLib_CallMethod(f, player, var___reset);
}
INPUT_SCRIPT_FILE(input_player_reset) {}

// Arguments: the player index (default 0), as text (default true), pretty (default false).
QXL_SCRIPT(input_player_export) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(0));
  const CValue player = input_player_reset::PlayerAt(f, qxl_id_input_player_export, index);
  const bool text = input_player_reset::ArgOr(f, 1, true).Bool();
  const bool pretty = input_player_reset::ArgOr(f, 2, false).Bool();
  f.Return(InputLib_CallMethod(f, player, var___export, {text, pretty}));
}
INPUT_SCRIPT_FILE(input_player_export) {}

// Arguments: the data (a struct or JSON text), the player index (default 0).
QXL_SCRIPT(input_player_import) {
  const int32_t index = InputLib_PlayerIndex(f, f.Arg(1));
  const CValue player = input_player_reset::PlayerAt(f, qxl_id_input_player_import, index);
  InputLib_CallMethod(f, player, var___import, {f.Arg(0)});
}
INPUT_SCRIPT_FILE(input_player_import) {}
