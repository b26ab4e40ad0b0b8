// The road scripts other files and tests call directly (each is defined
// once, in its script file, which also binds its global name).
// Invariant: declarations only; nothing here holds state.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

// Lets C++ code name the road scripts as functions and call them without looking up their global
// names, as scr_setup_road_controller does with scr_road_initialize. The same scripts can also be
// reached through their bound global names.
QXL_DECLARE_SCRIPT(scr_road_log_reset);
QXL_DECLARE_SCRIPT(scr_road_log_stat_change);
QXL_DECLARE_SCRIPT(scr_road_summary_store_log);
// Needs the road controller as self and the row of the side-stop table as its first argument.
QXL_DECLARE_SCRIPT(scr_load_side_stop);
QXL_DECLARE_SCRIPT(scr_create_side_stop_sign);
QXL_DECLARE_SCRIPT(scr_road_calc_time);
QXL_DECLARE_SCRIPT(scr_road_calc_gas_cost);
QXL_DECLARE_SCRIPT(scr_road_get_time_string);
QXL_DECLARE_SCRIPT(scr_road_calc_est_time_of_arrival);
QXL_DECLARE_SCRIPT(scr_road_buffs_update);
QXL_DECLARE_SCRIPT(scr_road_buffs_get_cost_mod);
QXL_DECLARE_SCRIPT(scr_road_add_env_change);
QXL_DECLARE_SCRIPT(scr_road_add_env);
// scr_road_initialize calls this directly, once the layers, scenery and preset environment changes
// are in place.
QXL_DECLARE_SCRIPT(scr_road_bg_setup);
QXL_DECLARE_SCRIPT(scr_road_type_change_add);
QXL_DECLARE_SCRIPT(scr_road_type_change);
QXL_DECLARE_SCRIPT(scr_road_type_get_icon);
QXL_DECLARE_SCRIPT(scr_road_type_get_id);
QXL_DECLARE_SCRIPT(scr_road_load);
QXL_DECLARE_SCRIPT(scr_road_controller_start_road_event);
QXL_DECLARE_SCRIPT(scr_road_type_get_threat_string);
// The saved-run path reaches this and the background variant by global name, and makes the results
// persistent.
QXL_DECLARE_SCRIPT(scr_create_road_temp_object);
QXL_DECLARE_SCRIPT(scr_create_temp_bg_object);
QXL_DECLARE_SCRIPT(scr_create_road_info);
QXL_DECLARE_SCRIPT(scr_delete_road_info);
// Creates the controller and then runs scr_road_initialize on it, so callers starting a scene need
// only this one.
QXL_DECLARE_SCRIPT(scr_setup_road_controller);
QXL_DECLARE_SCRIPT(scr_road_initialize);
// Does nothing until the controller has a part count above zero and a position for each part.
QXL_DECLARE_SCRIPT(scr_road_parts_clean_up);
QXL_DECLARE_SCRIPT(scr_road_start);
QXL_DECLARE_SCRIPT(scr_side_stop_exit);
QXL_DECLARE_SCRIPT(scr_side_stop_add_building);
QXL_DECLARE_SCRIPT(scr_road_dest_back_to_normal);
QXL_DECLARE_SCRIPT(scr_road_stop_instance_calc_x);
QXL_DECLARE_SCRIPT(scr_road_hh_calc_x_start);
QXL_DECLARE_SCRIPT(scr_road_warning_start);
QXL_DECLARE_SCRIPT(scr_road_y_tween);
QXL_DECLARE_SCRIPT(scr_road_y_tween_time);
QXL_DECLARE_SCRIPT(scr_road_info_update_dest_icons);
QXL_DECLARE_SCRIPT(scr_race_start_countdown);
QXL_DECLARE_SCRIPT(scr_race_take_off);
QXL_DECLARE_SCRIPT(scr_race_complete);
QXL_DECLARE_SCRIPT(scr_race_create_temp_objects);
QXL_DECLARE_SCRIPT(scr_play_race_yelp);
QXL_DECLARE_SCRIPT(scr_road_controller_draw_interact_glow);
QXL_DECLARE_SCRIPT(scr_road_controller_draw_rain);
QXL_DECLARE_SCRIPT(scr_road_bg_update_layer);
// Scripts of other parts these call directly.
QXL_DECLARE_SCRIPT(scr_tween_in_lin);
QXL_DECLARE_SCRIPT(scr_tween_in_out_sin);
QXL_DECLARE_SCRIPT(scr_string_get_tags_arr);
