// The probe of tests/game/destination/dest_scene.toml, its stand-ins and the bare
// children's empty events (see dest_scene_world.h).
#include "tests/game/destination/dest_scene_world.h"

#include <charconv>
#include <iterator>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/SceneKit.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

namespace dest_scene_world {

DestSceneWorld* g_world = nullptr;
// Number of probe steps in the current run. Create sets it to 0 and Step raises it before use, so
// the world's step function sees 1 on its first call.
int g_step = 0;
inline CFunctionBinding swf_game_end{"game_end"};
inline CFunctionBinding swf_instance_create_depth{"instance_create_depth"};

// Writes the shortest text that reads back as the same double, so expected log lines must use that
// form: 0.5 gives "0.5" and 10000 gives "10000", but 100000 gives "1e+05", because the exponent
// form is shorter there. Zero is handled first because negative zero would otherwise come out as
// "-0" and miss a line that expects "0".
std::string Number(double d) {
  if (d == 0) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// Turns a script value into the text used in the call log. Arrays nest, so an array of 1 and an
// inner array of 2 and 3 reads "[1,[2,3]]", with no space after the commas. Kinds can look alike
// in the result: the text "1", the number 1 and true are all written as 1, and text carries no
// quotes. A struct is written as the bare word, without its members.
std::string T(const CValue& v) {
  if (v.Kind() == VALUE_ARRAY) {
    std::string out = "[";
    for (int32_t i = 0; i < v.Length(); ++i) out += (i ? "," : "") + T(v[i]);
    return out + "]";
  }
  // Text is tested before the numeric fallback at the end, so Real() is left for values that no
  // earlier test has claimed.
  if (v.Text() != nullptr) return v.Text();
  if (v.IsUndefined() || v.Kind() == VALUE_UNSET) return "undefined";
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "1" : "0";
  if (v.Kind() == VALUE_OBJECT) return "struct";
  return Number(v.Real());
}

// Looks an object up by name. The index is used in two ways here: Make passes it on to create an
// instance, and f.Of takes it to reach the variables of the instance that Setup has made.
CValue Obj(const CScriptFrame& f, const char* object) { return Game_ObjectIndex(f, object); }

// Creates an instance at depth 0 and returns it. Setup passes just the object name and leaves the
// position to the defaults in the declaration.
CValue Make(const CScriptFrame& f, const char* object, double x, double y) {
  return f.Call(swf_instance_create_depth, {CValue(x), CValue(y), CValue(0), Obj(f, object)});
}

// Returns the logged lines of one script in call order. The opening bracket is part of the
// comparison, so asking for scr_sound_ambience_change does not also return the lines of
// scr_sound_ambience_change_back_to_outside.
std::vector<std::string> Calls(const DestSceneWorld& w, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : w.calls) {
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

// Counts log lines by bare prefix, adding no bracket as Calls does. "scr_create_prompt" therefore
// also counts scr_create_prompt_empty, while "scr_create_prompt(" counts the one script. The
// prefix may run on into the arguments to count calls with particular values, and an empty prefix
// counts the whole log.
int Count(const DestSceneWorld& w, const std::string& prefix) {
  int n = 0;
  for (const std::string& c : w.calls) n += c.compare(0, prefix.size(), prefix) == 0;
  return n;
}

// Shared body of the stubs. It logs the call as name(arg, arg), with a comma and a space between
// arguments, and then returns what the world's answer for that name gives, or a default CValue if
// there is none. It reads g_world without a check, so a stub may run only while DestSceneWorld_Run
// has a world in place.
CValue StandIn(const CScriptFrame& f, const char* name) {
  std::string line = std::string(name) + "(";
  for (int32_t i = 0; i < f.argc; ++i) line += (i ? ", " : "") + T(f.Arg(i));
  // The line is stored before the answer runs. If an answer itself calls a stubbed script, the
  // outer call therefore still comes first in the log.
  g_world->calls.push_back(line + ")");
  // Answers are looked up at the time of the call, so a test can add or replace one in the middle
  // of a run and the next call uses it.
  auto a = g_world->answers.find(name);
  return a == g_world->answers.end() ? CValue() : a->second(f);
}

}  // namespace dest_scene_world

// Makes two things from one name: a script dscene_stub_<name> that hands its call to StandIn, and
// a variable binding that carries the plain <name>. Assigning through that binding sets the global
// with the game's own name, while the prefix keeps the C++ symbol apart from that of the real
// script.
#define SCENE_STUB(name)                                                            \
  QXL_SCRIPT(dscene_stub_##name) { f.Return(dest_scene_world::StandIn(f, #name)); } \
  namespace dest_scene_world {                                                      \
  inline CVariableBinding dscene_stub_##name{#name};                                \
  }
// A name in this list also needs its assignment in the probe's Create below. With the list entry
// alone the stub is compiled but no global refers to it, so calls would not reach the log.
SCENE_STUB(input_player_using_gamepad)
SCENE_STUB(quill)
SCENE_STUB(scr_ailment_add)
SCENE_STUB(scr_ailment_cure)
SCENE_STUB(scr_bg_get_id)
SCENE_STUB(scr_bg_sidewalk_set)
SCENE_STUB(scr_bg_strip_create)
SCENE_STUB(scr_bg_strip_destroy_all)
SCENE_STUB(scr_bg_strips_set_from_dest)
SCENE_STUB(scr_car_start_up)
SCENE_STUB(scr_car_window_open)
SCENE_STUB(scr_casino_open)
SCENE_STUB(scr_city_spawn_initial_pedestrians)
SCENE_STUB(scr_create_dialogue)
SCENE_STUB(scr_create_ending)
SCENE_STUB(scr_create_event)
SCENE_STUB(scr_create_introspection)
SCENE_STUB(scr_create_pedestrian)
SCENE_STUB(scr_create_person)
SCENE_STUB(scr_create_prompt)
SCENE_STUB(scr_create_prompt_empty)
SCENE_STUB(scr_create_quest_window)
SCENE_STUB(scr_create_road_event)
SCENE_STUB(scr_create_road_temp_object)
SCENE_STUB(scr_create_work_ui)
SCENE_STUB(scr_delete_shop)
SCENE_STUB(scr_destination_create_option_asset)
SCENE_STUB(scr_destroy_all_pedestrians)
SCENE_STUB(scr_dialogue_get_id)
SCENE_STUB(scr_draw_gui_begin)
SCENE_STUB(scr_draw_gui_end)
SCENE_STUB(scr_draw_line)
SCENE_STUB(scr_ending_get_id)
SCENE_STUB(scr_event_get_id)
SCENE_STUB(scr_garage_open)
SCENE_STUB(scr_gas_interface_open)
SCENE_STUB(scr_hh_enable_talk)
SCENE_STUB(scr_hh_get_dev_name)
SCENE_STUB(scr_hh_get_id)
SCENE_STUB(scr_hh_get_level)
SCENE_STUB(scr_hh_get_person_id)
SCENE_STUB(scr_hh_get_sprite)
SCENE_STUB(scr_hh_got_perk)
SCENE_STUB(scr_hostel_open)
SCENE_STUB(scr_input_lclick_pressed)
SCENE_STUB(scr_introspection_get_id)
SCENE_STUB(scr_inventory_open)
SCENE_STUB(scr_is_night)
SCENE_STUB(scr_item_get_id)
SCENE_STUB(scr_item_got)
SCENE_STUB(scr_junkyard_open)
SCENE_STUB(scr_map_open)
SCENE_STUB(scr_memory_got)
SCENE_STUB(scr_menu_text_get)
SCENE_STUB(scr_music_pause)
SCENE_STUB(scr_music_resume)
SCENE_STUB(scr_open_explore)
SCENE_STUB(scr_open_quest_board)
SCENE_STUB(scr_pedestrian_controller_activate)
SCENE_STUB(scr_pedestrian_set_base_stats)
SCENE_STUB(scr_percent_chance)
SCENE_STUB(scr_person_get_from_env)
SCENE_STUB(scr_person_get_id_devname)
SCENE_STUB(scr_person_interact)
SCENE_STUB(scr_quest_all_objectives_done)
SCENE_STUB(scr_quest_get_id)
SCENE_STUB(scr_quest_get_turn_in_person_id)
SCENE_STUB(scr_quest_got)
SCENE_STUB(scr_quest_remove)
SCENE_STUB(scr_race_start_countdown)
SCENE_STUB(scr_road_event_enemy_get_id)
SCENE_STUB(scr_save_game)
SCENE_STUB(scr_sfx_play)
SCENE_STUB(scr_show_shop)
SCENE_STUB(scr_skills_refresh)
SCENE_STUB(scr_sound_ambience_change)
SCENE_STUB(scr_sound_ambience_change_back_to_outside)
SCENE_STUB(scr_sound_building_enter_sound)
SCENE_STUB(scr_sound_play_on_ambient)
SCENE_STUB(scr_trigger_env_change)
SCENE_STUB(scr_trigger_road_start)
SCENE_STUB(scr_tween_in_lin)
SCENE_STUB(scr_tween_in_out_sin)
SCENE_STUB(scr_upgrade_in_slot)
SCENE_STUB(scr_work_ui_show)
#undef SCENE_STUB

QXL_EVENT(obj_scene_probe, Create, 0) {
  using namespace dest_scene_world;
  // From here on each global with a game script's name receives a method value that points to its
  // stub, with nullptr as the second argument. This has to come before the world's create callback
  // at the end of the event, since that callback may already run scene code that calls these
  // scripts.
  Global(dscene_stub_input_player_using_gamepad) =
      CValue::Method(&qxl_Script_dscene_stub_input_player_using_gamepad, nullptr);
  Global(dscene_stub_quill) = CValue::Method(&qxl_Script_dscene_stub_quill, nullptr);
  Global(dscene_stub_scr_ailment_add) = CValue::Method(&qxl_Script_dscene_stub_scr_ailment_add, nullptr);
  Global(dscene_stub_scr_ailment_cure) = CValue::Method(&qxl_Script_dscene_stub_scr_ailment_cure, nullptr);
  Global(dscene_stub_scr_bg_get_id) = CValue::Method(&qxl_Script_dscene_stub_scr_bg_get_id, nullptr);
  Global(dscene_stub_scr_bg_sidewalk_set) = CValue::Method(&qxl_Script_dscene_stub_scr_bg_sidewalk_set, nullptr);
  Global(dscene_stub_scr_bg_strip_create) = CValue::Method(&qxl_Script_dscene_stub_scr_bg_strip_create, nullptr);
  Global(dscene_stub_scr_bg_strip_destroy_all) =
      CValue::Method(&qxl_Script_dscene_stub_scr_bg_strip_destroy_all, nullptr);
  Global(dscene_stub_scr_bg_strips_set_from_dest) =
      CValue::Method(&qxl_Script_dscene_stub_scr_bg_strips_set_from_dest, nullptr);
  Global(dscene_stub_scr_car_start_up) = CValue::Method(&qxl_Script_dscene_stub_scr_car_start_up, nullptr);
  Global(dscene_stub_scr_car_window_open) = CValue::Method(&qxl_Script_dscene_stub_scr_car_window_open, nullptr);
  Global(dscene_stub_scr_casino_open) = CValue::Method(&qxl_Script_dscene_stub_scr_casino_open, nullptr);
  Global(dscene_stub_scr_city_spawn_initial_pedestrians) =
      CValue::Method(&qxl_Script_dscene_stub_scr_city_spawn_initial_pedestrians, nullptr);
  Global(dscene_stub_scr_create_dialogue) = CValue::Method(&qxl_Script_dscene_stub_scr_create_dialogue, nullptr);
  Global(dscene_stub_scr_create_ending) = CValue::Method(&qxl_Script_dscene_stub_scr_create_ending, nullptr);
  Global(dscene_stub_scr_create_event) = CValue::Method(&qxl_Script_dscene_stub_scr_create_event, nullptr);
  Global(dscene_stub_scr_create_introspection) =
      CValue::Method(&qxl_Script_dscene_stub_scr_create_introspection, nullptr);
  Global(dscene_stub_scr_create_pedestrian) = CValue::Method(&qxl_Script_dscene_stub_scr_create_pedestrian, nullptr);
  Global(dscene_stub_scr_create_person) = CValue::Method(&qxl_Script_dscene_stub_scr_create_person, nullptr);
  Global(dscene_stub_scr_create_prompt) = CValue::Method(&qxl_Script_dscene_stub_scr_create_prompt, nullptr);
  Global(dscene_stub_scr_create_prompt_empty) =
      CValue::Method(&qxl_Script_dscene_stub_scr_create_prompt_empty, nullptr);
  Global(dscene_stub_scr_create_quest_window) =
      CValue::Method(&qxl_Script_dscene_stub_scr_create_quest_window, nullptr);
  Global(dscene_stub_scr_create_road_event) = CValue::Method(&qxl_Script_dscene_stub_scr_create_road_event, nullptr);
  Global(dscene_stub_scr_create_road_temp_object) =
      CValue::Method(&qxl_Script_dscene_stub_scr_create_road_temp_object, nullptr);
  Global(dscene_stub_scr_create_work_ui) = CValue::Method(&qxl_Script_dscene_stub_scr_create_work_ui, nullptr);
  Global(dscene_stub_scr_delete_shop) = CValue::Method(&qxl_Script_dscene_stub_scr_delete_shop, nullptr);
  Global(dscene_stub_scr_destination_create_option_asset) =
      CValue::Method(&qxl_Script_dscene_stub_scr_destination_create_option_asset, nullptr);
  Global(dscene_stub_scr_destroy_all_pedestrians) =
      CValue::Method(&qxl_Script_dscene_stub_scr_destroy_all_pedestrians, nullptr);
  Global(dscene_stub_scr_dialogue_get_id) = CValue::Method(&qxl_Script_dscene_stub_scr_dialogue_get_id, nullptr);
  Global(dscene_stub_scr_draw_gui_begin) = CValue::Method(&qxl_Script_dscene_stub_scr_draw_gui_begin, nullptr);
  Global(dscene_stub_scr_draw_gui_end) = CValue::Method(&qxl_Script_dscene_stub_scr_draw_gui_end, nullptr);
  Global(dscene_stub_scr_draw_line) = CValue::Method(&qxl_Script_dscene_stub_scr_draw_line, nullptr);
  Global(dscene_stub_scr_ending_get_id) = CValue::Method(&qxl_Script_dscene_stub_scr_ending_get_id, nullptr);
  Global(dscene_stub_scr_event_get_id) = CValue::Method(&qxl_Script_dscene_stub_scr_event_get_id, nullptr);
  Global(dscene_stub_scr_garage_open) = CValue::Method(&qxl_Script_dscene_stub_scr_garage_open, nullptr);
  Global(dscene_stub_scr_gas_interface_open) = CValue::Method(&qxl_Script_dscene_stub_scr_gas_interface_open, nullptr);
  Global(dscene_stub_scr_hh_enable_talk) = CValue::Method(&qxl_Script_dscene_stub_scr_hh_enable_talk, nullptr);
  Global(dscene_stub_scr_hh_get_dev_name) = CValue::Method(&qxl_Script_dscene_stub_scr_hh_get_dev_name, nullptr);
  Global(dscene_stub_scr_hh_get_id) = CValue::Method(&qxl_Script_dscene_stub_scr_hh_get_id, nullptr);
  Global(dscene_stub_scr_hh_get_level) = CValue::Method(&qxl_Script_dscene_stub_scr_hh_get_level, nullptr);
  Global(dscene_stub_scr_hh_get_person_id) = CValue::Method(&qxl_Script_dscene_stub_scr_hh_get_person_id, nullptr);
  Global(dscene_stub_scr_hh_get_sprite) = CValue::Method(&qxl_Script_dscene_stub_scr_hh_get_sprite, nullptr);
  Global(dscene_stub_scr_hh_got_perk) = CValue::Method(&qxl_Script_dscene_stub_scr_hh_got_perk, nullptr);
  Global(dscene_stub_scr_hostel_open) = CValue::Method(&qxl_Script_dscene_stub_scr_hostel_open, nullptr);
  Global(dscene_stub_scr_input_lclick_pressed) =
      CValue::Method(&qxl_Script_dscene_stub_scr_input_lclick_pressed, nullptr);
  Global(dscene_stub_scr_introspection_get_id) =
      CValue::Method(&qxl_Script_dscene_stub_scr_introspection_get_id, nullptr);
  Global(dscene_stub_scr_inventory_open) = CValue::Method(&qxl_Script_dscene_stub_scr_inventory_open, nullptr);
  Global(dscene_stub_scr_is_night) = CValue::Method(&qxl_Script_dscene_stub_scr_is_night, nullptr);
  Global(dscene_stub_scr_item_get_id) = CValue::Method(&qxl_Script_dscene_stub_scr_item_get_id, nullptr);
  Global(dscene_stub_scr_item_got) = CValue::Method(&qxl_Script_dscene_stub_scr_item_got, nullptr);
  Global(dscene_stub_scr_junkyard_open) = CValue::Method(&qxl_Script_dscene_stub_scr_junkyard_open, nullptr);
  Global(dscene_stub_scr_map_open) = CValue::Method(&qxl_Script_dscene_stub_scr_map_open, nullptr);
  Global(dscene_stub_scr_memory_got) = CValue::Method(&qxl_Script_dscene_stub_scr_memory_got, nullptr);
  Global(dscene_stub_scr_menu_text_get) = CValue::Method(&qxl_Script_dscene_stub_scr_menu_text_get, nullptr);
  Global(dscene_stub_scr_music_pause) = CValue::Method(&qxl_Script_dscene_stub_scr_music_pause, nullptr);
  Global(dscene_stub_scr_music_resume) = CValue::Method(&qxl_Script_dscene_stub_scr_music_resume, nullptr);
  Global(dscene_stub_scr_open_explore) = CValue::Method(&qxl_Script_dscene_stub_scr_open_explore, nullptr);
  Global(dscene_stub_scr_open_quest_board) = CValue::Method(&qxl_Script_dscene_stub_scr_open_quest_board, nullptr);
  Global(dscene_stub_scr_pedestrian_controller_activate) =
      CValue::Method(&qxl_Script_dscene_stub_scr_pedestrian_controller_activate, nullptr);
  Global(dscene_stub_scr_pedestrian_set_base_stats) =
      CValue::Method(&qxl_Script_dscene_stub_scr_pedestrian_set_base_stats, nullptr);
  Global(dscene_stub_scr_percent_chance) = CValue::Method(&qxl_Script_dscene_stub_scr_percent_chance, nullptr);
  Global(dscene_stub_scr_person_get_from_env) =
      CValue::Method(&qxl_Script_dscene_stub_scr_person_get_from_env, nullptr);
  Global(dscene_stub_scr_person_get_id_devname) =
      CValue::Method(&qxl_Script_dscene_stub_scr_person_get_id_devname, nullptr);
  Global(dscene_stub_scr_person_interact) = CValue::Method(&qxl_Script_dscene_stub_scr_person_interact, nullptr);
  Global(dscene_stub_scr_quest_all_objectives_done) =
      CValue::Method(&qxl_Script_dscene_stub_scr_quest_all_objectives_done, nullptr);
  Global(dscene_stub_scr_quest_get_id) = CValue::Method(&qxl_Script_dscene_stub_scr_quest_get_id, nullptr);
  Global(dscene_stub_scr_quest_get_turn_in_person_id) =
      CValue::Method(&qxl_Script_dscene_stub_scr_quest_get_turn_in_person_id, nullptr);
  Global(dscene_stub_scr_quest_got) = CValue::Method(&qxl_Script_dscene_stub_scr_quest_got, nullptr);
  Global(dscene_stub_scr_quest_remove) = CValue::Method(&qxl_Script_dscene_stub_scr_quest_remove, nullptr);
  Global(dscene_stub_scr_race_start_countdown) =
      CValue::Method(&qxl_Script_dscene_stub_scr_race_start_countdown, nullptr);
  Global(dscene_stub_scr_road_event_enemy_get_id) =
      CValue::Method(&qxl_Script_dscene_stub_scr_road_event_enemy_get_id, nullptr);
  Global(dscene_stub_scr_save_game) = CValue::Method(&qxl_Script_dscene_stub_scr_save_game, nullptr);
  Global(dscene_stub_scr_sfx_play) = CValue::Method(&qxl_Script_dscene_stub_scr_sfx_play, nullptr);
  Global(dscene_stub_scr_show_shop) = CValue::Method(&qxl_Script_dscene_stub_scr_show_shop, nullptr);
  Global(dscene_stub_scr_skills_refresh) = CValue::Method(&qxl_Script_dscene_stub_scr_skills_refresh, nullptr);
  Global(dscene_stub_scr_sound_ambience_change) =
      CValue::Method(&qxl_Script_dscene_stub_scr_sound_ambience_change, nullptr);
  Global(dscene_stub_scr_sound_ambience_change_back_to_outside) =
      CValue::Method(&qxl_Script_dscene_stub_scr_sound_ambience_change_back_to_outside, nullptr);
  Global(dscene_stub_scr_sound_building_enter_sound) =
      CValue::Method(&qxl_Script_dscene_stub_scr_sound_building_enter_sound, nullptr);
  Global(dscene_stub_scr_sound_play_on_ambient) =
      CValue::Method(&qxl_Script_dscene_stub_scr_sound_play_on_ambient, nullptr);
  Global(dscene_stub_scr_trigger_env_change) = CValue::Method(&qxl_Script_dscene_stub_scr_trigger_env_change, nullptr);
  Global(dscene_stub_scr_trigger_road_start) = CValue::Method(&qxl_Script_dscene_stub_scr_trigger_road_start, nullptr);
  Global(dscene_stub_scr_tween_in_lin) = CValue::Method(&qxl_Script_dscene_stub_scr_tween_in_lin, nullptr);
  Global(dscene_stub_scr_tween_in_out_sin) = CValue::Method(&qxl_Script_dscene_stub_scr_tween_in_out_sin, nullptr);
  Global(dscene_stub_scr_upgrade_in_slot) = CValue::Method(&qxl_Script_dscene_stub_scr_upgrade_in_slot, nullptr);
  Global(dscene_stub_scr_work_ui_show) = CValue::Method(&qxl_Script_dscene_stub_scr_work_ui_show, nullptr);
  // The counter outlives a run because it is a plain C++ global. Without this reset a second test
  // in the same process would begin at the step number where the first one stopped.
  g_step = 0;
  // The create function is optional. A world that leaves it empty starts with the stubs bound but
  // without Setup's objects and tables, because nothing else in this file calls Setup.
  if (g_world != nullptr && g_world->create) g_world->create(f);
}

// Drives the test once per game step. The world's step function gets the step number and returns
// true when the test is finished.
QXL_EVENT(obj_scene_probe, Step, 0) {
  using namespace dest_scene_world;
  ++g_step;
  // The tests run from left to right, so a missing world or an empty step function ends the game
  // at once instead of being called. While the step function returns false the game goes on, so a
  // test needs a step at which it returns true.
  if (g_world == nullptr || !g_world->step || g_world->step(f, g_step)) f.Call(swf_game_end);
}

// The bare children: no event of their parents runs.
// The bare tutorial: none of the real one's events.
QXL_EVENT(obj_dest_tutorial, Create, 0) {}
// An empty body is still a handler, and it takes the place of the parent's handler for the same
// event. Removing one of these lines would let the parent's code run again.
QXL_EVENT(obj_dest_tutorial, Step, 0) {}
QXL_EVENT(obj_dest_tutorial, Draw, 73) {}
QXL_EVENT(obj_dest_tutorial, CleanUp, 0) {}
QXL_EVENT(obj_t_road, Alarm, 0) {}
QXL_EVENT(obj_t_road, Alarm, 1) {}
QXL_EVENT(obj_t_road, Alarm, 2) {}
QXL_EVENT(obj_t_road, CleanUp, 0) {}
QXL_EVENT(obj_t_road, Create, 0) {}
QXL_EVENT(obj_t_road, Draw, 0) {}
QXL_EVENT(obj_t_road, Draw, 73) {}
QXL_EVENT(obj_t_road, Other, 4) {}
QXL_EVENT(obj_t_road, Step, 0) {}
QXL_EVENT(obj_t_road, Step, 2) {}
// The empty Create leaves this object without its tables. Setup writes the option and destination
// arrays from kKinds and kDests.
QXL_EVENT(obj_t_dest_list, Create, 0) {}
QXL_EVENT(obj_t_person, Create, 0) {}
QXL_EVENT(obj_t_people, Create, 0) {}
QXL_EVENT(obj_t_social, Create, 0) {}
QXL_EVENT(obj_t_social, Step, 0) {}
QXL_EVENT(obj_t_map, Create, 0) {}
QXL_EVENT(obj_t_map, Draw, 0) {}
QXL_EVENT(obj_t_map, Draw, 73) {}
QXL_EVENT(obj_t_map, CleanUp, 0) {}
QXL_EVENT(obj_t_stats, Create, 0) {}
QXL_EVENT(obj_t_stats, Draw, 0) {}
QXL_EVENT(obj_t_stats, Draw, 73) {}
QXL_EVENT(obj_t_stats, Other, 4) {}
QXL_EVENT(obj_t_stats, Step, 0) {}
QXL_EVENT(obj_t_stats, Step, 1) {}
QXL_EVENT(obj_t_calendar, CleanUp, 0) {}
QXL_EVENT(obj_t_calendar, Create, 0) {}
QXL_EVENT(obj_t_calendar, Destroy, 0) {}
QXL_EVENT(obj_t_calendar, Draw, 73) {}
QXL_EVENT(obj_t_calendar, Step, 0) {}
QXL_EVENT(obj_t_calendar, Step, 2) {}
QXL_EVENT(obj_t_quest_list, Create, 0) {}
QXL_EVENT(obj_t_hh_list, Create, 0) {}
QXL_EVENT(obj_t_hh_list, Step, 0) {}
QXL_EVENT(obj_t_race, CleanUp, 0) {}
QXL_EVENT(obj_t_race, Create, 0) {}
QXL_EVENT(obj_t_race, Draw, 73) {}
QXL_EVENT(obj_t_race, Step, 0) {}
// The CD player stand-in starts silent: the graveyard asks it whether music plays.
QXL_EVENT(obj_t_music, Create, 0) {
  // Both flags are set at creation, so a player made with Make alone can answer as well, without
  // waiting for the rest of Setup.
  f.Self(dsv_playing) = CValue(false);
  f.Self(dsv_paused) = CValue(false);
}
QXL_EVENT(obj_t_music, Step, 0) {}
QXL_EVENT(obj_t_music, Step, 2) {}
QXL_EVENT(obj_t_music, Draw, 73) {}
QXL_EVENT(obj_t_music, CleanUp, 0) {}
QXL_EVENT(obj_t_sound, Create, 0) {}
QXL_EVENT(obj_t_sound, Other, 4) {}
QXL_EVENT(obj_t_sound, Step, 0) {}
QXL_EVENT(obj_t_traffic, CleanUp, 0) {}
QXL_EVENT(obj_t_traffic, Create, 0) {}
QXL_EVENT(obj_t_traffic, Step, 0) {}
QXL_EVENT(obj_t_input, Create, 0) {}
QXL_EVENT(obj_t_input, Draw, 73) {}
QXL_EVENT(obj_t_input, Other, 69) {}
QXL_EVENT(obj_t_input, Other, 75) {}
QXL_EVENT(obj_t_input, Step, 0) {}
QXL_EVENT(obj_t_input, Step, 1) {}
// Setup makes no instance of this object. The answer for scr_create_road_temp_object creates one
// per call and fills in its variables.
QXL_EVENT(obj_t_temp, Create, 0) {}

// ---- the fixture ----------------------------------------------------------------------------

QXL_SCRIPT(dest_scene_world_prop_get) { f.Return(CValue(32)); }

namespace dest_scene_world {

inline CFunctionBinding swf_sprite_get_number{"sprite_get_number"};
inline CFunctionBinding swf_choose{"choose"};
inline CFunctionBinding swf_variable_instance_set{"variable_instance_set"};
inline CVariableBinding sw_get{"get"};
// Declares a binding sw_<n> for the script variable named n, so sw_road_y reaches "road_y". The
// spelling in the list is the variable's name at run time: a typing error there still compiles and
// simply addresses another variable.
#define SW_VAR(n) inline CVariableBinding sw_##n{#n};
SW_VAR(options)
SW_VAR(option) SW_VAR(option_type) SW_VAR(option_sprite) SW_VAR(option_sprites) SW_VAR(option_pre_extra_x)
    SW_VAR(option_post_extra_x) SW_VAR(option_interact_x) SW_VAR(option_hh_pos) SW_VAR(option_allow_hh)
        SW_VAR(option_extra) SW_VAR(option_world_sound) SW_VAR(option_quest) SW_VAR(option_shop_type)
            SW_VAR(option_dialogue_dev_name) SW_VAR(option_event) SW_VAR(option_introspection) SW_VAR(option_goal_quest)
                SW_VAR(destinations) SW_VAR(dest_name) SW_VAR(dest_type) SW_VAR(dest_options) SW_VAR(dest_option)
                    SW_VAR(bg_groups) SW_VAR(bg_environment) SW_VAR(bg_group_sprite_list) SW_VAR(person_x_extra)
                        SW_VAR(person_type) SW_VAR(person_hh_id) SW_VAR(person_interact_x) SW_VAR(person_id)
                            SW_VAR(idle_sprite) SW_VAR(car_pos_max) SW_VAR(road_y) SW_VAR(dest_pos)
                                SW_VAR(drag_mult_base) SW_VAR(road_env) SW_VAR(mode) SW_VAR(cam_x) SW_VAR(cam_y)
                                    SW_VAR(dest_id) SW_VAR(sprite) SW_VAR(draw_x) SW_VAR(draw_y_extra) SW_VAR(iis)
                                        SW_VAR(IS_LOADING) SW_VAR(RACING) SW_VAR(DEBUG_COMMANDS)
                                            SW_VAR(FIRST_DEST_LOADED) SW_VAR(MAP_DEST_ID) SW_VAR(event_track_drag_dist)
                                                SW_VAR(event_track_dragging) SW_VAR(drag_speed) SW_VAR(quests)
                                                    SW_VAR(dest_is_sidestop) SW_VAR(dest_env) SW_VAR(dest_road_type)
                                                        SW_VAR(special_dest) SW_VAR(world_sounds) SW_VAR(hide_dest_hhs)
                                                            SW_VAR(road_start_triggered) SW_VAR(next_dest_bg_sprites)
                                                                SW_VAR(created_hh_extra_space) SW_VAR(hh_building_found)
                                                                    SW_VAR(road_type) SW_VAR(road_part_speed)
                                                                        SW_VAR(sidewalk_active) SW_VAR(sidewalk_h)
                                                                            SW_VAR(playing) SW_VAR(paused) SW_VAR(slots)
                                                                                SW_VAR(slot_hh) SW_VAR(hhs)
                                                                                    SW_VAR(counter) SW_VAR(TEXT_COL)
                                                                                        SW_VAR(next_dest_options)
#undef SW_VAR

                                                                                            struct Kind {
  // Name of the option kind. The lists in kDests refer to a kind by this text, and Setup also
  // builds the kind's dialogue name from it.
  const char* key;
  const char* type;
  // Sprite index, stored as the single entry of the kind's own sprite list.
  int sprite;
  // Horizontal distances that Setup copies unchanged into option_pre_extra_x, option_post_extra_x,
  // option_interact_x and option_hh_pos. Most rows share 0, 0, 64 and 180; b_test differs in all
  // four, so a mix-up between them shows in the result.
  double pre, post, interact, hhPos;
  // Copied to option_allow_hh. The no_hh row is the one that has it false.
  bool allow;
};
// The row number is the option's index in the parallel arrays. Setup changes some rows by number
// after copying the table, for example 1 for b_test, 13 for give_a and 24 for intro_a, so a new
// row belongs at the end. One placed earlier would shift those numbers onto other kinds.
const Kind kKinds[] = {
    {"work_station", "work", 30, 0, 0, 64, 180, true},
    {"b_test", "shop", 30, 10, 20, 100, 190, true},
    {"dest_leave", "leave", 35, 0, 0, 64, 180, true},
    {"graveyard", "dialogue", 31, 0, 0, 64, 180, true},
    {"no_hh", "casino", 31, 0, 0, 64, 180, false},
    {"rehab", "dialogue", 31, 0, 0, 64, 180, true},
    {"rehab_home", "home", 31, 0, 0, 64, 180, true},
    {"gas_a", "gas", 31, 0, 0, 64, 180, true},
    {"city_b", "junk_yard", 31, 0, 0, 64, 180, true},
    {"party_cabin", "none", 30, 0, 0, 64, 180, true},
    {"hospital", "hospital", 31, 0, 0, 64, 180, true},
    {"festival_info", "dialogue", 31, 0, 0, 64, 180, true},
    {"race_a", "race", 31, 0, 0, 64, 180, true},
    {"give_a", "give_quest", 31, 0, 0, 64, 180, true},
    {"none_a", "none", 31, 0, 0, 64, 180, true},
    {"player_home", "home", 31, 0, 0, 64, 180, true},
    {"goal_a", "goal", 31, 0, 0, 64, 180, true},
    {"mech_a", "shop", 31, 0, 0, 64, 180, true},
    {"camping_grounds", "sleep", 31, 0, 0, 64, 180, true},
    {"junk_yard", "junk_yard", 31, 0, 0, 64, 180, true},
    {"event_a", "event", 31, 0, 0, 64, 180, true},
    {"garage_a", "garage", 31, 0, 0, 64, 180, true},
    {"quest_a", "quest", 31, 0, 0, 64, 180, true},
    {"explore_a", "explore", 31, 0, 0, 64, 180, true},
    {"intro_a", "introspection", 31, 0, 0, 64, 180, true},
    {"race_post", "dialogue", 31, 0, 0, 64, 180, true},
    {"goal_mountain", "goal", 31, 0, 0, 64, 180, true},
    {"goal_inh", "goal", 31, 0, 0, 64, 180, true},
    {"goal_party", "goal", 31, 0, 0, 64, 180, true},
    {"festival_friends", "dialogue", 31, 0, 0, 64, 180, true},
    {"inherited_land_sign", "goal", 31, 0, 0, 64, 180, true},
    {"mountain_flag", "goal", 31, 0, 0, 64, 180, true},
};
// One destination: its name, its type and the keys of its options from left to right in the list.
// A key must be one of those in kKinds, and it may appear more than once.
struct DestKind {
  const char* name;
  const char* type;
  std::vector<const char*> options;
};
// The row number is the destination id, from 0 for Hometown to 8 for cabins. The party row has no
// options and so covers the empty case, while forestville mixes repeated kinds with one that has
// allow set to false.
const DestKind kDests[] = {
    {"Hometown", "start", {"b_test", "b_test"}},
    {"citytown", "city", {"city_b", "city_b", "city_b"}},
    {"stopside", "side_stop", {"gas_a"}},
    {"mountain_top", "mountain", {"b_test"}},
    {"party", "forest", {}},
    {"graveyard", "rural", {"graveyard", "work_station"}},
    {"rehab", "forest", {"rehab"}},
    {"forestville", "forest", {"b_test", "no_hh", "b_test", "camping_grounds", "junk_yard"}},
    {"cabins", "forest", {"party_cabin"}},
};
// One row of the people table. An hh of -1 goes with the type "person"; the rows of type "hh" hold
// the id that the scr_hh_* answers in Setup understand.
struct Person {
  const char* key;
  double xExtra;
  const char* type;
  int hh;
  double interact;
};
// The row number is the person id. The answer for scr_hh_get_person_id contains some of these
// numbers as literals: 2 for p_hh, 10 for punk_p, 11 for idiot_p and 14 for kid_p. Moving those
// rows means changing that answer as well.
const Person kPeople[] = {
    {"p_a", 20, "person", -1, 90},
    {"p_b", 20, "person", -1, 70},
    {"p_hh", 20, "hh", 0, 90},
    {"wanderer", 0, "person", -1, 90},
    {"puking_guy", 0, "person", -1, 90},
    {"hot_tub_girls", 0, "person", -1, 90},
    {"party_guys", 0, "person", -1, 90},
    {"rehab_patient", 0, "person", -1, 90},
    {"rehab_doctor", 0, "person", -1, 90},
    {"p_quest", 10, "person", -1, 90},
    {"punk_p", 20, "hh", 5, 90},
    {"idiot_p", 20, "hh", 6, 90},
    {"wanderer_laying", 0, "person", -1, 90},
    {"wanderer_drinking", 0, "person", -1, 90},
    {"kid_p", 20, "hh", 7, 90},
};
// The position is the quest id that scr_quest_get_id answers with, so "none" is 0, "q_give" is 8
// and "mountain" is 13. Tests that compare ids depend on this order.
const char* const kQuests[] = {"none",          "party",       "race",          "festival", "inheritance",
                               "inheritance_3", "kid_auth",    "idiot_mission", "q_give",   "q_goal",
                               "inheritance_2", "rehab_first", "rehab",         "mountain"};

// Finds a text value in a list of names and returns its position. The result is -1 both for a
// value that is not text and for a name not in the list. With duplicates the first one wins, so
// "x" in the hh name list gives 1.
int IndexOf(const char* const* names, size_t n, const CValue& v) {
  if (v.Text() == nullptr) return -1;
  for (size_t i = 0; i < n; ++i) {
    if (std::string(names[i]) == v.Text()) return int(i);
  }
  return -1;
}

// The road is looked up again at each use, so no handle has to be kept between steps or between
// tests.
CValue Road(const CScriptFrame& f) { return Obj(f, "obj_t_road"); }

// Builds a destination with the game's own scr_destination_load_next, which is not among the
// stubs. The id is stored on the road first, and the script then runs with the road as its self.
// Setup must have made the road beforehand, because the loop has no instance to visit otherwise.
// The kind is a row of kDests: 7 asks for forestville.
void LayOut(const CScriptFrame& f, int kind) {
  f.Of(Road(f), sw_dest_id) = CValue(kind);
  QXL_WITH(w, f, Road(f)) { w.Call(&qxl_Script_scr_destination_load_next); }
}

// Builds the surroundings the scene expects: instances first, then the option, destination and
// people tables, then the plain variables and globals, and last the default answers. It assigns
// answers by name and so replaces any the test has already set for the same script; a test's own
// answers must be added after this call.
void Setup(const CScriptFrame& f, DestSceneWorld& w) {
  for (const char* o :
       {"obj_t_road", "obj_t_dest_list", "obj_t_people", "obj_t_social", "obj_t_map", "obj_t_stats", "obj_t_calendar",
        "obj_t_quest_list", "obj_t_hh_list", "obj_t_music", "obj_t_sound", "obj_t_traffic", "obj_t_input"}) {
    // The instances have to exist before the writes below, which reach them through their object
    // index. Persons and temporary objects are missing from the list because the answers create
    // them on demand.
    Make(f, o);
  }
  const CValue list = Obj(f, "obj_t_dest_list");
  int32_t k = 0;
  // Copies the table into parallel arrays, one per property, with k as the common index.
  // Properties that have no column in Kind get the same default in every row.
  for (const Kind& d : kKinds) {
    f.Of(list, sw_option)[k] = CValue(d.key);
    f.Of(list, sw_option_type)[k] = CValue(d.type);
    f.Of(list, sw_option_sprite)[k][0] = CValue(d.sprite);
    f.Of(list, sw_option_sprites)[k] = CValue(1);
    f.Of(list, sw_option_pre_extra_x)[k] = CValue(d.pre);
    f.Of(list, sw_option_post_extra_x)[k] = CValue(d.post);
    f.Of(list, sw_option_interact_x)[k] = CValue(d.interact);
    f.Of(list, sw_option_hh_pos)[k] = CValue(d.hhPos);
    f.Of(list, sw_option_allow_hh)[k] = CValue(d.allow);
    f.Of(list, sw_option_extra)[k] = CValue(-1);
    f.Of(list, sw_option_world_sound)[k] = CValue(-1);
    f.Of(list, sw_option_quest)[k] = CValue(0);
    f.Of(list, sw_option_shop_type)[k] = CValue("none");
    // Gives each kind its own dialogue name, such as "dlg_graveyard". As the answer for
    // scr_dialogue_get_id returns its argument, this text stays readable in later log lines and
    // tells which option opened the dialogue.
    f.Of(list, sw_option_dialogue_dev_name)[k] = CValue(("dlg_" + std::string(d.key)).c_str());
    f.Of(list, sw_option_event)[k] = CValue("ev_a");
    f.Of(list, sw_option_introspection)[k] = CValue(-1);
    f.Of(list, sw_option_goal_quest)[k] = CValue(0);
    ++k;
  }
  // Exceptions to the defaults, addressed by row of kKinds: 1 is b_test, 17 mech_a, 13 give_a, 16
  // goal_a, 24 intro_a, and 26 to 28 are goal_mountain, goal_inh and goal_party. They must follow
  // the loop, which would otherwise overwrite them with its defaults.
  f.Of(list, sw_option_shop_type)[1] = CValue("thrift");
  f.Of(list, sw_option_shop_type)[17] = CValue("mechanic");
  f.Of(list, sw_option_quest)[13] = CValue("q_give");
  f.Of(list, sw_option_goal_quest)[16] = CValue("q_goal");
  f.Of(list, sw_option_introspection)[24] = CValue("card_a");
  f.Of(list, sw_option_goal_quest)[26] = CValue("mountain");
  f.Of(list, sw_option_goal_quest)[27] = CValue("inheritance_2");
  f.Of(list, sw_option_goal_quest)[28] = CValue("party");
  // After the loop k equals the number of rows, so the count follows kKinds when a row is added.
  f.Of(list, sw_options) = CValue(k);
  int32_t d = 0;
  for (const DestKind& dest : kDests) {
    f.Of(list, sw_dest_name)[d] = CValue(dest.name);
    f.Of(list, sw_dest_type)[d] = CValue(dest.type);
    // The count is stored apart from the list because the list gets an element even when the
    // destination has no options. For party the count is 0 although slot 0 holds a value.
    f.Of(list, sw_dest_options)[d] = CValue(int32_t(dest.options.size()));
    f.Of(list, sw_dest_option)[d][0] = CValue(0);  // an array even for a kind without options
    for (size_t j = 0; j < dest.options.size(); ++j)
      f.Of(list, sw_dest_option)[d][int32_t(j)] = CValue(dest.options[j]);
    ++d;
  }
  f.Of(list, sw_destinations) = CValue(d);
  const char* envs[] = {"city_small", "city", "forest", "desert", "country", "mountain"};
  for (int32_t g = 0; g < 6; ++g) {
    f.Of(list, sw_bg_environment)[g] = CValue(envs[g]);
    // Each background group gets a struct whose get member is a script that returns 32 whatever it
    // is asked for. The choice of background sprite is thus the same in all groups.
    f.Of(list, sw_bg_group_sprite_list)[g] =
        StructOf(f, {CValue("get"), CValue::Method(&qxl_Script_dest_scene_world_prop_get, nullptr)});
  }
  f.Of(list, sw_bg_groups) = CValue(6);
  const CValue people = Obj(f, "obj_t_people");
  int32_t p = 0;
  // Same scheme as the options: the row number p becomes the person id that
  // scr_person_get_id_devname finds by name.
  for (const Person& person : kPeople) {
    f.Of(people, sw_person_x_extra)[p] = CValue(person.xExtra);
    f.Of(people, sw_person_type)[p] = CValue(person.type);
    f.Of(people, sw_person_hh_id)[p] = CValue(person.hh);
    f.Of(people, sw_person_interact_x)[p] = CValue(person.interact);
    ++p;
  }
  const CValue road = Road(f);
  f.Of(road, sw_car_pos_max) = CValue(100);
  f.Of(road, sw_road_y) = CValue(150);
  f.Of(road, sw_dest_pos) = CValue(0);
  f.Of(road, sw_drag_mult_base) = CValue(1);
  f.Of(road, sw_road_env) = CValue("city");
  f.Of(road, sw_mode) = CValue("destination");
  f.Of(road, sw_cam_x) = CValue(0);
  f.Of(road, sw_cam_y) = CValue(0);
  f.Of(road, sw_next_dest_options) = CValue(0);
  f.Of(Obj(f, "obj_t_social"), sw_slots) = CValue(0);
  f.Of(Obj(f, "obj_t_social"), sw_hhs) = CValue(0);
  // Fills slots 0 to 79 with false, so a read of any of these counters finds a value. A counter
  // with a higher number needs a larger limit here.
  for (int32_t i = 0; i < 80; ++i) f.Of(Obj(f, "obj_t_stats"), sw_counter)[i] = CValue(false);
  // What the real objects' Create events set and the scene reads.
  f.Of(Obj(f, "obj_t_calendar"), sw_quests) = CValue(0);
  f.Of(road, sw_world_sounds) = CValue(0);
  f.Of(road, sw_hide_dest_hhs) = CValue(false);
  f.Of(road, sw_road_start_triggered) = CValue(false);
  f.Of(road, sw_next_dest_bg_sprites) = CValue(0);
  f.Of(road, sw_created_hh_extra_space) = CValue(false);
  f.Of(road, sw_hh_building_found) = CValue(false);
  f.Of(road, sw_road_type) = CValue("city");
  f.Of(road, sw_road_part_speed) = CValue(0);
  f.Of(road, sw_sidewalk_active) = CValue(false);
  f.Of(road, sw_sidewalk_h) = CValue(0);
  const CValue map = Obj(f, "obj_t_map");
  // Fills ten map places with the same city setting. Places 0 to 8 lead to the kDests row of the
  // same number, and place 9 goes back to row 0, since there are nine rows.
  for (int32_t i = 0; i < 10; ++i) {
    f.Of(map, sw_dest_is_sidestop)[i] = CValue(false);
    f.Of(map, sw_dest_id)[i] = CValue(i < 9 ? i : 0);
    f.Of(map, sw_dest_env)[i] = CValue("city");
    f.Of(map, sw_dest_type)[i] = CValue("city");
    f.Of(map, sw_dest_road_type)[i] = CValue("city");
    f.Of(map, sw_dest_name)[i] = CValue(("Place " + std::to_string(i)).c_str());
  }
  f.Of(map, sw_special_dest)[6] = CValue(-1);
  f.Of(road, sw_event_track_drag_dist) = CValue(0);
  f.Of(road, sw_event_track_dragging) = CValue(false);
  f.Of(road, sw_drag_speed) = CValue(0);
  f.Of(Obj(f, "obj_t_music"), sw_playing) = CValue(false);
  f.Of(Obj(f, "obj_t_music"), sw_paused) = CValue(false);
  // These globals belong to no instance, so Setup states them outright, and a test that needs
  // another value, such as a race in progress, must change it after this call.
  Global(sw_IS_LOADING) = CValue(false);
  Global(sw_RACING) = CValue(false);
  Global(sw_DEBUG_COMMANDS) = CValue(false);
  Global(sw_FIRST_DEST_LOADED) = CValue(true);
  Global(sw_MAP_DEST_ID) = CValue(0);
  Global(sw_TEXT_COL) = CValue(16777215);

  // Turns a person's key into its row in kPeople, so "punk_p" gives 10. An unknown key, or an
  // argument that is not text, gives -1; the null test comes first because a std::string cannot be
  // built from a null pointer.
  w.answers["scr_person_get_id_devname"] = [](const CScriptFrame& g) {
    for (size_t i = 0; i < std::size(kPeople); ++i) {
      if (g.Arg(0).Text() != nullptr && std::string(kPeople[i].key) == g.Arg(0).Text()) return CValue(int32_t(i));
    }
    return CValue(-1);
  };
  // Returns person 0 or 1, p_a or p_b, as picked by the engine's choose. The two differ in
  // interact distance, 90 against 70, so a test that needs an exact position should put a fixed
  // answer in place of this one.
  w.answers["scr_person_get_from_env"] = [](const CScriptFrame& g) {
    return g.Call(swf_choose, {CValue(0), CValue(1)});
  };
  // Creates a bare person and copies its id and type onto it. The first argument is used directly
  // as a row of kPeople and must lie between 0 and 14. Further arguments, such as a position,
  // appear in the log but do not move the instance.
  w.answers["scr_create_person"] = [](const CScriptFrame& g) {
    const CValue person = Make(g, "obj_t_person");
    const int32_t id = g.Arg(0).Int();
    g.Of(person, sw_person_id) = CValue(id);
    g.Of(person, sw_person_type) = CValue(kPeople[id].type);
    g.Of(person, sw_idle_sprite) = CValue(33);
    return person;
  };
  w.answers["scr_create_road_temp_object"] = [](const CScriptFrame& g) {
    const CValue o = Make(g, "obj_t_temp");
    g.Of(o, sw_sprite) = g.Arg(0);
    g.Of(o, sw_draw_x) = g.Arg(1);
    // The third argument may be left out, in which case the offset is 0. Testing argc tells an
    // omitted argument from one that was passed.
    g.Of(o, sw_draw_y_extra) = g.argc > 2 ? g.Arg(2) : CValue(0);
    // Takes the frame count from the sprite itself, so the value agrees with the sprite data the
    // scenario has loaded.
    g.Of(o, sw_iis) = g.Call(swf_sprite_get_number, {g.Arg(0)});
    return o;
  };
  w.answers["scr_quest_get_id"] = [](const CScriptFrame& g) {
    return CValue(IndexOf(kQuests, std::size(kQuests), g.Arg(0)));
  };
  // Returns the name as its own id. Log lines of scripts that receive such an id then show the
  // item's name instead of a number; the dialogue lookup below works the same way.
  w.answers["scr_item_get_id"] = [](const CScriptFrame& g) { return g.Arg(0); };
  w.answers["scr_dialogue_get_id"] = [](const CScriptFrame& g) { return g.Arg(0); };
  // Names by hh id: 0 is "suit", 4 "dog", 5 "punk", 6 "idiot" and 7 "kid". Ids 1 to 3, and any
  // number outside 0 to 7, give the filler "x".
  w.answers["scr_hh_get_dev_name"] = [](const CScriptFrame& g) {
    const char* names[] = {"suit", "x", "x", "x", "dog", "punk", "idiot", "kid"};
    const int32_t h = g.Arg(0).Int();
    return CValue(h >= 0 && h < 8 ? names[h] : "x");
  };
  w.answers["scr_hh_get_id"] = [](const CScriptFrame& g) {
    // Must keep the same order as the list in the answer above, so that an id turned into a name
    // and back is unchanged: 5 gives "punk" and "punk" gives 5. The filler "x" does not survive
    // the round trip, as 3 gives "x" and "x" gives 1.
    const char* names[] = {"suit", "x", "x", "x", "dog", "punk", "idiot", "kid"};
    return CValue(IndexOf(names, 8, g.Arg(0)));
  };
  w.answers["scr_hh_get_person_id"] = [](const CScriptFrame& g) {
    const int32_t h = g.Arg(0).Int();
    // Maps an hh id to the kPeople row that holds the same id in its hh column, for instance 7 to
    // row 14. Other ids have no person and give -1.
    return CValue(h == 0 ? 2 : h == 5 ? 10 : h == 6 ? 11 : h == 7 ? 14 : -1);
  };
  // Id 0 has level 3 and any other id gives -1, so a test can reach both outcomes by its choice of
  // id without replacing this answer.
  w.answers["scr_hh_get_level"] = [](const CScriptFrame& g) { return CValue(g.Arg(0).Int() == 0 ? 3 : -1); };
  w.answers["scr_hh_get_sprite"] = [](const CScriptFrame&) { return CValue(33); };
}

}  // namespace dest_scene_world

// Runs one scenario on the given world and returns an empty string on success, or else the reason
// for the failure. The world must stay alive for the whole call, since the probe and the stubs
// reach it through g_world. Its calls are not cleared here, so running the same world twice adds
// the second log to the first.
std::string DestSceneWorld_Run(DestSceneWorld& world) {
  dest_scene_world::g_world = &world;
  const ScenarioResult r = Scenario_Run("tests/game/destination/dest_scene_world.scenario");
  // Cleared as soon as the run is over, so the pointer does not outlast the caller's world. A
  // probe that runs without a world then ends its game on the first step.
  dest_scene_world::g_world = nullptr;
  // Copied before the result is judged, so the console text is available to the test after a
  // failed run too.
  world.console = r.console;
  if (!r.ok) return r.error;
  // The scenario can run through and the game still end with a non-zero code. The console text is
  // added to the message, for example "exit 3: " followed by the output, so the cause shows in the
  // test's own failure line.
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}
