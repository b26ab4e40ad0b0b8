// The people's test world (see people_world.h).
#include "tests/game/people/people_world.h"

#include <functional>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/StatsKit.h"

namespace people_world {

CValue Logged(const CScriptFrame& f, const char* name) {
  StatsWorld* w = g_statsWorld;
  if (w == nullptr) return CValue();
  std::string call = std::string(name) + "(";
  for (int32_t i = 0; i < f.argc; ++i) {
    const CValue a = f.Arg(i);
    // Arrays are logged by length and objects as one fixed word, so expected texts do not depend
    // on their contents: a call with 5 and a three-item array reads name(5, [3]).
    const std::string text = a.IsUndefined()            ? "undefined"
                             : a.Kind() == VALUE_ARRAY  ? "[" + std::to_string(a.Length()) + "]"
                             : a.Kind() == VALUE_OBJECT ? "instance"
                             : a.Kind() == VALUE_UNSET  ? "unset"
                                                        : T(a);
    call += (i ? ", " : "") + text;
  }
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

#define PEOPLE_STAND_IN(name)                                     \
  QXL_SCRIPT(people_world_##name) { f.Return(Logged(f, #name)); } \
  CVariableBinding people_global_##name{#name};
// One list serves both the definitions below and the binding in PeopleWorld_Make, so a name added
// here gets its script and its global together.
#define PEOPLE_STAND_INS(X)                                                                                          \
  X(scr_dialogue_get_id)                                                                                             \
  X(scr_create_dialogue)                                                                                             \
  X(scr_dialogue_get_from_tag) X(scr_create_shop) X(scr_show_shop) X(scr_quest_add) X(scr_quest_complete)            \
      X(scr_quest_all_objectives_done) X(scr_quest_remove) X(scr_create_quest_window)                                \
          X(scr_create_quest_notification_new_quest) X(scr_quest_get_type) X(scr_quest_get_dev_name)                 \
              X(scr_music_group_got) X(scr_music_unlock) X(scr_hh_get_level) X(scr_hh_get_id) X(scr_hh_get_dev_name) \
                  X(scr_hh_get_slot) X(scr_hh_add_perk) X(scr_hh_got) X(scr_camera_zoom_out) X(scr_skill_tree_add)   \
                      X(scr_save_game) X(scr_event_get_id) X(scr_create_event) X(scr_give_reward) X(scr_memory_got)  \
                          X(scr_memory_add) X(scr_ailment_add) X(scr_is_night) X(scr_input_rclick_pressed)           \
                              X(scr_draw_gui_begin) X(scr_draw_gui_end) X(scr_item_got) X(scr_stat_check)            \
                                  X(scr_stat_change)
PEOPLE_STAND_INS(PEOPLE_STAND_IN)

CValue Obj(const CScriptFrame& f, const char* object) { return stats_kit::Obj(f, object); }

QXL_BUILTIN(variable_instance_get);
QXL_BUILTIN(variable_instance_set);
QXL_BUILTIN(variable_instance_exists);

CValue Make(const CScriptFrame& f, const char* object, double x, double y) {
  return f.Call(fn_instance_create_depth, {CValue(x), CValue(y), CValue(0), Obj(f, object)});
}

// The hash is kept below 100003 and then raised by 1000: "ab" gives 97 * 31 + 98 = 3105, so the id
// is 4105. Hashed ids run from 1000 to 101002 and cannot meet the -1 of "none", but two keys may
// share one.
double DialogueId(const std::string& key) {
  if (key == "none" || key.empty() || key == "undefined") return -1;
  double h = 0;
  for (char c : key) h = double(int64_t(h * 31 + double(static_cast<unsigned char>(c))) % 100003);
  return 1000 + h;
}

CValue Get(const CScriptFrame& f, const CValue& target, const char* name) {
  return f.Call(fn_variable_instance_get, {target, CValue(name)});
}
void Set(const CScriptFrame& f, const CValue& target, const char* name, const CValue& v) {
  f.Call(fn_variable_instance_set, {target, CValue(name), v});
}
CValue Builtin(const CScriptFrame& f, const CValue& target, const char* name) { return Get(f, target, name); }
void SetBuiltin(const CScriptFrame& f, const CValue& target, const char* name, const CValue& v) {
  Set(f, target, name, v);
}

QXL_VAR(hhs);
QXL_VAR(hh);
QXL_VAR(hh_name);
QXL_VAR(hh_idle_sprite);

CValue MakeTable(const CScriptFrame& f, int hitchhikers) {
  for (const char* o : {"obj_people_list", "obj_hh_list"}) {
    if (stats_kit::Exists(f, o)) f.Call(fn_instance_destroy, {Obj(f, o)});
  }
  const CValue hh = Make(f, "obj_pw_hh_list");
  f.Of(hh, var_hhs) = CValue(hitchhikers);
  for (int h = 0; h < hitchhikers; ++h) {
    const std::string key = "rider_" + std::to_string(h);
    f.Of(hh, var_hh)[h] = CValue(key.c_str());
    f.Of(hh, var_hh_name)[h] = CValue(("Rider " + std::to_string(h)).c_str());
    f.Of(hh, var_hh_idle_sprite)[h][0] = CValue(2060 - h);
  }
  // The hitchhiker list must be complete by now, because the people table takes its rider rows
  // from it while it is being made.
  return Make(f, "obj_people_list");
}

// A made window, shop, prompt or event: an instance of the bare prop.
CValue MakeProp(const CScriptFrame& f) { return Make(f, "obj_pw_prop"); }

}  // namespace people_world

// The bare children: the controllers' own events never run here.
#define PEOPLE_BARE(object)        \
  QXL_EVENT(object, Create, 0) {}  \
  QXL_EVENT(object, Step, 0) {}    \
  QXL_EVENT(object, Step, 2) {}    \
  QXL_EVENT(object, Draw, 73) {}   \
  QXL_EVENT(object, Destroy, 0) {} \
  QXL_EVENT(object, CleanUp, 0) {}
// The macro covers no alarm event, so obj_pw_creation and obj_pw_top_buttons each add an empty one
// by hand. An event left without a body here would fall back to the parent's.
PEOPLE_BARE(obj_pw_hh_list)
PEOPLE_BARE(obj_pw_calendar)
PEOPLE_BARE(obj_pw_creation)
QXL_EVENT(obj_pw_creation, Alarm, 0) {}
PEOPLE_BARE(obj_pw_race)
PEOPLE_BARE(obj_pw_traffic)
PEOPLE_BARE(obj_pw_vignette)
PEOPLE_BARE(obj_pw_top_buttons)
QXL_EVENT(obj_pw_top_buttons, Alarm, 1) {}
PEOPLE_BARE(obj_pw_social)
PEOPLE_BARE(obj_pw_prop)

StatsWorld PeopleWorld_Make() {
  StatsWorld w = PlacesWorld_Make();
  const auto base = w.create;
  w.create = [base](const CScriptFrame& f) {
    if (base) base(f);
#define PEOPLE_BIND(name)                                              \
  if (g_statsWorld == nullptr || g_statsWorld->real.count(#name) == 0) \
    Global(people_world::people_global_##name) = CValue::Method(&people_world::qxl_Script_people_world_##name, nullptr);
    // The real set is read when this hook runs, so a test can still add names to it between
    // PeopleWorld_Make and PeopleWorld_Run.
    PEOPLE_STAND_INS(PEOPLE_BIND)
#undef PEOPLE_BIND
  };
  auto id = [](const CScriptFrame& f) { return CValue(people_world::DialogueId(people_world::T(f.Arg(0)))); };
  w.answers["scr_dialogue_get_id"] = id;
  w.answers["scr_dialogue_get_from_tag"] = [](const CScriptFrame& f) {
    return CValue(people_world::DialogueId("tag " + people_world::T(f.Arg(0))));
  };
  // This follows DialogueId: the key "none" has the id -1, which gives -4 and makes no prop, while
  // a hashed id makes one.
  w.answers["scr_create_dialogue"] = [](const CScriptFrame& f) {
    return f.Arg(0).Real() == -1 ? CValue(-4) : people_world::MakeProp(f);
  };
  w.answers["scr_create_shop"] = &people_world::MakeProp;
  w.answers["scr_create_prompt"] = &people_world::MakeProp;
  w.answers["scr_create_event"] = &people_world::MakeProp;
  w.answers["scr_quest_get_id"] = [](const CScriptFrame& f) {
    return CValue(people_world::DialogueId("quest " + people_world::T(f.Arg(0))));
  };
  w.answers["scr_hh_get_id"] = [](const CScriptFrame& f) {
    return CValue(people_world::DialogueId("hh " + people_world::T(f.Arg(0))));
  };
  // This and the answers below are defaults. A test may replace them before the run, since Logged
  // looks the answer up at each call.
  w.answers["scr_is_night"] = [](const CScriptFrame&) { return CValue(false); };
  w.answers["scr_hh_get_slot"] = [](const CScriptFrame&) { return CValue(-1); };
  w.answers["scr_stat_check"] = [](const CScriptFrame&) { return CValue(5); };
  return w;
}

std::string PeopleWorld_Run(StatsWorld& world, int frames, std::function<void(const CScriptFrame&, int)> at) {
  world.frames = frames;
  // The callback is copied into the hook, which runs later. It may be empty, and with fewer than
  // three frames it is never called.
  world.after = [at](const CScriptFrame& f, int n) {
    if (n >= 3 && at) at(f, n);
  };
  return StatsWorld_RunScenario(world, "tests/game/people/people_world.scenario", nullptr);
}

#undef PEOPLE_STAND_IN
#undef PEOPLE_STAND_INS
#undef PEOPLE_BARE
