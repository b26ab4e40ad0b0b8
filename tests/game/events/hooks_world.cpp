// The probe of tests/game/events/hooks/hooks.toml and its stand-ins (see
// hooks_world.h).
#include "tests/game/events/hooks_world.h"

#include <charconv>
#include <cstring>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

HooksWorld* g_hooksWorld = nullptr;

namespace hooks_world {

// Each line provides the fn_ handle of one engine function, which the probe and the helpers at the
// end pass to f.Call.
QXL_BUILTIN(game_end);
QXL_BUILTIN(instance_create_depth);
QXL_BUILTIN(instance_destroy);
QXL_BUILTIN(instance_exists);
QXL_BUILTIN(instance_find);
QXL_BUILTIN(instance_number);
QXL_BUILTIN(variable_instance_get);
QXL_BUILTIN(variable_instance_set);
QXL_BUILTIN(array_create);

// A name's position is its id less kFirstId, so names may only be appended while a run is going
// on; removing or reordering one would change what ids already handed out mean.
std::vector<std::string>& Ids() {
  static std::vector<std::string> ids;
  return ids;
}
// The offset keeps small plain numbers such as counts and flags out of the id range. With two
// names registered, 1000 and 1001 read as ids while 1002 is still a number.
constexpr int kFirstId = 1000;

// Bools and references are left out on purpose: HooksWorld_Text writes them in forms of their own,
// "true" or "false" and "#n".
bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64;
}
std::string Number(double d) {
  // Negative zero compares equal to 0 as well, so it is logged as "0" and not as the "-0" that
  // to_chars would write.
  if (d == 0) return "0";
  char buffer[32];
  // to_chars gives the shortest text that reads back as the same double, so 0.1 stays "0.1". It
  // writes no terminator, which is why the string is built from the two ends; 32 characters are
  // enough for any double in this form.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}
// An argument the caller left out becomes an empty string instead of a read past argc, so Answer
// can ask for argument 0 or 1 of any call.
std::string Arg(const CScriptFrame& f, int32_t i) { return i < f.argc ? HooksWorld_Text(f, f.Arg(i)) : ""; }
bool Has(const std::set<std::string>& set, const std::string& key) { return set.count(key) != 0; }

// Scripts that answer an id for a dev name. They are matched before the world's answers map, so an
// entry there under one of these names has no effect.
const char* const kLookups[] = {"scr_quest_get_id",    "scr_item_get_id",           "scr_upgrade_get_id",
                                "scr_skill_get_id",    "scr_trait_get_id",          "scr_passive_skill_get_id",
                                "scr_hh_get_id",       "scr_person_get_id_devname", "scr_dest_get_id",
                                "scr_bg_get_id",       "scr_bgset_get_id",          "scr_ending_get_id",
                                "scr_car_wear_get_id", "scr_traffic_get_car_id"};

// The order of the cases is the order of precedence: look-ups, then the world's own answers, then
// the built-in ones, then undefined. Say the look-up of "brave" gave 1000: scr_got_trait(1000) has
// a0 "@brave", dev becomes "brave", and the traits set is searched for that. The sets therefore
// hold bare names, and a script may be called with an id or with the name itself.
CValue Answer(const CScriptFrame& f, const std::string& name) {
  HooksWorld& w = *g_hooksWorld;
  const std::string a0 = Arg(f, 0);
  // A dev name as the look-ups logged it ("@name") or as given.
  const std::string dev = a0.size() > 1 && a0[0] == '@' ? a0.substr(1) : a0;
  for (const char* lookup : kLookups) {
    // A missing name answers -1 without being registered, so it takes no id and later names are
    // numbered as if it had not been asked for.
    if (name == lookup) return Has(w.missing, dev) ? CValue(-1) : HooksWorld_Id(dev);
  }
  // An entry here replaces the built-in case completely. One for scr_ailment_add, for instance,
  // must insert into the ailments itself if later scr_ailment_got calls are to see the change.
  if (auto it = w.answers.find(name); it != w.answers.end()) return it->second(f);
  if (name == "scr_got_trait") return CValue(Has(w.traits, dev));
  if (name == "scr_hh_got_perk") return CValue(Has(w.perks, dev));
  if (name == "scr_ailment_got") return CValue(Has(w.ailments, dev));
  if (name == "scr_upgrade_got") return CValue(Has(w.upgrades, dev));
  if (name == "scr_item_got") return CValue(Has(w.items, dev));
  if (name == "scr_quest_got") return CValue(Has(w.quests, dev));
  if (name == "scr_hh_got") return CValue(Has(w.riders, dev));
  if (name == "scr_skill_tree_got") return CValue(Has(w.trees, dev));
  // The tag is the second argument and is compared as logged, without removing an "@"; the item in
  // the first argument plays no part, so a tag holds for every item.
  if (name == "scr_item_got_tag") return CValue(Has(w.tags, Arg(f, 1)));
  if (name == "scr_is_night") return CValue(w.night);
  // Without a chance function each roll succeeds, which keeps runs repeatable.
  if (name == "scr_percent_chance") return CValue(w.chance ? w.chance(f.Arg(0).Real()) : true);
  // The encounter's destroy handling frees the deck the real script makes.
  if (name == "scr_road_event_create_attack_deck") HooksWorld_Set(f, f.Arg(0), "attack_deck", CValue(-1));
  // This case and the two below change the sets that the got scripts read, then fall through to
  // the undefined return. The sets belong to the test's world, so the test can also check them
  // after the run.
  if (name == "scr_ailment_add") w.ailments.insert(dev);
  if (name == "scr_ailment_cure") w.ailments.erase(dev);
  // A queued trait is logged as gained but stays out of the set, so scr_got_trait goes on
  // answering false for it.
  if (name == "scr_trait_gain" && !Has(w.queuedTraits, dev)) w.traits.insert(dev);
  return CValue();
}

// The call is logged before it is answered, so when an answer function itself calls bound scripts,
// their entries follow the one that caused them. The arguments are also written as they were
// before the answer changed anything.
CValue StandIn(const CScriptFrame& f, const char* name) {
  HooksWorld* w = g_hooksWorld;
  // With no world set there is nothing to log to or answer from, so the call gives undefined.
  if (w == nullptr) return CValue();
  std::string call = std::string(name) + "(";
  // Arguments are joined in the form the tests compare, such as "scr_stat_change(@name, 2)"; a
  // call without arguments gives "name()".
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Arg(f, i);
  w->calls.push_back(call + ")");
  return Answer(f, name);
}

#define HOOKS_STAND_IN(name)                                         \
  QXL_SCRIPT(hooks_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  CVariableBinding hkw_##name{#name};
#define HOOKS_STAND_INS(X)                                                                                                \
  X(scr_ailment_add)                                                                                                      \
  X(scr_ailment_cure)                                                                                                     \
  X(scr_ailment_cure_random_negative)                                                                                     \
  X(scr_ailment_cure_random_positive)                                                                                     \
  X(scr_ailment_get_random) X(scr_ailment_got) X(scr_banter_deck_shuffle) X(scr_bg_get_id) X(scr_bg_railing_change) X(    \
      scr_bg_railing_end) X(scr_bg_railing_start) X(scr_bg_sidewalk_start) X(scr_bg_sidewalk_stop)                        \
      X(scr_bg_strip_create) X(scr_bg_strips_kill) X(scr_bg_strips_set_from_bgset) X(scr_bgset_get_id) X(                 \
          scr_calendar_close) X(scr_calendar_get_quest_number) X(scr_camera_zoom_time) X(scr_car_stop)                    \
          X(scr_car_wear_get_id) X(scr_car_wear_remove) X(scr_change_env_lut) X(scr_city_spawn_initial_pedestrians) X(    \
              scr_close_car_menu) X(scr_create_ending) X(scr_create_hh_exp_delay) X(scr_create_passive_effect_flash)      \
              X(scr_create_passive_effect_flash_passive_skill) X(scr_create_passive_effect_flash_trait) X(                \
                  scr_create_passive_effect_flash_upgrade) X(scr_create_prompt_empty) X(scr_create_quest_window)          \
                  X(scr_create_road_temp_object) X(scr_create_temp_bg_object) X(scr_dest_activate_world_sounds) X(        \
                      scr_dest_add_butterflies) X(scr_dest_add_forest_critters) X(scr_dest_add_street_lights)             \
                      X(scr_dest_get_id) X(scr_dest_hhs_check_for_quest_completion) X(scr_dest_hhs_check_for_talks) X(    \
                          scr_destination_find_option) X(scr_driver_change_sprite) X(scr_ending_get_id)                   \
                          X(scr_env_get_lut) X(scr_gain_skill_point) X(scr_gb_add_item) X(scr_got_trait) X(               \
                              scr_hh_bride_change_portraits) X(scr_hh_enable_talk) X(scr_hh_get_id) X(scr_hh_get_name)    \
                              X(scr_hh_get_sprite) X(scr_hh_got) X(scr_hh_got_perk) X(scr_hh_perk_do_messy) X(            \
                                  scr_hh_trigger_cigarette_share) X(scr_hh_trigger_gambler_end)                           \
                                  X(scr_hh_trigger_gambler_start) X(scr_hh_trigger_street_musician) X(                    \
                                      scr_introspection_deck_update) X(scr_inventory_close) X(scr_is_night)               \
                                      X(scr_item_get_id) X(scr_item_got) X(scr_item_got_tag) X(                           \
                                          scr_item_transform_all) X(scr_journal_close) X(scr_leave_dest) X(scr_map_close) \
                                          X(scr_map_save_pen_marker_sprite) X(scr_memory_add) X(scr_music_menu_close) X(  \
                                              scr_music_resume) X(scr_passive_skill_get_desc) X(scr_passive_skill_get_id) \
                                              X(scr_passive_skill_get_name) X(scr_pedestrian_controller_activate) X(      \
                                                  scr_percent_chance) X(scr_person_get_id_devname) X(scr_quest_fail)      \
                                                  X(scr_quest_get_id) X(scr_quest_get_objectives) X(scr_quest_got) X(     \
                                                      scr_quest_objective_complete) X(scr_quest_objective_progress)       \
                                                      X(scr_race_create_temp_objects) X(                                  \
                                                          scr_road_controller_add_c_car) X(scr_road_event_add_armor)      \
                                                          X(scr_road_event_create_attack_deck) X(                         \
                                                              scr_road_event_set_enemy)                                   \
                                                              X(scr_road_stop_instance_calc_x) X(scr_road_y_tween) X(     \
                                                                  scr_save_game) X(scr_sfx_play) X(scr_skill_get_id)      \
                                                                  X(scr_skill_tree_add) X(scr_skill_tree_got) X(          \
                                                                      scr_skills_refresh) X(scr_sound_ambience_change)    \
                                                                      X(scr_sound_ambience_change_back_to_outside) X(     \
                                                                          scr_sound_pc_change_mode)                       \
                                                                          X(scr_sound_tire_condition_change) X(           \
                                                                              scr_stat_change) X(scr_stat_menu_close)     \
                                                                              X(scr_steam_achievement_unlock) X(          \
                                                                                  scr_traffic_get_car_id)                 \
                                                                                  X(scr_traffic_pause) X(                 \
                                                                                      scr_trait_gain)                     \
                                                                                      X(scr_trait_get_desc) X(            \
                                                                                          scr_trait_get_id)               \
                                                                                          X(scr_trait_get_name) X(        \
                                                                                              scr_upgrade_get_id)         \
                                                                                              X(scr_upgrade_got) X(       \
                                                                                                  scr_weather_change)
// Expanded at namespace scope, ahead of the probe's Create, which needs the scripts and bindings
// declared here.
HOOKS_STAND_INS(HOOKS_STAND_IN)

}  // namespace hooks_world

QXL_EVENT(obj_tg_probe, Create, 0) {
  using namespace hooks_world;
#define HOOKS_BIND(name) Global(hkw_##name) = CValue::Method(&qxl_Script_hooks_stand_in_##name, nullptr);
  HOOKS_STAND_INS(HOOKS_BIND)
#undef HOOKS_BIND
}

// The body runs in the first step, once every instance of the room is made.
QXL_EVENT(obj_tg_probe, Step, 0) {
  // What a road event's destroy handling reads of the road.
  HooksWorld_Set(f, "obj_road_controller", "road_type", CValue("asphalt"));
  // The check lets the probe run without a world or with a world that has no body; the game is
  // ended in either case.
  if (g_hooksWorld != nullptr && g_hooksWorld->body) g_hooksWorld->body(f);
  // Comes after the body in the same step, so whatever a test wants to see must be triggered by
  // the body itself.
  f.Call(hooks_world::fn_game_end);
}

// The bare children run none of their parents' events.
#define HOOKS_BARE(object)         \
  QXL_EVENT(object, Create, 0) {}  \
  QXL_EVENT(object, Destroy, 0) {} \
  QXL_EVENT(object, CleanUp, 0) {} \
  QXL_EVENT(object, Step, 0) {}    \
  QXL_EVENT(object, Step, 1) {}    \
  QXL_EVENT(object, Step, 2) {}    \
  QXL_EVENT(object, Draw, 0) {}    \
  QXL_EVENT(object, Draw, 64) {}   \
  QXL_EVENT(object, Draw, 72) {}   \
  QXL_EVENT(object, Draw, 73) {}   \
  QXL_EVENT(object, Alarm, 0) {}   \
  QXL_EVENT(object, Alarm, 1) {}   \
  QXL_EVENT(object, Alarm, 2) {}   \
  QXL_EVENT(object, Other, 4) {}
// Each expansion gives an object empty bodies for fourteen events. An event the macro doesn't
// name, such as Alarm 3, gets no empty body here and needs a line in the macro if a parent comes
// to use it.
HOOKS_BARE(obj_tg_road)
HOOKS_BARE(obj_tg_traffic)
HOOKS_BARE(obj_tg_stats)
HOOKS_BARE(obj_tg_skill_ui)
HOOKS_BARE(obj_tg_social)
HOOKS_BARE(obj_tg_journal)
HOOKS_BARE(obj_tg_map)
HOOKS_BARE(obj_tg_calendar)
HOOKS_BARE(obj_tg_music_menu)
HOOKS_BARE(obj_tg_quests)
HOOKS_BARE(obj_tg_destinations)
HOOKS_BARE(obj_tg_people)
HOOKS_BARE(obj_tg_enemies)
HOOKS_BARE(obj_tg_skills)
HOOKS_BARE(obj_tg_inventory)
HOOKS_BARE(obj_tg_world_drawer)
HOOKS_BARE(obj_tg_hh_list)
HOOKS_BARE(obj_tg_person)
HOOKS_BARE(obj_tg_race)
HOOKS_BARE(obj_tg_shop)
HOOKS_BARE(obj_tg_items)
#undef HOOKS_BARE

std::string HooksWorld_Run(HooksWorld& world) {
  // Ids are numbered per run: a list left by an earlier run would make plain
  // numbers of this one (a prop's x, say) read as ids.
  hooks_world::Ids().clear();
  g_hooksWorld = &world;
  const ScenarioResult r = Scenario_Run("tests/game/events/hooks/hooks_world.scenario");
  // The world belongs to the caller and may be gone soon after the return, so the pointer is not
  // left behind.
  g_hooksWorld = nullptr;
  // Copied before the results are judged, so the console text is there for failed runs as well.
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

// Prefixes are matched as plain text with no trimming: "scr_hh_got" also takes scr_hh_got_perk
// calls, "scr_hh_got(" does not, and a space after a comma becomes part of the prefix.
std::string HooksWorld_Calls(const HooksWorld& world, const std::string& prefixes, size_t from) {
  std::vector<std::string> wanted;
  // The comparison is <= so that the last piece is taken even when it is empty. For "ab,cd" the
  // pieces start at 0 and 3, then start is 6, past the length of 5. An empty string gives one
  // empty prefix, which matches every call.
  for (size_t start = 0; start <= prefixes.size();) {
    const size_t comma = prefixes.find(',', start);
    const size_t end = comma == std::string::npos ? prefixes.size() : comma;
    wanted.push_back(prefixes.substr(start, end - start));
    start = end + 1;
  }
  std::string out;
  // A body can note calls.size() before an action and pass it as from to see just what followed; a
  // from at or past the end gives an empty text.
  for (size_t i = from; i < world.calls.size(); ++i) {
    const std::string& c = world.calls[i];
    for (const std::string& p : wanted) {
      if (c.compare(0, p.size(), p) != 0) continue;
      out += (out.empty() ? "" : "; ") + c;
      // A call that fits several prefixes is listed once, and the result keeps the order of the
      // log, not that of the prefixes.
      break;
    }
  }
  return out;
}

std::string HooksWorld_Text(const CScriptFrame& f, const CValue& v) {
  using namespace hooks_world;
  (void)f;
  if (v.IsUndefined()) return "undefined";
  // Texts are written without quotes, so the text "5" and the number 5 look the same in the log.
  if (v.Text() != nullptr) return v.Text();
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "true" : "false";
  if (IsNumber(v)) {
    const double d = v.Real();
    const double k = d - kFirstId;
    // Only whole numbers inside the list count as ids: with two names, 1001 gives k = 1 and the
    // second name, while 1000.5 and 1002 are written as numbers. The range is tested first, so the
    // cast to int64_t never sees a huge value or NaN.
    if (k >= 0 && k < double(Ids().size()) && k == double(int64_t(k))) return "@" + Ids()[size_t(k)];
    return Number(d);
  }
  if (v.Kind() == VALUE_REF) return "#" + Number(v.Real());
  // Whatever is left, an array for example, has no text form in the log.
  return "?";
}

// Numbers names in the order they are first asked for, so an id can differ between runs; tests
// should compare names or call this again. A known name gets its old id back.
CValue HooksWorld_Id(const std::string& dev) {
  using namespace hooks_world;
  std::vector<std::string>& ids = Ids();
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == dev) return CValue(double(kFirstId + int(i)));
  }
  ids.push_back(dev);
  // The size already includes the new name, hence the -1: the first name gives 1000 + 1 - 1 =
  // 1000.
  return CValue(double(kFirstId + int(ids.size()) - 1));
}

