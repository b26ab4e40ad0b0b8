// The road controller's test world: the run record's world
// (tests/game/stats/stats_world.h) with tests/game/road/road.toml. Entering
// the game room, the road scene binds a logging stand-in for every script of
// another part the controller calls (answers are the test's `answers`), runs
// the test's `scene`, makes obj_road_controller (its Create runs there) and
// then runs `scene2`.
#pragma once

#include <string>

#include "tests/game/stats/stats_world.h"

#include <map>

// Runs tests/game/road/road_world.scenario; empty when it ran.
std::string RoadWorld_Run(StatsWorld& world);
// The same on another scenario whose manifest places obj_road_scene in room 3.
std::string RoadWorld_Run(StatsWorld& world, const std::string& scenario);

// What the world's stand-ins do, for a test's own: log "name(arg, ...)" to
// the world's calls and answer from its `answers`; and a value as they log it.
CValue RoadWorld_StandIn(const CScriptFrame& f, const char* name);
std::string RoadWorld_Text(const CScriptFrame& f, const CValue& v);

// The uniform and sampler look-ups of the last run, "<shader> <name>" with
// how often each was made.
const std::map<std::string, int>& RoadWorld_UniformLookups();
