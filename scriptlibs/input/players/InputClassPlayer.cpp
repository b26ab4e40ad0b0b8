// The player record: everything the library knows about one player. The
// start-up makes the default player and then the INPUT_MAX_PLAYERS players;
// none is ever destroyed.
// Invariant: every field is the record's own, set by the constructor in
// the table's order; the methods and `__global` exist once, on the
// constructor's static struct, so a write to one player never shows on
// another and every player sees the same methods.
#include <limits>

#include "scriptlibs/input/config/InputConfigGamepads.h"
#include "scriptlibs/input/config/InputConfigVibration.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputPlayerProfiles.h"
#include "scriptlibs/input/players/InputPlayers.h"
#include "scriptlibs/input/system/InputHooks.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"

// The binding order of the player's methods. A part of the library that
// builds one of the rows without a script puts its script in the row.
const InputMethodRow kInputPlayerMethods[] = {
    {&var___profile_create, &qxl_Script___input_class_player__profile_create},
    {&var___profile_destroy, &qxl_Script___input_class_player__profile_destroy},
    {&var___profile_exists, &qxl_Script___input_class_player__profile_exists},
    {&var___profile_get_array, &qxl_Script___input_class_player__profile_get_array},
    {&var___profile_set, &qxl_Script___input_class_player__profile_set},
    {&var___profile_get, &qxl_Script___input_class_player__profile_get},
    {&var___profile_get_auto, &qxl_Script___input_class_player__profile_get_auto},
    {&var___profile_set_auto, &qxl_Script___input_class_player__profile_set_auto},
    {&var___profile_ensure, &qxl_Script___input_class_player__profile_ensure},
    {&var___profile_reset_bindings, &qxl_Script___input_class_player__profile_reset_bindings},
    {&var___profile_export, &qxl_Script___input_class_player__profile_export},
    {&var___profile_import, &qxl_Script___input_class_player__profile_import},
    {&var___sources_clear, &qxl_Script___input_class_player__sources_clear},
    {&var___source_add, &qxl_Script___input_class_player__source_add},
    {&var___source_remove, &qxl_Script___input_class_player__source_remove},
    {&var___source_contains, &qxl_Script___input_class_player__source_contains},
    {&var___source_get_gamepad, &qxl_Script___input_class_player__source_get_gamepad},
    {&var___sources_any_rebind_allowed_input, &qxl_Script___input_class_player__sources_any_rebind_allowed_input},
    {&var___sources_validate_binding, &qxl_Script___input_class_player__sources_validate_binding},
    {&var___binding_get, &qxl_Script___input_class_player__binding_get},
    {&var___binding_set, &qxl_Script___input_class_player__binding_set},
    {&var___binding_remove, &qxl_Script___input_class_player__binding_remove},
    {&var___binding_reset, &qxl_Script___input_class_player__binding_reset},
    {&var___verb_group_ensure, &qxl_Script___input_class_player__verb_group_ensure},
    {&var___verb_group_active, &qxl_Script___input_class_player__verb_group_active},
    {&var___verb_group_is_active, &qxl_Script___input_class_player__verb_group_is_active},
    {&var___verb_ensure, &qxl_Script___input_class_player__verb_ensure},
    {&var___add_complex_verb, &qxl_Script___input_class_player__add_complex_verb},
    {&var___add_chord_state, &qxl_Script___input_class_player__add_chord_state},
    {&var___axis_threshold_set, &qxl_Script___input_class_player__axis_threshold_set},
    {&var___axis_threshold_get, &qxl_Script___input_class_player__axis_threshold_get},
    {&var___verb_set, &qxl_Script___input_class_player__verb_set},
    {&var___verb_set_from_virtual, &qxl_Script___input_class_player__verb_set_from_virtual},
    {&var___get_invalid_gamepad_bindings, &qxl_Script___input_class_player__get_invalid_gamepad_bindings},
    {&var___export, &qxl_Script___input_class_player__export},
    {&var___import, &qxl_Script___input_class_player__import},
    {&var___reset, &qxl_Script___input_class_player__reset},
    {&var___vibration_add_event, &qxl_Script___input_class_player__vibration_add_event},
    {&var___trigger_effect_set, &qxl_Script___input_class_player__trigger_effect_set},
    {&var___trigger_effect_pause, &qxl_Script___input_class_player__trigger_effect_pause},
    {&var___motion_data_get, &qxl_Script___input_class_player__motion_data_get},
    {&var___gyro_enabled_set, &qxl_Script___input_class_player__gyro_enabled_set},
    {&var___mouse_enabled_set, &qxl_Script___input_class_player__mouse_enabled_set},
    {&var___tick, &qxl_Script___input_class_player__tick},
    {&var___tick_basic_verbs, &qxl_Script___input_class_player__tick_basic_verbs},
    {&var___tick_chord_verbs, &qxl_Script___input_class_player__tick_chord_verbs},
    {&var___tick_vibration, &qxl_Script___input_class_player__tick_vibration},
    {&var___color_set, &qxl_Script___input_class_player__color_set},
    {&var___tick_binding_scan, &qxl_Script___input_class_player__tick_binding_scan},
    {&var___binding_scan_success, &qxl_Script___input_class_player__binding_scan_success},
    {&var___binding_scan_failure, &qxl_Script___input_class_player__binding_scan_failure},
};
// Derived from the table, so a new row is bound without a count to update.
const int32_t kInputPlayerMethodCount = int32_t(sizeof kInputPlayerMethods / sizeof kInputPlayerMethods[0]);

