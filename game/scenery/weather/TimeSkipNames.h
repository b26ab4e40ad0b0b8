// The names the time skip and the night in the car bind at load: the skip
// object's own fields, fields of other objects that no shared header names
// yet, and the scripts of other parts they call by their global names.
// Invariant: every binding here carries the skip_ prefix, so a later shared
// declaration of the same field never meets it in a unity batch.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/stats/StatsNames.h"

#define SKIP_VAR(name) \
  inline CVariableBinding skip_##name { #name }
#define SKIP_CALL(name) \
  inline CVariableBinding skip_call_##name { #name }

SKIP_VAR(mode);
SKIP_VAR(time_mode);
SKIP_VAR(goal_day);
SKIP_VAR(goal_hour);
SKIP_VAR(goal_minute);
SKIP_VAR(goal_run_minute);
SKIP_VAR(is_night_before);
SKIP_VAR(bg_alpha);
SKIP_VAR(bg_col);
SKIP_VAR(bg_fade_t);
SKIP_VAR(bg_fade_time);
SKIP_VAR(text_alpha);
SKIP_VAR(text_col);
SKIP_VAR(text_x);
SKIP_VAR(text_y);
SKIP_VAR(draw_string);
SKIP_VAR(text_fade_t);
SKIP_VAR(text_fade_time);
SKIP_VAR(time_line_w);
SKIP_VAR(time_line_y);
SKIP_VAR(time_line_x1);
SKIP_VAR(time_line_x2);
SKIP_VAR(time_line_marker_sprite);
SKIP_VAR(time_line_marker_x);
SKIP_VAR(time_line_marker_perc);
SKIP_VAR(time_line_marker_ii);
SKIP_VAR(beep_t);
SKIP_VAR(beep_tick);
SKIP_VAR(work_energy_cost);
SKIP_VAR(work_pay);
SKIP_VAR(work_id);
SKIP_VAR(started_work_drunk);
SKIP_VAR(started_work_high);
SKIP_VAR(book_id);
SKIP_VAR(book_complete);
SKIP_VAR(world_tent);
SKIP_VAR(dest_current);
SKIP_VAR(dest_type);
SKIP_VAR(ii);
SKIP_VAR(loop);

SKIP_CALL(scr_trigger_sleep);
SKIP_CALL(scr_trigger_sleep_start);
SKIP_CALL(scr_trigger_work);
SKIP_CALL(scr_trigger_read_book);
SKIP_CALL(scr_sound_pc_change_mode);
SKIP_CALL(scr_gain_skill_point);
SKIP_CALL(scr_work_get_id);
SKIP_CALL(scr_ending_get_id);
SKIP_CALL(scr_create_ending);
SKIP_CALL(scr_item_get_id);
SKIP_CALL(scr_item_got);
SKIP_CALL(scr_item_get_dev_name);
SKIP_CALL(scr_save_game);
SKIP_CALL(scr_env_get_lut);
SKIP_CALL(scr_change_env_lut);
SKIP_CALL(scr_create_road_temp_object);
SKIP_CALL(scr_road_event_enemy_get_id);
SKIP_CALL(scr_create_road_event);
SKIP_CALL(scr_pass_time);
SKIP_CALL(scr_stat_change);
SKIP_CALL(scr_percent_chance);

// The skip's text font (the interface's text font), by index.
constexpr int kFontTimeSkip = 44;
