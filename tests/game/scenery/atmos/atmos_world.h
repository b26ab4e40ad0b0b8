// The atmosphere's test world: a scenario of tests/game/scenery/atmos/atmos.toml
// whose probe binds stand-ins to the global names the test lists (each call
// is logged; the answer is the test's), then runs the test's hooks. While
// `recording` is set the drawing, shader and surface built-ins log their
// calls instead of running. keyboard_check answers from `held`.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct AtmosWorld {
  // Global names bound to logging stand-ins before the create hook runs.
  std::set<std::string> standIns;
  std::map<std::string, std::function<CValue(const CScriptFrame&, const std::vector<CValue>& args)>> answers;
  // After the probe's Create (step 0), and before and after every other
  // object's Step of step n (the probe steps first and last).
  std::function<void(const CScriptFrame&)> create;
  std::function<void(const CScriptFrame&, int n)> before, after;
  // In the probe's Draw of step n (the probe draws last).
  std::function<void(const CScriptFrame&, int n)> draw;
  int frames = 1;
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call
  std::vector<std::string> draws;  // drawing calls while recording
  bool recording = false;
  std::set<int> held;  // keys keyboard_check answers true for
  std::string console;
};

// Runs the world; empty when it ran to its end, else why not.
std::string AtmosWorld_Run(AtmosWorld& world);
// The calls of one stand-in, in order, as "name(args)".
std::vector<std::string> AtmosWorld_Calls(const AtmosWorld& world, const std::string& name);
// The recorded draws whose text starts with `head`.
std::vector<std::string> AtmosWorld_Draws(const AtmosWorld& world, const std::string& head);
// A value as the tests write it: numbers in shortest form (rounded to 1e-9),
// texts bare, arrays in brackets, booleans as 1/0.
std::string AtmosWorld_Text(const CValue& v);
// Makes an instance of the named object at depth 0.
CValue AtmosWorld_Make(const CScriptFrame& f, const char* object);
// Runs an object's event on the instance `times` times in a row (while it
// exists), as the frame loop would on consecutive steps.
using AtmosEvent = void (*)(CInstance*, CInstance*);
void AtmosWorld_Event(const CScriptFrame& f, const CValue& instance, AtmosEvent event, int times = 1);
// A struct whose draw(dx, dy) method records "<name> <dx> <dy>" (a strip's
// part or standing sprite as the strip drawing sees it).
CValue AtmosWorld_Drawable(const CScriptFrame& f, const char* name);
// An instance of the named object made without its events (an instance of
// a blank object changed into it), for objects whose own events need more
// world than a test gives.
CValue AtmosWorld_Bare(const CScriptFrame& f, const char* object);
// Ends an instance made by AtmosWorld_Bare without any of its object's events.
void AtmosWorld_Drop(const CScriptFrame& f, const CValue& instance);
// Sets the road controller fields the scenery reads to a road's start.
void AtmosWorld_RoadFields(const CScriptFrame& f, const CValue& road);
