// The map's test world: a scenario of tests/game/map/map.toml whose probe
// binds a logging stand-in for every script of another part the map calls
// (answers are the test's; a few have faithful defaults, see map_world.cpp),
// makes the destination table object (without its Create) and fills its icon
// table from `icons`,
// runs `setup`, makes obj_map (its Create runs there) and then `create`.
// Runs are headless and repeatable; each test sets a fresh world.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct MapIcon {
  double icon, small;
  const char* option;
  bool onMap;
};

struct MapWorld {
  // The icon table of obj_destination_list (rows in order).
  std::vector<MapIcon> icons;
  // Before obj_map exists (the table object does), and after its Create.
  std::function<void(const CScriptFrame&)> setup, create;
  // Before and after every object's Step of step n (1 = the first).
  std::function<void(const CScriptFrame&, int n)> before, after;
  int frames = 1;                     // end the run after this many steps
  bool gl = false;                    // run on the GL device
  const char* scenario = nullptr;     // another test game's scenario (default: map.toml's)
  bool roadController = false;        // an obj_road_controller (without its Create) before obj_map
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::set<std::string> real;         // names that keep their own script
  std::vector<std::string> calls;     // "name(arg, ...)" of every stand-in call
  bool logCalls = true;               // false: stand-ins only answer (benchmarks)
  std::string console;                // what the run printed
};

extern MapWorld* g_mapWorld;

// The icon table the game's destination table holds: 14 rows, 9 on the map.
std::vector<MapIcon> MapWorld_GameIcons();

// The destination table instance of the running world (write its fields
// through it: a write by object name finds no instance of a changed one).
CValue MapWorld_DestinationList();

// Runs the world; empty when it ran to its end.
std::string MapWorld_Run(MapWorld& world);

// The calls of one stand-in, in order.
std::vector<std::string> MapWorld_Calls(const MapWorld& world, const std::string& name);
// How often `text` appears in what the run printed.
size_t MapWorld_Lines(const MapWorld& world, const std::string& text);
// A value as the tests write it: numbers in shortest form, texts bare,
// arrays in brackets, booleans as 1/0, undefined as "undefined".
std::string MapWorld_Text(const CValue& v);

// Fixture helpers, writing the records of obj_map.
// Adds destination d at (x, y) with kind `kind`; destinations becomes d + 1.
void MapWorld_AddDest(const CScriptFrame& f, int32_t d, double x, double y, double kind);
// Adds road r from a to b along an engine path through `points` (x, y pairs),
// listed as an outgoing end of a and an incoming end of b; returns the path.
CValue MapWorld_AddRoad(const CScriptFrame& f, int32_t r, int32_t a, int32_t b, const std::vector<double>& points,
                        const char* type = "country");
