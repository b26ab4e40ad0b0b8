// The inventory screen's test world: a scenario of tests/game/inventory/screen.toml
// whose probe binds stand-ins for the scripts of other parts (each call is
// logged as "name(arg, ...)" and answers what the test set, else undefined),
// lays out the car table for car 0, and runs the test's hook in the End Step
// of the first frame, after the real obj_inventory Create (with `draw` set,
// in every frame's End Step: a hook that sets the pointer or the hand must
// do so once, or it undoes the scripted input of each frame). While
// `recording` is set the drawing built-ins log their calls instead of
// drawing ("draw_sprite_ext <sprite name> <frame> <x> <y> ..."). Runs are
// headless and repeatable; each test sets a fresh world.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "tests/game/ScenarioHarness.h"

struct ScreenWorld {
  std::function<void(const CScriptFrame&)> run;  // every End Step while `draw` is set
  // Every frame's Draw of the probe, with the inventory made; with it set the
  // run ends at the scenario's frame count, not after the first step.
  std::function<void(const CScriptFrame&)> draw;
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::set<std::string> real;      // names that keep their own script (no stand-in)
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call
  std::vector<std::string> draws;  // drawing calls while recording
  bool recording = false;
  std::string console;  // what the run printed
};

extern ScreenWorld* g_screenWorld;

// Runs the world; empty when it ran to its end without an error.
std::string ScreenWorld_Run(ScreenWorld& world);
// The same with another scenario of the world's game (a GL one); its result
// comes back whole.
std::string ScreenWorld_RunScenario(ScreenWorld& world, const std::string& path, ScenarioResult* result);
// The calls of one stand-in, in order.
std::vector<std::string> ScreenWorld_Calls(const ScreenWorld& world, const std::string& name);

namespace screen_world {

CValue Inv(const CScriptFrame& f);
CValue Id(const CScriptFrame& f, const char* dev);
// An instance of a named object made at (0, 0).
CValue Make(const CScriptFrame& f, const char* object);
// Empties the held items and recomputes the inventory.
void ClearHeld(const CScriptFrame& f);
// A held entry appended by hand; returns its slot.
int32_t Put(const CScriptFrame& f, const CValue& owner, const char* dev, int32_t x, int32_t y, bool inTrunk = true,
            bool inEs = false, bool rotated = false);
// A shop grid owner of w x h cells at (x, y), active, with its hover colours set.
CValue MakeShop(const CScriptFrame& f, int32_t w, int32_t h, double x, double y);
// What is drawn while `body` runs, one line per drawing call.
std::vector<std::string> Record(const CScriptFrame& f, const std::function<void()>& body);
// The draws that start with `prefix`.
std::vector<std::string> Starting(const std::vector<std::string>& draws, const std::string& prefix);
// Whether one of the draws is exactly `line`.
bool Has(const std::vector<std::string>& draws, const std::string& line);
// A number as the recorder writes it (shortest form).
std::string Number(double d);
// A value's text as the engine writes it.
std::string Text(const CScriptFrame& f, const CValue& v);

}  // namespace screen_world
