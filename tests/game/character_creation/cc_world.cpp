// The probe of cc.toml, its silenced objects and its stand-ins (see
// cc_world.h).
#include "tests/game/character_creation/cc_world.h"

#include <charconv>
#include <utility>

#include "engine/object/ObjectType.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/support/silenced_object.h"

namespace cc_world {

CcWorld* g_world = nullptr;
// The step count and the ready flag live as script globals and are reset by the probe's Create
// event, so each run starts from zero.
CVariableBinding cw_probe_steps{"cc_probe_steps"};
CVariableBinding cw_probe_ready{"cc_probe_ready"};
CFunctionBinding cw_game_end{"game_end"};
CFunctionBinding cw_room_goto{"room_goto"};
CFunctionBinding cw_variable_instance_get{"variable_instance_get"};
CFunctionBinding cw_variable_instance_set{"variable_instance_set"};
CFunctionBinding cw_variable_struct_get{"variable_struct_get"};
CFunctionBinding cw_variable_struct_set{"variable_struct_set"};
CFunctionBinding cw_is_struct{"is_struct"};
CFunctionBinding cw_instance_create_depth{"instance_create_depth"};
CFunctionBinding cw_instance_find{"instance_find"};
CFunctionBinding cw_array_create{"array_create"};
CFunctionBinding cw_audio_emitter_create{"audio_emitter_create"};
CFunctionBinding cw_file_text_open_write{"file_text_open_write"};
CFunctionBinding cw_file_text_write_string{"file_text_write_string"};
CFunctionBinding cw_file_text_close{"file_text_close"};
CVariableBinding cw_MX{"MX"};
CVariableBinding cw_MY{"MY"};
CVariableBinding cw_MENU_COL{"MENU_COL"};
CVariableBinding cw_TEXT_COL{"TEXT_COL"};
CVariableBinding cw_CURRENT_CAR{"CURRENT_CAR"};

// Gives the shortest text that reads back as the same double, so 4.8 prints as "4.8" and 3.0 as
// "3". The zero case comes first because to_chars would print a negative zero as "-0". The buffer
// gets no terminator, hence the string built from two pointers.
std::string Number(double d) {
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

// The one text form used for logs and expectations. Arrays are printed recursively without blanks,
// as in "[[1,2],[3,9]]", and an empty one is "[]". Booleans print as 1 and 0, so a test cannot
// tell true from the number 1 in this form.
std::string T(const CValue& v) {
  if (v.Text() != nullptr) return v.Text();
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "1" : "0";
  if (v.IsUndefined()) return "undefined";
  if (v.Kind() == VALUE_UNSET) return "unset";
  if (v.Kind() == VALUE_ARRAY) {
    std::string out = "[";
    for (int32_t i = 0; i < v.Length(); ++i) out += (i ? "," : "") + T(v[i]);
    return out + "]";
  }
  if (v.Obj() != nullptr) return "struct";
  return Number(v.Real());
}

struct Named {
  const char* name;
  CVariableBinding binding;
};
#define CW_STAND_IN(n)        \
  {                           \
    n, CVariableBinding { n } \
  }
// A row's position is the template argument of its StandIn, and Bind takes the row count from the
// table's size. A new row is therefore bound without further changes; it answers undefined unless
// Own or the test's answer hook knows the name.
Named kStandIns[] = {
    CW_STAND_IN("input_check_pressed"),
    CW_STAND_IN("input_check_repeat"),
    CW_STAND_IN("input_player_using_gamepad"),
    CW_STAND_IN("input_keyboard_virtual_show"),
    CW_STAND_IN("scr_input_lclick_pressed"),
    CW_STAND_IN("scr_input_lclick"),
    CW_STAND_IN("scr_waiting_for_tutorial"),
    CW_STAND_IN("scr_sfx_play"),
    CW_STAND_IN("scr_get_random_asset_from_tag"),
    CW_STAND_IN("scr_create_button"),
    CW_STAND_IN("scr_create_prompt_empty"),
    CW_STAND_IN("scr_create_prompt"),
    CW_STAND_IN("scr_save_game"),
    CW_STAND_IN("scr_save_settings"),
    CW_STAND_IN("scr_stats_copy_from_meta"),
    CW_STAND_IN("scr_ending_unlock_get_id"),
    CW_STAND_IN("scr_ending_unlock_got"),
    CW_STAND_IN("scr_upgrade_install"),
    CW_STAND_IN("scr_upgrade_uninstall"),
    CW_STAND_IN("scr_change_car_id"),
    CW_STAND_IN("scr_trait_get_id"),
    CW_STAND_IN("scr_trait_get_dev_name"),
    CW_STAND_IN("scr_trait_get_name"),
    CW_STAND_IN("scr_trait_get_desc"),
    CW_STAND_IN("scr_got_trait"),
    CW_STAND_IN("scr_item_get_id"),
    CW_STAND_IN("scr_item_get_name"),
    CW_STAND_IN("scr_item_got"),
    CW_STAND_IN("scr_shop_set_items"),
    CW_STAND_IN("scr_memory_add"),
    CW_STAND_IN("scr_map_dest_hide"),
    CW_STAND_IN("scr_gain_skill_point"),
    CW_STAND_IN("scr_stat_change"),
    CW_STAND_IN("scr_road_y_tween_time"),
    CW_STAND_IN("scr_move_to_dest"),
    CW_STAND_IN("scr_close_car_menu"),
    CW_STAND_IN("scr_force_top_close_button_click"),
    CW_STAND_IN("scr_music_pause"),
    CW_STAND_IN("scr_sound_get_bus_id"),
    CW_STAND_IN("scr_update_music_list"),
    CW_STAND_IN("scr_draw_gui_begin"),
    CW_STAND_IN("scr_draw_gui_end"),
    CW_STAND_IN("scr_draw_button"),
    CW_STAND_IN("scr_draw_line"),
    CW_STAND_IN("scr_draw_text_outline"),
};
#undef CW_STAND_IN

std::string Arg(const CScriptFrame& f, int i) { return T(f.Arg(i)); }

CValue Obj(const CScriptFrame& f, const char* object) { return Game_ObjectIndex(f, object); }
CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(cw_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, object)});
}
bool Exists(const CScriptFrame& f, const char* object) { return Game_InstanceExists(f, object); }
CValue NewArray(const CScriptFrame& f) { return f.Call(cw_array_create, {CValue(0)}); }
// Starts from an array of length zero and lets each indexed write grow it by one, so {5, 6, 7}
// ends up with length 3.
CValue Array(const CScriptFrame& f, std::initializer_list<double> values) {
  CValue a = NewArray(f);
  int32_t i = 0;
  for (double v : values) a[i++] = CValue(v);
  return a;
}
bool IsStruct(const CScriptFrame& f, const CValue& target) { return f.Call(cw_is_struct, {target}).Bool(); }
// Structs and instances have separate access functions, so the target's kind is tested on each
// call. Callers can then pass either without knowing which one a script returned.
CValue Field(const CScriptFrame& f, const CValue& target, const char* field) {
  if (IsStruct(f, target)) return f.Call(cw_variable_struct_get, {target, CValue(field)});
  return f.Call(cw_variable_instance_get, {target, CValue(field)});
}
void Set(const CScriptFrame& f, const CValue& target, const char* field, const CValue& v) {
  if (IsStruct(f, target)) {
    f.Call(cw_variable_struct_set, {target, CValue(field), v});
  } else {
    f.Call(cw_variable_instance_set, {target, CValue(field), v});
  }
}
// Instance 0 is the first one of that object. The tests rely on there being a single instance of
// the objects they look up this way.
CValue First(const CScriptFrame& f, const char* object) {
  return f.Call(cw_instance_find, {Obj(f, object), CValue(0)});
}
CValue Cc(const CScriptFrame& f, const char* field) { return Field(f, First(f, "obj_character_creation"), field); }
std::string CcT(const CScriptFrame& f, const char* field) { return T(Cc(f, field)); }
void CcSet(const CScriptFrame& f, const char* field, const CValue& v) {
  Set(f, First(f, "obj_character_creation"), field, v);
}
// Matches by prefix only, so "scr_sfx_play(20" would also find 207 and 208. End the prefix with a
// comma or bracket where the argument must be exact.
std::vector<std::string> Lines(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : log) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

