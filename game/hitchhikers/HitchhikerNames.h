// The names the seat, query, perk, experience and joining scripts of the
// hitchhikers bind at load, declared once here with this folder's prefixes
// (hkv_ variables, hkf_ built-ins, hkc_ scripts of other parts called by
// their global name), plus the small helpers these files share.
// Invariant: every file of this folder except the table takes its bindings
// here, and every script it builds is bound to its global name through
// HK_BIND_SCRIPT, so other parts and test stand-ins meet it by that name.
#pragma once

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

#define HK_VAR(name) \
  inline CVariableBinding hkv_##name { #name }
#define HK_BUILTIN(name) \
  inline CFunctionBinding hkf_##name { #name }
#define HK_CALL(name) \
  inline CVariableBinding hkc_##name { #name }
// Binds a script of this folder to its global name.
#define HK_BIND_SCRIPT(name)                 \
  inline CVariableBinding hkb_##name{#name}; \
  QXL_GLOBAL_SCRIPT(name) { Global(hkb_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

HK_BUILTIN(draw_rectangle);
HK_BUILTIN(draw_set_font);
HK_BUILTIN(sprite_get_number);
HK_BUILTIN(string_replace);
HK_BUILTIN(variable_instance_exists);

// Scripts of other parts, called by their global name (undefined while absent).
HK_CALL(scr_ailment_got);
HK_CALL(scr_banter_deck_shuffle);
HK_CALL(scr_car_hh_incar_set_offset);
HK_CALL(scr_create_event);
HK_CALL(scr_create_hh_exp_effect);
HK_CALL(scr_create_passive_effect_flash_passive_skill);
HK_CALL(scr_create_road_temp_object);
HK_CALL(scr_dest_add_hh);
HK_CALL(scr_draw_text_outline);
HK_CALL(scr_event_get_id);
HK_CALL(scr_get_random_asset_from_tag);
HK_CALL(scr_introspection_deck_update);
HK_CALL(scr_inventory_add_item);
HK_CALL(scr_inventory_block_adjacent_seats);
HK_CALL(scr_inventory_check_empty);
HK_CALL(scr_inventory_items_take_space);
HK_CALL(scr_inventory_unblock_adjacent_seats);
HK_CALL(scr_inventory_unhover_grid);
HK_CALL(scr_item_get_dev_name);
HK_CALL(scr_item_get_from_pool);
HK_CALL(scr_item_get_id);
HK_CALL(scr_item_trunk_remove);
HK_CALL(scr_memory_add);
HK_CALL(scr_memory_got);
HK_CALL(scr_passive_skill_gain);
HK_CALL(scr_passive_skill_get_id);
HK_CALL(scr_percent_chance);
HK_CALL(scr_quest_fail);
HK_CALL(scr_quest_get_id);
HK_CALL(scr_quest_got);
HK_CALL(scr_sfx_play);
HK_CALL(scr_skill_bars_update);
HK_CALL(scr_skill_gain);
HK_CALL(scr_skill_get_id);
HK_CALL(scr_skill_got);
HK_CALL(scr_stat_change);
HK_CALL(scr_stat_check);
HK_CALL(scr_top_close_button_set_hh_buttons);
HK_CALL(scr_trigger_hh_level_up);
HK_CALL(scr_trigger_hh_pick_up);
HK_CALL(scr_upgrade_get_id);
HK_CALL(scr_upgrade_got);

// The hitchhiker table (obj_hh_list).
HK_VAR(hhs);
HK_VAR(hh);
HK_VAR(hh_name);
HK_VAR(hh_desc);
HK_VAR(hh_sex);
HK_VAR(hh_age);
HK_VAR(hh_occupation);
HK_VAR(hh_pick_up_quest);
HK_VAR(hh_start_skill);
HK_VAR(hh_portrait_sprite);
HK_VAR(hh_menu_portrait);
HK_VAR(hh_button_sprite);
HK_VAR(hh_rw_big_sprite);
HK_VAR(hh_rw_small_sprite);
HK_VAR(hh_sleep_sprite_full);
HK_VAR(hh_sleep_sprite_small);
HK_VAR(hh_car_sprite);
HK_VAR(hh_idle_sprite);
HK_VAR(hh_idle_sprites);
HK_VAR(hh_hitch_sprite);
HK_VAR(hh_hitch_sprites);
HK_VAR(hh_kicked_sprite);
HK_VAR(hh_impression);
HK_VAR(hh_impressions);
HK_VAR(hh_perks);
HK_VAR(hh_perk);
HK_VAR(hh_perk_name);
HK_VAR(hh_perk_type);
HK_VAR(hh_perk_dialogue);
HK_VAR(hh_n_perk);
HK_VAR(hh_talks);
HK_VAR(hh_talk_dialogue);
HK_VAR(hh_talk_done);
HK_VAR(hh_talk_available);
HK_VAR(hh_picked_up_this_run);
HK_VAR(hh_unknown_ids);
// The lists no table fills (read by the social-screen perk getters).
HK_VAR(perk);
HK_VAR(perk_name);
HK_VAR(perk_desc);
HK_VAR(n_perk);
HK_VAR(n_perk_name);
HK_VAR(n_perk_desc);
HK_VAR(n_perks);
HK_VAR(_hhid);
HK_VAR(passive_skill_name);

// The seats (obj_social_ui).
HK_VAR(slots);
HK_VAR(slot_hh);
HK_VAR(slot_name);
HK_VAR(slot_level);
HK_VAR(slot_exp);
HK_VAR(slot_level_up);
HK_VAR(slot_perks);
HK_VAR(slot_perk);
HK_VAR(slot_perk_id);
HK_VAR(slot_blocked);
HK_VAR(slot_block_id);
HK_VAR(exp_max);
HK_VAR(exp_extra);
HK_VAR(level_max);
HK_VAR(gambler_money_lent);
HK_VAR(street_musician_triggers);
HK_VAR(street_musician_max_triggers);
HK_VAR(street_musician_max_cash);

// The inventory's seats and items (obj_inventory).
HK_VAR(seats);
HK_VAR(seat_social_slot);
HK_VAR(seat_passenger);
HK_VAR(items);
HK_VAR(item);
HK_VAR(item_charges);
HK_VAR(item_in_trunk);
HK_VAR(w);
HK_VAR(h);

// The skill screen's seat rows (obj_skill_ui) and the road controller's riders.
HK_VAR(front_seats);
HK_VAR(front_seat_slot);
HK_VAR(back_seats);
HK_VAR(back_seat_slot);
HK_VAR(front_seat_hhs);
HK_VAR(front_seat_hh_sprite);
HK_VAR(front_seat_hh_ii);
HK_VAR(front_seat_hh_move_time);
HK_VAR(front_seat_hh_move_t);
HK_VAR(back_seat_hhs);
HK_VAR(back_seat_hh_sprite);
HK_VAR(back_seat_hh_ii);
HK_VAR(back_seat_hh_move_time);
HK_VAR(back_seat_hh_move_t);
HK_VAR(mode);
HK_VAR(hide_dest_hhs);
HK_VAR(do_pee_breaks);
HK_VAR(pee_break_t);
HK_VAR(pee_break_time);
HK_VAR(pee_break_time_base);
HK_VAR(road_t_inc_base);
HK_VAR(road_t_inc_convict);
HK_VAR(kicked_hhs_this_stop);

// The calendar's quest log, the run record, people and the level-up window.
HK_VAR(quests);
HK_VAR(quest_hh);
HK_VAR(quest_id);
HK_VAR(counter);
HK_VAR(hh_id);
HK_VAR(idle_sprite);
HK_VAR(current_sprite);
HK_VAR(idle_sprite_iis);
HK_VAR(active);
HK_VAR(people);
HK_VAR(person_type);
HK_VAR(person_hh_id);
HK_VAR(social_slot);
HK_VAR(person);
HK_VAR(perks);
HK_VAR(perk_got);
HK_VAR(experience);
HK_VAR(delay_time);
HK_VAR(name);
HK_VAR(desc);

// Helpers shared by this folder.
namespace hh_kit {

inline CValue Obj(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
inline CValue List(const CScriptFrame& f) { return Obj(f, "obj_hh_list"); }
inline CValue Social(const CScriptFrame& f) { return Obj(f, "obj_social_ui"); }
inline CValue Inventory(const CScriptFrame& f) { return Obj(f, "obj_inventory"); }
inline CValue Road(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
inline bool Exists(const CScriptFrame& f, const char* object) { return Game_InstanceExists(f, object); }
inline void Debug(const CScriptFrame& f, const std::string& line) { f.Call(fn_show_debug_message, {line.c_str()}); }
inline bool Is(const CValue& v, const char* text) {
  const char* t = v.Text();
  return t != nullptr && std::string(t) == text;
}
// A whole number of a value that may be undefined or a text.
inline int32_t Whole(const CValue& v, int32_t fallback = 0) {
  const uint32_t k = v.Kind();
  if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64 && k != VALUE_BOOL) return fallback;
  return v.Int();
}
inline CValue Sprite(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {name}); }

// The table's record for an id, or -1: an id outside the table (a seat of a
// saved run naming a record an overridden table no longer has) reads like
// no hitchhiker, with one debug line per such id.
int32_t Record(const CScriptFrame& f, const CValue& id);
// The dev name of a valid record ("" for -1 and unknown ids).
std::string DevName(const CScriptFrame& f, int32_t hh);
// The seat count and the rider of a seat (-1 outside the seats).
int32_t Slots(const CScriptFrame& f);
int32_t Rider(const CScriptFrame& f, int32_t slot);
// Whether any rider holds the perk (the perk query, called directly).
bool GotPerk(const CScriptFrame& f, const char* perk);
// The road controller's mode ("" without one).
std::string RoadMode(const CScriptFrame& f);

// Where a rider would stand after a gain, by the level rule without its
// multipliers and with at most one level: the summary's experience line.
struct ExpPreview {
  double level;
  double exp;
  double need;
};
ExpPreview PreviewGain(double level, double exp, double amount, double expMax, double expExtra, double levelMax);

}  // namespace hh_kit
