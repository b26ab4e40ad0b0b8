// A scenario run of the full game with work done after chosen steps: the
// test reads the running game or runs its scripts there, before that step's
// dump, as a player's action or a load would change it.
// Invariant: the end-of-step hook is chained for the run only and is put
// back before the result comes back, so later runs see the harness alone.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "tests/game/ScenarioHarness.h"

// Work done after the step of that number has ended (1 = the first step).
using SceneActions = std::map<int, std::function<void()>>;

// Runs the scenario at `path` with `saveFiles` as its starting save area;
// each action runs after its step's own end and before that step's dump.
ScenarioResult DriveScene_RunActing(const std::string& path, const SceneActions& actions,
                                    const std::map<std::string, std::string>& saveFiles = {});

CValue DriveScene_Asset(const char* name);

// A game script run by name, as script_execute runs it.
CValue DriveScene_RunScript(const char* name, std::vector<CValue> args);

// Moves the run record's clock `hours` on and sets its night amount to
// `night`: the clock stands still at a place, so the amount is set as the
// record's Step would set it once the clock runs (and as a load sets it).
void DriveScene_ShiftClock(int hours, int night);

// The text of the dump after that step, up to the next one (empty if none).
std::string DriveScene_DumpAt(const std::string& json, int step);
