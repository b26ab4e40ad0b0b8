// The names the road summary binds (sum_ for variables, sumfn_ for built-ins,
// sumcall_ for scripts of other parts called by their global names), kept
// apart from the controller's shared list.
// Invariant: the summary's three files take their names from here, and no
// name here is also bound through RoadNames.h.
#pragma once

#include "game/road/RoadKit.h"

#define SUM_VAR(name) \
  inline CVariableBinding sum_##name { #name }
#define SUM_FN(name) \
  inline CFunctionBinding sumfn_##name { #name }
#define SUM_CALL(name) \
  inline CVariableBinding sumcall_##name { #name }

SUM_FN(draw_surface_part);
SUM_FN(surface_set_target);
SUM_FN(surface_reset_target);
SUM_FN(draw_clear_alpha);
SUM_FN(string);
SUM_FN(variable_instance_get);

SUM_CALL(scr_hh_get_dev_name);
SUM_CALL(scr_hh_get_sex);
SUM_CALL(scr_hh_got_perk);
SUM_CALL(scr_ailment_got);
SUM_CALL(scr_save_game);
SUM_CALL(scr_create_gui_effect);
SUM_CALL(scr_skill_tree_add);
SUM_CALL(scr_trigger_road_summary_done);
SUM_CALL(scr_hh_gain_exp);
SUM_CALL(scr_skill_threat_get_color);
SUM_CALL(scr_draw_hh_exp_gain);

// Panel, slide and title line.
SUM_VAR(bg_sprite);
SUM_VAR(w);
SUM_VAR(h);
SUM_VAR(x_in);
SUM_VAR(y_in);
SUM_VAR(y_out);
SUM_VAR(main_mode);
SUM_VAR(tween_in_t);
SUM_VAR(tween_in_time);
SUM_VAR(tween_out_t);
SUM_VAR(tween_out_time);
SUM_VAR(sparkle_t);
SUM_VAR(sparkle_tick);
SUM_VAR(line_sprite_intro_a);
SUM_VAR(line_sprite_intro_b);
SUM_VAR(line_sprite_loop);
SUM_VAR(line_h);
SUM_VAR(line_x);
SUM_VAR(line_y);
SUM_VAR(line_sprite);
SUM_VAR(line_ii);
SUM_VAR(line_iis);
SUM_VAR(line_is);
SUM_VAR(title_x);
SUM_VAR(title_y);
SUM_VAR(title_text);
SUM_VAR(modes);
SUM_VAR(current_mode);
SUM_VAR(mode);
// The graph page.
SUM_VAR(dmg_stats);
SUM_VAR(dmg_stat);
SUM_VAR(dmg_stat_start_x);
SUM_VAR(dmg_stat_end_x);
SUM_VAR(dmg_stat_w);
SUM_VAR(dmg_stat_y_min);
SUM_VAR(dmg_stat_y_max);
SUM_VAR(dmg_stat_start_y);
SUM_VAR(dmg_stat_h);
SUM_VAR(dmg_stat_border_w);
SUM_VAR(dmg_stat_surf_x);
SUM_VAR(dmg_stat_surf_y);
SUM_VAR(dmg_stats_bg_lines);
SUM_VAR(dmg_stats_bg_line_y_spc);
SUM_VAR(dmg_stats_bg_line_x_spc);
SUM_VAR(dmg_stats_text);
SUM_VAR(dmg_stat_surf);
SUM_VAR(dmg_stat_surf_draw_perc);
SUM_VAR(dmg_stat_tween);
SUM_VAR(dmg_stat_tween_t);
SUM_VAR(dmg_stat_tween_time);
SUM_VAR(dmg_stat_entries);
SUM_VAR(dmg_stat_time);
SUM_VAR(dmg_stat_y_percent);
// The events page.
SUM_VAR(ec_mode);
SUM_VAR(ec_goal);
SUM_VAR(ec_current);
SUM_VAR(ec_wait_time);
SUM_VAR(ec_wait_t);
SUM_VAR(ec_normal_sprite);
SUM_VAR(ec_gold_sprite);
SUM_VAR(ec_event_icon_wh);
SUM_VAR(ec_normal_exp);
SUM_VAR(ec_gold_exp);
SUM_VAR(ec_event_icon_tween_t);
SUM_VAR(ec_event_icon_tween_time);
SUM_VAR(ec_icon_spc);
SUM_VAR(ec_icon_start_x);
SUM_VAR(ec_icon_start_y);
SUM_VAR(ec_icon_title_x);
SUM_VAR(ec_icon_title_y);
SUM_VAR(ec_icon_title);
SUM_VAR(ec_exp_title_x);
SUM_VAR(ec_exp_title_y);
SUM_VAR(ec_exp_title);
SUM_VAR(ec_icons_exp);
SUM_VAR(ec_icons_exp_total);
SUM_VAR(ec_icon_sprite);
SUM_VAR(ec_icon_x);
SUM_VAR(ec_icon_y);
SUM_VAR(ec_icon_scale);
SUM_VAR(ec_icon_alpha);
SUM_VAR(ec_gold_ii);
SUM_VAR(ec_gold_is);
SUM_VAR(ec_gold_iis);
SUM_VAR(road_events_cleared);
SUM_VAR(road_event_golden_clear);
// The hitchhiker page.
SUM_VAR(hhe_mode);
SUM_VAR(hhe_intro_t);
SUM_VAR(hhe_intro_time);
SUM_VAR(hhe_count_t);
SUM_VAR(hhe_count_time);
SUM_VAR(hhe_slots);
SUM_VAR(current_hh);
SUM_VAR(hhe_slot);
SUM_VAR(hhe_hh_slot_x);
SUM_VAR(hhe_hh_slot_y_start);
SUM_VAR(hhe_hh_slot_spc);
SUM_VAR(hhe_slot_x);
SUM_VAR(hhe_slot_y);
SUM_VAR(hhe_slot_exp_amount);
SUM_VAR(hhe_slot_exp_amount_goal);
SUM_VAR(hhe_front_seat_bonus);
SUM_VAR(hhe_social_bonus);
SUM_VAR(hhe_dirty_bonus);
SUM_VAR(slots);
SUM_VAR(slot_hh);
SUM_VAR(i);

namespace road_summary {

using namespace road_kit;

// Element i of an array field of self, as a number.
inline double SAt(const CScriptFrame& f, const CVariableBinding& b, int32_t i, double fallback = 0) {
  return AtNum(f, b, i, fallback);
}
inline int32_t Whole(double v) { return v > 0 ? static_cast<int32_t>(v) : 0; }
// The panel's place is the instance's own built-in position.
inline double Pos(const CScriptFrame& f, const char* axis) { return Num(Game_BuiltinVariable(f, axis)); }
inline void SetPos(const CScriptFrame& f, const char* axis, double v) { SetBuiltinVar(f, axis, CValue(v)); }

}  // namespace road_summary