// An unknown key gives -1, which is how a test table reports a trait or item that does not exist.
int Lookup(const std::map<std::string, int>& table, const std::string& key) {
  const auto it = table.find(key);
  return it == table.end() ? -1 : it->second;
}
// Scans the whole table, as it is keyed by name. If two names shared an id the alphabetically
// first would win; an unknown id gives an empty string.
std::string Reverse(const std::map<std::string, int>& table, int id) {
  for (const auto& [k, v] : table) {
    if (v == id) return k;
  }
  return std::string();
}

// The default answers, used when the test's own hook has none. StandIn has already checked
// g_world, so it is dereferenced here without a test. Names without a branch, such as
// scr_sfx_play, fall through to undefined: for them the logged call is what matters.
CValue Own(const CScriptFrame& f, const std::string& name) {
  CcWorld& w = *g_world;
  const auto has = [](const std::set<std::string>& s, const std::string& v) { return s.count(v) > 0; };
  if (name == "input_check_pressed") return CValue(has(w.pressed, Arg(f, 0)));
  if (name == "input_check_repeat") return CValue(has(w.repeat, Arg(f, 0)));
  if (name == "input_player_using_gamepad") return CValue(w.gamepad);
  if (name == "scr_input_lclick_pressed") return CValue(w.lpress);
  if (name == "scr_input_lclick") return CValue(w.lheld);
  if (name == "scr_waiting_for_tutorial") return CValue(w.tutorial);
  // Replaces the random pick with a fixed text holding the tag, so a log line such as
  // "scr_sfx_play(tag:sfx_cc_cat_select" shows which group a sound was drawn from.
  if (name == "scr_get_random_asset_from_tag") return CValue(("tag:" + Arg(f, 0)).c_str());
  // obj_button is silenced, so the fields the screen reads are filled in here. Arguments 0 to 2
  // place the button and 4 and 5 size it; argument 3 is not stored on it but still shows in the
  // log.
  if (name == "scr_create_button") {
    const CValue b = f.Call(cw_instance_create_depth, {f.Arg(0), f.Arg(1), f.Arg(2), Obj(f, "obj_button")});
    Set(f, b, "w", f.Arg(4));
    Set(f, b, "h", f.Arg(5));
    Set(f, b, "active", CValue(true));
    Set(f, b, "clicked", CValue(false));
    Set(f, b, "hovered", CValue(false));
    return b;
  }
  if (name == "scr_create_prompt_empty") return Make(f, "obj_prompt_empty");
  if (name == "scr_create_prompt") {
    // Unanswered, as the real question box starts.
    const CValue box = Make(f, "obj_prompt");
    Set(f, box, "choice", CValue("none"));
    return box;
  }
  // The name serves as its own id, so the id a script gets for "rehab" is "rehab", and the next
  // branch can look it up directly in the world's unlocks.
  if (name == "scr_ending_unlock_get_id") return f.Arg(0);
  if (name == "scr_ending_unlock_got") return CValue(has(w.unlocks, Arg(f, 0)));
  if (name == "scr_change_car_id") {
    Global(cw_CURRENT_CAR) = f.Arg(0);
    return CValue();
  }
  // Argument 1 is the slot in both calls; removing writes -1 there and ignores argument 0. The
  // list is read, changed and written back, which works whether the read gave a copy or the shared
  // array.
  if (name == "scr_upgrade_install" || name == "scr_upgrade_uninstall") {
    const CValue stats = First(f, "obj_stats_controller");
    CValue slots = Field(f, stats, "upg_id");
    slots[f.Arg(1).Int()] = name == "scr_upgrade_install" ? f.Arg(0) : CValue(-1);
    Set(f, stats, "upg_id", slots);
    return CValue();
  }
  if (name == "scr_trait_get_id") return CValue(Lookup(w.traitIds, Arg(f, 0)));
  if (name == "scr_trait_get_dev_name") return CValue(Reverse(w.traitIds, f.Arg(0).Int()).c_str());
  if (name == "scr_trait_get_name") return CValue(("Trait " + Arg(f, 0)).c_str());
  if (name == "scr_trait_get_desc") return CValue(("About " + Arg(f, 0)).c_str());
  if (name == "scr_got_trait") {
    const CValue stats = First(f, "obj_stats_controller");
    const int id = Lookup(w.traitIds, Arg(f, 0));
    const CValue list = Field(f, stats, "trait");
    const int n = Field(f, stats, "traits").Int();
    // Bounded by both the count and the real length, since a test may set the two fields
    // separately. The id test keeps an unknown trait from matching a -1 entry in the list.
    for (int i = 0; i < n && i < list.Length(); ++i) {
      if (id != -1 && list[i].Int() == id) return CValue(true);
    }
    return CValue(false);
  }
  if (name == "scr_item_get_id") return CValue(Lookup(w.itemIds, Arg(f, 0)));
  if (name == "scr_item_get_name") return CValue(("Item " + Arg(f, 0)).c_str());
  if (name == "scr_item_got") return CValue(false);
  if (name == "scr_sound_get_bus_id") {
    const std::string bus = Arg(f, 0);
    // The numbers are positions in audio_bus_settings_volume, which MakeWorld fills with seven
    // entries, so 4, 5 and 6 all lie inside it.
    return CValue(bus == "music" ? 4 : bus == "sfx" ? 5 : bus == "master" ? 6 : -1);
  }
  return CValue();
}

