// The event cards' test world: a scenario of tests/game/events/events.toml
// whose probe binds a stand-in for every script of another part the cards
// call (each call is logged with its step, answers come from the world),
// runs a test's hooks around each step and, on the frames a test names,
// logs the drawing built-ins instead of drawing. Runs are headless and
// repeatable; each test sets up a fresh world.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct EventsWorldCall {
  int step;          // the step it was made in (0: the room's creation)
  std::string text;  // "name(arg, arg)"
};

struct EventsWorld {
  std::function<void(const CScriptFrame&)> create;                // in the probe's Create, after the stand-ins
  std::function<void(const CScriptFrame&, int n)> before, after;  // Begin Step and End Step of step n (1 = the first)
  int frames = 0;                                                 // end the run after this step (0: the scenario's)
  std::string scenario = "tests/game/events/events_world.scenario";
  std::map<std::string, double> stats;  // what scr_stat_check answers, by stat
  std::set<std::string> ailments;       // the ailments scr_ailment_got finds
  std::map<std::string, double> buffs;  // what scr_road_buffs_get_cost_mod answers
  // Answers of other stand-ins by name (undefined when absent).
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::set<int> recordFrames;                     // the frames whose drawing is logged
  std::vector<EventsWorldCall> calls;             // every stand-in call
  std::map<int, std::vector<std::string>> draws;  // "draw_text 240 26 Title" ..., by frame
  std::vector<std::string> late;                  // what obj_sweep_late saw of the left click, one "n:0|1" a step
  std::string console;                            // what the run printed
  std::string json;                               // the scenario's dumps
  int step = 0;
  bool recording = false;
};

extern EventsWorld* g_eventsWorld;

// Runs the world's scenario; empty when it ran to its end.
std::string EventsWorld_Run(EventsWorld& world);

// The calls of stand-ins whose text starts with `prefix`, joined by "; "
// (only those of step `step` when it is not -1).
std::string EventsWorld_Calls(const EventsWorld& world, const std::string& prefix, int step = -1);

// A number as the logs write it (shortest form, no trailing zeros).
std::string EventsWorld_Number(double d);

// The instance made by the probe's helpers: an object by name, at depth 0.
CValue EventsWorld_Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0);
// scr_create_event with the probe as self.
CValue EventsWorld_Open(const CScriptFrame& f, const char* name);
