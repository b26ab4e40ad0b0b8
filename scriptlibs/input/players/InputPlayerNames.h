// The member names of the player and source records and of their methods,
// bound once for every file of the library; the parts that build the
// player's other methods and read its fields include this header.
// Invariant: one binding per name program-wide (inline definitions); the
// library state's member names stay in system/InputState.h.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"
#include "scriptlibs/input/system/InputState.h"

// Class-wide member of both records.

// Source record fields.
QXL_VAR(__source);
QXL_VAR(__gamepad);
QXL_VAR(__name);

// Player record fields, in the constructor's order (`__index` is in InputState.h).
QXL_VAR(__source_array);
QXL_VAR(__verb_state_dict);
QXL_VAR(__chord_state_dict);
QXL_VAR(__last_input_time);
QXL_VAR(__verb_group_state_dict);
QXL_VAR(__vibration_paused);
QXL_VAR(__vibration_strength);
QXL_VAR(__vibration_event_array);
QXL_VAR(__trigger_effect_paused);
QXL_VAR(__trigger_effect_strength);
QXL_VAR(__trigger_intercepted_left);
QXL_VAR(__trigger_intercepted_right);
QXL_VAR(__trigger_effect_left);
QXL_VAR(__trigger_effect_right);
QXL_VAR(__color);
QXL_VAR(__rebind_state);
QXL_VAR(__rebind_start_time);
QXL_VAR(__rebind_success_callback);
QXL_VAR(__rebind_failure_callback);
QXL_VAR(__rebind_source_filter);
QXL_VAR(__rebind_ignore_struct);
QXL_VAR(__rebind_allow_struct);
QXL_VAR(__axis_thresholds_dict);
QXL_VAR(__profiles_dict);
QXL_VAR(__profile_name);
QXL_VAR(__active);
QXL_VAR(__ghost);
QXL_VAR(__gamepad_type_override);
QXL_VAR(__connected);
QXL_VAR(__post_disconnection_tick);
QXL_VAR(__cursor);
QXL_VAR(__cursor_inverted);
QXL_VAR(__mouse_enabled);
QXL_VAR(__gyro_gamepad);
QXL_VAR(__gyro_axis_x);
QXL_VAR(__gyro_axis_y);
QXL_VAR(__gyro_sensitivity_x);
QXL_VAR(__gyro_sensitivity_y);
QXL_VAR(__gyro_screen_width);
QXL_VAR(__gyro_screen_height);
QXL_VAR(__gyro_enabled);

// An axis threshold record.
QXL_VAR(__mini);
QXL_VAR(__maxi);

// Source methods.
QXL_VAR(__is_connected);
QXL_VAR(__equal_to);
QXL_VAR(__scan_for_binding);
QXL_VAR(__validate_binding);

// Player methods, in their binding order.
QXL_VAR(__profile_create);
QXL_VAR(__profile_destroy);
QXL_VAR(__profile_exists);
QXL_VAR(__profile_get_array);
QXL_VAR(__profile_set);
QXL_VAR(__profile_get);
QXL_VAR(__profile_get_auto);
QXL_VAR(__profile_set_auto);
QXL_VAR(__profile_ensure);
QXL_VAR(__profile_reset_bindings);
QXL_VAR(__profile_export);
QXL_VAR(__profile_import);
QXL_VAR(__sources_clear);
QXL_VAR(__source_add);
QXL_VAR(__source_remove);
QXL_VAR(__source_contains);
QXL_VAR(__source_get_gamepad);
QXL_VAR(__sources_any_rebind_allowed_input);
QXL_VAR(__sources_validate_binding);
QXL_VAR(__binding_get);
QXL_VAR(__binding_set);
QXL_VAR(__binding_remove);
QXL_VAR(__binding_reset);
QXL_VAR(__verb_group_ensure);
QXL_VAR(__verb_group_active);
QXL_VAR(__verb_group_is_active);
QXL_VAR(__verb_ensure);
QXL_VAR(__add_complex_verb);
QXL_VAR(__add_chord_state);
QXL_VAR(__axis_threshold_set);
QXL_VAR(__axis_threshold_get);
QXL_VAR(__verb_set);
QXL_VAR(__verb_set_from_virtual);
QXL_VAR(__get_invalid_gamepad_bindings);
QXL_VAR(__reset);
QXL_VAR(__vibration_add_event);
QXL_VAR(__trigger_effect_set);
QXL_VAR(__trigger_effect_pause);
QXL_VAR(__motion_data_get);
QXL_VAR(__gyro_enabled_set);
QXL_VAR(__mouse_enabled_set);
QXL_VAR(__tick);
QXL_VAR(__tick_basic_verbs);
QXL_VAR(__tick_chord_verbs);
QXL_VAR(__tick_vibration);
QXL_VAR(__color_set);
QXL_VAR(__tick_binding_scan);
QXL_VAR(__binding_scan_success);
QXL_VAR(__binding_scan_failure);
