// The traffic test world: a scenario of traffic.toml whose probe makes a
// road controller with the fields the traffic reads, the kind table and,
// when asked, the traffic controller, then runs the test's hooks. While
// `recording` is set the drawing built-ins log their calls instead of
// drawing (sprites by name), so a test reads a car's layers in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct TrafficWorld {
  bool controller = false;  // place obj_traffic_controller after the table
  // After the table (and controller) are made; after every step n (1 = the first).
  std::function<void(const CScriptFrame&)> create;
  std::function<void(const CScriptFrame&, int n)> after;
  int frames = 1;
  bool recording = false;
  // False: the drawing and audio built-ins stay the engine's own, unlogged
  // (a benchmark times the traffic, not the test's recorders).
  bool recorders = true;
  std::vector<std::string> draws;
  std::vector<std::string> audio;  // every audio call of the traffic, in order
  std::string console;
  // The scenario run (its manifest must be traffic.toml), and its dumps.
  const char* scenario = "tests/game/scenery/traffic/traffic_world.scenario";
  std::string json;
};

// Runs the world; empty when it ran to its end.
std::string TrafficWorld_Run(TrafficWorld& world);
// A number as the recorder writes it (shortest form).
std::string TrafficWorld_Number(double d);