template <int N>
RValue* StandIn(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
  CScriptFrame f(self, other, result, argc, args, kStandIns[N].name, 0);
  std::string line = std::string(kStandIns[N].name) + "(";
  // The arguments are viewed in place as CValue rather than converted, which relies on both types
  // having the same layout.
  for (int32_t i = 0; i < argc; ++i) line += (i ? "," : "") + T(*reinterpret_cast<CValue*>(args[i]));
  line += ")";
  CcWorld* w = g_world;
  if (w == nullptr) return result;
  const std::string name = kStandIns[N].name;
  // Queries and lookups stay out of the call log, so it holds the actions a test wants to compare.
  // Drawing scripts are quiet too, but go to the draws list while recording is on.
  const bool quiet = name.rfind("input_check", 0) == 0 || name == "input_player_using_gamepad" ||
                     name.rfind("scr_input_", 0) == 0 || name == "scr_waiting_for_tutorial" ||
                     name == "scr_ending_unlock_get_id" || name.rfind("scr_trait_get", 0) == 0 ||
                     name.rfind("scr_item_get", 0) == 0 || name == "scr_got_trait" || name == "scr_sound_get_bus_id" ||
                     name.rfind("scr_draw", 0) == 0;
  if (!quiet) w->calls.push_back(line);
  if (w->recording && name.rfind("scr_draw", 0) == 0) w->draws.push_back(line);
  CValue answer = w->answer ? w->answer(name, f) : CValue();
  // Undefined from the hook means "no opinion". A hook therefore cannot force an undefined answer
  // on a name for which Own has one.
  if (answer.IsUndefined()) answer = Own(f, name);
  f.Return(answer);
  return result;
}
// The fold makes one StandIn per table row and stores it in the global of that name, where scripts
// calling by global name find it.
template <int... N>
void Bind(std::integer_sequence<int, N...>) {
  ((Global(kStandIns[N].binding) = CValue::Method(&StandIn<N>, nullptr)), ...);
}

