// The loaders' test world: a scenario of tests/game/loading/loaders.toml
// whose probe runs a test's hook in its Step. Stand-ins answer for the
// scripts of other parts the loaders call (each call is logged in order; the
// answers are the test's), and the audio and window built-ins the loaders
// use log their calls instead of acting. Runs are headless and repeatable.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct LoaderWorld {
  // The probe's Create in room 0, after the stand-ins are bound.
  std::function<void(const CScriptFrame&)> create;
  // The probe's Step of step n (1 = the first); the run ends after `frames` steps.
  std::function<void(const CScriptFrame&, int n)> step;
  int frames = 1;
  std::string scenario = "tests/game/loading/loader_world.scenario";  // or the save round trip's
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in and logged built-in call
  std::string console;             // what the run printed
};

extern LoaderWorld* g_loaderWorld;

// Runs tests/game/loading/loader_world.scenario with `world`; empty when it ran.
std::string LoaderWorld_Run(LoaderWorld& world);

// An instance of the object at (0, 0); its id.
CValue LoaderWorld_Make(const CScriptFrame& f, const char* object);
// Destroys every instance of the object.
void LoaderWorld_Clear(const CScriptFrame& f, const char* object);
// Opens `text` as the current INI (closing one left open).
void LoaderWorld_Open(const CScriptFrame& f, const std::string& text);
void LoaderWorld_Close(const CScriptFrame& f);
// An instance variable by name, read and written.
void LoaderWorld_Set(const CScriptFrame& f, const CValue& target, const char* name, const CValue& value);
CValue LoaderWorld_Get(const CScriptFrame& f, const CValue& target, const char* name);
// An array of the values.
CValue LoaderWorld_Array(const CScriptFrame& f, std::initializer_list<CValue> values);
// A value as the call log writes it (numbers in shortest form; arrays as [a, b]).
std::string LoaderWorld_Text(const CScriptFrame& f, const CValue& v);
// Files of the save area, by their name in it, during a run.
bool LoaderWorld_WriteFile(const std::string& name, const std::string& bytes);
bool LoaderWorld_ReadFile(const std::string& name, std::string* bytes);
// Calls a script by its global name with the probe as self.
CValue LoaderWorld_Call(const CScriptFrame& f, const char* name, std::initializer_list<CValue> args = {});
// The calls of the log whose name is `name`, and the log emptied.
std::vector<std::string> LoaderWorld_CallsOf(const std::string& name);
void LoaderWorld_ClearCalls();
