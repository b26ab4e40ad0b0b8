// The probe of journal.toml, its silenced objects and its stand-ins (see
// journal_world.h).
#include "tests/game/journal/journal_world.h"

#include <charconv>
#include <utility>

#include "engine/object/ObjectType.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

namespace journal_world {

JournalWorld* g_world = nullptr;
// Steps completed so far, kept as a script global; the probe's Create sets it back to 0 for every
// run.
CVariableBinding jw_probe_steps{"journal_probe_steps"};
CFunctionBinding jw_game_end{"game_end"};
CFunctionBinding jw_variable_instance_get{"variable_instance_get"};
CFunctionBinding jw_variable_instance_set{"variable_instance_set"};
CFunctionBinding jw_variable_struct_get{"variable_struct_get"};
CFunctionBinding jw_variable_struct_set{"variable_struct_set"};
CFunctionBinding jw_is_struct{"is_struct"};
CFunctionBinding jw_instance_create_depth{"instance_create_depth"};
CFunctionBinding jw_instance_exists{"instance_exists"};
CFunctionBinding jw_instance_find{"instance_find"};
CFunctionBinding jw_array_create{"array_create"};
CVariableBinding jw_MX{"MX"};
CVariableBinding jw_MENU_COL{"MENU_COL"};
CVariableBinding jw_TEXT_COL{"TEXT_COL"};
CVariableBinding jw_MY{"MY"};

// Shortest text that reads back as the same double, so 0.8 prints as "0.8". The test for zero also
// catches -0, which would otherwise print as "-0". The shorter form wins, so 100000 comes out as
// "1e+05", which matters when writing expected strings.
std::string Number(double d) {
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

// Text form that the logs and expectations compare. Strings come out bare, without quotes,
// booleans as 1 or 0, and arrays recursively, as in "[tree0,tree1]". The number case must stay
// last, because it converts whatever the earlier tests let through.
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

// ---- stand-ins ----

struct Named {
  // Both the script name that is bound and the key that Own compares against.
  const char* name;
  CVariableBinding binding;
};
// Takes the name once for both members, so the text and the binding can't drift apart.
#define JW_STAND_IN(n)        \
  {                           \
    n, CVariableBinding { n } \
  }
// A row's position becomes the template argument of its StandIn. A new row is bound without
// further code; it logs its calls and answers undefined until Own gets a branch for it.
Named kStandIns[] = {
    JW_STAND_IN("input_check_pressed"),
    JW_STAND_IN("input_check_repeat"),
    JW_STAND_IN("input_check"),
    JW_STAND_IN("input_player_using_gamepad"),
    JW_STAND_IN("scr_input_lclick_pressed"),
    JW_STAND_IN("scr_input_lclick"),
    JW_STAND_IN("scr_input_lclick_released"),
    JW_STAND_IN("scr_input_rclick_pressed"),
    JW_STAND_IN("scr_waiting_for_tutorial"),
    JW_STAND_IN("scr_skill_got"),
    JW_STAND_IN("scr_skill_get_id"),
    JW_STAND_IN("scr_skill_id_get_player_slot"),
    JW_STAND_IN("scr_skill_get_name"),
    JW_STAND_IN("scr_skill_get_desc"),
    JW_STAND_IN("scr_skill_get_sprite"),
    JW_STAND_IN("scr_skill_gain"),
    JW_STAND_IN("scr_skill_add"),
    JW_STAND_IN("scr_skill_player_swap"),
    JW_STAND_IN("scr_skills_remove_empty"),
    JW_STAND_IN("scr_skill_sound_equip"),
    JW_STAND_IN("scr_skill_sound_hanger"),
    JW_STAND_IN("scr_skill_ui_reload_skills"),
    JW_STAND_IN("scr_skill_ui_open_manage"),
    JW_STAND_IN("scr_skill_focus"),
    JW_STAND_IN("scr_skill_tree_check_completion"),
    JW_STAND_IN("scr_skill_tree_get_dev_name"),
    JW_STAND_IN("scr_skill_tree_get_id"),
    JW_STAND_IN("scr_skill_tree_get_tab_sprite"),
    JW_STAND_IN("scr_skill_tree_get_icon"),
    JW_STAND_IN("scr_skill_point_frame_tween_in"),
    JW_STAND_IN("scr_skill_point_frame_tween_out"),
    JW_STAND_IN("scr_menu_text_get"),
    JW_STAND_IN("scr_create_button"),
    JW_STAND_IN("scr_create_button_text"),
    JW_STAND_IN("scr_button_set_colors"),
    JW_STAND_IN("scr_create_prompt_empty"),
    JW_STAND_IN("scr_tooltip_show"),
    JW_STAND_IN("scr_sfx_play"),
    JW_STAND_IN("scr_get_random_asset_from_tag"),
    JW_STAND_IN("scr_top_sub_menu_button_clicked"),
    JW_STAND_IN("scr_top_close_button_left_clicked"),
    JW_STAND_IN("scr_top_close_button_left_activate"),
    JW_STAND_IN("scr_dark_screen_left"),
    JW_STAND_IN("scr_open_hh_menu"),
    JW_STAND_IN("scr_inventory_close"),
    JW_STAND_IN("scr_calendar_close"),
    JW_STAND_IN("scr_music_menu_close"),
    JW_STAND_IN("scr_save_game"),
    JW_STAND_IN("scr_trait_get_name"),
    JW_STAND_IN("scr_trait_get_desc"),
    JW_STAND_IN("scr_trait_get_unlock_desc"),
    JW_STAND_IN("scr_draw_skill"),
    JW_STAND_IN("scr_draw_gui_begin"),
    JW_STAND_IN("scr_draw_gui_end"),
    JW_STAND_IN("scr_draw_line"),
    JW_STAND_IN("scr_draw_text_outline"),
    JW_STAND_IN("scr_draw_button"),
    JW_STAND_IN("scr_ui_draw_divider"),
};
#undef JW_STAND_IN

std::string Arg(const CScriptFrame& f, int i) { return T(f.Arg(i)); }

CValue Own(const CScriptFrame& f, const std::string& name) {
  JournalWorld& w = *g_world;
  const auto has = [](const std::set<std::string>& s, const std::string& v) { return s.count(v) > 0; };
  if (name == "input_check_pressed") return CValue(has(w.pressed, Arg(f, 0)));
  if (name == "input_check_repeat") return CValue(has(w.repeat, Arg(f, 0)));
  if (name == "input_check") return CValue(has(w.held, Arg(f, 0)));
  if (name == "input_player_using_gamepad") return CValue(w.gamepad);
  if (name == "scr_input_lclick_pressed") return CValue(w.lpress);
  if (name == "scr_input_lclick") return CValue(w.lheld);
  if (name == "scr_input_lclick_released") return CValue(w.lrelease);
  if (name == "scr_input_rclick_pressed") return CValue(w.rpress);
  if (name == "scr_waiting_for_tutorial") return CValue(w.tutorial);
  if (name == "scr_skill_got") return CValue(w.owned.count(f.Arg(0).Int()) > 0);
  if (name == "scr_skill_get_id") {
    const auto it = w.skillIds.find(Arg(f, 0));
    // A name the test didn't register gives -1, the value the layout then shows as an unknown
    // requirement.
    return CValue(it == w.skillIds.end() ? -1 : it->second);
  }
  if (name == "scr_skill_id_get_player_slot") {
    // Reads the bar from obj_skill_ui on each call, so changes made by the journal count at once.
    // The first match wins: with a bar of 4, 7, 7, skill 7 is in slot 1, and a skill not on the
    // bar gives -1.
    const std::vector<int> bar = BarOf(f);
    for (size_t i = 0; i < bar.size(); ++i) {
      if (bar[i] == f.Arg(0).Int()) return CValue(int(i));
    }
    return CValue(-1);
  }
  if (name == "scr_skill_get_name") return CValue(("skill" + Arg(f, 0)).c_str());
  if (name == "scr_skill_get_desc") return CValue(("desc" + Arg(f, 0)).c_str());
  if (name == "scr_skill_get_sprite") return CValue(100);
  if (name == "scr_skill_gain") {
    // Gaining a skill makes scr_skill_got true for it from the next call on, which lets a purchase
    // be followed through.
    w.owned.insert(f.Arg(0).Int());
    return CValue();
  }
  if (name == "scr_skill_focus") return Make(f, "obj_skill_focus");
  if (name == "scr_create_prompt_empty") return Make(f, "obj_prompt_empty");
  if (name == "scr_skill_tree_get_dev_name") return CValue(("tree" + Arg(f, 0)).c_str());
  // Inverse of the name built just above: dropping the four letters of "tree1" leaves 1. Changing
  // that prefix means changing this offset, and std::stoi throws if no number follows.
  if (name == "scr_skill_tree_get_id") return CValue(std::stoi(Arg(f, 0).substr(4)));
  if (name == "scr_skill_tree_get_tab_sprite") return CValue(3241);
  if (name == "scr_skill_tree_get_icon") return CValue(3985);
  if (name == "scr_menu_text_get") {
    const std::string key = Arg(f, 0);
    // The only text with a placeholder in it; any other key comes back as itself, so a drawn label
    // shows which key was asked for.
    if (key == "locked_skill_hover") return CValue("costs % points");
    return CValue(key.c_str());
  }
  if (name == "scr_create_button" || name == "scr_create_button_text") {
    // Buttons are plain structs that start active and unclicked. A test that reads active as 0
    // therefore sees a change the journal made, not a default. Only the first two arguments are
    // kept, as the position.
    CValue b = CValue::NewStruct();
    f.Call(jw_variable_struct_set, {b, CValue("x"), f.Arg(0)});
    f.Call(jw_variable_struct_set, {b, CValue("y"), f.Arg(1)});
    f.Call(jw_variable_struct_set, {b, CValue("active"), CValue(true)});
    f.Call(jw_variable_struct_set, {b, CValue("clicked"), CValue(false)});
    return b;
  }
  if (name == "scr_get_random_asset_from_tag") return CValue(183);
  if (name == "scr_top_sub_menu_button_clicked") return CValue(w.subButton == Arg(f, 2));
  if (name == "scr_top_close_button_left_clicked") return CValue(w.closeClicked);
  if (name == "scr_trait_get_name") return CValue(("Trait" + Arg(f, 0)).c_str());
  if (name == "scr_trait_get_desc") return CValue(("About trait " + Arg(f, 0) + ".").c_str());
  if (name == "scr_trait_get_unlock_desc") return CValue("by a test");
  return CValue();
}

// One instantiation per row of kStandIns, since a script call carries no name and N is what tells
// the function which script it replaces. It builds the log line, files it, then asks the test's
// answer hook and, failing that, Own.
template <int N>
RValue* StandIn(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {
  CScriptFrame f(self, other, result, argc, args, kStandIns[N].name, 0);
  std::string line = std::string(kStandIns[N].name) + "(";
  // Here args holds pointers, and each RValue is viewed in place as a CValue, so the two types
  // must share one layout. The result reads like "scr_sfx_play(338,undefined,undefined)".
  for (int32_t i = 0; i < argc; ++i) line += (i ? "," : "") + T(*reinterpret_cast<CValue*>(args[i]));
  line += ")";
  JournalWorld* w = g_world;
  // With no world there is nothing to log to or answer from, so the result is returned as it came
  // in.
  if (w == nullptr) return result;
  const std::string name = kStandIns[N].name;
  // Queries that only read state stay out of the call log, which keeps the log to the journal's
  // actions. A new polling script belongs in this list, or its calls will fill the log.
  const bool input = name.rfind("input_", 0) == 0 || name.rfind("scr_input_", 0) == 0 ||
                     name == "scr_waiting_for_tutorial" || name == "scr_skill_got" ||
                     name == "scr_skill_id_get_player_slot" || name == "scr_skill_get_id" ||
                     name == "scr_top_sub_menu_button_clicked" || name == "scr_top_close_button_left_clicked";
  if (!input) w->calls.push_back(line);
  // Drawing scripts land in both logs: in calls on every step, and in draws only while recording.
  if (w->recording && name.rfind("scr_draw", 0) == 0) w->draws.push_back(line);
  CValue answer = w->answer ? w->answer(name, f) : CValue();
  // Undefined from the hook means "not handled", so a hook can override some names and leave the
  // rest to Own. It can't force an undefined answer where Own has one of its own.
  if (answer.IsUndefined()) answer = Own(f, name);
  f.Return(answer);
  return result;
}
// Expands to one assignment per row, replacing each script global with its own StandIn
// instantiation.
template <int... N>
void Bind(std::integer_sequence<int, N...>) {
  ((Global(kStandIns[N].binding) = CValue::Method(&StandIn<N>, nullptr)), ...);
}

// ---- recorded built-ins ----

struct Recorded {
  const char* name;
  // Null before Swap and after Unswap, and also during a run if the built-in table doesn't have
  // the name.
  NativeFunction original;
};
Recorded g_recorded[] = {
    {"draw_sprite_ext", nullptr},       {"draw_sprite", nullptr},      {"draw_rectangle", nullptr},
    {"draw_surface_ext", nullptr},      {"draw_surface", nullptr},     {"shader_set", nullptr},
    {"surface_set_target", nullptr},    {"draw_text", nullptr},        {"draw_set_alpha", nullptr},
    {"draw_sprite_tiled_ext", nullptr}, {"mouse_wheel_down", nullptr}, {"mouse_wheel_up", nullptr}};

// Wrapper around a built-in. The wheel queries return before the recording step, so they never
// reach the draw log or the real function.
template <int N>
void Rec(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  JournalWorld* w = g_world;
  const std::string name = g_recorded[N].name;
  if (w != nullptr && name == "mouse_wheel_down") {
    RValue_SetBool(result, w->wheelDown);
    return;
  }
  if (w != nullptr && name == "mouse_wheel_up") {
    RValue_SetBool(result, w->wheelUp);
    return;
  }
  if (w != nullptr && w->recording) {
    std::string line = name;
    // Arguments are separated by spaces here, not by brackets and commas as in StandIn, and args
    // is an array of values, not of pointers. The space lets the prefix "draw_sprite 3241" match
    // draw_sprite without matching draw_sprite_ext.
    for (int32_t i = 0; i < argc; ++i) line += " " + T(CValue(args[i]));
    w->draws.push_back(line);
  }
  // The real built-in still runs, so surfaces, shaders and the picture behave as they would
  // without recording.
  if (g_recorded[N].original != nullptr) g_recorded[N].original(result, self, other, argc, args);
}
// Saves each original before installing its wrapper. Unswap has to run before the next Swap:
// otherwise the saved original would be the wrapper itself, and Rec would call itself without end.
template <int... N>
void Swap(std::integer_sequence<int, N...>) {
  ((g_recorded[N].original = BuiltinFunction_IndexOf(g_recorded[N].name) >= 0
                                 ? BuiltinFunction_Entry(BuiltinFunction_IndexOf(g_recorded[N].name))->function
                                 : nullptr,
    BuiltinFunction_Replace(g_recorded[N].name, &Rec<N>)),
   ...);
}
// Puts the saved functions back and clears them. If the probe's Create never ran, each one is
// still null and the loop changes nothing.
void Unswap() {
  for (Recorded& r : g_recorded) {
    if (r.original != nullptr) BuiltinFunction_Replace(r.name, r.original);
    r.original = nullptr;
  }
}

// Every event the object defines runs the idle object's empty Step instead.
void Silence(const char* name) {
  // The idle object's Step is the source of the empty code. If either object or that event can't
  // be found, the target keeps its own events.
  CObjectType* idle = Object_Get(Object_FindByName("obj_journal_idle"));
  CObjectType* target = Object_Get(Object_FindByName(name));
  if (idle == nullptr || target == nullptr) return;
  CEvent* empty = Object_FindEvent(idle, EVENT_STEP, 0);
  if (empty == nullptr) return;
  for (CEvent* e : target->m_ownedEvents) e->m_code = empty->m_code;
}

// Neighbours the journal reads or opens. They exist as instances holding fields but run no logic,
// so the values a test sets stay put. The journal itself isn't listed, since its events are what
// is being tested.
const char* const kSilenced[] = {"obj_meta_save_controller",
                                 "obj_skill_tree_list",
                                 "obj_stats_controller",
                                 "obj_skill_ui",
                                 "obj_input_controller",
                                 "obj_road_controller",
                                 "obj_social_ui",
                                 "obj_skill_focus",
                                 "obj_prompt",
                                 "obj_prompt_empty",
                                 "obj_inventory",
                                 "obj_calendar",
                                 "obj_music_menu",
                                 "obj_journal_tutorial"};

// ---- helpers ----

CValue Obj(const CScriptFrame& f, const char* object) { return Game_ObjectIndex(f, object); }
CValue Journal(const CScriptFrame& f) { return Obj(f, "obj_journal"); }
// Creates the instance at (0, 0) and returns it, so a caller can set fields on it straight away.
// For silenced objects, the Create event has already run as empty code.
CValue Make(const CScriptFrame& f, const char* object) {
  return f.Call(jw_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, object)});
}
bool Exists(const CScriptFrame& f, const char* object) { return Game_InstanceExists(f, object); }

// Starts empty and grows as elements are assigned, which is how the tables below are filled.
CValue NewArray(const CScriptFrame& f) { return f.Call(jw_array_create, {CValue(0)}); }

bool IsStruct(const CScriptFrame& f, const CValue& target) { return f.Call(jw_is_struct, {target}).Bool(); }

// Reads from structs and instances alike, choosing the built-in by the kind of target. That allows
// nesting: the inner Field gets the journal's hh_button struct, and the outer one reads its active
// flag.
CValue Field(const CScriptFrame& f, const CValue& target, const char* field) {
  if (IsStruct(f, target)) return f.Call(jw_variable_struct_get, {target, CValue(field)});
  return f.Call(jw_variable_instance_get, {target, CValue(field)});
}
void Set(const CScriptFrame& f, const CValue& target, const char* field, const CValue& v) {
  if (IsStruct(f, target)) {
    f.Call(jw_variable_struct_set, {target, CValue(field), v});
  } else {
    f.Call(jw_variable_instance_set, {target, CValue(field), v});
  }
}
CValue FirstOf(const CScriptFrame& f, const CValue& object) { return f.Call(jw_instance_find, {object, CValue(0)}); }
CValue First(const CScriptFrame& f, const char* object) { return FirstOf(f, Obj(f, object)); }
// For arithmetic and comparisons; JT below gives the same field as text for expected strings.
double J(const CScriptFrame& f, const char* field) { return Field(f, FirstOf(f, Journal(f)), field).Real(); }
std::string JT(const CScriptFrame& f, const char* field) { return T(Field(f, FirstOf(f, Journal(f)), field)); }
// The first index is the column and the second the row, so (2, 1) is the third column of the
// second row.
CValue Cell(const CScriptFrame& f, const char* field, int i, int j) {
  return Field(f, FirstOf(f, Journal(f)), field)[i][j];
}

// Replaces the whole skill tree table. Each entry reads "type,id,x,y,requirement":
// "normal,12,2,0,none" is skill 12 at column 2, row 0, with no requirement. Positions aren't
// checked, so a test can place an entry outside the grid on purpose.
void Trees(const CScriptFrame& f, const std::vector<std::vector<std::string>>& trees) {
  const CValue list = FirstOf(f, Obj(f, "obj_skill_tree_list"));
  CValue counts = NewArray(f), xs = NewArray(f), ys = NewArray(f), types = NewArray(f), ids = NewArray(f),
         reqs = NewArray(f), names = NewArray(f);
  for (size_t t = 0; t < trees.size(); ++t) {
    counts[int(t)] = CValue(int(trees[t].size()));
    names[int(t)] = CValue(("Tree " + std::to_string(t)).c_str());
    CValue tx = NewArray(f), ty = NewArray(f), ttype = NewArray(f), tid = NewArray(f), treq = NewArray(f);
    for (size_t e = 0; e < trees[t].size(); ++e) {
      std::vector<std::string> parts;
      std::string part;
      // The added comma closes the last part, which would otherwise be left in the buffer.
      for (char c : trees[t][e] + ",") {
        if (c == ',') {
          parts.push_back(part);
          part.clear();
        } else {
          part += c;
        }
      }
      // All five parts must be present, as they are read by index without a check, and std::stod
      // throws if one of the three in the middle isn't a number.
      ttype[int(e)] = CValue(parts[0].c_str());
      tid[int(e)] = CValue(std::stod(parts[1]));
      tx[int(e)] = CValue(std::stod(parts[2]));
      ty[int(e)] = CValue(std::stod(parts[3]));
      treq[int(e)] = CValue(parts[4].c_str());
    }
    types[int(t)] = ttype;
    ids[int(t)] = tid;
    xs[int(t)] = tx;
    ys[int(t)] = ty;
    reqs[int(t)] = treq;
  }
  Set(f, list, "skill_tree_skills", counts);
  Set(f, list, "skill_tree_name", names);
  Set(f, list, "skill_type", types);
  Set(f, list, "skill_id", ids);
  Set(f, list, "skill_x", xs);
  Set(f, list, "skill_y", ys);
  Set(f, list, "skill_req", reqs);
}

// Fills bar 0, the only one set up here, together with its count. An empty list still leaves an
// empty bar at index 0, so reading that bar works.
void Bar(const CScriptFrame& f, const std::vector<int>& skills) {
  const CValue ui = FirstOf(f, Obj(f, "obj_skill_ui"));
  CValue bar = NewArray(f), bars = NewArray(f), counts = NewArray(f);
  for (size_t i = 0; i < skills.size(); ++i) bar[int(i)] = CValue(skills[i]);
  bars[0] = bar;
  counts[0] = CValue(int(skills.size()));
  Set(f, ui, "skill", bars);
  Set(f, ui, "skills", counts);
}

// Goes by the array's real length and not by the separate skills count, so it shows what the bar
// holds even if the two differ.
std::vector<int> BarOf(const CScriptFrame& f) {
  std::vector<int> out;
  const CValue bars = Field(f, FirstOf(f, Obj(f, "obj_skill_ui")), "skill");
  if (bars.Length() == 0) return out;
  const CValue bar = bars[0];
  for (int32_t i = 0; i < bar.Length(); ++i) out.push_back(bar[i].Int());
  return out;
}

// Matches by prefix, so "scr_sfx_play(183" counts that sound whatever its other arguments are, but
// would count 1830 too. End the prefix with a comma to pin the number.
int Count(const std::vector<std::string>& log, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : log) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

}  // namespace journal_world

