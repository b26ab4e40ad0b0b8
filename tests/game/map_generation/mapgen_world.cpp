// The probe of tests/game/map_generation/mapgen.toml and its stand-ins (see
// mapgen_world.h). Names with a default answer when the test gives none:
// kind ids from a small fixed table, no background sets, empty menu texts,
// and logging no-ops for the driving-scene set-up and the GUI block.
#include "tests/game/map_generation/mapgen_world.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/map/MapScripts.h"
#include "game/map_generation/MapGenKit.h"
#include "tests/game/ScenarioHarness.h"

namespace mapgen_world {

GenWorld* g_world = nullptr;
// Stays 0 through the probe's Create event and is 1 in its first Step, so recorded draw lines can
// be told apart by step.
int g_step = 0;

QXL_BUILTIN(game_end);
QXL_BUILTIN(path_add);
QXL_BUILTIN(path_add_point);
QXL_BUILTIN(path_set_kind);
QXL_BUILTIN(room);
CVariableBinding tw_ROAD_LENGTH_MULTIPLIER{"ROAD_LENGTH_MULTIPLIER"};
CVariableBinding tw_TEXT_COL{"TEXT_COL"};

using map_kit::Int;
using map_kit::Num;

// Writes the shortest text that reads back as the same double, so 33.0 gives "33" but 100000 gives
// "1e+05". The test for zero also turns -0 into "0".
std::string Number(double d) {
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

// Logs the call as "name(a, b)" before the answer runs. An entry holding no function is still
// logged and returns an empty CValue.
CValue StandIn(const CScriptFrame& f, const std::string& name) {
  GenWorld* w = g_world;
  if (w == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + GenWorld_Text(f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() && it->second ? it->second(f) : CValue();
}

// The id is the position in the table, so "festival" gives 3 and an unlisted kind gives -1.
// Reordering the table changes the ids tests see.
CValue KindId(const CScriptFrame& f) {
  const char* kinds[] = {"city_north", "city_east", "city_coast", "festival", "race_track", "rehab", "party",
                         "mountain_base", "mountain_top", "inherited_land", "graveyard", "casino", "light_house"};
  for (int i = 0; i < int(sizeof kinds / sizeof *kinds); ++i) {
    if (map_kit::IsText(f.Arg(0), kinds[i])) return CValue(i);
  }
  return CValue(-1);
}

#define GEN_STAND_IN(name)                                                 \
  QXL_SCRIPT(mapgen_stand_in_##name) { f.Return(StandIn(f, #name)); }      \
  CVariableBinding standin_##name{#name};
// One list drives both the definitions and the binding in the probe's Create event. An answer for
// a name not listed here is never bound.
#define GEN_STAND_INS(X)                                                                                         \
  X(scr_dest_get_id) X(scr_bgset_get_id) X(scr_menu_text_get) X(scr_setup_road_controller) X(scr_draw_gui_begin) \
      X(scr_draw_gui_end) X(scr_map_make_mountain_path) X(scr_map_generate_new_roads_iterative)                  \
          X(scr_map_generate_random_dests_iterative) X(scr_map_add_dest_in_game) X(scr_map_generate_finalize)   \
              X(scr_map_dest_find_nearest_forward) X(scr_map_add_mountain_road_to_grid)                         \
                  X(scr_destination_generate_name) X(scr_map_generate_new_roads) X(scr_map_generate_random_dests)        \
                      X(scr_destination_set_env_and_type) X(scr_destination_get_from_type)                 \
                          X(scr_sfx_play) X(scr_create_prompt_empty)                                      \
                              X(scr_ending_unlock_get_id) X(scr_ending_unlock_got) X(scr_gas_meter_hl_off)  \
                                  X(scr_delete_road_info) X(scr_top_close_button_active)                    \
                                      X(scr_top_close_button_right_deactivate) X(scr_percent_chance)          \
                                          X(scr_destination_option_get_id) X(scr_destination_option_type_get_id)
GEN_STAND_INS(GEN_STAND_IN)

void Defaults(GenWorld& w) {
  const std::pair<const char*, std::function<CValue(const CScriptFrame&)>> defaults[] = {
      {"scr_dest_get_id", &KindId},
      {"scr_bgset_get_id", [](const CScriptFrame&) { return CValue(-1); }},
      {"scr_menu_text_get", [](const CScriptFrame&) { return CValue(""); }},
      {"scr_setup_road_controller", nullptr},
      {"scr_draw_gui_begin", nullptr},
      {"scr_draw_gui_end", nullptr},
  };
  // Entries of the test win over the defaults. The null ones still matter: their presence gets the
  // name bound, and StandIn then logs the call without an answer.
  for (const auto& [name, fn] : defaults) {
    if (w.answers.count(name) == 0) w.answers[name] = fn;
  }
}

// Drawing recorders.
std::string Arg(const RValue& v) {
  if (RValue_Kind(&v) == VALUE_STRING) return RValue_StringText(&v);
  return Number(RValue_GetReal(&v) + 0.0);
}
// A line holds step, name and arguments parted by spaces, such as "2 draw_text 10 20 Hi". The
// original builtin is not called, so nothing is drawn.
void Record(const char* name, int32_t argc, RValue* a) {
  if (g_world == nullptr) return;
  std::string line = std::to_string(g_step) + " " + name;
  for (int32_t i = 0; i < argc; ++i) line += " " + Arg(a[i]);
  g_world->draws.push_back(line);
}
#define GEN_RECORDER(name) \
  void Rec_##name(RValue*, CInstance*, CInstance*, int32_t argc, RValue* a) { Record(#name, argc, a); }
#define GEN_DRAWS(X) \
  X(draw_sprite) X(draw_rectangle) X(draw_text) X(draw_set_colour) X(draw_set_font) X(draw_set_halign) X(draw_set_valign)
GEN_DRAWS(GEN_RECORDER)

std::vector<std::pair<std::string, NativeFunction>> g_swapped;

// Each original function is saved before its entry is replaced; afterwards the entry would only
// yield the recorder. Names the builtin table lacks are skipped.
void SwapDraws() {
#define GEN_SWAP(name)                                                    \
  {                                                                       \
    const int32_t index = BuiltinFunction_IndexOf(#name);                 \
    if (index >= 0) {                                                     \
      g_swapped.emplace_back(#name, BuiltinFunction_Entry(index)->function); \
      BuiltinFunction_Replace(#name, &Rec_##name);                        \
    }                                                                     \
  }
  GEN_DRAWS(GEN_SWAP)
#undef GEN_SWAP
}
NativeFunction g_create = nullptr;
// The real builtin runs first and fills result, so scripts see normal behaviour. The fourth
// argument of instance_create_depth is the object, which keys the count.
void CountingCreate(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  g_create(result, self, other, argc, args);
  if (g_world != nullptr && argc >= 4) ++g_world->creates[int(RValue_GetReal(&args[3]))];
}
void SwapCreate() {
  const int32_t index = BuiltinFunction_IndexOf("instance_create_depth");
  if (index < 0) return;
  g_create = BuiltinFunction_Entry(index)->function;
  // Saved in the same list as the draw functions, so RestoreDraws puts this builtin back too.
  g_swapped.emplace_back("instance_create_depth", g_create);
  BuiltinFunction_Replace("instance_create_depth", &CountingCreate);
}

// Replaced builtins outlive a run, so they must be put back before the next one. Clearing the list
// keeps a later run from restoring them again, and with nothing swapped this does nothing.
void RestoreDraws() {
  for (const auto& [name, fn] : g_swapped) {
    if (BuiltinFunction_IndexOf(name.c_str()) >= 0) BuiltinFunction_Replace(name.c_str(), fn);
  }
  g_swapped.clear();
}

}  // namespace mapgen_world

QXL_EVENT(obj_mapgen_input, Create, 0) {}
QXL_EVENT(obj_mapgen_input, Step, 1) {}
QXL_EVENT(obj_mapgen_input, Step, 0) {}
QXL_EVENT(obj_mapgen_input, Draw, 73) {}
QXL_EVENT(obj_mapgen_input, Other, 75) {}

QXL_EVENT(obj_mapgen_probe, Create, 0) {
  using namespace mapgen_world;
  GenWorld* w = g_world;
  // The counter is a global and would otherwise carry on from the previous run in the same
  // process.
  g_step = 0;
  if (w == nullptr) return;
  Defaults(*w);
// Only names with an entry in answers are overridden; the rest keep their real scripts. This has
// to follow Defaults, which adds entries.
#define GEN_BIND(name) \
  if (w->answers.count(#name) != 0) Global(standin_##name) = CValue::Method(&qxl_Script_mapgen_stand_in_##name, nullptr);
  GEN_STAND_INS(GEN_BIND)
#undef GEN_BIND
  Global(tw_ROAD_LENGTH_MULTIPLIER) = CValue(0.5);
  Global(tw_TEXT_COL) = CValue(14482941);
  // Both swaps come before the map, its setup and the test's callback, so calls these make to the
  // swapped builtins are recorded.
  if (w->recordDraws) SwapDraws();
  if (w->countCreates) SwapCreate();
  const CValue map = road_kit::Make(f, "obj_map", 0, 0, 0);
  // Setup needs the map to exist, and the test's callback comes last so that it finds map and
  // generator ready.
  if (w->setup) GenWorld_InMap(f, qxl_Script_scr_map_setup);
  if (w->generator) road_kit::Make(f, "obj_map_generator", 0, 0, 0);
  if (w->create) w->create(f);
  (void)map;
}

QXL_EVENT(obj_mapgen_probe, Step, 2) {
  using namespace mapgen_world;
  GenWorld* w = g_world;
  ++g_step;
  if (w == nullptr) return;
  w->room = Room_CurrentIndex();
  if (w->after) w->after(f, g_step);
  // With frames at 3, the after callback sees steps 1, 2 and 3, and the game is ended in the
  // third. A value of 0 or 1 ends it in the first step.
  if (g_step >= w->frames) f.Call(fn_game_end);
}

// Returns an empty string on success, otherwise the scenario's error or the exit code with the
// console text. Builtins are restored and g_world is cleared before the result is judged, so a
// failed run leaves neither behind.
std::string GenWorld_Run(GenWorld& world) {
  mapgen_world::g_world = &world;
  const ScenarioResult r = Scenario_Run(world.scenario);
  mapgen_world::RestoreDraws();
  mapgen_world::g_world = nullptr;
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

std::vector<std::string> GenWorld_Calls(const GenWorld& world, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    // The bracket is part of the comparison, so asking for scr_map_generate_new_roads does not
    // pick up scr_map_generate_new_roads_iterative.
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

// Counts the places where text begins, so two on one console line count as two. The search resumes
// one character on, which lets overlapping matches count as well.
size_t GenWorld_Lines(const std::string& console, const std::string& text) {
  size_t lines = 0;
  for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + 1)) ++lines;
  return lines;
}

// Arrays are written recursively, as in "[0,[1,2]]". Strings carry no quotes and booleans become 1
// or 0, so true, 1 and "1" all look alike in an expectation.
std::string GenWorld_Text(const CValue& v) {
  if (v.Text() != nullptr) return v.Text();
  const uint32_t k = v.Kind();
  if (k == VALUE_BOOL) return v.Bool() ? "1" : "0";
  if (k == VALUE_ARRAY) {
    std::string out = "[";
    for (int32_t i = 0; i < v.Length(); ++i) out += (i ? "," : "") + GenWorld_Text(v[i]);
    return out + "]";
  }
  if (v.IsUndefined()) return "undefined";
  if (map_kit::IsNumber(v)) return mapgen_world::Number(v.Real());
  return "?";
}

CValue GenWorld_Map(const CScriptFrame& f) { return map_kit::Obj(f, "obj_map"); }

// Sets both path counts to zero, so a destination has to be added before its roads; adding it
// again would make GenWorld_AddRoad fill its lists from slot 0.
void GenWorld_AddDest(const CScriptFrame& f, int32_t d, double x, double y) {
  const CValue map = GenWorld_Map(f);
  f.Of(map, mg_dest_x)[d] = CValue(x);
  f.Of(map, mg_dest_y)[d] = CValue(y);
  f.Of(map, mg_dest_exists)[d] = CValue(true);
  f.Of(map, mg_dest_hidden)[d] = CValue(false);
  f.Of(map, mg_dest_is_goal)[d] = CValue(false);
  f.Of(map, mg_dest_part)[d] = CValue(-1);
  f.Of(map, mg_dest_paths)[d] = CValue(0);
  f.Of(map, mg_dest_paths_back)[d] = CValue(0);
  f.Of(map, mg_dest_road_type)[d] = CValue("country");
  // The count only grows: adding 5 to an empty map makes it 6, and adding 2 afterwards leaves it
  // at 6.
  f.Of(map, mg_destinations) = CValue(std::max(d + 1, map_kit::Int(map_kit::Field(map, mg_destinations), 0)));
}

CValue GenWorld_AddRoad(const CScriptFrame& f, int32_t r, int32_t a, int32_t b, const std::vector<double>& points) {
  using namespace mapgen_world;
  const CValue map = GenWorld_Map(f);
  const CValue path = f.Call(fn_path_add);
  f.Call(fn_path_set_kind, {path, CValue(0)});
  // Points are x, y pairs, and a last value without a partner is ignored. Path kind 0 joins them
  // with straight lines.
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    f.Call(fn_path_add_point, {path, CValue(points[i]), CValue(points[i + 1]), CValue(100)});
  }
  f.Of(map, mg_road_exists)[r] = CValue(true);
  f.Of(map, mg_road_hidden)[r] = CValue(false);
  f.Of(map, mg_road_path)[r] = path;
  f.Of(map, mg_road_dest_start)[r] = CValue(a);
  f.Of(map, mg_road_dest_goal)[r] = CValue(b);
  f.Of(map, mg_roads) = CValue(std::max(r + 1, map_kit::Int(map_kit::Field(map, mg_roads), 0)));
  // The current count is the next free slot: a second road out of a goes to slot 1 and raises the
  // count to 2. The block for b does the same for incoming roads, with the same path and road id.
  const int32_t out = map_kit::Int(map_kit::Elem(map_kit::Field(map, mg_dest_paths), a), 0);
  f.Of(map, mg_dest_path)[a][out] = path;
  f.Of(map, mg_dest_path_goal)[a][out] = CValue(b);
  f.Of(map, mg_dest_path_road_id)[a][out] = CValue(r);
  f.Of(map, mg_dest_paths)[a] = CValue(out + 1);
  const int32_t in = map_kit::Int(map_kit::Elem(map_kit::Field(map, mg_dest_paths_back), b), 0);
  f.Of(map, mg_dest_path_back)[b][in] = path;
  f.Of(map, mg_dest_path_back_goal)[b][in] = CValue(a);
  f.Of(map, mg_dest_path_back_road_id)[b][in] = CValue(r);
  f.Of(map, mg_dest_paths_back)[b] = CValue(in + 1);
  return path;
}

// Runs the script with obj_map as self, so the script works on the map's own variables although
// the caller is the probe.
CValue GenWorld_InMap(const CScriptFrame& f, ScriptFunction script, std::initializer_list<CValue> args) {
  CValue out;
  std::vector<CValue> copy(args);
  QXL_WITH(w, f, GenWorld_Map(f)) {
    switch (copy.size()) {
      case 0: out = w.Call(script); break;
      case 1: out = w.Call(script, {copy[0]}); break;
      case 2: out = w.Call(script, {copy[0], copy[1]}); break;
      case 3: out = w.Call(script, {copy[0], copy[1], copy[2]}); break;
      case 4: out = w.Call(script, {copy[0], copy[1], copy[2], copy[3]}); break;
      case 5: out = w.Call(script, {copy[0], copy[1], copy[2], copy[3], copy[4]}); break;
      default: out = w.Call(script, {copy[0], copy[1], copy[2], copy[3], copy[4], copy[5]}); break;
    }
  }
  return out;
}

int32_t GenWorld_Count(const CScriptFrame& f, const char* object) {
  const CValue obj = map_kit::Obj(f, object);
  // An object that does not resolve to an index counts as 0 instead of being passed to
  // instance_number.
  return map_kit::Num(obj, -1) < 0 ? 0 : map_kit::Int(f.Call(mgfn_instance_number, {obj}), 0);
}

CValue GenWorld_Var(const CScriptFrame& f, const CValue& inst, const char* name) {
  return f.Call(mgfn_variable_instance_get, {inst, CValue(name)});
}

#undef GEN_STAND_IN
#undef GEN_STAND_INS
#undef GEN_RECORDER
#undef GEN_DRAWS
