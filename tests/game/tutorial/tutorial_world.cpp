// The tutorials' test world (see tutorial_world.h): the input answers, the
// bare stand-ins' empty events and the small instance helpers.
#include "tests/game/tutorial/tutorial_world.h"

#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/Instance.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

std::function<void(const CScriptFrame&)> g_tutTableDestroy;

namespace tutorial_world {

inline CFunctionBinding tw_instance_create_depth{"instance_create_depth"};
inline CFunctionBinding tw_instance_exists{"instance_exists"};
inline CFunctionBinding tw_instance_number{"instance_number"};
inline CFunctionBinding tw_variable_instance_get{"variable_instance_get"};
inline CFunctionBinding tw_variable_instance_set{"variable_instance_set"};
inline CVariableBinding tw_counter{"counter"};

// The stand-ins give empty events for every event of their real parents.
QXL_EVENT(obj_tut_stats, Create, 0) {
  // Writes a real false into indexes 0 to 79, so a test reading a slot that nothing has set gets a
  // bool and not an undefined element.
  for (int i = 0; i < 80; ++i) f.Self(tw_counter)[i] = CValue(false);
}
// An event defined on a child object replaces its parent's, so the empty body is what keeps the
// parent's code from running.
QXL_EVENT(obj_tut_stats, Step, 0) {}
QXL_EVENT(obj_tut_stats, Step, 1) {}
QXL_EVENT(obj_tut_stats, Draw, 0) {}
QXL_EVENT(obj_tut_stats, Draw, 73) {}
QXL_EVENT(obj_tut_stats, Other, 4) {}
QXL_EVENT(obj_tut_road, Create, 0) {}
QXL_EVENT(obj_tut_road, Step, 0) {}
QXL_EVENT(obj_tut_road, Step, 2) {}
QXL_EVENT(obj_tut_road, Draw, 0) {}
QXL_EVENT(obj_tut_road, Draw, 73) {}
QXL_EVENT(obj_tut_road, Alarm, 0) {}
QXL_EVENT(obj_tut_road, Alarm, 1) {}
QXL_EVENT(obj_tut_road, Alarm, 2) {}
QXL_EVENT(obj_tut_road, CleanUp, 0) {}
QXL_EVENT(obj_tut_road, Other, 4) {}
QXL_EVENT(obj_tut_camera, Create, 0) {}
QXL_EVENT(obj_tut_camera, Step, 0) {}
QXL_EVENT(obj_tut_camera, Other, 4) {}
QXL_EVENT(obj_tut_social, Create, 0) {}
QXL_EVENT(obj_tut_social, Step, 0) {}
QXL_EVENT(obj_tut_shop, Create, 0) {}
QXL_EVENT(obj_tut_shop, Step, 0) {}
QXL_EVENT(obj_tut_shop, Draw, 73) {}
QXL_EVENT(obj_tut_lid, Create, 0) {}
QXL_EVENT(obj_tut_lid, Step, 0) {}
QXL_EVENT(obj_tut_lid, Step, 2) {}
QXL_EVENT(obj_tut_lid, Draw, 73) {}

// The table tutorial: the parent's Create, then the test writes its rows.
QXL_EVENT(obj_tut_table, Create, 0) { event_inherited_direct(Script_Instance(f.self), Script_Instance(f.other)); }
// Forwards to the test's hook and does not call the inherited event. With no hook set, destroying
// the table does nothing here.
QXL_EVENT(obj_tut_table, Destroy, 0) {
  if (g_tutTableDestroy) g_tutTableDestroy(f);
}

// The key replacements are plain function pointers and cannot capture, so they reach the running
// test's input through this global. It is null outside a run.
TutorialInput* g_input = nullptr;

// Looks up the current step, then the key code within that step's set. With keys {5: {13}}, asking
// for 13 gives true in step 5 and false in step 6. Without an input or an argument the answer is
// still a bool, false.
void Answer(RValue* result, const std::map<int, std::set<int>>& keys, int32_t argc, RValue* args) {
  bool on = false;
  if (g_input != nullptr && argc > 0) {
    auto it = keys.find(g_input->step);
    on = it != keys.end() && it->second.count(int(RValue_GetReal(&args[0]))) != 0;
  }
  RValue_Free(result);
  RValue_InitBool(result, on ? 1 : 0);
}
// Gives the callbacks a map to refer to when g_input is null. Both branches of their conditional
// are lvalues, so no map is copied.
const std::map<int, std::set<int>> kNoKeys;
void KeyReleased(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Answer(result, g_input != nullptr ? g_input->released : kNoKeys, argc, args);
}
void KeyPressed(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Answer(result, g_input != nullptr ? g_input->pressed : kNoKeys, argc, args);
}

// The two key built-ins answer from the test's input for one run only.
struct KeyBuiltins {
  NativeFunction released = nullptr, pressed = nullptr;
  bool swapped = false;
};
KeyBuiltins g_keys;

// Returns the function now bound to a built-in's name, or null when the name is not found.
NativeFunction Current(const char* name) {
  const int32_t index = BuiltinFunction_IndexOf(name);
  return index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr;
}

}  // namespace tutorial_world

