// The inventory Step's test world: the screen world (screen_world.h) with
// stand-ins bound to the global names of the click scripts, the input
// verbs and other parts' scripts, each logged as "name(arg, ...)" and
// answering what the test's Answers hold; the keyboard checks are the
// test's keys while the body runs. A case table runs in one world: each
// case starts from an open inventory with nothing held (Fresh) and returns
// its observations as text, compared after the run.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "tests/game/inventory/screen_world.h"

namespace step_world {

// What the stand-ins answer this step.
struct Answers {
  bool gamepad = false, lclick = false, lpressed = false, lreleased = false, rpressed = false, closeClicked = false;
  bool rightBarActive = false;    // scr_top_close_button_active("right")
  std::set<std::string> verbs;    // pressed this step
  std::set<std::string> repeats;  // repeating this step
  std::set<std::string> tabs;
  std::set<int> keys, keysPressed;
  std::string choice = "none";
  // Answers of other stand-ins by name (they are still logged).
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> extra;
};

// Runs `body` once in the world of `scenario` with the stand-ins bound.
void RunWorld(ScreenWorld& w, Answers& answers, const char* scenario,
              const std::function<void(const CScriptFrame&)>& body);
// n steps of the real Step event on the inventory.
void Step(const CScriptFrame& f, int n = 1);
// The open inventory with nothing held or hovered, the pointer far away, car 0.
void Fresh(const CScriptFrame& f, Answers& a);
std::string Joined(const std::vector<std::string>& lines);
void Pointer(double x, double y);
double Num(const CScriptFrame& f, const CVariableBinding& field);
std::string Field(const CScriptFrame& f, const CVariableBinding& field);
// "x,y" of held entry `slot`.
std::string At(const CScriptFrame& f, int32_t slot);
// Trunk cell (x, y) of the trunk, in pixels, plus an inset.
double CellX(const CScriptFrame& f, double x, double inset = 1);
double CellY(const CScriptFrame& f, double y, double inset = 1);

// A labelled run of checks; each case writes its observation.
struct Case {
  const char* name;
  std::function<std::string(const CScriptFrame&, Answers&)> run;
  const char* expected;
};
// Runs the cases in one world of `scenario`, each after Fresh and `prepare`.
void RunCases(const char* scenario, const std::vector<Case>& cases,
              const std::function<void(const CScriptFrame&)>& prepare = {});

// "" when every live item lies inside its grid and no two trunk items share
// a cell; else what is wrong.
std::string Broken(const CScriptFrame& f);
// The live held and glovebox entries.
int32_t LiveCount(const CScriptFrame& f);

}  // namespace step_world
