// The talk test world: a scenario of tests/game/talk/talk.toml whose probe
// binds stand-ins for the scripts of other parts (each call is logged as
// "name(arg, ...)" and answers what the test set, else undefined), writes
// the test's tables into the save area, creates the list objects the test
// names in that order, and then runs the test's hooks: `begin` in the
// Begin Step of each frame (before every Step event), `end` in its End
// Step, which ends the game by answering true. Runs are headless and
// repeatable; each test sets a fresh world.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct TalkWorld {
  std::map<std::string, std::string> files;  // save-area tables, by name
  std::vector<std::string> lists;            // list objects to create, in order
  int car = 0;                               // CURRENT_CAR
  std::function<void(const CScriptFrame&)> setup;  // after the lists, in the probe's Create
  std::function<void(const CScriptFrame&, int step)> begin;
  std::function<bool(const CScriptFrame&, int step)> end;
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call
  std::string console;             // what the run printed
};

extern TalkWorld* g_talkWorld;

// Runs the world; empty when it ran to its end without an error.
std::string TalkWorld_Run(TalkWorld& world);
// The calls of one stand-in, in order.
std::vector<std::string> TalkWorld_Calls(const TalkWorld& world, const std::string& name);

namespace talk_world {

// A value's text as the engine writes it ("true"/"false" for truth values).
std::string Text(const CScriptFrame& f, const CValue& v);
// The first instance of an object, and an object index, by name.
CValue First(const CScriptFrame& f, const char* object);
CValue Object(const CScriptFrame& f, const char* name);
// An array's elements as "[a,b,...]" (first n, or all).
std::string List(const CScriptFrame& f, const CValue& array, int n = -1);
// A ds_list's entries as "[a,b,...]".
std::string DsList(const CScriptFrame& f, const CValue& list);
}  // namespace talk_world
