// The map drawing's test world: the map world (map_world.h) on its own game
// (tests/game/map/map_draw.toml), with the drawing built-ins recorded as
// text lines while the log is on, and stand-ins for the scripts of other
// parts the drawing calls (their calls are recorded too). Text elements are
// stand-ins: "quill <blend> <x> <y> <text>" per draw, "quill format ..." and
// "quill spacing ..." for their settings.
// Line format: the built-in's name and its arguments, sprites by name,
// numbers in shortest form; "call <script>(<args>)" for a stand-in.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/game/map/map_world.h"

struct MapDrawLog {
  bool on = false;        // record while true (a test turns it on around its call)
  bool gamepad = false;   // the answer of input_player_using_gamepad
  std::set<double> lost;  // surfaces that surface_exists calls lost
  std::set<double> keys;  // keys keyboard_check sees held while recording
  std::vector<std::string> lines;
};

// Runs the world on map_draw.toml (GL: map_draw_gl.scenario) with `log`.
std::string MapDraw_Run(MapWorld& world, MapDrawLog& log);

// Calls `script` with self = obj_map (or `self`) and returns the lines it drew.
std::vector<std::string> MapDraw_Call(const CScriptFrame& f, ScriptFunction script, CArgs args = {});
std::vector<std::string> MapDraw_CallAs(const CScriptFrame& f, const CValue& self, ScriptFunction script,
                                        CArgs args = {});
// Runs an event of obj_map (or another object's first instance) and returns what it drew.
std::vector<std::string> MapDraw_Event(const CScriptFrame& f, const char* object, int type, int number);

// Makes the test's road controller: a bare child of obj_road_controller (its
// own events are empty), so the controller's fields are the test's alone.
void MapDraw_RoadController(const CScriptFrame& f);

// The lines that start with `prefix`.
std::vector<std::string> MapDraw_Only(const std::vector<std::string>& lines, const std::string& prefix);
// Index of the first line at or after `from` that starts with `prefix`, -1 if none.
int MapDraw_Find(const std::vector<std::string>& lines, const std::string& prefix, int from = 0);
