// The later map builders' test world (see mapgen_play_world.h): the bare
// children keep their parents' events out with empty events of their own.
#include "tests/game/map_generation/mapgen_play_world.h"

#include <set>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/map/MapScripts.h"
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"

namespace mapgen_play_world {

using map_kit::Flag;
using map_kit::Int;

QXL_BUILTIN(mp_grid_clear_all);
QXL_BUILTIN(instance_change);

CVariableBinding pw_dest_options{"dest_options"};
CVariableBinding pw_dest_option{"dest_option"};
CVariableBinding pw_options{"options"};

NativeFunction g_place = nullptr;
int g_blocked = 0, g_tests = 0;
double g_blocker = -1;

void CountedPlace(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (argc >= 3 && RValue_GetReal(&args[2]) == g_blocker) {
    ++g_tests;
    RValue_SetBool(result, g_tests <= g_blocked);
    return;
  }
  g_place(result, self, other, argc, args);
}

CFunctionBinding pwfn_position_meeting{"position_meeting"};
CVariableBinding pw_map_done{"map_done"};
CVariableBinding pw_added_work_dest{"added_work_dest"};

const std::vector<std::string> kKinds = {"home",
                                         "x1",
                                         "country_kind",
                                         "city_kind",
                                         "forest_kind",
                                         "small_kind",
                                         "rural_kind",
                                         "x7",
                                         "x8",
                                         "x9",
                                         "rural_3",
                                         "city_not_main_1",
                                         "city_not_main_2",
                                         "side_stop_gas",
                                         "city_small_3",
                                         "city_north",
                                         "city_east",
                                         "city_coast",
                                         "x18",
                                         "x19",
                                         "festival",
                                         "race_track",
                                         "rehab",
                                         "party",
                                         "mountain_base",
                                         "mountain_top",
                                         "inherited_land",
                                         "graveyard",
                                         "casino",
                                         "light_house"};
constexpr int kWork = 14, kGas = 13, kRural3 = 10;

CValue KindId(const CScriptFrame& f) {
  for (size_t k = 0; k < kKinds.size(); ++k) {
    if (map_kit::IsText(f.Arg(0), kKinds[k].c_str())) return CValue(int32_t(k));
  }
  return CValue(-1);
}
CValue FromType(const CScriptFrame& f) {
  const CValue m = map_kit::Obj(f, "obj_map");
  const std::string type = map_kit::Str(f, f.Arg(0));
  if (!Flag(f.Of(m, pw_added_work_dest).Get()) && (type == "country" || type == "rural" || type == "city_small")) {
    f.Of(m, pw_added_work_dest) = CValue(true);
    return CValue(kWork);
  }
  return CValue(type == "city" ? 3 : 2);
}
// The ground's part of a place's type: a city sprite under it makes a city.
CValue EnvAndType(const CScriptFrame& f) {
  const CValue m = map_kit::Obj(f, "obj_map");
  const int32_t d = Int(f.Arg(0));
  const CValue x = f.Of(m, mg_dest_x)[d].Get(), y = f.Of(m, mg_dest_y)[d].Get();
  const bool city = Flag(f.Call(pwfn_position_meeting, {x, y, map_kit::Obj(f, "obj_map_city")}));
  f.Of(m, mg_dest_type)[d] = CValue(city ? "city" : "country");
  return CValue();
}

void StandIns(GenWorld& w) {
  w.answers["scr_dest_get_id"] = &KindId;
  w.answers["scr_destination_get_from_type"] = &FromType;
  w.answers["scr_destination_set_env_and_type"] = &EnvAndType;
  w.answers["scr_destination_generate_name"] = [](const CScriptFrame&) { return CValue("Place"); };
  w.answers["scr_destination_option_get_id"] = [](const CScriptFrame&) { return CValue(0); };
  w.answers["scr_destination_option_type_get_id"] = [](const CScriptFrame&) { return CValue(0); };
}
void KindTable(const CScriptFrame& f) {
  Play_Kinds(f, std::vector<std::vector<std::string>>(kKinds.size(), std::vector<std::string>{"a"}));
}

CValue M(const CScriptFrame& f, const CVariableBinding& b, int32_t i) { return f.Of(GenWorld_Map(f), b)[i].Get(); }
int32_t Count(const CScriptFrame& f, const CVariableBinding& b) { return Int(f.Of(GenWorld_Map(f), b).Get(), 0); }
bool Joined(const CScriptFrame& f, int a, int b) {
  return Flag(GenWorld_InMap(f, qxl_Script_scr_map_path_exists, {CValue(a), CValue(b)}));
}

// What every finished map holds; the faults found, one word each.
std::string Faults(const CScriptFrame& f) {
  std::string out;
  const int32_t dests = Count(f, mg_destinations), roads = Count(f, mg_roads);
  for (int d = 0; d < dests; ++d) {
    const bool shown = Flag(M(f, mg_dest_exists, d)) && !Flag(M(f, mg_dest_hidden, d));
    const int connections = Int(GenWorld_InMap(f, qxl_Script_scr_map_dest_get_connections, {CValue(d)}), 0);
    if (shown && !Flag(M(f, mg_dest_is_goal, d)) && connections == 0) out += "roadless" + std::to_string(d) + " ";
  }
  int work = 0, gas = -1;
  for (int d = 0; d < dests; ++d) {
    const int kind = Int(M(f, mg_dest_id, d));
    work += kind == kWork;
    if (kind == kGas && Flag(M(f, mg_dest_is_sidestop, d))) gas = d;
  }
  if (work > 1) out += "work" + std::to_string(work) + " ";
  for (int r = 0; r < roads; ++r) {
    const int a = Int(M(f, mg_road_dest_start, r)), b = Int(M(f, mg_road_dest_goal, r));
    if (a < 0 || b < 0 || a >= dests || b >= dests) out += "end" + std::to_string(r) + " ";
    const bool hiddenEnd = Flag(M(f, mg_dest_hidden, a)) || Flag(M(f, mg_dest_hidden, b));
    if (Flag(M(f, mg_road_exists, r)) && hiddenEnd && !Flag(M(f, mg_road_hidden, r))) {
      out += "shown" + std::to_string(r) + " ";
    }
  }
  if (!Flag(M(f, mg_dest_exists, 0)) || !map_kit::IsText(M(f, mg_dest_name, 0), "Home") ||
      Int(M(f, mg_dest_id, 0)) != 0) {
    out += "home ";
  }
  if (Int(M(f, mg_dest_id, 1)) != kRural3) out += "first ";
  if (gas < 0 || !Joined(f, 0, gas) || Flag(M(f, mg_road_exists, 0))) out += "gas ";
  if (Int(f.Of(GenWorld_Map(f), mg_grid_w).Get()) != 48 || !Flag(f.Of(GenWorld_Map(f), pw_map_done).Get())) {
    out += "done ";
  }
  return out;
}

// Every record as text, for comparing two maps.
std::string Dump(const CScriptFrame& f) {
  std::string out;
  const int32_t dests = Count(f, mg_destinations), roads = Count(f, mg_roads);
  for (int d = 0; d < dests; ++d) {
    for (const CVariableBinding* b :
         {&mg_dest_x, &mg_dest_y, &mg_dest_exists, &mg_dest_hidden, &mg_dest_id, &mg_dest_name, &mg_dest_is_goal}) {
      out += GenWorld_Text(M(f, *b, d)) + ",";
    }
    out += "\n";
  }
  for (int r = 0; r < roads; ++r) {
    for (const CVariableBinding* b : {&mg_road_dest_start, &mg_road_dest_goal, &mg_road_exists, &mg_road_hidden,
                                      &mg_road_length_km, &mg_road_start_road_type, &mg_road_end_road_type}) {
      out += GenWorld_Text(M(f, *b, r)) + ",";
    }
    out += "\n";
  }
  return out;
}

// The generator's steps in one call: the one-call driver's, with the
// per-frame random destinations and the special places the generator
// places (the one-call driver has neither).
void Generate(const CScriptFrame& f) {
  GenWorld_InMap(f, qxl_Script_scr_map_setup);
  GenWorld_InMap(f, qxl_Script_scr_map_generate_nature);
  GenWorld_InMap(f, qxl_Script_scr_map_generate_start_dests);
  GenWorld_InMap(f, qxl_Script_scr_map_make_mountain_path);
  GenWorld_InMap(f, qxl_Script_scr_map_generate_main_paths);
  GenWorld_InMap(f, qxl_Script_scr_map_generate_new_roads);
  for (int k = 0; k < 30; ++k) GenWorld_InMap(f, qxl_Script_scr_map_generate_random_dests_iterative);
  GenWorld_InMap(f, qxl_Script_mapgen_special_dests_in_map);
  GenWorld_InMap(f, qxl_Script_scr_map_generate_new_roads);
  GenWorld_InMap(f, qxl_Script_scr_map_generate_finalize);
}

// The generator's steps over twenty seeds, then one seed twice.
}  // namespace mapgen_play_world