// The first call also binds the shared methods; each call then fills the record's own fields and
// makes its cursor. The binding has to come first, because the gyro call near the end already uses
// one of those methods on the new record.
QXL_CONSTRUCTOR(__input_class_player) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id___input_class_player);
  // Without the static struct there is nowhere to bind the methods, so the record is left without
  // any of the fields below.
  if (statics == nullptr) return;
  if (InputLib_Unset(Var(statics, var___global).Get())) {
    // The first player may be the one that starts the library, which makes
    // players of its own before this call returns: bind once, after it.
    const CValue state = f.Call(qxl_Script___input_global);
    // `__global` doubles as the mark that binding is done. A player made during the call above
    // finds it unset, fills it and binds the methods; the outer call then sees it filled and skips
    // the block.
    if (InputLib_Unset(Var(statics, var___global).Get())) {
      Var(statics, var___global) = state;
      InputLib_BindMethods(statics, kInputPlayerMethods, kInputPlayerMethodCount);
    }
  }
  // Read through the record but found on the static struct, so this line must stay below the block
  // that fills it.
  const CValue state = f.Self(var___global).Get();
  const CValue none;

  f.Self(var___index) = none;
  // A new array for each player. While it is empty the player has no source, and a binding scan
  // ends with -10.
  f.Self(var___source_array) = f.Call(fn_array_create, {0});
  f.Self(var___verb_state_dict) = CValue::NewStruct();
  f.Self(var___chord_state_dict) = CValue::NewStruct();
  // Earlier than any real time, so a player without input so far never looks recently active: 5000
  // minus this value is infinity, and any player with real input compares as later.
  f.Self(var___last_input_time) = -std::numeric_limits<double>::infinity();
  f.Self(var___verb_group_state_dict) = CValue::NewStruct();
  f.Self(var___vibration_paused) = false;
  // The configured value is only the start; the field belongs to this player and can change
  // without touching the others.
  f.Self(var___vibration_strength) = INPUT_VIBRATION_DEFAULT_STRENGTH;
  f.Self(var___vibration_event_array) = f.Call(fn_array_create, {0});
  f.Self(var___trigger_effect_paused) = false;
  f.Self(var___trigger_effect_strength) = INPUT_TRIGGER_EFFECT_DEFAULT_STRENGTH;
  f.Self(var___trigger_intercepted_left) = false;
  f.Self(var___trigger_intercepted_right) = false;
  f.Self(var___trigger_effect_left) = none;
  f.Self(var___trigger_effect_right) = none;
  f.Self(var___color) = none;
  // 0 means that no scan is running, as the scan tick and its two endings use it.
  f.Self(var___rebind_state) = 0;
  // Starts at the current time, not at 0: with the clock at 60000 ms, a start time of 0 would
  // already be far past the scan's limit of 10000 ms.
  f.Self(var___rebind_start_time) = Var(state, var___current_time).Get();
  // Leaving a callback unset is allowed: when a scan ends, an undefined callback is passed over
  // without an error.
  f.Self(var___rebind_success_callback) = none;
  f.Self(var___rebind_failure_callback) = none;
  // Without a filter the scan tick listens to the player's own sources.
  f.Self(var___rebind_source_filter) = none;
  // Neither this nor the allow set below restricts anything while unset, because
  // InputLib_ScanAccepts consults a set only if it is a struct.
  f.Self(var___rebind_ignore_struct) = none;
  f.Self(var___rebind_allow_struct) = none;
  f.Self(var___axis_thresholds_dict) = CValue::NewStruct();
  f.Self(var___profiles_dict) = CValue::NewStruct();
  f.Self(var___profile_name) = none;
  // Separate from `__connected`, which starts as false below: the scan tick tests each flag on its
  // own, with a different failure code.
  f.Self(var___active) = true;
  f.Self(var___ghost) = false;
  f.Self(var___gamepad_type_override) = none;
  f.Self(var___connected) = false;
  f.Self(var___post_disconnection_tick) = false;

  const CValue cursor = InputLib_New(f, &InputLibHooks::classCursor);
  // Has to be stored before the gyro call below, which measures this cursor's coordinate space.
  f.Self(var___cursor) = cursor;
  // Completes the link in both directions: the player holds its cursor, and the cursor can reach
  // its player.
  InputLib_SetMember(f, cursor, "__player", f.SelfValue());

  f.Self(var___cursor_inverted) = false;
  f.Self(var___mouse_enabled) = true;
  f.Self(var___gyro_gamepad) = none;
  // The axis fields start out different, 1 for x and 0 for y, so the two directions do not share
  // an axis by default.
  f.Self(var___gyro_axis_x) = CValue::Int64(1);
  f.Self(var___gyro_axis_y) = CValue::Int64(0);
  f.Self(var___gyro_sensitivity_x) = INPUT_GYRO_DEFAULT_SENSITIVITY_X;
  f.Self(var___gyro_sensitivity_y) = INPUT_GYRO_DEFAULT_SENSITIVITY_Y;
  // Enabling measures the cursor's coordinate space, so a new player knows
  // its gyro screen size while its gyro stays off.
  InputLib_CallMethod(f, f.SelfValue(), var___gyro_enabled_set, {true});
  // Must follow the call above, which would otherwise leave the gyro switched on. Writing the
  // field directly, not calling the method with false, keeps whatever that call has measured and
  // stored.
  f.Self(var___gyro_enabled) = false;
}
INPUT_SCRIPT_FILE(__input_class_player) {}
