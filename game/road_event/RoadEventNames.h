// The names the encounter scripts bind at load. Every binding of this folder
// carries a prefix of its own (re_ for variables, refn_ for built-ins,
// recall_ for scripts of other parts called by their global name), so a file
// of another folder compiled in the same batch never defines it twice.
// Invariant: every encounter file takes its bindings from this header.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GamePlaceholder.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

// Creates the shared objects through which the encounter scripts reach the engine by name: one
// macro each for variables, built-in functions and scripts called through a global. A macro turns
// its argument both into the C++ identifier and into the text the engine sees, so the two cannot
// drift apart. The objects are inline variables, so the files that include the header share one
// object per name. A variable binding holds no scope: the caller picks it, as in Global(re_RACING)
// or f.Self(re_threat_y).
#define RE_VAR(name) \
  inline CVariableBinding re_##name { #name }
// A function binding is passed to f.Call: RE_FN(irandom) defines refn_irandom with the text
// "irandom". The argument is stringified before any macro expansion, so the text is exactly what
// stands between the parentheses.
#define RE_FN(name) \
  inline CFunctionBinding refn_##name { #name }
// A script is bound as a variable because its global holds a method value. It is called through
// re_kit::Call or Holds, which look the global up by name, and not through f.Call like a built-in.
#define RE_CALL(name) \
  inline CVariableBinding recall_##name { #name }