QXL_EVENT(obj_mapgen_kinds, Create, 0) {}
QXL_EVENT(obj_mapgen_sheet, Create, 0) {}
QXL_EVENT(obj_mapgen_sheet, Step, 0) {}
QXL_EVENT(obj_mapgen_sheet, Draw, 72) {}
QXL_EVENT(obj_mapgen_sheet, Draw, 73) {}
QXL_EVENT(obj_mapgen_sheet, CleanUp, 0) {}
QXL_EVENT(obj_mapgen_stats, Create, 0) {}
QXL_EVENT(obj_mapgen_stats, Step, 0) {}
QXL_EVENT(obj_mapgen_stats, Step, 1) {}
QXL_EVENT(obj_mapgen_stats, Draw, 0) {}
QXL_EVENT(obj_mapgen_stats, Draw, 73) {}
QXL_EVENT(obj_mapgen_stats, Other, 4) {}
QXL_EVENT(obj_mapgen_road, Create, 0) {}
QXL_EVENT(obj_mapgen_road, Step, 0) {}
QXL_EVENT(obj_mapgen_road, Step, 2) {}
QXL_EVENT(obj_mapgen_road, Alarm, 0) {}
QXL_EVENT(obj_mapgen_road, Alarm, 1) {}
QXL_EVENT(obj_mapgen_road, Alarm, 2) {}
QXL_EVENT(obj_mapgen_road, Draw, 0) {}
QXL_EVENT(obj_mapgen_road, Draw, 73) {}
QXL_EVENT(obj_mapgen_road, Other, 4) {}
QXL_EVENT(obj_mapgen_road, CleanUp, 0) {}

