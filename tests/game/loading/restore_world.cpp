// The probe of tests/game/loading/restore.toml, its stand-ins and the bare
// children's empty events (see restore_world.h).
#include "tests/game/loading/restore_world.h"

#include <charconv>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

namespace restore_world {

RestoreWorld* g_world = nullptr;

QXL_FUNCTION_NAMED(rw_game_end, "game_end");
QXL_FUNCTION_NAMED(rw_instance_create_depth, "instance_create_depth");
QXL_FUNCTION_NAMED(rw_instance_destroy, "instance_destroy");
QXL_FUNCTION_NAMED(rw_variable_instance_set, "variable_instance_set");
QXL_FUNCTION_NAMED(rw_variable_instance_get, "variable_instance_get");
QXL_FUNCTION_NAMED(rw_array_create, "array_create");
QXL_FUNCTION_NAMED(rw_string, "string");
QXL_FUNCTION_NAMED(rw_ini_open_from_string, "ini_open_from_string");
QXL_FUNCTION_NAMED(rw_ini_close, "ini_close");
QXL_VAR(rw_probe_ran);

// Gives the shortest text that reads back as the same double, so 3.0 becomes "3" and 0.1 becomes
// "0.1". Zero is handled first because to_chars would write negative zero as "-0". The longest
// shortest-form double takes 24 characters, so the buffer has room, and the end pointer is needed
// because to_chars writes no terminator.
std::string Number(double d) {
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

CValue StandIn(const CScriptFrame& f, const std::string& name) {
  if (g_world == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Rw_Text(f, f.Arg(i));
  g_world->calls.push_back(call + ")");
  auto it = g_world->answers.find(name);
  return it != g_world->answers.end() ? it->second(f) : CValue();
}

// Makes a script that forwards to StandIn under its own name, and a binding for the global
// variable of that name, which the probe's Create event later fills.
#define RW_STAND_IN(name)                                         \
  QXL_SCRIPT(rw_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding rw_global_##name{#name};
#define RW_STAND_INS(X)                                                                                              \
  X(scr_banter_get_id)                                                                                               \
  X(scr_button_set_colors)                                                                                           \
  X(scr_create_button)                                                                                               \
  X(scr_create_explore)                                                                                              \
  X(scr_create_quest_board) X(scr_dest_activate_world_sounds) X(scr_dest_add_person)                                 \
      X(scr_destination_option_get_sprite) X(scr_destination_option_get_type) X(scr_explore_place_get_sprite)        \
          X(scr_hh_add_perk) X(scr_hh_get_sprite) X(scr_hhs_in_car_update) X(scr_inventory_extra_space_enable_space) \
              X(scr_inventory_items_take_space) X(scr_inventory_update_items) X(scr_item_get_dev_name)               \
                  X(scr_item_get_id) X(scr_journal_set_active_skill_tree) X(scr_junkyard_create)                     \
                      X(scr_map_add_pins_from_quest_obj) X(scr_memory_got) X(scr_person_get_id_devname)              \
                          X(scr_quest_get_dev_name) X(scr_quest_get_id) X(scr_quest_get_objectives)                  \
                              X(scr_quest_objective_set_dest) X(scr_quest_set_dest) X(scr_shop_set_bg)               \
                                  X(scr_skill_get_id) X(scr_skill_tree_get_dev_name) X(scr_skill_tree_get_icon)      \
                                      X(scr_skill_ui_reload_skills) X(scr_skill_bars_update) X(scr_skill_gain)       \
                                          X(scr_passive_skill_gain) X(scr_create_shop)
RW_STAND_INS(RW_STAND_IN)

QXL_EVENT(obj_rs_probe, Create, 0) {
  if (g_world == nullptr) return;
#define RW_BIND(name)                  \
  if (g_world->real.count(#name) == 0) \
    Global(rw_global_##name) = CValue::Method(&qxl_Script_rw_stand_in_##name, nullptr);
  RW_STAND_INS(RW_BIND)
#undef RW_BIND
  f.Self(var_rw_probe_ran) = CValue(false);
}

QXL_EVENT(obj_rs_probe, Step, 1) {
  // The flag limits the body to one run even if the probe gets another Begin Step before the game
  // has ended.
  if (g_world == nullptr || f.Self(var_rw_probe_ran).Get().Bool()) return;
  f.Self(var_rw_probe_ran) = CValue(true);
  // The menu texts the game's own shop and work screen read at their creation.
  Rw_Set(f, Rw_Make(f, "obj_rs_menu_texts"), "texts", CValue(0));
  // A world without a body is allowed; calling an empty std::function would throw.
  if (g_world->body) g_world->body(f);
  // Ends the scenario from inside, so Scenario_Run can come back with an exit code.
  f.Call(rw_game_end);
}

// The bare children: none of the real objects' events runs in them.
#define RW_QUIET(object, event, number) \
  QXL_EVENT(object, event, number) {}
// An event defined on a child object replaces the inherited one, so each pair listed here silences
// one event of the parent. An event that is not listed would still run the parent's code.
RW_QUIET(obj_rs_calendar, Create, 0)
RW_QUIET(obj_rs_calendar, CleanUp, 0)
RW_QUIET(obj_rs_calendar, Destroy, 0)
RW_QUIET(obj_rs_calendar, Draw, 73)
RW_QUIET(obj_rs_calendar, Step, 0)
RW_QUIET(obj_rs_calendar, Step, 2)
RW_QUIET(obj_rs_quest_list, Create, 0)
RW_QUIET(obj_rs_map, Create, 0)
RW_QUIET(obj_rs_map, CleanUp, 0)
RW_QUIET(obj_rs_map, Draw, 0)
RW_QUIET(obj_rs_map, Draw, 73)
RW_QUIET(obj_rs_social, Create, 0)
RW_QUIET(obj_rs_social, Step, 0)
RW_QUIET(obj_rs_hh_list, Create, 0)
RW_QUIET(obj_rs_hh_list, Step, 0)
RW_QUIET(obj_rs_banter_list, Create, 0)
RW_QUIET(obj_rs_person, Create, 0)
RW_QUIET(obj_rs_person, Step, 0)
RW_QUIET(obj_rs_person, Draw, 0)
RW_QUIET(obj_rs_road, Alarm, 0)
RW_QUIET(obj_rs_road, Alarm, 1)
RW_QUIET(obj_rs_road, Alarm, 2)
RW_QUIET(obj_rs_road, CleanUp, 0)
RW_QUIET(obj_rs_road, Create, 0)
RW_QUIET(obj_rs_road, Draw, 0)
RW_QUIET(obj_rs_road, Draw, 73)
RW_QUIET(obj_rs_road, Other, 4)
RW_QUIET(obj_rs_road, Step, 0)
RW_QUIET(obj_rs_road, Step, 2)
RW_QUIET(obj_rs_inventory, Alarm, 0)
RW_QUIET(obj_rs_inventory, CleanUp, 0)
RW_QUIET(obj_rs_inventory, Create, 0)
RW_QUIET(obj_rs_inventory, Draw, 73)
RW_QUIET(obj_rs_inventory, Step, 0)
RW_QUIET(obj_rs_inventory, Step, 1)
RW_QUIET(obj_rs_inventory, Step, 2)
RW_QUIET(obj_rs_journal, Create, 0)
RW_QUIET(obj_rs_journal, Step, 0)
RW_QUIET(obj_rs_journal, Draw, 73)
RW_QUIET(obj_rs_journal, Step, 2)
RW_QUIET(obj_rs_journal, CleanUp, 0)
RW_QUIET(obj_rs_skill_list, Create, 0)
RW_QUIET(obj_rs_skill_list, Step, 0)
RW_QUIET(obj_rs_skill_ui, CleanUp, 0)
RW_QUIET(obj_rs_skill_ui, Create, 0)
RW_QUIET(obj_rs_skill_ui, Draw, 73)
RW_QUIET(obj_rs_skill_ui, Step, 0)
RW_QUIET(obj_rs_skill_ui, Step, 2)
RW_QUIET(obj_rs_meta, Create, 0)
RW_QUIET(obj_rs_meta, Other, 4)
RW_QUIET(obj_rs_meta, Other, 72)
RW_QUIET(obj_rs_dest_list, Create, 0)
RW_QUIET(obj_rs_item_list, Create, 0)
RW_QUIET(obj_rs_board, Create, 0)
RW_QUIET(obj_rs_board, Step, 0)
RW_QUIET(obj_rs_board, Draw, 73)
RW_QUIET(obj_rs_explore, Alarm, 0)
RW_QUIET(obj_rs_explore, CleanUp, 0)
RW_QUIET(obj_rs_explore, Create, 0)
RW_QUIET(obj_rs_explore, Destroy, 0)
RW_QUIET(obj_rs_explore, Draw, 72)
RW_QUIET(obj_rs_explore, Step, 0)
RW_QUIET(obj_rs_explore, Draw, 73)
RW_QUIET(obj_rs_explore_list, Create, 0)
RW_QUIET(obj_rs_junkyard, Create, 0)
RW_QUIET(obj_rs_junkyard, Step, 0)
RW_QUIET(obj_rs_junkyard, Draw, 73)
RW_QUIET(obj_rs_button, Alarm, 0)
RW_QUIET(obj_rs_button, Create, 0)
RW_QUIET(obj_rs_button, Step, 0)
RW_QUIET(obj_rs_button, Draw, 73)
RW_QUIET(obj_rs_menu_texts, Create, 0)

}  // namespace restore_world

// Returns the scenario's own error first, then a non-zero exit as, for example, "exit 3: "
// followed by the console text. Calls are appended to the world and not cleared here, so a world
// that is run twice holds the calls of both runs.
std::string RestoreWorld_Run(RestoreWorld& world) {
  restore_world::g_world = &world;
  const ScenarioResult r = Scenario_Run("tests/game/loading/restore.scenario");
  // The world belongs to the caller and may be gone after this function returns, so the pointer
  // must not outlive the run.
  restore_world::g_world = nullptr;
  // Copied before the checks, so the console text is there for a failed run too.
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

// Compares the name together with its opening bracket. Asking for "scr_quest_set" therefore does
// not pick up "scr_quest_set_dest(...)".
std::vector<std::string> RestoreWorld_Calls(const RestoreWorld& world, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}

// Counts occurrences, not lines: two hits on one line count twice. The search moves on by one
// character, so overlapping hits count as well, and "aa" is found twice in "aaa".
size_t RestoreWorld_Lines(const RestoreWorld& world, const std::string& text) {
  size_t n = 0;
  for (size_t at = world.console.find(text); at != std::string::npos; at = world.console.find(text, at + 1)) ++n;
  return n;
}

// Creates the instance at depth 0. Its Create event runs before this returns, so variables set
// afterwards with Rw_Set override what that event wrote.
CValue Rw_Make(const CScriptFrame& f, const char* object, double x, double y) {
  return f.Call(restore_world::rw_instance_create_depth,
                {CValue(x), CValue(y), CValue(0), Game_ObjectIndex(f, object)});
}
void Rw_Set(const CScriptFrame& f, const CValue& o, const char* name, const CValue& v) {
  f.Call(restore_world::rw_variable_instance_set, {o, CValue(name), v});
}
CValue Rw_Get(const CScriptFrame& f, const CValue& o, const char* name) {
  return f.Call(restore_world::rw_variable_instance_get, {o, CValue(name)});
}
// A variable that is not an array, or an index outside it, gives a default value instead of an
// engine error, so a test can compare against it directly.
CValue Rw_At(const CScriptFrame& f, const CValue& o, const char* name, int i) {
  const CValue a = Rw_Get(f, o, name);
  return a.Kind() == VALUE_ARRAY && i >= 0 && i < a.Length() ? a[i] : CValue();
}
// A two-dimensional array is an array of arrays: the row comes from the overload above, and a
// missing row fails the kind check here.
CValue Rw_At(const CScriptFrame& f, const CValue& o, const char* name, int i, int j) {
  const CValue a = Rw_At(f, o, name, i);
  return a.Kind() == VALUE_ARRAY && j >= 0 && j < a.Length() ? a[j] : CValue();
}
// Starts from an empty array and lets each write at the current end grow it, so the values {4, 5}
// land at index 0 and 1.
CValue Rw_Array(const CScriptFrame& f, std::initializer_list<CValue> values) {
  CValue a = f.Call(restore_world::rw_array_create, {CValue(0)});
  int i = 0;
  for (const CValue& v : values) a[i++] = v;
  return a;
}
void Rw_Destroy(const CScriptFrame& f, const CValue& o) { f.Call(restore_world::rw_instance_destroy, {o}); }
// Numbers skip the engine's string function, which cuts fractions to two decimals and would make
// 0.125 and 0.13 hard to tell apart in the call log. An int64 passes through a double, so it is
// exact only up to 2^53.
std::string Rw_Text(const CScriptFrame& f, const CValue& v) {
  const uint32_t k = v.Kind();
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64) return restore_world::Number(v.Real());
  if (k == VALUE_UNDEFINED) return "undefined";
  const CValue s = f.Call(restore_world::rw_string, {v});
  return s.Text() != nullptr ? s.Text() : "?";
}
void Rw_Open(const CScriptFrame& f, const std::string& text) {
  f.Call(restore_world::rw_ini_open_from_string, {CValue(text.c_str())});
}
// For an INI opened from a string, ini_close hands back the text with the changes made since. It
// has to follow Rw_Open, and a result without text becomes an empty string.
std::string Rw_Close(const CScriptFrame& f) {
  const CValue text = f.Call(restore_world::rw_ini_close);
  return text.Text() != nullptr ? text.Text() : "";
}
// Walks the text line by line and keeps those under the wanted header. From [run], day="3" and
// [map], zoom="2", the section "run" gives just day=3. A section that is absent gives an empty
// list.
std::vector<std::string> Rw_Section(const std::string& text, const std::string& section) {
  std::vector<std::string> out;
  bool in = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    // The last line may lack its line break; it then ends at the end of the text, and the step of
    // two past it stops the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 2;
    if (line.empty()) continue;
    // Each header decides anew whether the following lines count, so a section that appears twice
    // contributes both of its parts.
    if (line[0] == '[') {
      in = line == "[" + section + "]";
      continue;
    }
    if (!in) continue;
    std::string clean;
    // Drops every quote in the line, including any inside a value.
    for (char c : line) {
      if (c != '"') clean += c;
    }
    out.push_back(clean);
  }
  return out;
}

#undef RW_STAND_IN
#undef RW_STAND_INS
#undef RW_QUIET
