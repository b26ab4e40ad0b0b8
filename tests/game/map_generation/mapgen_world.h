// The world-map builders' test world: a scenario of
// tests/game/map_generation/mapgen.toml whose probe binds a logging stand-in
// to each global name the test answers (other names of later parts stay
// unbound, as in the game), sets the game's globals, makes the map object
// (its own Create runs) and its grids, and then runs `create`; with
// `generator` it makes the generator after the map. The drawing built-ins
// can be swapped for recorders. Runs are headless and repeatable.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct GenWorld {
  std::function<void(const CScriptFrame&)> create;        // after the map's set-up
  std::function<void(const CScriptFrame&, int n)> after;  // at the end of step n (1 = the first)
  int frames = 1;                                         // end the run after this many steps
  bool generator = false;                                 // make obj_map_generator after the map
  bool setup = true;                                      // run the map's set-up before `create`
  bool recordDraws = false;                               // swap the drawing built-ins for recorders
  bool countCreates = false;                              // count instance_create_depth calls by object
  std::map<int, int> creates;                             // instances created, by object index
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;  // stand-ins by global name
  std::vector<std::string> calls;                         // "name(arg, ...)" of every stand-in call
  std::vector<std::string> draws;                         // recorded drawing, "name a b ..." by step
  std::string console;                                    // what the run printed
  int room = -1;                                          // the room at the end of the run
  std::string scenario = "tests/game/map_generation/mapgen_world.scenario";  // the world's game
};

// Runs the world; empty when it ran to its end.
std::string GenWorld_Run(GenWorld& world);

// The calls of one stand-in, in order.
std::vector<std::string> GenWorld_Calls(const GenWorld& world, const std::string& name);
// How often `text` appears in `console`.
size_t GenWorld_Lines(const std::string& console, const std::string& text);
// A value as the tests write it: numbers in shortest form, texts bare,
// arrays in brackets, booleans as 1/0, undefined as "undefined".
std::string GenWorld_Text(const CValue& v);

// The map object's index (reads and writes go to its instance).
CValue GenWorld_Map(const CScriptFrame& f);
// Fixture records on the map: destination d at (x, y), shown and existing,
// with empty road lists; road r from a to b along `points` (x, y pairs),
// listed at both ends as the road builder lists it. Counts grow to cover them.
void GenWorld_AddDest(const CScriptFrame& f, int32_t d, double x, double y);
CValue GenWorld_AddRoad(const CScriptFrame& f, int32_t r, int32_t a, int32_t b, const std::vector<double>& points);
// Runs a script with the map as self.
CValue GenWorld_InMap(const CScriptFrame& f, ScriptFunction script, std::initializer_list<CValue> args = {});
// Live instances of an object (children included).
int32_t GenWorld_Count(const CScriptFrame& f, const char* object);
// A variable of an instance by name (built-in or not).
CValue GenWorld_Var(const CScriptFrame& f, const CValue& inst, const char* name);
