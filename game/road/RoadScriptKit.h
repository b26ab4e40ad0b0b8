// What the road scripts (costs and times, the per-road environment lists,
// the road-type changes) share: their own bindings (rs_ for variables,
// rsfn_ for built-ins, rscall_ for scripts called by their global names, rsbind_
// for the global names their own scripts are bound to), kept apart from the
// controller's so no binding is defined twice in a unity batch.
// Invariant: every script reaches another object through road_kit's readers,
// so a missing object reads as undefined instead of raising.
#pragma once

#include "game/road/RoadKit.h"

#define RS_VAR(name) \
  inline CVariableBinding rs_##name { #name }
#define RS_FN(name) \
  inline CFunctionBinding rsfn_##name { #name }
#define RS_CALL(name) \
  inline CVariableBinding rscall_##name { #name }
// The global initialiser of a road script: binds the script's global name.
#define RS_BIND_SCRIPT(name)                    \
  inline CVariableBinding rsbind_##name{#name}; \
  QXL_GLOBAL_SCRIPT(name) { Global(rsbind_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

RS_FN(floor);
RS_FN(instance_find);
RS_FN(string);
RS_FN(string_copy);
RS_FN(show_debug_message);

RS_VAR(road_length);
RS_VAR(gas_road_drain_base);
RS_VAR(time_tick_normal);
RS_VAR(time_minute_inc);
RS_VAR(time_hour);
RS_VAR(time_minute);
RS_VAR(day);
RS_VAR(month);
RS_VAR(day_max);
RS_VAR(month_start_day);
RS_VAR(day_name);
RS_VAR(month_name);
RS_VAR(road_type);
RS_VAR(road_types);
RS_VAR(road_env);
RS_VAR(road_t_inc_base);
RS_VAR(initialized);
RS_VAR(rta_active);
RS_VAR(rta_active_t);
RS_VAR(road_buffs);
RS_VAR(rb_type);
RS_VAR(rb_upg_id);
RS_VAR(active_rb);
RS_VAR(active_road_buffs);
RS_VAR(road_envs);
RS_VAR(road_env_changes);
RS_VAR(road_env_change);
RS_VAR(road_env_change_pos);
RS_VAR(road_env_change_point);
RS_VAR(road_env_change_water);
RS_VAR(bg_layers);
RS_VAR(bg_layer_has_surf);
RS_VAR(bg_layer_surf);
RS_VAR(rt_changes);
RS_VAR(rt_change);
RS_VAR(rt_change_pos);
RS_VAR(rt_change_done);
RS_VAR(road_part_right);
RS_VAR(rp_sprite);
RS_VAR(ROAD_SPEED_MULTIPLIER);

RS_CALL(scr_upgrade_get_id);
RS_CALL(scr_upgrade_got);
RS_CALL(scr_upgrade_get_stat);
RS_CALL(scr_upgrade_get_amount);
RS_CALL(scr_stat_strings_update);
RS_CALL(scr_road_calc_time);
RS_CALL(scr_road_buffs_update);
RS_CALL(scr_sound_tire_condition_change);
RS_CALL(scr_got_trait);
RS_CALL(scr_trait_get_id);
RS_CALL(scr_stat_change);
RS_CALL(scr_create_passive_effect_flash_trait);
RS_CALL(scr_trigger_env_change);
RS_CALL(scr_hh_got_perk);
RS_CALL(scr_ailment_add);
RS_CALL(scr_passive_skill_get_id);
RS_CALL(scr_create_passive_effect_flash_passive_skill);
RS_CALL(scr_bg_railing_change);
RS_CALL(scr_road_event_deck_setup);
RS_CALL(scr_introspection_deck_update);
RS_CALL(scr_banter_deck_shuffle);

// Road loading.
RS_VAR(road_id);
RS_VAR(pixels_per_second);
RS_VAR(car_pos_max);
RS_VAR(road_time);
RS_VAR(road_done_industry);
RS_VAR(road_gas_cost);
RS_VAR(road_gas_drained);
RS_VAR(pee_breaks_max);
RS_VAR(road_length_km);
RS_VAR(road_signs);
RS_VAR(hh_road_sign);
RS_VAR(max_banters);
RS_VAR(env_changes);
RS_VAR(env_change_done);
RS_VAR(introspections_this_road);
RS_VAR(road_sign);
RS_VAR(road_sign_x);
RS_VAR(road_sign_world_x);
RS_VAR(road_sign_id);
RS_VAR(road_sign_dead);
RS_VAR(road_sign_done);
RS_VAR(road_sign_draw);
RS_VAR(road_sign_world_draw);
RS_VAR(road_sign_world_draw_x);
RS_VAR(road_events_cleared);
RS_VAR(counter);
RS_VAR(road_dest_start);
RS_VAR(road_dest_goal);
RS_VAR(road_side_stops);
RS_VAR(road_side_stop_id);
RS_VAR(road_side_stop_pos);
RS_VAR(road_type_changes);
RS_VAR(road_start_road_type);
RS_VAR(road_end_road_type);
RS_VAR(road_type_change);
RS_VAR(road_type_change_pos);
RS_VAR(dest_bgset);
RS_VAR(dest_coast);
RS_VAR(reverse_mode);
RS_VAR(dest_selected);
RS_VAR(special_dest);
RS_VAR(bgset_env);
RS_VAR(roads);
RS_VAR(RACING);
RS_FN(irandom);
RS_FN(choose);
RS_CALL(scr_road_log_reset);
RS_CALL(scr_road_calc_gas_cost);
RS_CALL(scr_hh_get_new);
RS_CALL(scr_hh_get_id);
RS_CALL(scr_road_type_change_add);
RS_CALL(scr_bg_queue_env);
RS_CALL(scr_bg_queue_bgset);
RS_CALL(scr_bg_queue_specific);
RS_CALL(scr_bg_get_id);
RS_CALL(scr_bgset_get_id);
RS_CALL(scr_bgset_get_env);

// Road-event start and threat strings.
RS_VAR(road_mode);
RS_VAR(road_event_delay_t);
RS_VAR(upcoming_road_event_id);
RS_VAR(road_event_delay_time);
RS_VAR(road_event_delay_time_base);
RS_VAR(enemies);
RS_VAR(enemy_name);
RS_VAR(enemy_rt);
RS_VAR(enemy_level);
RS_VAR(enemy_pattern);
RS_VAR(text);
RS_VAR(w);
RS_VAR(tween_time);
RS_VAR(goal_x);
RS_VAR(ws_w);
RS_FN(string_upper);
RS_FN(string_width);
RS_FN(draw_set_font);
RS_FN(instance_destroy);
RS_FN(variable_instance_exists);
RS_CALL(scr_close_car_menu);
RS_CALL(scr_top_close_button_right_deactivate);
RS_CALL(scr_road_event_deck_draw);
RS_CALL(scr_sfx_play);

namespace road_scripts {

using namespace road_kit;

// A field of an object's first instance; undefined without one, or when the
// instance never set it (maps and run records of other scenes lack fields).
inline CValue Field(const CScriptFrame& f, const char* object, const CVariableBinding& b) {
  if (!road_kit::Exists(f, object)) return CValue();
  const CValue inst = f.Call(rsfn_instance_find, {road_kit::Obj(f, object), CValue(0)});
  if (!f.Call(rfn_variable_instance_exists, {inst, CValue(b.m_binding.name)}).Bool()) return CValue();
  return f.Of(inst, b).Get();
}
// The same as a number.
inline double ReadNum(const CScriptFrame& f, const char* object, const CVariableBinding& b, double fallback = 0) {
  return Num(Field(f, object, b), fallback);
}
// Element i of an array field of an object's first instance.
inline CValue ReadAt(const CScriptFrame& f, const char* object, const CVariableBinding& b, int32_t i) {
  const CValue a = Field(f, object, b);
  return (i >= 0 && i < a.Length()) ? a[i] : CValue();
}
inline std::string Text(const CScriptFrame& f, const CValue& v) { return Game_TextOf(f.Call(rsfn_string, {v})); }
inline bool Same(const CValue& a, const CValue& b) {
  const char* at = a.Text();
  const char* bt = b.Text();
  if (at != nullptr || bt != nullptr) return at != nullptr && bt != nullptr && std::strcmp(at, bt) == 0;
  return IsNumber(a) && IsNumber(b) && a.Real() == b.Real();
}

}  // namespace road_scripts
