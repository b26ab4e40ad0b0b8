// The endings' test world: a scenario of tests/game/endings/endings.toml
// whose probe binds a stand-in for every script of another part the endings
// call (each call is logged with its step; answers come from the world),
// answers the keyboard and the input verbs from the world's tables, runs a
// test's hooks around each step and, on the steps a test names, logs the
// drawing and shader built-ins (they still run). The objects of other parts
// the endings read are bare children whose fields the probe sets.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct EndingsWorldCall {
  int step;          // the step it was made in (0: the room's creation)
  std::string text;  // "name(arg, arg)"
};

struct EndingsWorld {
  std::function<void(const CScriptFrame&)> create;                // at the start of step 1, once the fields are set
  std::function<void(const CScriptFrame&, int n)> before, after;  // Begin Step and End Step of step n (1 = the first)
  int frames = 0;                                                 // end the run after this step (0: the scenario's)
  std::string scenario = "tests/game/endings/endings_world.scenario";
  // Input by step: verbs pressed and held, key codes pressed and held.
  std::map<int, std::set<std::string>> verbsPressed, verbsHeld;
  std::map<int, std::set<int>> keysPressed, keysHeld;
  std::set<int> clicks;  // steps with a left click
  bool gamepad = false;  // what input_player_using_gamepad answers
  // Answers of other stand-ins by name (undefined when absent).
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::set<int> recordFrames;                     // the steps whose drawing is logged
  std::vector<EndingsWorldCall> calls;            // every stand-in call
  std::map<int, std::vector<std::string>> draws;  // "draw_text 118 2 200X-12-7" ..., by step
  std::string console;                            // what the run printed
  std::string json;                               // the scenario's dumps
  std::map<std::string, std::string> screens;     // the scenario's screen saves (PNG bytes), by name
  int step = 0;
  bool recording = false;
};

extern EndingsWorld* g_endingsWorld;

// Runs the world's scenario; empty when it ran to its end.
std::string EndingsWorld_Run(EndingsWorld& world);

// The calls of stand-ins whose text starts with `prefix`, joined by "; "
// (only those of step `step` when it is not -1).
std::string EndingsWorld_Calls(const EndingsWorld& world, const std::string& prefix, int step = -1);

// The logged draws of a step whose text starts with `prefix`, joined by "; ".
std::string EndingsWorld_Draws(const EndingsWorld& world, int step, const std::string& prefix);

// A number as the logs write it (shortest form).
std::string EndingsWorld_Number(double d);
// A value as the logs write it.
std::string EndingsWorld_Text(const CScriptFrame& f, const CValue& v);

// An instance of an object by name, at depth 0; the first instance of one.
CValue EndingsWorld_Make(const CScriptFrame& f, const char* object);
CValue EndingsWorld_Find(const CScriptFrame& f, const char* object);
bool EndingsWorld_Exists(const CScriptFrame& f, const char* object);
// A variable of an instance (undefined when unset).
CValue EndingsWorld_Get(const CScriptFrame& f, const CValue& inst, const char* name);
void EndingsWorld_Set(const CScriptFrame& f, const CValue& inst, const char* name, const CValue& value);
