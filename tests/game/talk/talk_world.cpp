// The probe of tests/game/talk/talk.toml and its stand-ins (see talk_world.h).
#include "tests/game/talk/talk_world.h"

#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"
#include "tests/game/ScenarioHarness.h"

TalkWorld* g_talkWorld = nullptr;

namespace talk_world {

QXL_BUILTIN(game_end);
QXL_BUILTIN(file_text_open_write);
QXL_BUILTIN(file_text_write_string);
QXL_VAR(talk_probe_step);

// Booleans are caught first so they read as words; other values take the engine's own string
// function, which rounds reals, so sin(0.05) * 3 reads as 0.15.
std::string Text(const CScriptFrame& f, const CValue& v) {
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "true" : "false";
  return Game_TextOf(f.Call(fn_string, {v}));
}
CValue Object(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
CValue First(const CScriptFrame& f, const char* object) {
  return f.Call(fn_instance_find, {Object(f, object), CValue(0)});
}
// A negative n takes the array's own length. An n larger than the array writes ? for each absent
// element instead of reading past the end: two elements with n = 3 give [a,b,?].
std::string List(const CScriptFrame& f, const CValue& array, int n) {
  const int count = n < 0 ? array.Length() : n;
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + (i < array.Length() ? Text(f, array[i]) : "?");
  return out + "]";
}
std::string DsList(const CScriptFrame& f, const CValue& list) {
  const int n = f.Call(tlf_ds_list_size, {list}).Int();
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + Text(f, f.Call(tlf_ds_list_find_value, {list, CValue(i)}));
  return out + "]";
}

// A scenario's own run answers the two hitchhiker lookups from the table.
CValue TableAnswer(const CScriptFrame& f, const std::string& name) {
  const CValue list = Object(f, "obj_hh_list");
  if (name == "scr_hh_get_button_sprite") return f.Of(list, tlv_hh_button_sprite)[f.Arg(0).Int()];
  if (name != "scr_hh_get_id") return CValue();
  int found = -1;
  for (int i = 0; i < f.Of(list, tlv_hhs).Int(); ++i) {
    // The loop runs on after a match, so of two equal entries the later index is returned; no
    // match leaves -1.
    if (CValue(f.Of(list, tlv_hh)[i]) == f.Arg(0)) found = i;
  }
  return CValue(found);
}

CValue StandIn(const CScriptFrame& f, const std::string& name) {
  TalkWorld* w = g_talkWorld;
  if (w == nullptr) return TableAnswer(f, name);
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f, f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// One name gives three things: the script's C++ name, the text it logs under, and the global it
// will replace. This only defines them; the probe's Create does the assignment.
#define TALK_STAND_IN(name)                                          \
  QXL_SCRIPT(talk_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  inline CVariableBinding talk_standin_##name{#name};
#define TALK_STAND_INS(X)                                                                                       \
  X(scr_hh_get_id) X(scr_hh_got) X(scr_hh_get_button_sprite) X(scr_hh_get_dev_name) X(scr_hh_list_reset_talks) \
  X(scr_sfx_play) X(scr_camera_zoom) X(scr_camera_zoom_out) X(scr_bottom_ui_tween_out)                          \
  X(scr_bottom_ui_tween_in_fast) X(scr_ending_get_id) X(scr_ending_got) X(scr_ending_unlock_get_id)             \
  X(scr_ending_unlock_got) X(scr_create_ending) X(scr_give_reward) X(scr_is_night) X(scr_stat_check)           \
  X(scr_item_get_id) X(scr_item_got) X(scr_item_get_dev_name) X(scr_ailment_got) X(scr_ailment_get_dev_name)   \
  X(scr_got_trait) X(scr_trunk_got_tag) X(scr_road_event_deck_check_tag) X(scr_person_get_draw_x)              \
  X(scr_dashboard_tween_in) X(input_check_pressed) X(scr_input_lclick_pressed) X(scr_close_car_menu)           \
  X(scr_map_close) X(scr_draw_gui_begin) X(scr_draw_gui_end) X(quill) X(scr_sound_ambience_change)             \
  X(scr_draw_text_outline) X(scr_tooltip_show) X(scr_hh_n_perk_get_name) X(scr_hh_n_perk_get_desc)
TALK_STAND_INS(TALK_STAND_IN)
#undef TALK_STAND_IN

// Writes a save-area file through the engine, as a player's own table would be.
void WriteFile(const CScriptFrame& f, const std::string& name, const std::string& text) {
  const CValue file = f.Call(fn_file_text_open_write, {name.c_str()});
  f.Call(fn_file_text_write_string, {file, text.c_str()});
  f.Call(fn_file_text_close, {file});
}

}  // namespace talk_world

// The stand-ins for the run record, the camera, the road controller and the
// others, holding only what these tests read and write.
QXL_EVENT(obj_talk_stats, Create, 0) {
  for (int i = 0; i < 83; ++i) f.Self(tlv_counter)[i] = CValue(false);
  f.Self(tlv_banter_deck) = f.Call(tlf_ds_list_create);
  const CValue pile = f.New(qxl_id_struct_introspection_deck);
  f.Self(tlv_introspection_discard_pile) = pile;
  // The same constructor makes both piles; this flag and the setup call turn the first into the
  // discard pile, and the deck below gets neither.
  f.Of(pile, tlv_is_discard_pile) = CValue(true);
  f.CallMethod(f.Of(pile, tlv_discard_pile_setup));
  f.Self(tlv_introspection_deck) = f.New(qxl_id_struct_introspection_deck);
  f.Self(tlv_phone_success_chance) = CValue(50);
  f.Self(tlv_traits) = CValue(0);
  f.Self(tlv_ailments) = CValue(0);
}
QXL_EVENT(obj_talk_stats, Step, 0) {}
QXL_EVENT(obj_talk_camera, Create, 0) { f.Self(tlv_zoom_mode) = CValue("none"); }
QXL_EVENT(obj_talk_camera, Step, 0) {}
QXL_EVENT(obj_talk_camera, Other, 4) {}
QXL_EVENT(obj_talk_road, Create, 0) {
  f.Self(tlv_road_y) = CValue(200);
  f.Self(tlv_road_type) = CValue("city");
  f.Self(tlv_road_env) = CValue("coast");
  f.Self(tlv_weather) = CValue("clear");
}
QXL_EVENT(obj_talk_music, Create, 0) { f.Self(tlv_playing) = CValue(false); }
// The player's own events are not this stand-in's.
QXL_EVENT(obj_talk_music, Step, 0) {}
QXL_EVENT(obj_talk_music, Step, 2) {}
QXL_EVENT(obj_talk_music, Draw, 73) {}
QXL_EVENT(obj_talk_music, CleanUp, 0) {}
QXL_EVENT(obj_talk_race, Create, 0) { f.Self(tlv_ready_to_race) = CValue(false); }
QXL_EVENT(obj_talk_race, Step, 0) {}
QXL_EVENT(obj_talk_race, Draw, 73) {}
QXL_EVENT(obj_talk_race, CleanUp, 0) {}
QXL_EVENT(obj_talk_inventory, Create, 0) { f.Self(tlv_items) = CValue(0); }
QXL_EVENT(obj_talk_inventory, Step, 0) {}
QXL_EVENT(obj_talk_inventory, Step, 1) {}
QXL_EVENT(obj_talk_inventory, Step, 2) {}
QXL_EVENT(obj_talk_inventory, Draw, 73) {}
QXL_EVENT(obj_talk_inventory, CleanUp, 0) {}
QXL_EVENT(obj_talk_inventory, Alarm, 0) {}

// Bindings and globals come first because the Create events of the lists below run inside
// instance_create_depth and may already use them.
QXL_EVENT(obj_talk_probe, Create, 0) {
  using namespace talk_world;
#define TALK_BIND(name) Global(talk_standin_##name) = CValue::Method(&qxl_Script_talk_stand_in_##name, nullptr);
  TALK_STAND_INS(TALK_BIND)
#undef TALK_BIND
  TalkWorld* w = g_talkWorld;
  Global(tlv_CURRENT_CAR) = CValue(w != nullptr ? w->car : 0);
  Global(tlv_TEXT_COL) = CValue(14482941);
  Global(tlv_MENU_COL) = CValue(1448724);
  f.Self(var_talk_probe_step) = CValue(0);
  if (w == nullptr) {
    // A scenario's own run: every table from the scenario's files, in the game's room order.
    for (const char* list : {"obj_quest_list", "obj_hh_list", "obj_banter_list", "obj_dialogue_list",
                             "obj_introspection_list", "obj_social_ui"}) {
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, list)});
    }
    return;
  }
  for (const auto& [name, text] : w->files) WriteFile(f, name, text);
  for (const std::string& list : w->lists) {
    f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, list.c_str())});
  }
  if (w->setup) w->setup(f);
}

