// The scenery's test world: a scenario of tests/game/scenery/backgrounds.toml
// whose probe writes the test's bgs.tmr into the save area, makes a road
// controller with the fields the scenery reads, binds stand-ins for the
// scripts of other parts (their calls are logged, answers are the test's),
// makes the bgs table object and then runs the test's hooks. While
// `recording` is set the drawing and shader built-ins log their calls
// instead of drawing; keyboard_check_pressed answers from `pressed`.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct BgWorld {
  std::string table;  // bgs.tmr as the test writes it (empty: none is written)
  // After the table object is made (step 0), and before and after every
  // object's Step of step n (1 = the first).
  std::function<void(const CScriptFrame&)> create;
  std::function<void(const CScriptFrame&, int n)> before, after;
  // In the probe's Draw event of step n.
  std::function<void(const CScriptFrame&, int n)> draw;
  int frames = 1;  // end the run after this many steps
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call
  std::vector<std::string> draws;  // drawing and shader calls while recording
  bool recording = false;
  std::set<int> pressed;                       // keys keyboard_check_pressed answers true for
  std::string console;                         // what the run printed
  std::string gpu;                             // "gl" for a run on the GL device (screen saves)
  std::map<std::string, std::string> screens;  // screen saves by name (PNG bytes)
};

extern BgWorld* g_bgWorld;

// Runs the world; empty when it ran to its end.
std::string BgWorld_Run(BgWorld& world);

// Runs the world for one step with `body` as its create hook.
std::string BgWorld_Once(BgWorld& world, std::function<void(const CScriptFrame&)> body);

// The calls of one stand-in, in order.
std::vector<std::string> BgWorld_Calls(const BgWorld& world, const std::string& name);
// How often `text` appears in what the run printed.
size_t BgWorld_Lines(const BgWorld& world, const std::string& text);
// A value as the tests write it: numbers in shortest form, texts bare,
// arrays in brackets, booleans as 1/0.
std::string BgWorld_Text(const CValue& v);
