// The road scripts other files and tests call directly (each is defined
// once, in its script file, which also binds its global name).
// Invariant: declarations only; nothing here holds state.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_road_log_reset);
QXL_DECLARE_SCRIPT(scr_road_log_stat_change);
QXL_DECLARE_SCRIPT(scr_road_summary_store_log);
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
QXL_DECLARE_SCRIPT(scr_road_bg_setup);
QXL_DECLARE_SCRIPT(scr_road_type_change_add);
QXL_DECLARE_SCRIPT(scr_road_type_change);
QXL_DECLARE_SCRIPT(scr_road_type_get_icon);
QXL_DECLARE_SCRIPT(scr_road_type_get_id);
QXL_DECLARE_SCRIPT(scr_road_load);
QXL_DECLARE_SCRIPT(scr_road_controller_start_road_event);
QXL_DECLARE_SCRIPT(scr_road_type_get_threat_string);
QXL_DECLARE_SCRIPT(scr_create_road_temp_object);
QXL_DECLARE_SCRIPT(scr_create_temp_bg_object);
QXL_DECLARE_SCRIPT(scr_create_road_info);
QXL_DECLARE_SCRIPT(scr_delete_road_info);
