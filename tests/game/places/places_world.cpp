// The places' test world (see places_world.h).
#include "tests/game/places/places_world.h"

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"

namespace places_world {

CVariableBinding pw_money{"money"};
CVariableBinding pw_mode{"mode"};

CValue Logged(const CScriptFrame& f, const char* name) {
  StatsWorld* w = g_statsWorld;
  if (w == nullptr) return CValue();
  std::string call = std::string(name) + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + (f.Arg(i).IsUndefined() ? "undefined" : T(f.Arg(i)));
  w->calls.push_back(call + ")");
  // The call is recorded before its answer runs, so calls made inside an answer come later in the
  // list. The answer is looked up at call time, so a test may change it during a run.
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// Makes a pair for each name: the script function, with a prefix that keeps it apart from the real
// script, and a binding for the global of the bare name. PlacesWorld_Make joins the two.
#define PLACES_STAND_IN(name)                                     \
  QXL_SCRIPT(places_world_##name) { f.Return(Logged(f, #name)); } \
  CVariableBinding places_global_##name{#name};
#define PLACES_STAND_INS(X)                                                                                            \
  X(scr_top_close_button_right_activate)                                                                               \
  X(scr_top_close_button_right_clicked)                                                                                \
  X(scr_top_close_button_right_deactivate)                                                                             \
  X(scr_road_dest_back_to_normal)                                                                                      \
  X(scr_sound_ambience_change)                                                                                         \
  X(scr_sound_ambience_change_back_to_outside) X(scr_sound_ambience_get_asset) X(scr_sound_play_on_ambient)            \
      X(scr_dest_hhs_check_for_quest_completion) X(scr_quest_got) X(scr_inventory_open) X(scr_inventory_close)         \
          X(scr_item_transform) X(scr_item_get_id) X(scr_trigger_item_buy) X(scr_dark_screen_right)                    \
              X(scr_ui_draw_divider) X(scr_tooltip_hide) X(scr_inventory_sound_pickup) X(scr_inventory_sound_pickdown) \
                  X(scr_screen_shake_set) X(scr_pass_time)
PLACES_STAND_INS(PLACES_STAND_IN)

std::string T(const CValue& v) {
  // The order of the tests matters: text, undefined and booleans are handled first, because
  // whatever is left is read as a number.
  if (v.Text() != nullptr) return v.Text();
  if (v.IsUndefined()) return "undefined";
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "true" : "false";
  return StatsWorld_Number(v.Real());
}

CValue Obj(const CScriptFrame& f, const char* object) { return stats_kit::Obj(f, object); }

CValue Make(const CScriptFrame& f, const char* object, double depth) {
  return f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(depth), Obj(f, object)});
}

void SetMoney(const CScriptFrame& f, double money) { f.Of(Obj(f, "obj_stats_controller"), pw_money) = CValue(money); }
double Money(const CScriptFrame& f) { return CValue(f.Of(Obj(f, "obj_stats_controller"), pw_money)).Real(); }

QXL_BUILTIN(file_text_open_write);
QXL_BUILTIN(file_text_write_string);
QXL_BUILTIN(file_text_writeln);

void WriteFile(const CScriptFrame& f, const char* name, const std::vector<std::string>& lines) {
  const CValue file = f.Call(fn_file_text_open_write, {CValue(name)});
  for (const std::string& line : lines) {
    f.Call(fn_file_text_write_string, {file, CValue(line.c_str())});
    f.Call(fn_file_text_writeln, {file});
  }
  f.Call(fn_file_text_close, {file});
}

// The file has to be written before the instance is made, since the new obj_work_list reads it.
// The old instance goes first, so a later look-up by object finds the new table.
CValue ReadJobs(const CScriptFrame& f, const std::vector<std::string>& lines) {
  WriteFile(f, "work.tmr", lines);
  if (stats_kit::Exists(f, "obj_work_list")) f.Call(fn_instance_destroy, {Obj(f, "obj_work_list")});
  return Make(f, "obj_work_list");
}

// Matches the start of the text only, so "scr_sound_ambience_change" also counts calls of
// scr_sound_ambience_change_back_to_outside. Add the opening bracket to the prefix to count one
// script.
int Count(const StatsWorld& w, const std::string& prefix) {
  int n = 0;
  for (const std::string& c : w.calls) n += c.compare(0, prefix.size(), prefix) == 0;
  return n;
}

}  // namespace places_world

StatsWorld PlacesWorld_Make(std::function<void(const CScriptFrame&)> scene) {
  StatsWorld w;
  w.gameRoom = true;
  w.dashboard = false;
  w.answers["scr_ailment_got"] = [](const CScriptFrame&) { return CValue(false); };
  w.create = [](const CScriptFrame&) {
#define PLACES_BIND(name) \
  Global(places_world::places_global_##name) = CValue::Method(&places_world::qxl_Script_places_world_##name, nullptr);
    PLACES_STAND_INS(PLACES_BIND)
#undef PLACES_BIND
  };
  // The mode is set before the test's scene runs, so the scene can still change it. The scene may
  // be empty, as it is by default.
  w.scene = [scene](const CScriptFrame& f) {
    f.Of(places_world::Obj(f, "obj_road_controller"), places_world::pw_mode) = CValue("destination");
    if (scene) scene(f);
  };
  return w;
}

// Overwrites the world's frame count and after hook, and keeps its answers and other hooks. With
// fewer than 3 frames the callback never runs, so a test's checks inside it would be skipped. The
// tests take an empty result as success.
std::string PlacesWorld_Run(StatsWorld& world, int frames, std::function<void(const CScriptFrame&, int)> at) {
  world.frames = frames;
  world.after = [at](const CScriptFrame& f, int n) {
    if (n >= 3 && at) at(f, n);
  };
  return StatsWorld_RunScenario(world, "tests/game/places/places_world.scenario", nullptr);
}

#undef PLACES_STAND_IN
#undef PLACES_STAND_INS
