// The names the skill scripts bind at load. Every binding of this folder
// carries a prefix of its own (sk_ for variables, skfn_ for built-ins,
// skcall_ for scripts of other parts called by their global name), so a file
// of another folder compiled in the same batch never defines it twice.
// Invariant: every skill file takes its bindings from this header.
#pragma once

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"

#define SK_VAR(name) \
  inline CVariableBinding sk_##name { #name }
#define SK_FN(name) \
  inline CFunctionBinding skfn_##name { #name }
#define SK_CALL(name) \
  inline CVariableBinding skcall_##name { #name }
// The global initialiser of a skill script: binds the script's global name.
#define SK_BIND_SCRIPT(name) \
  SK_VAR(name);              \
  QXL_GLOBAL_SCRIPT(name) { Global(sk_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

SK_FN(round);
SK_FN(sprite_get_width);
SK_FN(sprite_get_height);
SK_FN(sprite_get_number);
SK_FN(merge_colour);
SK_FN(draw_set_alpha);
SK_FN(draw_set_font);
SK_FN(draw_rectangle);
SK_FN(draw_triangle);
SK_FN(draw_sprite_part_ext);
SK_FN(string_width);
SK_FN(show_message);

// The skill table.
SK_VAR(skills);
SK_VAR(skill);
SK_VAR(skill_name);
SK_VAR(skill_sprite);
SK_VAR(skill_pattern);
SK_VAR(skill_swift);
SK_VAR(skill_pierce);
SK_VAR(skill_tribe);
SK_VAR(skill_type);
SK_VAR(skill_cost_string);
SK_VAR(skill_threat);
SK_VAR(skill_target);
SK_VAR(skill_target_extra);
SK_VAR(skill_resource_string);
SK_VAR(skill_condition);
SK_VAR(skill_discount);
SK_VAR(skill_amount);
SK_VAR(skill_uses);
SK_VAR(skill_text);
SK_VAR(skill_tree);
SK_VAR(skill_costs);
SK_VAR(skill_cost);
SK_VAR(skill_cost_amount);
SK_VAR(skill_cost_amount_original);
SK_VAR(skill_resources);
SK_VAR(skill_resource);
SK_VAR(skill_resource_amount);
SK_VAR(skill_active_uses);
SK_VAR(skill_single_target);
SK_VAR(player_skills);
SK_VAR(player_skill_id);
SK_VAR(passive_skills);
SK_VAR(passive_skill);
SK_VAR(passive_skill_name);
SK_VAR(passive_skill_desc);
SK_VAR(passive_skill_sprite);
SK_VAR(skill_threat_border_sprite);
SK_VAR(skill_threat_bg_sprite);
SK_VAR(skill_wh);
SK_VAR(skill_wh_patch);
SK_VAR(skill_border_w);
SK_VAR(skill_threat_border_w);
SK_VAR(skill_threat_border_h);
SK_VAR(skill_threat_border_x);
SK_VAR(skill_threat_border_x_patch);
SK_VAR(skill_threat_border_y);
SK_VAR(uses_sprite);
SK_VAR(uses_w);
SK_VAR(uses_h);
SK_VAR(uses_x);
SK_VAR(uses_y_start);
SK_VAR(cost_frame_sprite);
SK_VAR(cost_frame_w);
SK_VAR(cost_effect_sprite);
SK_VAR(cost_effect_ii);
SK_VAR(cost_effect_iis);
SK_VAR(cost_effect_is);
SK_VAR(tc_energy);
SK_VAR(tc_gas);
SK_VAR(tc_money);
SK_VAR(tc_durability);
SK_VAR(tc_all);

// The skill bars (obj_skill_ui).
SK_VAR(skill_bars);
SK_VAR(skill_bar);
SK_VAR(skill_bar_hh);
SK_VAR(skill_bar_hh_slot);
SK_VAR(skill_slots);
SK_VAR(skill_cat);
SK_VAR(skill_uses_max);
SK_VAR(skill_usable);
SK_VAR(skill_used_this_turn);
SK_VAR(skill_hovered);
SK_VAR(skill_hover_t);
SK_VAR(skill_driving_master_emblem);
SK_VAR(skill_extra_threat);
SK_VAR(skill_tribes);
SK_VAR(skill_list_slot);
SK_VAR(skill_list_number);
SK_VAR(skill_list_y);
SK_VAR(skill_list_y_bottom);
SK_VAR(skill_list_entry_h);
SK_VAR(exhausted_skills);
SK_VAR(skill_used);
SK_VAR(skills_used);
SK_VAR(skill_bar_current);
SK_VAR(temp_energy_cost_mod);
SK_VAR(temp_gas_cost_mod);
SK_VAR(temp_durability_cost_mod);
SK_VAR(temp_money_cost_mod);
SK_VAR(last_skill_threat_destroyed);
SK_VAR(mode);

// Fields of other objects the skills read or write.
SK_VAR(active);
SK_VAR(current_skill_tree);
SK_VAR(skill_tree_id);
SK_VAR(hhs);
SK_VAR(hh_max_level);
SK_VAR(hh_skill);
SK_VAR(turn_flash);
SK_VAR(time);
SK_VAR(time_max);
SK_VAR(draw_time);
SK_VAR(wait_mode);
SK_VAR(counter);
SK_VAR(road_type);

// Scripts of other parts, called by their global name (undefined while absent).
SK_CALL(scr_skill_bars_update);
SK_CALL(scr_skill_ui_reload_skills);
SK_CALL(scr_skill_ui_calc_wheel_w);
SK_CALL(scr_journal_set_active_skill_tree);
SK_CALL(scr_upgrade_get_id);
SK_CALL(scr_upgrade_got);
SK_CALL(scr_got_trait);
SK_CALL(scr_trait_get_id);
SK_CALL(scr_trait_gain);
SK_CALL(scr_create_floating_text_effect);
SK_CALL(scr_create_passive_effect_flash_trait);
SK_CALL(scr_create_passive_effect_flash_upgrade);
SK_CALL(scr_sfx_play);
SK_CALL(scr_skill_stat_adjust_cost);
SK_CALL(scr_skill_stat_adjust_cost_multipliers);
SK_CALL(scr_stat_change);
SK_CALL(scr_ailment_got);
SK_CALL(scr_ailment_cure);
SK_CALL(scr_ailment_add);
SK_CALL(scr_hh_got_perk);
SK_CALL(scr_road_event_add_armor);
SK_CALL(scr_quest_objective_progress);

// Text of a value (empty for a value that is not a text).
inline std::string Skill_TextOf(const CValue& v) { return v.Text() != nullptr ? std::string(v.Text()) : std::string(); }
// Characters of a text (UTF-8 code points), as string_length counts them.
inline int32_t Skill_Characters(const CValue& v) {
  int32_t n = 0;
  for (const char* c = v.Text(); c != nullptr && *c != 0; ++c) n += (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
  return n;
}

// Game_CallByName with the self of a with block (a script "run as" an object).
inline CValue Skill_CallByNameAs(const CWith& w, const CVariableBinding& name, CArgs args = {}) {
  CValue result;
  CScriptFrame inner(Script_Instance(w.Self()), Script_Instance(w.Other()), &result.v, 0, nullptr, "with", 0);
  return Game_CallByName(inner, name, args);
}

// A number answered by another part, or `fallback` while it answers none. An
// asset or instance reference counts as its index (asset_get_index answers one).
inline double Skill_Number(const CValue& v, double fallback) {
  const uint32_t kind = v.Kind();
  if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL || kind == VALUE_REF) {
    return v.Real();
  }
  return fallback;
}

// Special skills: the road event's threat row and flight, the run's state.
SK_FN(choose);
SK_VAR(threat);
SK_VAR(threat_target);
SK_VAR(threat_status);
SK_VAR(threat_attacking);
SK_VAR(threat_dead);
SK_VAR(armor);
SK_VAR(flee_mode);
SK_VAR(free_escape);
SK_VAR(step_on_it_escape);
SK_VAR(shatter_gambler);
SK_VAR(ailments);
SK_VAR(tired_stacks);
SK_VAR(upg_id);
SK_VAR(road_env);
SK_VAR(item);
SK_VAR(skill_bar_sleeping);
SK_VAR(idiot_resource);
SK_VAR(sing_along_active);
SK_CALL(scr_threat_shatter_start);
SK_CALL(scr_threat_shatter);
SK_CALL(scr_road_event_add_threat);
SK_CALL(scr_road_event_select_attackers);
SK_CALL(scr_road_event_do_wheel_effect);
SK_CALL(scr_road_event_threat_hit_effect);
SK_CALL(scr_road_event_threat_death_effect);
SK_CALL(scr_re_sound_threat_disappear);
SK_CALL(scr_ailment_cure_all);
SK_CALL(scr_ailment_cure_random_negative);
SK_CALL(scr_item_get_id);
SK_CALL(scr_item_get_price);
SK_CALL(scr_item_trunk_remove);
SK_CALL(scr_gb_add_item);
SK_CALL(scr_trunk_get_random_item_tag);

// Card drawing.
SK_CALL(scr_skill_threat_get_color);
SK_CALL(scr_skill_threat_get_note_sprite);
SK_CALL(scr_skill_threat_get_note_icon_sprite);
SK_CALL(scr_threat_get_icon_status);
SK_CALL(scr_draw_threat_pattern);
SK_CALL(scr_get_crafty_pattern);

// Skill trees, skill points and passive skills.
SK_VAR(skill_trees);
SK_VAR(skill_tree_name);
SK_VAR(skill_tree_letter);
SK_VAR(skill_tree_icon);
SK_VAR(skill_tree_icon_big);
SK_VAR(skill_tree_tab_sprite);
SK_VAR(skill_tree_mastery_trait);
SK_VAR(skill_tree_skills);
SK_VAR(skill_tree_skill_string);
SK_VAR(skill_id);
SK_VAR(skill_x);
SK_VAR(skill_y);
SK_VAR(skill_req);
SK_VAR(skill_points);
SK_VAR(slots);
SK_VAR(slot_hh);
SK_VAR(slot_level);
SK_VAR(slot_perks);
SK_VAR(road_t_inc_base);
SK_VAR(road_t_inc_convict);
SK_CALL(scr_queue_add_entry);
SK_CALL(scr_trait_get_dev_name);
SK_CALL(scr_create_skill_point_effect);
SK_CALL(scr_upgrade_install);
SK_CALL(scr_upgrade_uninstall);
SK_CALL(scr_hh_get_dev_name);
SK_CALL(scr_hh_add_perk);
SK_CALL(scr_map_add_hiker_paths);
