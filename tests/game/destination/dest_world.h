// The destination tables' test world: a run of tests/game/destination/dest.toml
// whose room builds the glossary, menus, items, bgs table and destination list
// from the fixture tables beside it; the probe then runs the test's hook once
// (with the probe as self) and ends the game.
#pragma once

#include <functional>
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"

struct DestWorld {
  std::function<void(const CScriptFrame&)> create;  // in the probe's Create
  std::string console;                              // what the run printed
};

// Runs the world; empty when it ran to its end, else why not.
std::string DestWorld_Run(DestWorld& world);