// The original is null until Swap has saved it, and stays null for a name the builtin table does
// not have.
struct Recorded {
  const char* name;
  NativeFunction original;
};
// The last three names are input queries, answered from the world; the others are drawing calls
// that are noted and passed on.
Recorded g_recorded[] = {{"draw_sprite_ext", nullptr},        {"draw_sprite", nullptr},
                         {"draw_rectangle", nullptr},         {"draw_text", nullptr},
                         {"draw_text_ext", nullptr},          {"draw_set_alpha", nullptr},
                         {"draw_surface", nullptr},           {"draw_surface_ext", nullptr},
                         {"draw_surface_stretched", nullptr}, {"draw_sprite_stretched", nullptr},
                         {"draw_sprite_tiled_ext", nullptr},  {"shader_set", nullptr},
                         {"shader_set_uniform_f", nullptr},   {"surface_set_target", nullptr},
                         {"mouse_wheel_down", nullptr},       {"mouse_wheel_up", nullptr},
                         {"keyboard_check_pressed", nullptr}};

template <int N>
void Rec(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  CcWorld* w = g_world;
  const std::string name = g_recorded[N].name;
  if (w != nullptr && name == "mouse_wheel_down") {
    RValue_SetBool(result, w->wheelDown);
    return;
  }
  if (w != nullptr && name == "mouse_wheel_up") {
    RValue_SetBool(result, w->wheelUp);
    return;
  }
  if (w != nullptr && name == "keyboard_check_pressed") {
    // A call without an argument counts as not pressed. Keys are compared as whole codes, so 39 in
    // w.keys answers keyboard_check_pressed(39).
    RValue_SetBool(result, argc > 0 && w->keys.count(int(CValue(args[0]).Real())) > 0);
    return;
  }
  if (w != nullptr && w->recording) {
    std::string line = name;
    for (int32_t i = 0; i < argc; ++i) line += " " + T(CValue(args[i]));
    w->draws.push_back(line);
  }
  if (g_recorded[N].original != nullptr) g_recorded[N].original(result, self, other, argc, args);
}
// For each row the old function is saved before the recorder replaces it; the comma operator
// guarantees that order. Unswap has to run before the next Swap, or the recorder would be saved as
// its own original and call itself.
template <int... N>
void Swap(std::integer_sequence<int, N...>) {
  ((g_recorded[N].original = BuiltinFunction_IndexOf(g_recorded[N].name) >= 0
                                 ? BuiltinFunction_Entry(BuiltinFunction_IndexOf(g_recorded[N].name))->function
                                 : nullptr,
    BuiltinFunction_Replace(g_recorded[N].name, &Rec<N>)),
   ...);
}
// Clearing the saved pointer makes a second call do nothing, and a run that ended before Swap
// leaves nothing to restore.
void Unswap() {
  for (Recorded& r : g_recorded) {
    if (r.original != nullptr) BuiltinFunction_Replace(r.name, r.original);
    r.original = nullptr;
  }
}

