// The hitchhiker test world: a scenario of tests/game/hitchhikers/hh.toml
// whose probe binds stand-ins for the scripts of other parts (each call is
// logged as "name(arg, ...)" and answers what the test set, else
// undefined), writes the test's hitchhiker table into the save area, makes
// the real table and social screen, lays the stand-in inventory and skill
// screen out for the chosen car, and runs the test's hooks: `begin` in the
// probe's Begin Step of each frame, `end` in its End Step (true ends the game).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct HhWorld {
  std::string table;  // hitchhikers.tmr; empty takes HhWorld_Table()
  int car = 0;        // CURRENT_CAR
  std::function<void(const CScriptFrame&, int step)> begin;
  std::function<bool(const CScriptFrame&, int step)> end;
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call
  std::string console;             // what the run printed
};

extern HhWorld* g_hhWorld;

// The test table: 0 kid, 1 punk, 2 dog, 3 convict, 4 bride, 5 hiker,
// 6 hippie_girl, 7 songwriter, 8 twin, 9 twin, 10 stranger (see hh_world.cpp).
std::string HhWorld_Table();
// Runs the world; empty when it ran to its end without an error.
std::string HhWorld_Run(HhWorld& world);
// The calls of one stand-in, in order.
std::vector<std::string> HhWorld_Calls(const HhWorld& world, const std::string& name);
// How often the console holds a line.
int HhWorld_Count(const std::string& console, const std::string& line);

namespace hh_world {

// A value's text as the engine writes it ("true"/"false" for truth values).
std::string Text(const CScriptFrame& f, const CValue& v);
CValue Object(const CScriptFrame& f, const char* name);
CValue Social(const CScriptFrame& f);
// The first instance of an object.
CValue First(const CScriptFrame& f, const char* object);
// A slot as "hh/name/level/exp/perks[ids]/blocked/block_id".
std::string Slot(const CScriptFrame& f, int slot);
// Lays out the stand-in inventory seats and skill-screen rows of a car, and the social screen's seats.
void SetCar(const CScriptFrame& f, int car);
// Empties every seat (record and inventory seats), `hhs` back to 0.
void EmptyCar(const CScriptFrame& f);
// Seats a hitchhiker directly with a level, experience and its first `perks` perks.
void Sit(const CScriptFrame& f, int slot, int hh, int level = 1, double exp = 0, int perks = 0);

}  // namespace hh_world
