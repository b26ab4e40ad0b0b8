// What the award, reward, use and counter scripts share: their bindings,
// under prefixes of their own (rwv_ fields, rwcall_ scripts of other parts
// called by their global names), and small helpers for the objects they touch.
// Invariant: every call to another part goes through its global name, so a
// part not in this build answers undefined instead of stopping the game.
#pragma once

#include <string>
#include <utility>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/GridKit.h"

#define RW_VAR(name) \
  inline CVariableBinding rwv_##name { #name }
#define RW_CALL(name) \
  inline CVariableBinding rwcall_##name { #name }

RW_VAR(road_mode);
RW_VAR(stop_mode);
RW_VAR(hh_exists);
RW_VAR(counter);
RW_VAR(tired_stacks);
RW_VAR(energy_max);
RW_VAR(energy_max_normal);
RW_VAR(rewards);
RW_VAR(reward_type);
RW_VAR(reward_posneg);
RW_VAR(reward_item);
RW_VAR(reward_ailment);
RW_VAR(reward_trait);
RW_VAR(reward_amount);
RW_VAR(CURRENT_CAR);
RW_VAR(bottom_ui_y_extra);

RW_CALL(scr_inventory_open);
RW_CALL(scr_car_stop);
RW_CALL(scr_inventory_items_take_space);
RW_CALL(scr_item_get_from_pool);
RW_CALL(scr_stat_change);
RW_CALL(scr_percent_chance);
RW_CALL(scr_string_get_tags_arr);
RW_CALL(scr_item_award);
RW_CALL(scr_ailment_add);
RW_CALL(scr_ailment_cure);
RW_CALL(scr_ailment_cure_all);
RW_CALL(scr_ailment_got);
RW_CALL(scr_ailment_get_type);
RW_CALL(scr_ailment_get_id);
RW_CALL(scr_trait_gain);
RW_CALL(scr_trait_lose);
RW_CALL(scr_got_trait);
RW_CALL(scr_trait_get_id);
RW_CALL(scr_create_passive_effect_flash_trait);
RW_CALL(scr_create_quest_window);
RW_CALL(scr_quest_get_id);
RW_CALL(scr_quest_got);
RW_CALL(scr_quest_fail);
RW_CALL(scr_quest_objective_progress);
RW_CALL(scr_road_controller_start_road_event);
RW_CALL(scr_road_event_enemy_get_id);
RW_CALL(scr_music_unlock);
RW_CALL(scr_gain_skill_point);
RW_CALL(scr_sfx_play);
RW_CALL(scr_re_sound_hit_money);
RW_CALL(scr_re_sound_hit_energy);
RW_CALL(scr_re_sound_hit_durability);
RW_CALL(scr_re_sound_hit_gas);
RW_CALL(scr_skill_tree_add);
RW_CALL(scr_skills_restore_uses);
RW_CALL(scr_hh_got_perk);
RW_CALL(scr_create_prompt_empty);
RW_CALL(scr_driver_change_sprite);
RW_CALL(scr_item_transform_all);
RW_CALL(scr_trunk_got_tag);
RW_CALL(scr_inventory_outside_grid_empty);

// Where an award of an item of size s lands in the inventory's outside area:
// the first free place on the rays around the start cell, else the start cell.
std::pair<int32_t, int32_t> ItemAward_OutsidePlace(const CValue& inv, grid_kit::Size s);

namespace reward_kit {

inline CValue Obj(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
inline CValue Asset(const CScriptFrame& f, const char* name) { return f.Call(fn_asset_get_index, {name}); }
// Whether an instance of a named object lives; a game without the object has none.
inline bool Exists(const CScriptFrame& f, const char* name) {
  const CValue object = Obj(f, name);
  return grid_kit::IsHandle(object) && object.Real() >= 0 && f.Call(fn_instance_exists, {object}).Bool();
}
inline bool Is(const CValue& v, const char* text) { return grid_kit::IsText(v, text); }
inline bool Yes(const CValue& v) { return grid_kit::IsNumber(v) && v.Bool(); }
inline void Debug(const CScriptFrame& f, const std::string& line) {
  f.Call(fn_show_debug_message, {CValue(line.c_str())});
}
inline bool GotTrait(const CScriptFrame& f, const char* trait) {
  return Yes(Game_CallByName(f, rwcall_scr_got_trait, {trait}));
}
inline void Sound(const CScriptFrame& f, const char* name) {
  Game_CallByName(f, rwcall_scr_sfx_play, {Asset(f, name)});
}

// A run counter of the stats controller: slot n counts, slot n + 1 is its goal.
struct Counter {
  const CScriptFrame& f;
  int32_t slot;
  double Count() const { return f.Of(Obj(f, "obj_stats_controller"), rwv_counter)[slot].Get().Real(); }
  double Goal() const { return f.Of(Obj(f, "obj_stats_controller"), rwv_counter)[slot + 1].Get().Real(); }
  // Adds one; whether the count has reached its goal.
  bool Bump() const {
    const double now = Count() + 1;
    f.Of(Obj(f, "obj_stats_controller"), rwv_counter)[slot] = CValue(now);
    return now >= Goal();
  }
  bool Reached() const { return Count() >= Goal(); }
};

}  // namespace reward_kit
