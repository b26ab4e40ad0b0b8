// The save and load test world: a scenario of tests/game/saving/save.toml
// whose probe runs a test's hooks. Stand-ins answer for every script of
// another part the save files call (their calls are logged in order, the
// answers are the test's); while `recording` is set the drawing built-ins
// log their calls instead of drawing. Runs are headless and repeatable.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct SaveWorld {
  // Probe Create in room 0, before the meta save controller's (stand-ins are bound first).
  std::function<void(const CScriptFrame&)> create;
  // Before and after every object's Step of step n (1 = the first).
  std::function<void(const CScriptFrame&, int n)> before, after;
  bool saveController = true;  // the probe makes it once the start-up load is done
  int frames = 0;              // end the run after this many steps (0: the scenario's)
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call
  std::vector<std::string> draws;  // drawing calls while recording
  bool recording = false;
  std::string console;  // what the run printed
};

extern SaveWorld* g_saveWorld;

// Runs tests/game/saving/save_world.scenario with `world`; empty when it ran.
std::string SaveWorld_Run(SaveWorld& world);

// Files of the save area, by their name in it, during a run.
bool SaveWorld_WriteFile(const std::string& name, const std::string& bytes);
bool SaveWorld_ReadFile(const std::string& name, std::string* bytes);

// Makes an instance of the test object at (0, 0); its id.
CValue SaveWorld_Make(const CScriptFrame& f, const char* object);

// A value as the stand-in log writes it (numbers in shortest form).
std::string SaveWorld_Text(const CScriptFrame& f, const CValue& v);

// The names of the stand-in calls, in order, of those in `names`.
std::vector<std::string> SaveWorld_CallNames(const SaveWorld& world, const std::set<std::string>& names);

// A run as the save reads it: every object a save looks at, each holding
// every field its writer reads, all empty (no places, options, strips,
// props, traits or counters carried); `roads` roads of default fields.
// The ids, for a test to fill in what it shows.
struct SaveRun {
  CValue map, stats, road, journal, skillUi, skillList, cars;
};
SaveRun SaveWorld_MakeRun(const CScriptFrame& f, int roads);
// An instance variable by name; an array of numbers or texts.
void SaveWorld_Set(const CScriptFrame& f, const CValue& target, const char* name, const CValue& value);
CValue SaveWorld_Array(const CScriptFrame& f, std::initializer_list<CValue> values);
