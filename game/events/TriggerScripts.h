// The road-event start and the trigger hooks, for the files of this folder
// and for tests; every one is also bound to its global name.
// Invariant: other parts call these through the global names only.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_trigger_dest_arriving);
QXL_DECLARE_SCRIPT(scr_trigger_dest_arrive);
QXL_DECLARE_SCRIPT(scr_trigger_dest_arrived);
QXL_DECLARE_SCRIPT(scr_trigger_new_day);
QXL_DECLARE_SCRIPT(scr_trigger_sleep);
QXL_DECLARE_SCRIPT(scr_trigger_sleep_start);
QXL_DECLARE_SCRIPT(scr_trigger_work);
QXL_DECLARE_SCRIPT(scr_trigger_road_event_start);
QXL_DECLARE_SCRIPT(scr_trigger_road_event_player_turn_end);
QXL_DECLARE_SCRIPT(scr_trigger_road_event_turn_end);
QXL_DECLARE_SCRIPT(scr_trigger_road_event_clear);
QXL_DECLARE_SCRIPT(scr_trigger_road_event_golden_clear);
QXL_DECLARE_SCRIPT(scr_trigger_road_event_flee);
QXL_DECLARE_SCRIPT(scr_trigger_perfect_attack);
QXL_DECLARE_SCRIPT(scr_trigger_threat_damage);
QXL_DECLARE_SCRIPT(scr_trigger_hh_level_up);
QXL_DECLARE_SCRIPT(scr_trigger_hh_pick_up);
QXL_DECLARE_SCRIPT(scr_trigger_item_buy);
QXL_DECLARE_SCRIPT(scr_trigger_item_fully_consumed);
QXL_DECLARE_SCRIPT(scr_trigger_item_sold);
QXL_DECLARE_SCRIPT(scr_trigger_read_book);
QXL_DECLARE_SCRIPT(scr_trigger_ailment_rotate);
QXL_DECLARE_SCRIPT(scr_trigger_road_start);
QXL_DECLARE_SCRIPT(scr_trigger_road_summary_done);
QXL_DECLARE_SCRIPT(scr_trigger_env_change);
QXL_DECLARE_SCRIPT(scr_trigger_day_status_change);
QXL_DECLARE_SCRIPT(scr_trigger_side_stop_slow_down);
QXL_DECLARE_SCRIPT(scr_trigger_side_stop);
QXL_DECLARE_SCRIPT(scr_trigger_side_stop_leave);
QXL_DECLARE_SCRIPT(scr_trigger_load_screen_done);
QXL_DECLARE_SCRIPT(scr_trigger_car_repair);
QXL_DECLARE_SCRIPT(scr_trigger_any_top_button_activate);
QXL_DECLARE_SCRIPT(scr_trigger_skill_played);
QXL_DECLARE_SCRIPT(scr_create_road_event);
