// The tutorials' test world: the run record's probe and recorder (see
// tests/game/stats/stats_world.h) over tests/game/tutorial/tutorial.toml,
// with this folder's scripts kept real and bare stand-ins for the objects
// the effects read. Scripted input answers per step: a click, a gamepad in
// use, the "accept" verb.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "tests/game/stats/stats_world.h"

struct TutorialInput {
  std::set<int> clicks;   // steps in which the left click is pressed
  std::set<int> accepts;  // steps in which "accept" is pressed
  std::set<int> gamepad;  // steps in which a gamepad is in use
  bool gamepadAlways = false;
  std::map<int, std::set<int>> released;  // keys released, by step (keyboard_check_released)
  std::map<int, std::set<int>> pressed;   // keys pressed, by step (keyboard_check_pressed)
  // At the probe's creation, after the stand-ins are bound: a test binds its own here.
  std::function<void(const CScriptFrame&)> create;
  int step = 0;  // the step running, kept by the world
};

// A world whose input answers from `input`, this folder's scripts real.
StatsWorld TutorialWorld(TutorialInput& input);
// Runs tests/game/tutorial/tutorial_world.scenario; empty when it ran.
std::string TutorialWorld_Run(StatsWorld& world);

CValue Tut_Make(const CScriptFrame& f, const char* object);
// The run counter slot of the bare stats controller.
CValue Tut_Slot(const CScriptFrame& f, int slot);
// A variable by name of an instance.
CValue Tut_Get(const CScriptFrame& f, const CValue& instance, const char* name);
void Tut_Set(const CScriptFrame& f, const CValue& instance, const char* name, const CValue& value);
bool Tut_Alive(const CScriptFrame& f, const CValue& instance);
int Tut_Count(const CScriptFrame& f, const char* object);

// Destroy events of the test's own table tutorial record `current_step` here.
extern std::function<void(const CScriptFrame&)> g_tutTableDestroy;