StatsWorld TutorialWorld(TutorialInput& input) {
  StatsWorld w;
  w.real = {"scr_tutorial_current_action",           "scr_create_gui_effect",
            "scr_create_stat_change_effect",         "scr_create_ailment_effect",
            "scr_create_passive_effect_flash",       "scr_create_passive_effect_flash_passive_skill",
            "scr_create_passive_effect_flash_trait", "scr_create_passive_effect_flash_upgrade"};
  TutorialInput* in = &input;
  // The set is consulted when the script is called, so a test may add later steps while the run is
  // going on.
  w.answers["scr_input_lclick_pressed"] = [in](const CScriptFrame&) { return CValue(in->clicks.count(in->step) > 0); };
  w.answers["input_check_pressed"] = [in](const CScriptFrame&) { return CValue(in->accepts.count(in->step) > 0); };
  w.answers["input_player_using_gamepad"] = [in](const CScriptFrame&) {
    return CValue(in->gamepadAlways || in->gamepad.count(in->step) > 0);
  };
  w.create = [in](const CScriptFrame& f) {
    // Runs ahead of the key swap below, so the test's hook does not see the key replacements
    // installed here.
    if (in->create) in->create(f);
    tutorial_world::g_input = in;
    using namespace tutorial_world;
    // The originals are saved once. Saving again while swapped would store KeyReleased and
    // KeyPressed as the originals, and the restore would then put the replacements back.
    if (!g_keys.swapped) {
      g_keys.released = Current("keyboard_check_released");
      g_keys.pressed = Current("keyboard_check_pressed");
      g_keys.swapped = true;
    }
    BuiltinFunction_Replace("keyboard_check_released", &KeyReleased);
    BuiltinFunction_Replace("keyboard_check_pressed", &KeyPressed);
  };
  return w;
}

std::string TutorialWorld_Run(StatsWorld& world) {
  using namespace tutorial_world;
  // The error is kept and returned last, so the cleanup also happens when the scenario fails.
  const std::string error = StatsWorld_RunScenario(world, "tests/game/tutorial/tutorial_world.scenario", nullptr);
  g_input = nullptr;
  // If the create hook never ran, nothing was saved, and restoring would write null functions over
  // the built-ins.
  if (g_keys.swapped) {
    BuiltinFunction_Replace("keyboard_check_released", g_keys.released);
    BuiltinFunction_Replace("keyboard_check_pressed", g_keys.pressed);
    g_keys.swapped = false;
  }
  return error;
}

// Creates the instance at 0,0 with depth 0. Its Create event has run by the time this returns, so
// callers can read its table straight away.
CValue Tut_Make(const CScriptFrame& f, const char* object) {
  using namespace tutorial_world;
  return f.Call(tw_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, object)});
}

// Addresses the controller by object index, so an obj_tut_stats instance has to exist in the
// world.
CValue Tut_Slot(const CScriptFrame& f, int slot) {
  using namespace tutorial_world;
  return f.Of(Game_ObjectIndex(f, "obj_tut_stats"), tw_counter)[slot].Get();
}

CValue Tut_Get(const CScriptFrame& f, const CValue& instance, const char* name) {
  using namespace tutorial_world;
  return f.Call(tw_variable_instance_get, {instance, CValue(name)});
}

void Tut_Set(const CScriptFrame& f, const CValue& instance, const char* name, const CValue& value) {
  using namespace tutorial_world;
  f.Call(tw_variable_instance_set, {instance, CValue(name), value});
}

bool Tut_Alive(const CScriptFrame& f, const CValue& instance) {
  using namespace tutorial_world;
  return f.Call(tw_instance_exists, {instance}).Bool();
}

int Tut_Count(const CScriptFrame& f, const char* object) {
  using namespace tutorial_world;
  return f.Call(tw_instance_number, {Game_ObjectIndex(f, object)}).Int();
}
