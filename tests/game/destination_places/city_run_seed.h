// The starting save area of a run standing at a city: the first run's own
// save (tests/game/golden/save_first_run.ini, rewritten by its test when the
// tables change) moved to the map's city place 8 (kind "city_north", 19),
// its strip a work place, a grocery store, a gas station and the exit, and a
// work table of two jobs beside it. Invariant: only the sections that say
// where the run stands change; the map, stats and inventory stay the saved
// ones, so the load runs the same code as any continued run.
#pragma once

#include <map>
#include <string>

// The save text with its [world], [road_controller] and [dest] sections
// replaced, the run marked in progress, the letters taken; empty when the
// seed lacks a section (the failure says which).
std::string CityRun_SaveText(std::string* failure);

// savedata/savedata.ini and work.tmr of that save area.
std::map<std::string, std::string> CityRun_SaveArea(std::string* failure);
