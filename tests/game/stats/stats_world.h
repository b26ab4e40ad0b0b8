// The run record's test world: a scenario of tests/game/stats/stats.toml
// whose probe object runs a test's hooks. Stand-ins answer for every script
// of another part (their calls are logged, answers are the test's), and
// while `recording` is set the drawing built-ins log their calls instead of
// drawing (text elements of `quill` too); sound calls are logged and still
// made; keyboard_check answers from `keys`. Runs are headless and repeatable; each test sets a fresh world.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct StatsWorld {
  // Probe Create in room 0, before the record exists (stand-ins are bound first).
  std::function<void(const CScriptFrame&)> create;
  // Room 3's scene, after the road screen's stand-ins and before the dashboard.
  std::function<void(const CScriptFrame&)> scene;
  // Room 3's scene after the dashboard and the driving panel are made.
  std::function<void(const CScriptFrame&)> scene2;
  // Before and after every object's Step of step n (1 = the first).
  std::function<void(const CScriptFrame&, int n)> before, after;
  // In the GUI pass of step n, after every Draw End.
  std::function<void(const CScriptFrame&, int n)> gui;
  bool gameRoom = false;  // go to room 3 at the first step
  bool dashboard = true;  // room 3 makes the dashboard and the driving panel
  int frames = 0;         // end the run after this many steps (0: the scenario's)
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::set<std::string> real;      // names that keep their own script (no stand-in)
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call
  std::vector<std::string> draws;  // drawing calls while recording
  bool recording = false;          // until the GUI passes of the frame
  std::set<int> keys;              // keys held, as keyboard_check answers
  std::vector<std::string> audio;  // the sound calls made, always (they still play)
  bool fakeSounds = false;         // sound calls are only logged; a play answers 555
  std::string console;             // what the run printed
};

// The world the probe runs, set by the test for one scenario run.
extern StatsWorld* g_statsWorld;

// Runs tests/game/stats/stats_world.scenario with `world`; empty when it ran.
std::string StatsWorld_Run(StatsWorld& world);
// The same with another scenario of the test game; its dumps go to `json`.
std::string StatsWorld_RunScenario(StatsWorld& world, const std::string& path, std::string* json);

// The calls of one stand-in, in order.
std::vector<std::string> StatsWorld_Calls(const StatsWorld& world, const std::string& name);

// How often `text` appears in what the run printed.
size_t StatsWorld_Lines(const StatsWorld& world, const std::string& text);

// A number as the recorder writes it (shortest form, "-0" as "0").
std::string StatsWorld_Number(double d);
