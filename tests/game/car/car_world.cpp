// The stand-ins of the car's test world (see car_world.h).
#include "tests/game/car/car_world.h"

#include "engine/script/authoring/ScriptAuthoringOps.h"

namespace car_world {

// clang-format off
#define CAR_STAND_INS(X) \
  X(input_check_pressed) \
  X(input_player_using_gamepad) \
  X(scr_ailment_add) \
  X(scr_ailment_got) \
  X(scr_banter_deck_draw) \
  X(scr_bottom_ui_tween_out) \
  X(scr_camera_zoom_out) \
  X(scr_create_dialogue) \
  X(scr_create_ending) \
  X(scr_create_passive_effect_flash_passive_skill) \
  X(scr_create_passive_effect_flash_upgrade) \
  X(scr_create_prompt_empty) \
  X(scr_create_road_temp_object) \
  X(scr_dashboard_set_text) \
  X(scr_dialogue_get_id) \
  X(scr_draw_gui_begin) \
  X(scr_draw_gui_end) \
  X(scr_ending_get_id) \
  X(scr_get_random_asset_from_tag) \
  X(scr_hh_get_id) \
  X(scr_hh_get_portrait) \
  X(scr_hh_get_slot) \
  X(scr_hh_get_sprite) \
  X(scr_hh_got_perk) \
  X(scr_hh_kick) \
  X(scr_input_lclick_pressed) \
  X(scr_inventory_close) \
  X(scr_inventory_open) \
  X(scr_inventory_set_for_car) \
  X(scr_is_night) \
  X(scr_menu_text_get) \
  X(scr_move_to_last_dest) \
  X(scr_music_pause) \
  X(scr_music_resume) \
  X(scr_pass_time) \
  X(scr_passive_skill_get_id) \
  X(scr_percent_chance) \
  X(scr_road_controller_start_road_event) \
  X(scr_road_event_enemy_get_id) \
  X(scr_road_hh_calc_x_start) \
  X(scr_road_start) \
  X(scr_road_stop_instance_calc_x) \
  X(scr_road_y_tween) \
  X(scr_screen_shake_add) \
  X(scr_sfx_play) \
  X(scr_skill_bars_reset) \
  X(scr_skill_bars_set_positions) \
  X(scr_skill_stat_adjust_cost) \
  X(scr_skill_ui_set_for_car) \
  X(scr_skills_reset_usability) \
  X(scr_social_ui_set_for_car) \
  X(scr_sound_pc_change_mode) \
  X(scr_sound_tire_condition_change) \
  X(scr_stat_change) \
  X(scr_stat_check) \
  X(scr_stat_strings_update) \
  X(scr_steam_achievement_unlock) \
  X(scr_top_close_button_active) \
  X(scr_trait_gain) \
  X(scr_tutorial_current_action) \
  X(scr_upgrade_get_car_sprite) \
  X(scr_upgrade_get_id) \
  X(scr_upgrade_got) \
  X(scr_upgrade_install) \
  X(scr_upgrades_disable_items)

// clang-format on
#define CAR_STAND_IN(name)                                                   \
  QXL_SCRIPT(car_stand_in_##name) { f.Return(RoadWorld_StandIn(f, #name)); } \
  CVariableBinding car_standin_##name{#name};
// Each name yields a script and a binding. For scr_is_night the script car_stand_in_scr_is_night
// returns what RoadWorld_StandIn gives for "scr_is_night". A name listed twice would define both
// twice and not compile.
CAR_STAND_INS(CAR_STAND_IN)

}  // namespace car_world

void CarWorld_Bind() {
  using namespace car_world;
#define CAR_BIND_STAND_IN(name) ::Global(car_standin_##name) = CValue::Method(&qxl_Script_car_stand_in_##name, nullptr);
  CAR_STAND_INS(CAR_BIND_STAND_IN)
#undef CAR_BIND_STAND_IN
}

std::string CarWorld_Run(StatsWorld& world, const char* scenario) {
  auto scene2 = world.scene2;
  // Captures the copy by value. Going through world.scene2 instead would make the wrapper call
  // itself without end.
  world.scene2 = [scene2](const CScriptFrame& f) {
    // Comes first because objects made in the caller's scene2 may call the listed scripts from
    // their Create events.
    CarWorld_Bind();
    // A world may leave scene2 unset, and an empty function must not be called.
    if (scene2) scene2(f);
  };
  const std::string result = RoadWorld_Run(world, scenario);
  // Puts the caller's function back, so running the same world again doesn't wrap the wrapper.
  world.scene2 = scene2;
  return result;
}

#undef CAR_STAND_IN
#undef CAR_STAND_INS