CValue HooksWorld_Obj(const CScriptFrame& f, const char* object) {
  using namespace hooks_world;
  const CValue index = Game_ObjectIndex(f, object);
  // -4 is the engine's noone value. The check comes first so that instance_find is asked only when
  // there is an instance to find.
  if (!f.Call(hooks_world::fn_instance_exists, {index}).Bool()) return CValue(-4);
  return f.Call(hooks_world::fn_instance_find, {index, CValue(0)});
}
CValue HooksWorld_Get(const CScriptFrame& f, const CValue& target, const char* variable) {
  return f.Call(hooks_world::fn_variable_instance_get, {target, CValue(variable)});
}
void HooksWorld_Set(const CScriptFrame& f, const CValue& target, const char* variable, const CValue& value) {
  f.Call(hooks_world::fn_variable_instance_set, {target, CValue(variable), value});
}
// Works on the object's first instance only; with several alive, take the instance from
// HooksWorld_Make or HooksWorld_Obj and use the overload above.
CValue HooksWorld_Get(const CScriptFrame& f, const char* object, const char* variable) {
  return HooksWorld_Get(f, HooksWorld_Obj(f, object), variable);
}
void HooksWorld_Set(const CScriptFrame& f, const char* object, const char* variable, const CValue& value) {
  HooksWorld_Set(f, HooksWorld_Obj(f, object), variable, value);
}
CValue HooksWorld_Make(const CScriptFrame& f, const char* object) {
  return f.Call(hooks_world::fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}
void HooksWorld_DestroyAll(const CScriptFrame& f, const char* object) {
  const CValue index = Game_ObjectIndex(f, object);
  // Passing the object's index instead of an instance destroys all of its instances in one call.
  if (f.Call(hooks_world::fn_instance_exists, {index}).Bool()) f.Call(hooks_world::fn_instance_destroy, {index});
}
int HooksWorld_Count(const CScriptFrame& f, const char* object) {
  const CValue index = Game_ObjectIndex(f, object);
  // A negative index names no object, so the count is 0 without asking the engine.
  if (index.Real() < 0) return 0;
  return f.Call(hooks_world::fn_instance_number, {index}).Int();
}
CValue HooksWorld_Array(const CScriptFrame& f, std::initializer_list<CValue> items) {
  // Starts at length zero and grows by one with each write, so the array is exactly as long as the
  // list, and an empty list gives an empty array.
  CValue a = f.Call(hooks_world::fn_array_create, {CValue(0)});
  int32_t i = 0;
  for (const CValue& v : items) a[i++] = v;
  return a;
}

#undef HOOKS_STAND_IN
#undef HOOKS_STAND_INS
