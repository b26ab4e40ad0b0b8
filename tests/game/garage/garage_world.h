// The garage and upgrades' test world: a scenario of garage.toml whose probe
// binds a logging stand-in to every other part's script the garage calls by
// name (answers are the test's), and runs the test's hooks before and after
// each step. While `recording` is set, the drawing built-ins log their calls
// instead of drawing. Runs are headless and repeatable; each test sets a
// fresh world.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct GarageWorld {
  // Probe Create in room 0, after the stand-ins are bound (before the tables are read).
  std::function<void(const CScriptFrame&)> create;
  // The probe's Step of step n (1 = the first), before the garage's; its End Step after every Step.
  std::function<void(const CScriptFrame&, int n)> before, after;
  int frames = 1;     // steps to run
  bool record = false;  // log the drawing of every Draw End
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::set<std::string> real;      // names that keep the game's own script
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call
  std::vector<std::string> draws;  // drawing calls while recording
  std::string console;             // what the run printed
  std::map<std::string, std::string> screens;  // the run's screen saves (gpu gl), PNG bytes by name
  std::string json;                             // the run's dumps
};

extern GarageWorld* g_garageWorld;

// Runs tests/game/garage/garage_world.scenario (or `path`) with `world`; empty when it ran.
std::string GarageWorld_Run(GarageWorld& world, const std::string& path = "tests/game/garage/garage_world.scenario");

namespace garage_world {

// The stand-in calls of one name, in order.
std::vector<std::string> Calls(const GarageWorld& w, const std::string& name);
// How often `text` appears in what the run printed.
size_t Lines(const GarageWorld& w, const std::string& text);
// A value as the logs write it (numbers in their shortest form).
std::string Text(const CScriptFrame& f, const CValue& v);
// An instance of the named object at (0, 0), its Create run.
CValue Make(const CScriptFrame& f, const char* object);
// Writes a file of the save area.
void WriteFile(const CScriptFrame& f, const char* name, const std::string& text);
// The stats controller stand-in with the layout of `car` (0..2), every slot empty,
// health 50 of 100, gas 10 of 20.
CValue MakeStats(const CScriptFrame& f, int car);

// Named facts a run gathers, compared after it with a table of expected values.
struct Facts {
  std::vector<std::pair<std::string, std::string>> entries;
  void Add(const std::string& key, const std::string& value) { entries.emplace_back(key, value); }
  std::string Of(const std::string& key) const {
    for (const auto& [k, v] : entries) {
      if (k == key) return v;
    }
    return "<missing " + key + ">";
  }
};

}  // namespace garage_world
