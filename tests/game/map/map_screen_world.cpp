// The map screen's test world (see map_screen_world.h). The fold request
// stand-in sets the sheet's fold fields as the fold script does; the close
// stand-in hides the map; the map-hide stand-in writes dest_hidden; every
// other stand-in answers from the frame's input or undefined.
#include "tests/game/map/map_screen_world.h"

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/map/MapKit.h"

namespace map_screen_world {

// Each declaration here provides the fn_ handle of the same name, which Screen_Make and Screen_Key
// further down pass to f.Call.
QXL_BUILTIN(keyboard_key_press);
QXL_BUILTIN(keyboard_key_release);
QXL_BUILTIN(instance_create_depth);
CVariableBinding sw_dest_hidden{"dest_hidden"}, sw_tweening{"tweening"}, sw_tween_t{"tween_t"};
CVariableBinding sw_current_tween{"current_tween"}, sw_fold{"fold"}, sw_show{"show"}, sw_active{"active"};
CVariableBinding sw_mode{"mode"};

MapScreenWorld* g_world = nullptr;

// The null test has to come first: set.count builds a std::string from the pointer, which must not
// be null. An argument without text counts as a verb that is not in the set.
bool Verb(const CScriptFrame& f, const std::set<std::string>& set) {
  return f.Arg(0).Text() != nullptr && set.count(f.Arg(0).Text()) > 0;
}

CValue Default(const CScriptFrame& f, const std::string& name) {
  MapScreenInput& in = g_world->in;
  if (name == "scr_input_lclick_pressed") return CValue(in.lpress);
  if (name == "scr_input_lclick") return CValue(in.lheld);
  if (name == "scr_input_lclick_released") return CValue(in.lrelease);
  if (name == "scr_input_rclick_pressed") return CValue(in.rpress);
  if (name == "scr_input_rclick") return CValue(in.rheld);
  if (name == "input_player_using_gamepad") return CValue(in.pad);
  if (name == "input_check_pressed") return CValue(Verb(f, in.pressed));
  if (name == "input_check") return CValue(Verb(f, in.held));
  if (name == "input_value") {
    // A verb with no entry, or an argument without text, reads as 1.0 rather than 0. With value
    // holding only "left" at 0.25, asking for "left" gives 0.25 and asking for "right" gives 1.0.
    const auto it = f.Arg(0).Text() != nullptr ? in.value.find(f.Arg(0).Text()) : in.value.end();
    return CValue(it != in.value.end() ? it->second : 1.0);
  }
  // Only the "left" button can be active, and only while leftPanel is set; any other argument
  // answers false.
  if (name == "scr_top_close_button_active") return CValue(map_kit::IsText(f.Arg(0), "left") && in.leftPanel);
  if (name == "scr_top_close_button_right_clicked") return CValue(in.rightClicked);
  if (name == "scr_top_close_button_left_clicked") return CValue(in.leftClicked);
  if (name == "scr_check_prompt_block") return CValue(in.promptBlock);
  if (name == "scr_check_top_close_button_hovering") return CValue(in.topHover);
  if (name == "scr_create_prompt") return CValue(-4);
  if (name == "scr_map_close") {
    f.Of(map_kit::Obj(f, "obj_map"), sw_show) = CValue(false);
    return CValue();
  }
  if (name == "scr_map_dest_hide") {
    // The first argument picks the element of dest_hidden and the second is stored there as a
    // bool, so the other destinations keep their flags.
    f.Of(map_kit::Obj(f, "obj_map"), sw_dest_hidden)[map_kit::Int(f.Arg(0))] = CValue(f.Arg(1).Bool());
    return CValue();
  }
  // When the world was run without a sheet the request changes nothing and falls through to the
  // undefined result below, as it also does after a fold.
  if (name == "scr_map_3d_fold" && map_kit::Exists(f, "obj_map_3d_test")) {
    const CValue s = map_kit::Obj(f, "obj_map_3d_test");
    f.Of(s, sw_tween_t) = CValue(0);
    f.Of(s, sw_tweening) = CValue(true);
    // Either way the tween restarts from 0. "open" selects unfold_2 and raises show, leaving fold
    // as it was; any other argument selects fold_1 and clears fold, leaving show as it was.
    if (map_kit::IsText(f.Arg(0), "open")) {
      f.Of(s, sw_current_tween) = CValue("unfold_2");
      f.Of(s, sw_show) = CValue(true);
    } else {
      f.Of(s, sw_current_tween) = CValue("fold_1");
      f.Of(s, sw_fold) = CValue(false);
    }
  }
  return CValue();
}

// Logs the call first, then answers it, so overridden scripts are logged too. An entry in
// w.answers replaces Default completely, including its writes to the map or sheet, so an override
// for scr_map_close must clear show itself if the test needs that.
CValue Answer(const CScriptFrame& f, const char* name) {
  MapWorld& w = g_world->w;
  if (w.logCalls) {
    std::string call = std::string(name) + "(";
    // The separator goes before every argument but the first: no arguments give "scr_map_close()",
    // two give "name(a, b)".
    for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + MapWorld_Text(f.Arg(i));
    w.calls.push_back(call + ")");
  }
  const auto it = w.answers.find(name);
  return it != w.answers.end() ? it->second(f) : Default(f, name);
}

// For each name this defines a script that forwards to Answer and a binding to the global of that
// name. The stringized name is the key used in w.answers, in the call log and in Default's
// comparisons, so all must be spelled alike.
#define MAPSCREEN_STAND_IN(name)                                           \
  QXL_SCRIPT(mapscreen_stand_in_##name) { f.Return(Answer(f, #name)); }    \
  CVariableBinding mapscreen_##name{#name};
#define MAPSCREEN_STAND_INS(X)                                                                                          \
  X(scr_map_3d_fold) X(scr_map_close) X(scr_calendar_close) X(scr_calendar_open)                                     \
      X(scr_top_close_button_left_deactivate) X(scr_top_close_button_right_activate) X(scr_top_close_button_active) \
          X(scr_top_close_button_right_clicked) X(scr_top_close_button_left_clicked) X(scr_tooltip_show)           \
              X(scr_input_lclick_pressed) X(scr_input_lclick) X(scr_input_lclick_released)                        \
                  X(scr_input_rclick_pressed) X(scr_input_rclick) X(input_player_using_gamepad)                    \
                      X(input_check_pressed) X(input_check) X(input_value) X(input_check_repeat)                   \
                          X(scr_check_prompt_block) X(scr_check_top_close_button_hovering) X(scr_create_prompt)    \
                              X(scr_leave_dest) X(scr_gas_meter_hl_on) X(scr_map_dest_hide)                        \
                                  X(scr_dark_screen_left) X(scr_dark_screen_right)                                 \
                                      X(scr_map_split_path_and_add_sidestop) X(scr_calendar_get_quest_n)           \
                                          X(scr_calendar_quest_expand) X(scr_road_calc_est_time_of_arrival)        \
                                              X(scr_inventory_close) X(scr_journal_close) X(scr_music_menu_close)  \
                                                  X(scr_map_find_dest_x_stops_from_dest) X(scr_destination_set_prev) \
                                                      X(scr_move_to_dest)
MAPSCREEN_STAND_INS(MAPSCREEN_STAND_IN)

}  // namespace map_screen_world

// The bare children: empty events over every event of their parents.
#define MAPSCREEN_QUIET(object, event, number) \
  QXL_EVENT(object, event, number) {}
// An event left out of this list would not be silenced, so a handler added to a parent needs a
// matching line here.
MAPSCREEN_QUIET(obj_ms_calendar, Create, 0)
MAPSCREEN_QUIET(obj_ms_calendar, Step, 0)
MAPSCREEN_QUIET(obj_ms_calendar, Step, 2)
MAPSCREEN_QUIET(obj_ms_calendar, Destroy, 0)
MAPSCREEN_QUIET(obj_ms_calendar, CleanUp, 0)
MAPSCREEN_QUIET(obj_ms_calendar, Draw, 73)
MAPSCREEN_QUIET(obj_ms_input, Create, 0)
MAPSCREEN_QUIET(obj_ms_input, Step, 0)
MAPSCREEN_QUIET(obj_ms_input, Step, 1)
MAPSCREEN_QUIET(obj_ms_input, Draw, 73)
MAPSCREEN_QUIET(obj_ms_input, Other, 69)
MAPSCREEN_QUIET(obj_ms_input, Other, 75)
MAPSCREEN_QUIET(obj_ms_road, Create, 0)
MAPSCREEN_QUIET(obj_ms_road, Step, 0)
MAPSCREEN_QUIET(obj_ms_road, Step, 2)
MAPSCREEN_QUIET(obj_ms_road, Alarm, 0)
MAPSCREEN_QUIET(obj_ms_road, Alarm, 1)
MAPSCREEN_QUIET(obj_ms_road, Alarm, 2)
MAPSCREEN_QUIET(obj_ms_road, Draw, 0)
MAPSCREEN_QUIET(obj_ms_road, Draw, 73)
MAPSCREEN_QUIET(obj_ms_road, Other, 4)
MAPSCREEN_QUIET(obj_ms_road, CleanUp, 0)
MAPSCREEN_QUIET(obj_ms_world_drawer, Create, 0)
MAPSCREEN_QUIET(obj_ms_world_drawer, Step, 0)
MAPSCREEN_QUIET(obj_ms_world_drawer, Step, 1)
MAPSCREEN_QUIET(obj_ms_world_drawer, Draw, 64)
MAPSCREEN_QUIET(obj_ms_world_drawer, Draw, 72)
MAPSCREEN_QUIET(obj_ms_world_drawer, CleanUp, 0)
MAPSCREEN_QUIET(obj_ms_top, Create, 0)
MAPSCREEN_QUIET(obj_ms_top, Alarm, 1)
MAPSCREEN_QUIET(obj_ms_top, Step, 0)
MAPSCREEN_QUIET(obj_ms_top, Draw, 73)
MAPSCREEN_QUIET(obj_ms_prompt, Create, 0)
MAPSCREEN_QUIET(obj_ms_prompt, Step, 0)
MAPSCREEN_QUIET(obj_ms_prompt, Alarm, 0)
MAPSCREEN_QUIET(obj_ms_prompt, Destroy, 0)
MAPSCREEN_QUIET(obj_ms_prompt, Draw, 73)
#undef MAPSCREEN_QUIET

CValue Screen_Make(const CScriptFrame& f, const char* object, double x, double y) {
  return f.Call(map_screen_world::fn_instance_create_depth,
                {CValue(x), CValue(y), CValue(0), Game_ObjectIndex(f, object)});
}
CValue Screen_Child(const CScriptFrame& f, const char* object) { return map_kit::Obj(f, object); }
CValue Screen_Map(const CScriptFrame& f) { return map_kit::Obj(f, "obj_map"); }
CValue Screen_Sheet(const CScriptFrame& f) { return map_kit::Obj(f, "obj_map_3d_test"); }
// A press and its release are separate calls, so a test that sends a key down must also send it
// up.
void Screen_Key(const CScriptFrame& f, int key, bool down) {
  f.Call(down ? map_screen_world::fn_keyboard_key_press : map_screen_world::fn_keyboard_key_release, {CValue(key)});
}
// Runs the script with the map as its instance. The result stays undefined if the block is never
// entered.
CValue Screen_AsMap(const CScriptFrame& f, ScriptFunction script, CArgs args) {
  CValue out;
  QXL_WITH(with, f, Screen_Map(f)) { out = with.Call(script, args); }
  return out;
}

// Takes over the setup, create, before and after hooks of w, so tests supply build, pre and post
// instead; w.logCalls and w.answers are left as the caller set them. The hooks capture this and
// stay in w after the run, so the world must not be moved or copied between setting them and using
// them.
std::string MapScreenWorld::Run(int frames) {
  using namespace map_screen_world;
  map_screen_world::g_world = this;
  w.scenario = "tests/game/map/map_screen.scenario";
  w.frames = frames;
  w.setup = [this](const CScriptFrame&) {
#define MAPSCREEN_BIND(name) Global(mapscreen_##name) = CValue::Method(&qxl_Script_mapscreen_stand_in_##name, nullptr);
    MAPSCREEN_STAND_INS(MAPSCREEN_BIND)
#undef MAPSCREEN_BIND
  };
  w.create = [this](const CScriptFrame& f) {
    Screen_Make(f, "obj_ms_input");
    Screen_Make(f, "obj_ms_top");
    Screen_Make(f, "obj_ms_world_drawer");
    const CValue calendar = Screen_Make(f, "obj_ms_calendar");
    // The calendar starts inactive and the road in "destination" mode.
    f.Of(calendar, sw_active) = CValue(false);
    const CValue road = Screen_Make(f, "obj_ms_road");
    f.Of(road, sw_mode) = CValue("destination");
    if (sheet) Screen_Make(f, "obj_map_3d_test");
    // Runs last, so a test's build can find and change the instances made above, including the
    // optional sheet.
    if (build) build(f);
  };
  // Input is reset before each frame's pre hook, so it lasts one frame. If pre[3] sets lheld,
  // frame 4 reads the default again unless pre[4] sets it too.
  w.before = [this](const CScriptFrame& f, int n) {
    in = MapScreenInput();
    const auto it = pre.find(n);
    if (it != pre.end()) it->second(f);
  };
  w.after = [this](const CScriptFrame& f, int n) {
    const auto it = post.find(n);
    if (it != post.end()) it->second(f);
  };
  // The result is kept in a local so that g_world can be cleared before returning.
  const std::string out = MapWorld_Run(w);
  map_screen_world::g_world = nullptr;
  return out;
}

#undef MAPSCREEN_STAND_IN
#undef MAPSCREEN_STAND_INS
