// What the loaders of a saved run and of the settings share: their bindings
// (ldr_ variables, ldrfn_ built-ins, ldrcall_ scripts reached by global name),
// reads with a default that never fail on a missing key, loop bounds that a
// hand-edited file cannot stretch for ever, and a with-block's self as a frame.
// Invariant: nothing here opens or closes the INI; the caller has it open, and
// a read with none open is the engine's own error.
#pragma once

#include <cmath>
#include <string>

#include "engine/platform/Console.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/saving/SaveKit.h"

#define LDR_VAR(name) \
  inline CVariableBinding ldr_##name { #name }
#define LDR_FN(name) QXL_FUNCTION_NAMED(ldrfn_##name, #name)
#define LDR_CALL(name) \
  inline CVariableBinding ldrcall_##name { #name }
// Binds a loader to its global name when the game starts.
#define LDR_BIND_SCRIPT(name)                    \
  inline CVariableBinding ldrbind_##name{#name}; \
  QXL_GLOBAL_SCRIPT(name) { Global(ldrbind_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

LDR_FN(path_add);
LDR_FN(path_add_point);
LDR_FN(path_set_precision);
LDR_FN(path_set_kind);
LDR_FN(path_set_closed);
LDR_FN(path_get_length);
LDR_FN(path_get_x);
LDR_FN(path_get_y);
LDR_FN(path_get_number);
LDR_FN(path_get_point_x);
LDR_FN(path_get_point_y);
LDR_FN(instance_create_depth);
LDR_FN(variable_instance_set);
LDR_FN(variable_instance_get);
LDR_FN(sprite_add);
LDR_FN(sprite_get_number);
LDR_FN(asset_get_index);
LDR_FN(audio_play_sound_on);
LDR_FN(audio_sound_set_track_position);
LDR_FN(audio_pause_sound);
LDR_FN(audio_sound_gain);
LDR_FN(window_set_fullscreen);
LDR_FN(window_enable_borderless_fullscreen);
LDR_FN(show_debug_message);

// The variables the loaders read and write, by their names in the game.
LDR_VAR(ROAD_LENGTH_MULTIPLIER);
LDR_VAR(DEST_ID);
LDR_VAR(MAP_DEST_ID);
LDR_VAR(MAP_LAST_DEST_ID);
LDR_VAR(ROADS_DONE);
LDR_VAR(CURRENT_CAR);
LDR_VAR(STREAMER_MODE);
LDR_VAR(forests);
LDR_VAR(cities);
LDR_VAR(rivers);
LDR_VAR(dest_current);
LDR_VAR(destinations);
LDR_VAR(dest_is_goal);
LDR_VAR(dest_is_sidestop);
LDR_VAR(dest_part);
LDR_VAR(dest_name);
LDR_VAR(dest_type);
LDR_VAR(dest_id);
LDR_VAR(dest_x);
LDR_VAR(dest_y);
LDR_VAR(dest_hidden);
LDR_VAR(dest_exists);
LDR_VAR(dest_road_type);
LDR_VAR(dest_map_text);
LDR_VAR(dest_env);
LDR_VAR(dest_bgset);
LDR_VAR(dest_coast);
LDR_VAR(dest_draw);
LDR_VAR(dest_paths);
LDR_VAR(dest_paths_back);
LDR_VAR(dest_pins);
LDR_VAR(dest_available);
LDR_VAR(dest_sprite);
LDR_VAR(dest_options);
LDR_VAR(special_dests);
LDR_VAR(special_dest);
LDR_VAR(roads);
LDR_VAR(road_dest_start);
LDR_VAR(road_dest_goal);
LDR_VAR(road_name);
LDR_VAR(road_dmin);
LDR_VAR(road_dmax);
LDR_VAR(road_hidden);
LDR_VAR(road_industry);
LDR_VAR(road_path);
LDR_VAR(road_length);
LDR_VAR(road_length_km);
LDR_VAR(road_side_stops);
LDR_VAR(road_env_changes);
LDR_VAR(road_env_change);
LDR_VAR(road_env_change_pos);
LDR_VAR(road_env_change_point);
LDR_VAR(road_env_change_water);
LDR_VAR(road_type_changes);
LDR_VAR(road_type_change);
LDR_VAR(road_type_change_point);
LDR_VAR(road_type_change_pos);
LDR_VAR(road_start_road_type);
LDR_VAR(road_end_road_type);
LDR_VAR(road_exists);
LDR_VAR(road_sub_paths);
LDR_VAR(road_type_main);
LDR_VAR(road_type_main_id);
LDR_VAR(road_type_second);
LDR_VAR(road_type_second_id);
LDR_VAR(road_highlight);
LDR_VAR(dest_path);
LDR_VAR(dest_path_goal);
LDR_VAR(dest_path_road_id);
LDR_VAR(dest_path_back);
LDR_VAR(dest_path_back_goal);
LDR_VAR(dest_path_back_road_id);
LDR_VAR(road_left);
LDR_VAR(road_right);
LDR_VAR(road_top);
LDR_VAR(road_bottom);
LDR_VAR(road_draw);
LDR_VAR(mountain_road);
LDR_VAR(ic_legend_icons);
LDR_VAR(ic_legend_expanded);
LDR_VAR(ic_legend_icon_active);
LDR_VAR(ic_legend_y);
LDR_VAR(ic_legend_y_expanded);
LDR_VAR(ic_legend_y_collapsed);
LDR_VAR(pen_marker_sprite);
LDR_VAR(grid_w);
LDR_VAR(grid_w_extra);
LDR_VAR(map_done);
LDR_VAR(weather);
LDR_VAR(bg_strips);
LDR_VAR(bg_strip_id);
LDR_VAR(bg_strip_set_x);
LDR_VAR(tmp_objects);
LDR_VAR(tmp_object_sprite);
LDR_VAR(tmp_object_x);
LDR_VAR(tmp_object_y);
LDR_VAR(tmp_object_front);
LDR_VAR(tmp_object_way_back);
LDR_VAR(tmp_object_loop);
LDR_VAR(tmp_bg_objects);
LDR_VAR(tmp_bg_object_sprite);
LDR_VAR(tmp_bg_object_x);
LDR_VAR(tmp_bg_object_y);
LDR_VAR(tmp_bg_object_layer);
LDR_VAR(tmp_bg_object_loop);
LDR_VAR(pause_traffic);
LDR_VAR(create_race_controller);
LDR_VAR(race_controller_ready);
LDR_VAR(race_controller_complete);
LDR_VAR(create_festival_controller);
LDR_VAR(festival_controller_ticket_used);
LDR_VAR(day);
LDR_VAR(month);
LDR_VAR(time_hour);
LDR_VAR(time_minute);
LDR_VAR(day_status);
LDR_VAR(rw_portrait_current);
LDR_VAR(rw_portrait);
LDR_VAR(player_sprite);
LDR_VAR(road_level);
LDR_VAR(start_day);
LDR_VAR(day_name);
LDR_VAR(month_name);
LDR_VAR(current_day_name);
LDR_VAR(current_month_name);
LDR_VAR(dusk_hour);
LDR_VAR(dawn_hour);
LDR_VAR(time_t);
LDR_VAR(time_tick);
LDR_VAR(time_minute_inc);
LDR_VAR(dusk_intensity);
LDR_VAR(night_intensity);
LDR_VAR(skill_points);
LDR_VAR(traits);
LDR_VAR(trait);
LDR_VAR(skill_uses);
LDR_VAR(skill_active_uses);
LDR_VAR(ailments);
LDR_VAR(ailment);
LDR_VAR(ailment_timer);
LDR_VAR(ailment_timer_max);
LDR_VAR(ailment_tween_in);
LDR_VAR(ailment_tween_t);
LDR_VAR(ailment_alpha);
LDR_VAR(ailment_scale);
LDR_VAR(rotate_screen);
LDR_VAR(wasted);
LDR_VAR(high);
LDR_VAR(tired_stacks);
LDR_VAR(energy_max);
LDR_VAR(energy_max_normal);
LDR_VAR(upg_slots);
LDR_VAR(upg_id);
LDR_VAR(money);
LDR_VAR(gas);
LDR_VAR(energy);
LDR_VAR(car_health);
LDR_VAR(money_draw);
LDR_VAR(counter);
LDR_VAR(counter_meta);
LDR_VAR(memories);
LDR_VAR(memory);
LDR_VAR(car_wears);
LDR_VAR(car_wear);
LDR_VAR(car_wear_alpha_current);
LDR_VAR(car_wear_sprites);
LDR_VAR(car_wear_alpha);
LDR_VAR(introspection_discard_pile);
LDR_VAR(introspection_deck);
LDR_VAR(add);
LDR_VAR(add_from_tag);
LDR_VAR(playlist_length);
LDR_VAR(playlist_track);
LDR_VAR(playing);
LDR_VAR(paused);
LDR_VAR(current_track);
LDR_VAR(music_playing);
LDR_VAR(music_emitter);
LDR_VAR(playlist_exists);
LDR_VAR(song_groups_unlocked);
LDR_VAR(song_group_name);
LDR_VAR(audio_buses);
LDR_VAR(music_bus_id);
LDR_VAR(audio_bus_settings_volume);
LDR_VAR(current_lut_map);
LDR_VAR(lut_maps);
LDR_VAR(ready_to_race);
LDR_VAR(race_complete);
LDR_VAR(race_number_draw);
LDR_VAR(ticket_used);
LDR_VAR(ticket_gate_index);
LDR_VAR(car_pos_max);
LDR_VAR(next_dest_option_sprite);
LDR_VAR(next_dest_option_iis);
LDR_VAR(next_dest_option_ii);
LDR_VAR(road_t);
LDR_VAR(road_signs);
LDR_VAR(road_sign_done);
LDR_VAR(road_sign);
LDR_VAR(road_sign_x);
LDR_VAR(road_sign_id);
LDR_VAR(road_sign_world_x);
LDR_VAR(road_sign_draw);
LDR_VAR(speed_signs);
LDR_VAR(speed_sign_value);
LDR_VAR(car_pos);
LDR_VAR(sss_icons);
LDR_VAR(side_stop_option);
LDR_VAR(side_stop_options);
LDR_VAR(sss_icon);
LDR_VAR(option_ss_icon);

// Scripts of other parts, called through their global names when bound.
LDR_CALL(scr_map_setup);
LDR_CALL(scr_dest_get_id);
LDR_CALL(scr_map_dist_calc_km);
LDR_CALL(scr_map_road_add_sub_path);
LDR_CALL(scr_map_get_road_type_id);
LDR_CALL(scr_map_road_create_travellers);
LDR_CALL(scr_map_road_create_travellers_pos);
LDR_CALL(scr_map_dests_update_icon_string);
LDR_CALL(scr_map_save_pen_marker_sprite);
LDR_CALL(scr_bg_get_id);
LDR_CALL(scr_is_night);
LDR_CALL(scr_trait_get_id);
LDR_CALL(scr_got_trait);
LDR_CALL(scr_ailment_get_id);
LDR_CALL(scr_change_car_id);
LDR_CALL(scr_upgrade_get_id);
LDR_CALL(scr_upgrade_install);
LDR_CALL(scr_rc_calc_money);
LDR_CALL(scr_stats_copy_from_meta);
LDR_CALL(scr_introspection_get_id);
LDR_CALL(scr_music_get_id);
LDR_CALL(scr_music_get_track);
LDR_CALL(scr_update_music_list);
LDR_CALL(scr_music_disable_cds);
LDR_CALL(scr_steam_stat_set);
LDR_CALL(scr_sound_ambience_change);
LDR_CALL(scr_sound_ambience_get_asset);
LDR_CALL(scr_destination_option_get_id);

namespace load_kit {

using save_kit::CallScript;
using save_kit::Exists;
using save_kit::Flag;
using save_kit::G;
using save_kit::IsNumber;
using save_kit::Key;
using save_kit::Num;
using save_kit::Obj;
using save_kit::ReadReal;
using save_kit::ReadText;

// A number read as a flag: true above 0.5.
inline bool On(double v) { return v > 0.5; }

// The bound of a loop over a count read from the file. Passes run for every
// whole index below it (2.5 gives three, -1 none); a wild number is held to
// kMaxPasses so that a damaged file cannot run a loop for ever.
constexpr double kMaxPasses = 1000;
inline double Passes(double bound) {
  if (!(bound > 0)) return 0;
  return bound < kMaxPasses ? bound : kMaxPasses;
}

// Element i of an array value; undefined past its end.
inline CValue At(const CValue& a, int i) { return i >= 0 && i < a.Length() ? a[i] : CValue(); }

// A whole index into a list of `size` entries, or -1 when the number names none.
inline int IndexIn(double v, double size) {
  if (!(v >= 0) || !(v < size) || v != std::floor(v)) return -1;
  return int(v);
}

// An engine variable of an instance (image_index, image_blend, ...).
inline void SetBuiltin(const CScriptFrame& f, const CValue& target, const char* name, const CValue& v) {
  f.Call(ldrfn_variable_instance_set, {target, CValue(name), v});
}

// A variable of an instance that its owner may not have set: undefined then.
inline CValue Field(const CScriptFrame& f, const CValue& target, const char* name) {
  return f.Call(ldrfn_variable_instance_get, {target, CValue(name)});
}

// A line on the error console for a save that does not fit the game.
inline void Report(const std::string& line) { Platform_ConsolePrintf(PlatformConsole::Error, "%s\n", line.c_str()); }

// Runs body(frame) with the with-block's self and other as the frame's own,
// so that scripts called from it work on that instance.
template <class Body>
void AsSelf(const CWith& w, Body&& body) {
  CValue result;
  CScriptFrame inner(Script_Instance(w.Self()), Script_Instance(w.Other()), &result.v, 0, nullptr, "with", 0);
  body(static_cast<const CScriptFrame&>(inner));
}

}  // namespace load_kit
