// The map screen's test world: the map world (map_world.h) run on
// tests/game/map/map_screen.toml, with logging stand-ins for the other
// parts' scripts the screen calls (answers from `in`, the test's input of
// the frame), bare children of the calendar, input controller, road
// controller, prompt and quest board, and the folding sheet. Per-frame
// hooks: `pre[n]` before the map's step n, `post[n]` after every Step of n
// (End Steps of later instances may still follow).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "tests/game/map/map_world.h"

struct MapScreenInput {
  bool pad = false, lpress = false, lheld = false, lrelease = false, rpress = false, rheld = false;
  bool leftPanel = false, rightClicked = false, leftClicked = false, promptBlock = false, topHover = false;
  std::set<std::string> pressed, held;  // verbs this frame
  std::map<std::string, double> value;  // verb values (1 when not given)
};

struct MapScreenWorld {
  MapWorld w;
  MapScreenInput in;                     // reset at the start of every frame
  bool sheet = true;                  // make the folding sheet
  std::function<void(const CScriptFrame&)> build;  // after the map, the children and the sheet
  std::map<int, std::function<void(const CScriptFrame&)>> pre, post;
  std::string Run(int frames);
};

// The first instance of a bare child made by the world (obj_ms_calendar,
// obj_ms_input, obj_ms_road).
CValue Screen_Child(const CScriptFrame& f, const char* object);
CValue Screen_Map(const CScriptFrame& f);
CValue Screen_Sheet(const CScriptFrame& f);
CValue Screen_Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0);
// Key down (true) or up at the start of the next step.
void Screen_Key(const CScriptFrame& f, int key, bool down);
// Runs a map script as the map.
CValue Screen_AsMap(const CScriptFrame& f, ScriptFunction script, CArgs args = {});
