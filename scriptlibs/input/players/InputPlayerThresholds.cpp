// A player's per-axis thresholds: one record {`__mini`, `__maxi`} per axis,
// keyed by the axis's text, so 32787 and "32787" are one entry.
// Invariant: once made, an axis's record is the same struct for good (sets
// update it in place, so every holder sees the change); only the player's
// reset and import replace it. Values are stored as given, unchecked.
#include "scriptlibs/input/config/InputConfigGamepads.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScripts.h"

INPUT_PLAYER_METHOD(__axis_threshold_set) {
  const CValue axis = f.Arg(0);
  CValue record = f.Call(fn_variable_struct_get, {f.Self(var___axis_thresholds_dict), axis});
  if (!InputLib_IsStruct(record)) {
    record = CValue::NewStruct();
    f.Call(fn_variable_struct_set, {f.Self(var___axis_thresholds_dict), axis, record});
  }
  Var(record, var___mini) = f.Arg(1);
  Var(record, var___maxi) = f.Arg(2);
  f.Return(record);
}

INPUT_PLAYER_METHOD(__axis_threshold_get) {
  const CValue axis = f.Arg(0);
  const CValue record = f.Call(fn_variable_struct_get, {f.Self(var___axis_thresholds_dict), axis});
  if (InputLib_IsStruct(record)) {
    f.Return(record);
  } else if (InputLib_Call(f, &InputLibHooks::axisIsDirectional, {axis}).Bool()) {
    f.Return(f.Call(qxl_Script___input_class_player__axis_threshold_set,
                    {axis, INPUT_DEFAULT_AXIS_MIN_THRESHOLD, INPUT_DEFAULT_AXIS_MAX_THRESHOLD}));
  } else {
    f.Return(f.Call(qxl_Script___input_class_player__axis_threshold_set,
                    {axis, INPUT_DEFAULT_TRIGGER_MIN_THRESHOLD, INPUT_DEFAULT_TRIGGER_MAX_THRESHOLD}));
  }
}
