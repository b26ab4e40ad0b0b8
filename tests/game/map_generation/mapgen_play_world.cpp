// The later map builders' test world (see mapgen_play_world.h): the bare
// children keep their parents' events out with empty events of their own.
#include "tests/game/map_generation/mapgen_play_world.h"

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/map_generation/MapGenKit.h"

namespace mapgen_play_world {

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
    for (size_t j = 0; j < kinds[k].size(); ++j) f.Of(list, pw_dest_option)[i][int32_t(j)] = CValue(kinds[k][j].c_str());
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