// obj_cc_list and obj_character_creation are left out on purpose of the list's role: their own
// events are what the tests exercise.
const char* const kSilenced[] = {"obj_road_controller",
                                 "obj_stats_controller",
                                 "obj_traffic_controller",
                                 "obj_world_drawer",
                                 "obj_skill_list",
                                 "obj_meta_save_controller",
                                 "obj_save_controller",
                                 "obj_input_controller",
                                 "obj_intro",
                                 "obj_prompt",
                                 "obj_prompt_empty",
                                 "obj_skill_ui",
                                 "obj_map",
                                 "obj_upgrade_list",
                                 "obj_shop",
                                 "obj_sound_controller",
                                 "obj_button",
                                 "obj_music_menu",
                                 "obj_top_close_buttons",
                                 "obj_map_3d_test",
                                 "obj_ending",
                                 "obj_quest_window",
                                 "obj_time_pass",
                                 "obj_vignette",
                                 "obj_tutorial",
                                 "obj_dialogue",
                                 "obj_hospital_visit",
                                 "obj_black_out",
                                 "obj_skill_focus",
                                 "obj_race_controller",
                                 "obj_title_screen_controller",
                                 "obj_inventory"};

// The world's objects with the fields the screens read.
void MakeWorld(const CScriptFrame& f) {
  Global(cw_MENU_COL) = CValue(1448724);
  Global(cw_TEXT_COL) = CValue(14482941);
  Global(cw_CURRENT_CAR) = CValue(0);
  for (const char* o :
       {"obj_road_controller", "obj_stats_controller", "obj_traffic_controller", "obj_world_drawer", "obj_skill_list",
        "obj_meta_save_controller", "obj_save_controller", "obj_input_controller", "obj_skill_ui", "obj_map",
        "obj_upgrade_list", "obj_sound_controller", "obj_top_close_buttons", "obj_music_menu"}) {
    const CValue made = Make(f, o);
    // A persistent instance outlives a change of room, so the fields set below stay available if
    // the scripts move on.
    f.Call(cw_variable_instance_set, {made, CValue("persistent"), CValue(true)});
  }
  const CValue road = First(f, "obj_road_controller");
  Set(f, road, "road_y_dest", CValue(100));
  Set(f, road, "road_level", CValue(1));
  Set(f, road, "car_angle", CValue(0));
  const CValue stats = First(f, "obj_stats_controller");
  Set(f, stats, "gp_status_mode", CValue(false));
  // The count and the list have to agree: scr_got_trait reads both, and so do the finish tests.
  Set(f, stats, "traits", CValue(0));
  Set(f, stats, "trait", NewArray(f));
  // Twelve slots, the same width as the carried-over rows below; -1 marks an empty slot.
  Set(f, stats, "upg_id", Array(f, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
  Set(f, stats, "rw_portrait", Array(f, {3743, 3741}));
  Set(f, First(f, "obj_skill_list"), "skill_uses", Array(f, {1}));
  Set(f, First(f, "obj_skill_list"), "skill_active_uses", Array(f, {1}));
  // With the indicator on, the opening would not move on to its intro.
  Set(f, First(f, "obj_save_controller"), "save_sprite_show", CValue(false));
  // The set-up checks carried-over upgrades against this count: 55 in a row becomes -1, while 3 is
  // kept.
  Set(f, First(f, "obj_upgrade_list"), "upgrades", CValue(20));
  const CValue meta = First(f, "obj_meta_save_controller");
  // No car is carried over by default. A test that wants one overwrites this and the rows from its
  // setup hook.
  Set(f, meta, "last_car_exists", Array(f, {0, 0, 0}));
  CValue rows = NewArray(f);
  for (int c = 0; c < 3; ++c) rows[c] = Array(f, {-1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1, -1});
  Set(f, meta, "last_car_upg_id", rows);
  // The last entry is the rehab start: choosing that occupation is expected to call
  // scr_move_to_dest(7), and finishing with it scr_map_dest_hide(7,0).
  Set(f, First(f, "obj_map"), "special_dest", Array(f, {5, 6, 7}));
  Set(f, First(f, "obj_input_controller"), "mouse_ii", CValue(0));
  const CValue drawer = First(f, "obj_world_drawer");
  Set(f, drawer, "current_lut_map", CValue(0));
  // Must equal the number of names in the list below.
  Set(f, drawer, "lut_maps", CValue(3));
  CValue luts = NewArray(f);
  luts[0] = CValue("CLEAN");
  luts[1] = CValue("WARM");
  luts[2] = CValue("FADED");
  Set(f, drawer, "lut_map_name", luts);
  Set(f, drawer, "surf_master", CValue(-1));
  Set(f, First(f, "obj_sound_controller"), "music_emitter", f.Call(cw_audio_emitter_create));
  Set(f, First(f, "obj_sound_controller"), "audio_bus_settings_volume", Array(f, {1, 1, 1, 1, 1, 1, 1}));
  Set(f, First(f, "obj_top_close_buttons"), "tcb_left_current_mode", CValue(-1));
  Set(f, First(f, "obj_top_close_buttons"), "tcb_right_current_mode", CValue(-1));
  Set(f, First(f, "obj_music_menu"), "playing", CValue(false));
  Set(f, First(f, "obj_music_menu"), "paused", CValue(false));
}

// Puts the test's replacement tables where the game's file functions write. It has to run before
// obj_cc_list is made, because that object reads its tables when created.
void WriteTables(const CScriptFrame& f, const CcWorld& w) {
  for (const auto& [name, text] : w.tables) {
    const CValue file = f.Call(cw_file_text_open_write, {CValue(name.c_str())});
    f.Call(cw_file_text_write_string, {file, CValue(text.c_str())});
    f.Call(cw_file_text_close, {file});
  }
}

}  // namespace cc_world

QXL_EVENT(obj_a_cc_probe, Create, 0) {
  using namespace cc_world;
  Bind(std::make_integer_sequence<int, int(std::size(kStandIns))>());
  Swap(std::make_integer_sequence<int, int(std::size(g_recorded))>());
  for (const char* name : kSilenced) TestSupport_SilenceObject(name);
  Global(cw_probe_steps) = CValue(0);
  Global(cw_probe_ready) = CValue(false);
  CcWorld* w = g_world;
  f.Call(cw_room_goto, {CValue(w != nullptr ? w->room : 3)});
}

// The start room's set-up, once.
QXL_EVENT(obj_a_cc_probe, Other, 4) {
  using namespace cc_world;
  CcWorld* w = g_world;
  // The flag limits the set-up to one pass; a later room start would otherwise build the world a
  // second time.
  if (w == nullptr || CValue(Global(cw_probe_ready)).Bool()) return;
  Global(cw_probe_ready) = CValue(true);
  MakeWorld(f);
  // The order matters here: the hook follows MakeWorld so that it can overwrite defaults, and the
  // list is made before the screen, which takes its entries from it.
  if (w->setup) w->setup(f);
  WriteTables(f, *w);
  Make(f, "obj_cc_list");
  if (w->makeScreen) Make(f, "obj_character_creation");
}

QXL_EVENT(obj_a_cc_probe, Step, 1) {
  using namespace cc_world;
  CcWorld* w = g_world;
  if (w == nullptr || !CValue(Global(cw_probe_ready)).Bool()) return;
  // The counter is raised only in the end step, so adding one here gives before and after the same
  // number within a step, starting at 1.
  const int n = CValue(Global(cw_probe_steps)).Int() + 1;
  // Input lasts one step: the pointer goes back outside the screen and presses are cleared, so a
  // hook sets just what its step needs. The gamepad flag is not reset and holds until a hook
  // changes it.
  w->mx = w->my = -100;
  w->lpress = w->lheld = w->wheelDown = w->wheelUp = false;
  w->pressed.clear();
  w->repeat.clear();
  w->keys.clear();
  // Guarded because a hook may have destroyed the controller in an earlier step.
  if (Exists(f, "obj_input_controller")) Set(f, First(f, "obj_input_controller"), "mouse_ii", CValue(0));
  if (w->before) w->before(f, n);
  // Published after the hook, so the screen sees the pointer position chosen for this very step.
  Global(cw_MX) = CValue(w->mx);
  Global(cw_MY) = CValue(w->my);
}

QXL_EVENT(obj_a_cc_probe, Step, 2) {
  using namespace cc_world;
  CcWorld* w = g_world;
  if (w == nullptr || !CValue(Global(cw_probe_ready)).Bool()) return;
  ++Global(cw_probe_steps);
  const int n = CValue(Global(cw_probe_steps)).Int();
  if (w->after) w->after(f, n);
  // Tested after the hook, so the last step is still observed: frames = 2 gives before and after
  // calls for steps 1 and 2.
  if (n >= w->frames) f.Call(cw_game_end);
}

// Runs one scenario against this world and returns an empty text on success, else the harness
// error or the exit code with the console output. The world is reached through a global, so runs
// cannot overlap.
std::string CcWorld_Run(CcWorld& world) {
  cc_world::g_world = &world;
  const ScenarioResult r = Scenario_Run(world.scenario);
  cc_world::g_world = nullptr;
  // The replaced builtins are put back whether or not the run succeeded, so the next test starts
  // with the real ones.
  cc_world::Unswap();
  // Copied before the error checks, so a test can read the console and screens of a failed run
  // too.
  world.console = r.console;
  world.screens = r.screens;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}