// Exists for its empty Step code, which Silence copies over other objects' events.
QXL_EVENT(obj_journal_idle, Step, 0) {}

QXL_EVENT(obj_a_journal_probe, Create, 0) {
  using namespace journal_world;
  Bind(std::make_integer_sequence<int, int(std::size(kStandIns))>());
  Swap(std::make_integer_sequence<int, int(std::size(g_recorded))>());
  // Must come before the Make calls below, or the neighbours' real Create events would run.
  for (const char* name : kSilenced) Silence(name);
  Global(jw_probe_steps) = CValue(0);
  Global(jw_MENU_COL) = CValue(1448724);  // the game's own interface colours
  Global(jw_TEXT_COL) = CValue(14482941);
  for (const char* name : {"obj_meta_save_controller", "obj_skill_tree_list", "obj_stats_controller", "obj_skill_ui",
                           "obj_input_controller", "obj_road_controller", "obj_social_ui"}) {
    Make(f, name);
  }
  // From here on, the fields that the silenced Create events no longer fill are set by hand. The
  // defaults describe one unlocked tree with id 0, no traits, no skill points, an empty bar and a
  // stop at a destination.
  const CValue meta = FirstOf(f, Obj(f, "obj_meta_save_controller"));
  Set(f, meta, "skill_trees", CValue(1));
  CValue ids = NewArray(f);
  ids[0] = CValue(0);
  Set(f, meta, "skill_tree_id", ids);
  const CValue stats = FirstOf(f, Obj(f, "obj_stats_controller"));
  CValue counter = NewArray(f);
  counter[41] = CValue(true);
  Set(f, stats, "counter", counter);
  Set(f, stats, "skill_points", CValue(0));
  Set(f, stats, "traits", CValue(0));
  Set(f, stats, "gp_status_mode", CValue(false));
  const CValue ui = FirstOf(f, Obj(f, "obj_skill_ui"));
  Set(f, ui, "gp_mode", CValue("in_book"));
  Set(f, ui, "gp_skill_hovered", CValue(0));
  CValue zeros = NewArray(f);
  for (int i = 0; i < 5; ++i) zeros[i] = CValue(0);
  Set(f, ui, "skill_clamp_ii", zeros);
  Set(f, ui, "skill_clamp_ii_t", zeros);
  Set(f, ui, "skill_wob_amp_x", zeros);
  Set(f, ui, "skill_wob_amp_y", zeros);
  Bar(f, {});
  const CValue input = FirstOf(f, Obj(f, "obj_input_controller"));
  Set(f, input, "mouse_ii", CValue(0));
  Set(f, input, "gamepad_screen_focus", CValue("left"));
  Set(f, input, "draw_gp_legend", CValue(false));
  Set(f, input, "gp_legend_string", CValue(""));
  const CValue road = FirstOf(f, Obj(f, "obj_road_controller"));
  Set(f, road, "mode", CValue("destination"));
  Set(f, road, "road_env", CValue("city"));
  const CValue social = FirstOf(f, Obj(f, "obj_social_ui"));
  Set(f, social, "slots", CValue(0));
  // One tree with no skills, so the journal's first layout finds a valid tree and places nothing.
  Trees(f, {{}});
  JournalWorld* w = g_world;
  // Runs after the defaults and before the journal exists, so a test can override any of them and
  // the journal's Create sees the result.
  if (w != nullptr && w->setup) w->setup(f);
  f.Call(jw_instance_create_depth, {CValue(0), CValue(0), CValue(-1), Journal(f)});
}