QXL_EVENT(obj_talk_probe, Step, 1) {
  TalkWorld* w = g_talkWorld;
  // Counted up before the hook, so the first frame is step 1, and `begin` and `end` of one frame
  // receive the same number.
  f.Self(talk_world::var_talk_probe_step) = CValue(f.Self(talk_world::var_talk_probe_step)) + 1;
  // A scenario's own run: a dialogue and a banter from the first step, a card drawn.
  if (w == nullptr && f.Self(talk_world::var_talk_probe_step).Int() == 1) {
    f.Call(qxl_Script_scr_create_dialogue, {f.Call(qxl_Script_scr_dialogue_get_id, {"greeting"}), CValue(-4)});
    f.Call(qxl_Script_scr_create_banter, {f.Call(qxl_Script_scr_banter_get_id, {"road_chat"})});
    const CValue stats = talk_world::Object(f, "obj_stats_controller");
    // The deck has to be filled from the basic tag before the draw below, whose result goes
    // straight into scr_create_introspection.
    f.CallMethod(f.Of(f.Of(stats, tlv_introspection_deck).Get(), tlv_add_from_tag), {CValue("basic")});
    f.Call(qxl_Script_scr_introspection_deck_update, {CValue("all")});
    f.Call(qxl_Script_scr_create_introspection, {f.Call(qxl_Script_scr_introspection_deck_draw)});
  }
  if (w != nullptr && w->begin) w->begin(f, f.Self(talk_world::var_talk_probe_step).Int());
}

QXL_EVENT(obj_talk_probe, Step, 2) {
  TalkWorld* w = g_talkWorld;
  if (w == nullptr) return;  // a scenario's own run ends with its frames
  // Without an `end` hook the game ends in its first frame; with one, at the first step that
  // answers true.
  if (!w->end || w->end(f, f.Self(talk_world::var_talk_probe_step).Int())) {
    f.Call(talk_world::fn_game_end);
  }
}

std::string TalkWorld_Run(TalkWorld& world) {
  g_talkWorld = &world;
  const ScenarioResult r = Scenario_Run("tests/game/talk/talk_world.scenario");
  // Cleared at once so that a scenario started later without a world takes the null branches, and
  // no pointer to the caller's object is left behind.
  g_talkWorld = nullptr;
  // Copied before the early returns, so a test can read the output of a failed run too.
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

std::vector<std::string> TalkWorld_Calls(const TalkWorld& world, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    // The bracket is part of the match, so scr_camera_zoom does not also collect the calls of
    // scr_camera_zoom_out.
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}
