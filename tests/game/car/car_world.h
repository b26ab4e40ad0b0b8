// The car's test world: the road controller's world (tests/game/road/road_world.h)
// with tests/game/road/car.toml. CarWorld_Bind binds a logging stand-in for
// every script of another part the car calls by its global name (answers are
// the world's `answers`), so a test sees what the car asked for and decides
// what it is told. The car's own scripts are called directly by the tests.
#pragma once

#include <string>

#include "tests/game/road/road_world.h"

// Binds the stand-ins (call it from the world's scene hook, after the road's own).
void CarWorld_Bind();

// Runs the car world's scenario (or another of the same game); empty when it ran.
std::string CarWorld_Run(StatsWorld& world, const char* scenario = "tests/game/road/car_world.scenario");
