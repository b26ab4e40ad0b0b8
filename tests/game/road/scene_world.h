// The road scene's test world: tests/game/road/scene.toml over the road
// controller's world (road_world.h). While `on`, every drawing, surface and
// shader built-in called with the road controller as self (or any self with
// `anySelf`) is logged instead of done, as "<built-in> <args>" with sprites
// and shaders by name; the other parts' scripts the scene calls get logging
// stand-ins ("call <name>(<args>)") that answer from `answers`; the scene's
// passes log "-- <pass>" when they end.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/game/road/road_world.h"

struct SceneLog {
  bool on = false;
  bool anySelf = false;
  std::vector<std::string> lines;
  std::set<double> lost;  // surfaces that answer "does not exist"
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
};

// Runs tests/game/road/scene.scenario (or `scenario`) with `world` and `log`;
// empty when it ran.
std::string SceneWorld_Run(StatsWorld& world, SceneLog& log, const char* scenario = "tests/game/road/scene.scenario");

// Index of the first line at or after `from` that starts with `prefix`, or -1.
int SceneLog_Find(const std::vector<std::string>& lines, const std::string& prefix, int from = 0);
// How many lines in [from, to) start with `prefix`.
int SceneLog_Count(const std::vector<std::string>& lines, const std::string& prefix, int from = 0, int to = -1);
