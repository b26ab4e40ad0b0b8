// The places' test world: the run record's test world (tests/game/stats/
// stats_world.h) on tests/game/places/places.toml, in the game room, with
// stand-ins also for the top-bar button, the destination view, the ambience
// and the car inventory's scripts that the place screens call (logged like
// the record's own stand-ins; answers are the test's).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "tests/game/stats/stats_world.h"

// A fresh world in the game room; `scene` runs in its room after the road
// screen's stand-ins exist (the destination's road controller is in mode
// "destination").
StatsWorld PlacesWorld_Make(std::function<void(const CScriptFrame&)> scene = nullptr);
// Runs `frames` steps; `at(f, n)` after each step from the third (the game room's first full step).
std::string PlacesWorld_Run(StatsWorld& world, int frames, std::function<void(const CScriptFrame&, int)> at);

namespace places_world {

CValue Make(const CScriptFrame& f, const char* object, double depth = 0);
CValue Obj(const CScriptFrame& f, const char* object);
void SetMoney(const CScriptFrame& f, double money);
double Money(const CScriptFrame& f);
// A value's text as the recorder writes it.
std::string T(const CValue& v);
// Writes a text file of the save area (where the tables are looked up first), one line each.
void WriteFile(const CScriptFrame& f, const char* name, const std::vector<std::string>& lines);
// A fresh obj_work_list read from a save-area work.tmr of these lines.
CValue ReadJobs(const CScriptFrame& f, const std::vector<std::string>& lines);
// How many logged calls begin with `prefix`.
int Count(const StatsWorld& w, const std::string& prefix);

}  // namespace places_world
