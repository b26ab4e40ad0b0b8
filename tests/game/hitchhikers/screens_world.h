// The hitchhiker screens' test world: a scenario of
// tests/game/hitchhikers/screens.toml whose probe binds stand-ins for the
// scripts of other parts (each call logged as "name(arg, ...)", answered by
// the test or by a default below), writes the test's hitchhiker table, makes
// the real table and social screen, and runs the test's hooks: `begin` in
// the probe's Begin Step of each frame, `end` in its End Step (true ends the
// game). Input comes from the fields below, cleared before every `begin`.
// While `record` is true the drawing built-ins are logged into `draws`.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct ScreensWorld {
  std::string table;  // hitchhikers.tmr; empty takes ScreensWorld_Table()
  std::function<void(const CScriptFrame&, int step)> begin;
  std::function<bool(const CScriptFrame&, int step)> end;
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::vector<std::string> calls;  // every stand-in call
  // Input of the current step (cleared before each `begin`, except `gamepad`).
  bool gamepad = false;
  std::set<std::string> pressed;  // verbs pressed this step
  bool click = false, release = false, closeClicked = false;
  bool record = false;
  std::vector<std::string> draws;  // "draw_sprite 2722 0 339 92", ...
  std::string console;
};

// The test table (ScreensWorld_Table): 0 suit, 1 punk, 2 dog, 3 convict,
// 4 songwriter, 5 hiker, 6 girl (female), each with six perks p0..p5 of
// types skill, passive, skill, passive, skill, passive; 7 short: two perks and no start skill.
std::string ScreensWorld_Table();
// Runs the world; empty when it ran to its end without an error.
std::string ScreensWorld_Run(ScreensWorld& world);
// The calls of one stand-in, in order.
std::vector<std::string> ScreensWorld_Calls(const ScreensWorld& world, const std::string& name);

namespace screens_world {

std::string Text(const CScriptFrame& f, const CValue& v);
CValue Object(const CScriptFrame& f, const char* name);
// The first instance of an object (noone when none).
CValue First(const CScriptFrame& f, const char* object);
bool Exists(const CScriptFrame& f, const char* object);
// Seats a hitchhiker in a slot of the social screen with a level, experience and perk count.
void Sit(const CScriptFrame& f, int slot, int hh, int level, double exp = 0, int perks = 0);
void EmptySeats(const CScriptFrame& f);

}  // namespace screens_world
