// The road scene of tests/game/road/road.toml (see road_world.h).
#include "tests/game/road/road_world.h"

#include "engine/script/BuiltinTable.h"
#include "game/road/RoadKit.h"
#include "game/stats/StatsKit.h"

namespace road_world {

// Renders one argument for the call log. Undefined and unset values both read "undefined", numbers
// go through StatsWorld_Number, and the rest take the script's own string conversion, with "?"
// when that yields no text.
std::string Text(const CScriptFrame& f, const CValue& v) {
  if (v.IsUndefined() || v.Kind() == VALUE_UNSET) return "undefined";
  // The kind check sends booleans on to the string conversion, so they are not logged by
  // StatsWorld_Number.
  if (road_kit::IsNumber(v) && v.Kind() != VALUE_BOOL) return StatsWorld_Number(v.Real());
  const CValue s = f.Call(fn_string, {v});
  return s.Text() != nullptr ? s.Text() : "?";
}

// Logs the call as name(arg, arg), for example "scr_hh_gain_exp(0, 75)", then returns what the
// test's answer for that name gives. Without an answer, or without a current world, the caller
// gets undefined.
CValue StandIn(const CScriptFrame& f, const char* name) {
  StatsWorld* w = g_statsWorld;
  if (w == nullptr) return CValue();
  std::string call = std::string(name) + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f, f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// clang-format off
#define ROAD_STAND_INS(X) \
  X(input_player_using_gamepad) \
  X(scr_ailment_cure) \
  X(scr_ailment_got) \
  X(scr_bg_get_id) \
  X(scr_bg_strip_create) \
  X(scr_bg_strips_kill) \
  X(scr_car_cam_control) \
  X(scr_car_get_height) \
  X(scr_car_get_width) \
  X(scr_car_slow_down) \
  X(scr_car_slowing_down_and_starting_up) \
  X(scr_car_start_up) \
  X(scr_car_stop) \
  X(scr_car_window_open) \
  X(scr_create_introspection) \
  X(scr_create_quest_notification_new_quest) \
  X(scr_create_road_event) \
  X(scr_create_road_temp_object) \
  X(scr_create_side_stop_sign) \
  X(scr_dashboard_set_text) \
  X(scr_dest_hhs_check_for_quest_completion) \
  X(scr_draw_gui_begin) \
  X(scr_draw_gui_end) \
  X(scr_dest_hhs_check_for_talks) \
  X(scr_destination_load_next) \
  X(scr_destination_set_prev) \
  X(scr_destroy_all_dest_dots) \
  X(scr_env_change) \
  X(scr_game_restart) \
  X(scr_get_random_asset_from_tag) \
  X(scr_hh_get_dev_name) \
  X(scr_hh_get_pick_up_quest) \
  X(scr_hh_get_portrait) \
  X(scr_hh_get_sprite) \
  X(scr_input_lclick_pressed) \
  X(scr_introspection_deck_draw) \
  X(scr_inventory_open) \
  X(scr_load_destination) \
  X(scr_load_special_objects) \
  X(scr_music_get_id) \
  X(scr_music_get_track) \
  X(scr_music_resume) \
  X(scr_open_hh_menu) \
  X(scr_rc_calc_money) \
  X(scr_road_controller_add_c_car) \
  X(scr_road_controller_clear_cars) \
  X(scr_road_controller_start_road_event) \
  X(scr_road_event_enemy_get_id) \
  X(scr_road_load) \
  X(scr_road_log_stat_change) \
  X(scr_road_parts_clean_up) \
  X(scr_road_type_change) \
  X(scr_road_y_tween) \
  X(scr_sfx_play) \
  X(scr_sound_pc_change_mode) \
  X(scr_sound_tire_condition_change) \
  X(scr_stat_change) \
  X(scr_stats_controller_update_stats) \
  X(scr_top_close_button_right_deactivate) \
  X(scr_trigger_dest_arrive) \
  X(scr_trigger_dest_arriving) \
  X(scr_traffic_get_car_id) \
  X(scr_trigger_side_stop) \
  X(scr_upgrade_get_car_sprite) \
  X(scr_upgrade_in_slot)

// clang-format on
#define ROAD_STAND_IN(name) \
  QXL_SCRIPT(road_stand_in_##name) { f.Return(StandIn(f, #name)); }
// Defines one script for each listed name. The scene's Create binds from the same list, so a name
// added there gets both its script and its binding.
ROAD_STAND_INS(ROAD_STAND_IN)
// The move gate: false unless a test answers, so the road's own tests drive
// the car only where they say the player may.
ROAD_STAND_IN(scr_can_move_car)
CVariableBinding road_gate_scr_can_move_car{"scr_can_move_car"};

// Counts by "shader uniform" key, with both names joined by a space. They outlive the run so a
// test can read them afterwards.
std::map<std::string, int> g_lookups;
NativeFunction g_uniform = nullptr, g_sampler = nullptr;

// Adds one to the count for a shader and the name looked up in it. Calls with fewer than two
// arguments are not counted, and a missing text becomes "?" in the key.
void Count(int32_t argc, RValue* args) {
  if (argc < 2) return;
  const CValue name =
      Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("shader_get_name"), {CValue(args[0])});
  ++g_lookups[std::string(name.Text() ? name.Text() : "?") + " " +
              (RValue_StringText(&args[1]) ? RValue_StringText(&args[1]) : "?")];
}
// Counts first, then passes the same arguments and result slot to the saved built-in, so the
// script still receives the real handle.
void Uniform(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  Count(argc, args);
  if (g_uniform != nullptr) g_uniform(result, self, other, argc, args);
}
void Sampler(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  Count(argc, args);
  if (g_sampler != nullptr) g_sampler(result, self, other, argc, args);
}

// The look-ups are counted from the scene on, then the built-ins go back.
void Swap() {
  const int32_t u = BuiltinFunction_IndexOf("shader_get_uniform"),
                s = BuiltinFunction_IndexOf("shader_get_sampler_index");
  // Both built-ins must exist, otherwise neither is replaced.
  if (u < 0 || s < 0) return;
  // Keeps the wrapper from being saved as its own original when it is already installed;
  // forwarding would then call itself without end.
  if (BuiltinFunction_Entry(u)->function != &Uniform) g_uniform = BuiltinFunction_Entry(u)->function;
  if (BuiltinFunction_Entry(s)->function != &Sampler) g_sampler = BuiltinFunction_Entry(s)->function;
  BuiltinFunction_Replace("shader_get_uniform", &Uniform);
  BuiltinFunction_Replace("shader_get_sampler_index", &Sampler);
}
// A built-in whose original was never saved is left alone, so this can also follow a run in which
// the scene was never created.
void Restore() {
  if (BuiltinFunction_IndexOf("shader_get_uniform") >= 0 && g_uniform != nullptr) {
    BuiltinFunction_Replace("shader_get_uniform", g_uniform);
  }
  if (BuiltinFunction_IndexOf("shader_get_sampler_index") >= 0 && g_sampler != nullptr) {
    BuiltinFunction_Replace("shader_get_sampler_index", g_sampler);
  }
}

}  // namespace road_world

CValue RoadWorld_StandIn(const CScriptFrame& f, const char* name) { return road_world::StandIn(f, name); }
std::string RoadWorld_Text(const CScriptFrame& f, const CValue& v) { return road_world::Text(f, v); }

// Refers to the live map, which the next RoadWorld_Run empties; copy it to compare two runs.
const std::map<std::string, int>& RoadWorld_UniformLookups() { return road_world::g_lookups; }

QXL_EVENT(obj_road_scene, Create, 0) {
  using namespace road_world;
#define ROAD_BIND(name) ::Global(rcall_##name) = CValue::Method(&qxl_Script_road_stand_in_##name, nullptr);
  ROAD_STAND_INS(ROAD_BIND)
#undef ROAD_BIND
  ::Global(road_gate_scr_can_move_car) = CValue::Method(&qxl_Script_road_stand_in_scr_can_move_car, nullptr);
  Swap();
  StatsWorld* w = g_statsWorld;
  if (w != nullptr && w->scene) w->scene(f);
  road_kit::Make(f, "obj_road_controller");
  if (w != nullptr && w->scene2) w->scene2(f);
}

// Runs the scenario and returns its message, which the tests expect to be empty. The game room
// flag and the default answers stay in the caller's world, while its before hook is put back.
std::string RoadWorld_Run(StatsWorld& world, const char* scenario) {
  world.gameRoom = true;
  // A car of 60 by 40 unless the test has its own answer.
  if (world.answers.count("scr_car_get_height") == 0) {
    world.answers["scr_car_get_height"] = [](const CScriptFrame&) { return CValue(40); };
  }
  if (world.answers.count("scr_car_get_width") == 0) {
    world.answers["scr_car_get_width"] = [](const CScriptFrame&) { return CValue(60); };
  }
  // The run record draws nothing here (this game has no compositor).
  auto before = world.before;
  // Holds a copy of the test's hook, so replacing world.before does not make it call itself. The
  // test's hook runs after the hiding in frame 1 and has the last word.
  world.before = [before](const CScriptFrame& f, int n) {
    if (n == 1) f.Call(fn_variable_instance_set, {Game_ObjectIndex(f, "obj_stats_controller"), "visible", false});
    if (before) before(f, n);
  };
  road_world::g_lookups.clear();
  const std::string result = StatsWorld_RunScenario(world, scenario, nullptr);
  road_world::Restore();
  world.before = before;
  return result;
}

#undef ROAD_STAND_IN
#undef ROAD_STAND_INS