QXL_EVENT(obj_a_journal_probe, Step, 1) {
  using namespace journal_world;
  JournalWorld* w = g_world;
  if (w == nullptr) return;
  // The counter goes up only in the later event, so adding 1 here gives before and after the same
  // number within a step.
  const int n = CValue(Global(jw_probe_steps)).Int() + 1;
  // Input lasts a single step: a hook has to set a click or key again on every step that needs it.
  // Fields not reset here, such as gamepad, owned and recording, keep their values until a hook
  // changes them.
  w->mx = w->my = -100;
  w->lpress = w->lheld = w->lrelease = w->rpress = w->wheelDown = w->wheelUp = false;
  w->pressed.clear();
  w->held.clear();
  w->repeat.clear();
  w->subButton.clear();
  w->closeClicked = false;
  if (Exists(f, "obj_input_controller")) Set(f, FirstOf(f, Obj(f, "obj_input_controller")), "mouse_ii", CValue(0));
  if (w->before) w->before(f, n);
  // Copied after the hook, so a position set in before counts in the same step.
  Global(jw_MX) = CValue(w->mx);
  Global(jw_MY) = CValue(w->my);
}

QXL_EVENT(obj_a_journal_probe, Step, 2) {
  using namespace journal_world;
  ++Global(jw_probe_steps);
  const int n = CValue(Global(jw_probe_steps)).Int();
  JournalWorld* w = g_world;
  if (w == nullptr) return;
  if (w->after) w->after(f, n);
  // Checked after the hook, so the last step gets its after call too: with frames at 7, the hook
  // sees 1 to 7.
  if (n >= w->frames) f.Call(jw_game_end);
}

std::string JournalWorld_Run(JournalWorld& world) {
  // Set before the scenario starts, because the probe's Create already reads it for the setup
  // hook.
  journal_world::g_world = &world;
  const ScenarioResult r = Scenario_Run(world.scenario);
  // The world belongs to the caller and may be gone after the return, so the pointer is cleared
  // and the built-ins restored whether the run succeeded or not.
  journal_world::g_world = nullptr;
  journal_world::Unswap();
  // Copied before the error checks, so the console text is there for a failing test as well.
  world.console = r.console;
  world.screens = r.screens;
  // An empty string means success. A run that failed outright reports its error; one that ran but
  // ended with a nonzero code reports the code and the console.
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}