GenWorld Play_World() {
  GenWorld w;
  w.scenario = "tests/game/map_generation/mapgen_play.scenario";
  return w;
}

void Play_Reset(const CScriptFrame& f) {
  using namespace mapgen_play_world;
  const CValue m = GenWorld_Map(f);
  // Moved off the map first: a destroyed instance may still meet a probe
  // until the event ends.
  for (const char* o : {"obj_map_gen_traveller", "obj_map_gen_road_blocker", "obj_map_blocker", "obj_map_mountain",
                        "obj_map_lake", "obj_map_forest", "obj_map_desert", "obj_map_city", "obj_map_dest_checker"}) {
    const CValue obj = map_kit::Obj(f, o);
    const int32_t n = GenWorld_Count(f, o);
    for (int32_t k = 0; k < n; ++k) {
      const CValue inst = f.Call(mgfn_instance_find, {obj, CValue(k)});
      f.Call(mgfn_variable_instance_set, {inst, CValue("x"), CValue(-100000)});
      f.Call(mgfn_variable_instance_set, {inst, CValue("y"), CValue(-100000)});
    }
    road_kit::DestroyAll(f, o);
  }
  f.Of(m, mg_destinations) = CValue(0);
  f.Of(m, mg_roads) = CValue(0);
  f.Of(m, mg_mountain_road) = CValue(-1);
  f.Of(m, mv_map_debug_string) = CValue("");
  for (int k = 0; k < 11; ++k) f.Of(m, mg_special_dest)[k] = CValue(-1);
  f.Call(fn_mp_grid_clear_all, {f.Of(m, mg_grid).Get()});
  f.Call(fn_mp_grid_clear_all, {f.Of(m, mg_grid_big).Get()});
}

CValue Play_Make(const CScriptFrame& f, const char* object, double x, double y) {
  return road_kit::Make(f, object, x, y, 0);
}

void Play_Kinds(const CScriptFrame& f, const std::vector<std::vector<std::string>>& kinds) {
  using namespace mapgen_play_world;
  // The table object without its own Create (which builds the game's whole
  // tables): a plain instance changed into one.
  static CValue list;
  if (!map_kit::Exists(f, "obj_destination_list")) {
    list = Play_Make(f, "obj_mapgen_kinds", 0, 0);
    QXL_WITH(w, f, list) { w.Call(fn_instance_change, {map_kit::Obj(f, "obj_destination_list"), CValue(false)}); }
  }
  f.Of(list, pw_options) = CValue(0);  // no option rows: icon strings stay empty
  for (size_t k = 0; k < kinds.size(); ++k) {
    const int32_t i = int32_t(k);
    f.Of(list, pw_dest_options)[i] = CValue(int32_t(kinds[k].size()));
    f.Of(list, pw_dest_option)[i][0] = CValue("");
    for (size_t j = 0; j < kinds[k].size(); ++j)
      f.Of(list, pw_dest_option)[i][int32_t(j)] = CValue(kinds[k][j].c_str());
  }
}

void Play_BlockFirst(const CScriptFrame& f, int blocked) {
  using namespace mapgen_play_world;
  const int32_t index = BuiltinFunction_IndexOf("place_meeting");
  if (g_place == nullptr && index >= 0) {
    g_place = BuiltinFunction_Entry(index)->function;
    BuiltinFunction_Replace("place_meeting", &CountedPlace);
  }
  g_blocker = map_kit::Num(map_kit::Obj(f, "obj_map_blocker"), -1);
  g_blocked = blocked;
  g_tests = 0;
}

void Play_Unblock() {
  using namespace mapgen_play_world;
  if (g_place != nullptr) BuiltinFunction_Replace("place_meeting", g_place);
  g_place = nullptr;
}

int Play_BlockerTests() { return mapgen_play_world::g_tests; }

void Play_StandIns(GenWorld& w) { mapgen_play_world::StandIns(w); }
void Play_KindTable(const CScriptFrame& f) { mapgen_play_world::KindTable(f); }
void Play_Generate(const CScriptFrame& f) { mapgen_play_world::Generate(f); }
std::string Play_Faults(const CScriptFrame& f) { return mapgen_play_world::Faults(f); }
std::string Play_Dump(const CScriptFrame& f) { return mapgen_play_world::Dump(f); }