// A script of another part that no one has written yet, bound to the global
// name these files call it by: it raises "<name> is not available in this
// build" and is listed with the placeholders (game/GamePlaceholder.h).
#define RE_PLACEHOLDER(name)    \
  GAME_PLACEHOLDER_SCRIPT(name) \
  QXL_GLOBAL_SCRIPT(name) { Global(recall_##name) = CValue::Method(&qxl_Script_##name, nullptr); }
// The global initialiser of an encounter script: binds the script's global name.
#define RE_BIND_SCRIPT(name)                    \
  inline CVariableBinding rebind_##name{#name}; \
  QXL_GLOBAL_SCRIPT(name) { Global(rebind_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

RE_FN(choose);
RE_FN(draw_sprite_ext);
RE_FN(ds_exists);
RE_FN(ds_list_add);
RE_FN(ds_list_clear);
// A list made here is a numbered handle that is not garbage collected. Whoever creates one must
// end with ds_list_destroy.
RE_FN(ds_list_create);
RE_FN(ds_list_delete);
RE_FN(ds_list_destroy);
RE_FN(ds_list_find_value);
RE_FN(ds_list_insert);
RE_FN(ds_list_shuffle);
RE_FN(ds_list_size);
RE_FN(ds_list_sort);
RE_FN(instance_create_depth);
RE_FN(instance_exists);
// The upper bound is included: irandom(20) can answer 0 and 20.
RE_FN(irandom);
RE_FN(random);
// Without the prefix, random and round would collide with the C library functions of the same
// names.
RE_FN(round);
RE_FN(show_debug_message);
RE_FN(show_message);
RE_FN(sprite_get_name);
RE_FN(string);
// The get and set pair takes the variable's name as text. That reaches built-ins such as x and
// depth, and encounter variables that have no binding in this header, such as drunk_time.
RE_FN(variable_instance_get);
RE_FN(variable_instance_set);
RE_FN(keyboard_check);
RE_FN(draw_set_colour);
RE_FN(draw_set_halign);
RE_FN(draw_set_valign);
RE_FN(draw_text);
RE_FN(instance_destroy);
RE_FN(draw_self);
RE_FN(audio_is_playing);
RE_FN(sprite_exists);
RE_FN(sprite_get_height);
RE_FN(sprite_get_width);
RE_FN(sprite_get_number);

// An inline variable may be defined once per translation unit, so listing a name twice stops the
// build. Search the whole list before adding one.
RE_VAR(DO_TUTORIAL_FIRST_ATTACK);
RE_VAR(MX);
RE_VAR(MY);
RE_VAR(RACING);
RE_VAR(ROAD_MAX_LEVEL);
RE_VAR(SKIP_TUTORIALS);
RE_VAR(all_attack);
RE_VAR(armor);
RE_VAR(armor_ang_max);
RE_VAR(armor_angle);
RE_VAR(armor_ii);
RE_VAR(armor_start_x);
RE_VAR(armor_start_y);
RE_VAR(armor_x);
RE_VAR(armor_x_spc);
RE_VAR(armor_y);
RE_VAR(attack_card);
RE_VAR(attack_deck);
// attack_dest, attack_dest_x and attack_dest_y are parallel arrays: one index gives a
// destination's name and its position. The Create event fills indexes 0 to 3 and sets attack_dests
// to 4.
RE_VAR(attack_dest);
RE_VAR(attack_dest_x);
RE_VAR(attack_dest_y);
RE_VAR(attack_dests);
RE_VAR(card);
RE_VAR(card_amount);
RE_VAR(card_desc);
RE_VAR(card_id);
RE_VAR(card_level);
RE_VAR(card_name);
RE_VAR(card_rarity);
RE_VAR(card_req);
RE_VAR(card_reqs);
RE_VAR(card_stat);
RE_VAR(card_type);
RE_VAR(cards);
RE_VAR(counter);
RE_VAR(current_attack);
RE_VAR(current_event);
RE_VAR(day_status);
RE_VAR(desc);
RE_VAR(ec);
RE_VAR(ec_count);
RE_VAR(enemies);
RE_VAR(enemy);
RE_VAR(enemy_cat);
RE_VAR(enemy_cats);
RE_VAR(enemy_deck);
RE_VAR(enemy_id);
RE_VAR(enemy_level);
RE_VAR(enemy_name);
RE_VAR(enemy_pattern);
RE_VAR(enemy_rarity);
RE_VAR(enemy_req);
RE_VAR(enemy_reqs);
RE_VAR(enemy_reward);
RE_VAR(enemy_stop);
RE_VAR(enemy_tag);
RE_VAR(enemy_tags);
RE_VAR(enemy_type);
RE_VAR(enemy_types);
RE_VAR(event_tag);
RE_VAR(event_tags);
RE_VAR(flee_mode);
RE_VAR(force_side_bombs);
RE_VAR(free_escape);
RE_VAR(give_reward);
RE_VAR(goal_x);
RE_VAR(goal_y);
RE_VAR(golden_clear);
RE_VAR(hhs);
RE_VAR(is);
RE_VAR(item);
RE_VAR(last_attack_card_id);
RE_VAR(last_road_event_id);
RE_VAR(last_turn_attacks);
RE_VAR(last_turn_attacks_zero);
RE_VAR(last_turn_attacks_zero_max);
RE_VAR(mode);
RE_VAR(mouse_ii);
RE_VAR(name);
RE_VAR(order_ascending);
RE_VAR(outro_tween);
RE_VAR(paused);
RE_VAR(playing);
RE_VAR(re);
RE_VAR(reward_string);
RE_VAR(road_env);
RE_VAR(road_event);
RE_VAR(road_event_golden_clear);
RE_VAR(road_event_mode);
RE_VAR(road_events);
RE_VAR(road_events_cleared);
RE_VAR(road_level);
RE_VAR(road_type);
RE_VAR(rt_durability_perc);
RE_VAR(rt_energy_perc);
RE_VAR(rt_money_perc);
RE_VAR(skills_used);
RE_VAR(sprite);
RE_VAR(start_x);
RE_VAR(start_y);
RE_VAR(target);
RE_VAR(tc_durability);
RE_VAR(tc_energy);
RE_VAR(tc_gas);
RE_VAR(tc_money);
RE_VAR(threat);
RE_VAR(threat_alpha);
RE_VAR(threat_attack_done);
RE_VAR(threat_attacking);
// re_kit::ThreatY adds this offset to the row's anchor, so the icons slide together with their
// background. At 0 the row is at its resting place.
RE_VAR(threat_bg_extra_y);
RE_VAR(threat_dead);
RE_VAR(threat_fade_t);
RE_VAR(threat_fade_time);
RE_VAR(threat_hovered);
RE_VAR(threat_max);
RE_VAR(threat_obscured);
RE_VAR(threat_spc);
RE_VAR(threat_spr_h);
RE_VAR(threat_spr_w);
RE_VAR(threat_status);
RE_VAR(threat_status_alpha);
RE_VAR(threat_status_flicker_t);
RE_VAR(threat_target);
RE_VAR(threat_x);
RE_VAR(threat_y);
RE_VAR(title);
RE_VAR(trait);
RE_VAR(tween_out);
RE_VAR(upg);
RE_VAR(wait_mode);
RE_VAR(weather);
// The alphabetical run ends just above; the names from here on are not sorted.
RE_VAR(item_reward);
RE_VAR(DEBUG_COMMANDS);
RE_VAR(enemy_tag_string);
RE_VAR(enemy_req_string);
RE_VAR(enemy_type_string);
RE_VAR(enemy_sprite);
RE_VAR(enemy_sprite_type);
RE_VAR(enemy_effect);
RE_VAR(enemy_speed);
RE_VAR(enemy_clear_items);
RE_VAR(enemy_clear_item);
RE_VAR(enemy_rt);
RE_VAR(road_types);
RE_VAR(rt_gas_perc);
RE_VAR(threat_status_x);
RE_VAR(threat_status_y);
RE_VAR(threat_status_extra_y);
RE_VAR(threat_bg_x);
RE_VAR(road_dmin);
RE_VAR(road_dmax);
RE_VAR(tween_t);
RE_VAR(tween_time);
RE_VAR(scale);
RE_VAR(scale_start);
RE_VAR(scale_goal);
RE_VAR(alpha);
RE_VAR(wh);
RE_VAR(x_offset);
RE_VAR(y_offset);
RE_VAR(tj_struct);
RE_VAR(tj_struct_start_x);
RE_VAR(tj_struct_goal_x);
RE_VAR(road_y_dest);
// The leading underscores belong to the text library's global name, so the C++ identifier has
// three in a row: re___quill_font_add_sprite_ext.
RE_VAR(__quill_font_add_sprite_ext);
RE_VAR(phase);
RE_VAR(phase_mode);
RE_VAR(phase_list_entries);
RE_VAR(phase_list_current);
RE_VAR(pl_name);
RE_VAR(pl_text);
RE_VAR(pl_type);
RE_VAR(pl_id);
RE_VAR(upg_id);
RE_VAR(phase_text);
RE_VAR(phase_text_player);
RE_VAR(phase_text_road);
RE_VAR(skill_bars);
RE_VAR(skill_bar_sleeping);
RE_VAR(skill_bar_hh);
RE_VAR(hh_wake_up);
RE_VAR(time);
RE_VAR(skill_wait_mode);
RE_VAR(skills_tweening_up);

RE_CALL(scr_ailment_got);
RE_CALL(scr_black_out);
RE_CALL(scr_create_gui_effect);
RE_CALL(scr_create_passive_effect_flash_upgrade);
RE_CALL(scr_create_prompt_empty);
RE_CALL(scr_dashboard_set_text);
RE_CALL(scr_get_random_asset_from_tag);
RE_CALL(scr_got_trait);
RE_CALL(scr_hh_get_id);
RE_CALL(scr_hh_get_slot);
RE_CALL(scr_hh_got);
RE_CALL(scr_hh_got_perk);
RE_CALL(scr_hh_kick);
RE_CALL(scr_is_night);
RE_CALL(scr_item_get_id);
RE_CALL(scr_item_got);
RE_CALL(scr_percent_chance);
RE_CALL(scr_re_sound_hit_durability);
RE_CALL(scr_re_sound_hit_energy);
RE_CALL(scr_re_sound_hit_gas);
RE_CALL(scr_re_sound_hit_money);
// The answer is an offset from the event's own x, not a screen position; re_kit::ThreatX adds the
// two and counts a non-numeric answer as 0.
RE_CALL(scr_road_event_threat_get_x);
RE_CALL(scr_road_event_threat_hit_effect);
RE_CALL(scr_road_type_get_id);
RE_CALL(scr_screen_shake_add);
RE_CALL(scr_sfx_play);
RE_CALL(scr_skill_get_threat_solution_icon);
RE_CALL(scr_skills_reset_usability);
RE_CALL(scr_stat_change);
RE_CALL(scr_stat_check);
RE_CALL(scr_string_get_tags_arr);
RE_CALL(scr_threat_get_desc);
RE_CALL(scr_threat_get_icon_status);
RE_CALL(scr_threat_get_name);
RE_CALL(scr_threat_get_solution_icon);
RE_CALL(scr_threat_shatter_start);
RE_CALL(scr_tooltip_show);
RE_CALL(scr_trigger_road_event_clear);
RE_CALL(scr_trigger_road_event_golden_clear);
RE_CALL(scr_trunk_got_tag);
// Upgrades are checked in two steps: this turns the name into an id, and scr_upgrade_got takes
// that id, not the name.
RE_CALL(scr_upgrade_get_id);
RE_CALL(scr_upgrade_got);
RE_CALL(scr_menu_text_get);
RE_CALL(scr_tween_in_lin);
RE_CALL(scr_tween_in_exp);
RE_CALL(scr_tween_in_out_sin);
RE_CALL(scr_tween_ease_in_out_back);
RE_CALL(scr_threat_get_icon);
RE_CALL(scr_threat_get_fade_icon);
RE_CALL(scr_road_event_threat_death_effect);
RE_CALL(scr_road_y_tween);
RE_CALL(scr_item_get_name);
RE_CALL(scr_item_get_desc);
RE_CALL(scr_trait_get_name);
RE_CALL(scr_trait_get_desc);
RE_CALL(scr_upgrade_get_name);
RE_CALL(scr_upgrade_get_desc);
RE_CALL(scr_trait_get_id);
RE_CALL(scr_tutorial_action_done);
