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

// Runs tests/game/road/road_world.scenario (or another scenario of a game
// with the same road scene); empty when it ran.
std::string RoadWorld_Run(StatsWorld& world, const char* scenario = "tests/game/road/road_world.scenario");

// A logging stand-in's body: logs "name(arg, ...)" to the world's calls and
// answers the test's answer for the name (undefined without one).
CValue RoadWorld_StandIn(const CScriptFrame& f, const char* name);
std::string RoadWorld_Text(const CScriptFrame& f, const CValue& v);

// The uniform and sampler look-ups of the last run, "<shader> <name>" with
// how often each was made.
const std::map<std::string, int>& RoadWorld_UniformLookups();
