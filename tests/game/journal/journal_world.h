// The journal's test world: a scenario of journal.toml whose probe silences
// the objects the journal reads (their events run an empty body), makes
// them, lets the test fill them and then makes the journal. Every script of
// another part the journal calls is a stand-in bound to its global name: it
// logs "name(arg,arg)" and answers from the world's state (owned skills, the
// scripted pointer and verbs) or from the test's `answer`. While `recording`
// is set the drawing built-ins and the draw stand-ins are logged into
// `draws` ("name arg arg ...") instead of drawn.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct JournalWorld {
  // In the probe's Create, after the silenced objects are made, before the journal.
  std::function<void(const CScriptFrame&)> setup;
  // In the probe's Begin Step of frame n (1 = the first), before the journal's Step;
  // the step's input is cleared just before.
  std::function<void(const CScriptFrame&, int n)> before;
  // In the probe's End Step of frame n: after the journal's Step, before its End Step.
  std::function<void(const CScriptFrame&, int n)> after;
  // Answers a stand-in call first when it gives a value (undefined: the world's own answer).
  std::function<CValue(const std::string& name, const CScriptFrame& f)> answer;
  int frames = 1;
  // The scenario file run (the recording device's by default).
  std::string scenario = "tests/game/journal/journal_world.scenario";
  bool recording = false;

  // The step's input (cleared before each `before`).
  double mx = -100, my = -100;
  bool lpress = false, lheld = false, lrelease = false, rpress = false;
  bool wheelDown = false, wheelUp = false;
  std::set<std::string> pressed, held, repeat;
  std::string subButton;  // "skills" or "traits": that top-bar sub button is clicked
  bool closeClicked = false;
  // Kept across steps.
  bool gamepad = false;
  bool tutorial = false;
  std::set<int> owned;                  // skills any bar holds
  std::map<std::string, int> skillIds;  // dev names the skill table knows

  std::vector<std::string> calls;
  std::vector<std::string> draws;
  std::string console;
  std::map<std::string, std::string> screens;  // PNG bytes of the scenario's screen saves
};

// Runs the world; empty when it ran to its end.
std::string JournalWorld_Run(JournalWorld& world);

namespace journal_world {

CValue Obj(const CScriptFrame& f, const char* object);
CValue Journal(const CScriptFrame& f);
// The first instance of an object (the journal's own reads go through the object).
CValue First(const CScriptFrame& f, const char* object);
// Makes an instance at (0, 0), depth 0.
CValue Make(const CScriptFrame& f, const char* object);
bool Exists(const CScriptFrame& f, const char* object);
// A value as the logs write it: numbers shortest, true/false as 1/0, arrays as [a,b].
std::string T(const CValue& v);
// A number field of the journal.
double J(const CScriptFrame& f, const char* field);
std::string JT(const CScriptFrame& f, const char* field);
CValue Field(const CScriptFrame& f, const CValue& target, const char* field);
void Set(const CScriptFrame& f, const CValue& target, const char* field, const CValue& v);
// Element [i][j] of a grid field of the journal.
CValue Cell(const CScriptFrame& f, const char* field, int i, int j);
// Fills the skill tree table with one tree per entry list: "type,id,x,y,req".
void Trees(const CScriptFrame& f, const std::vector<std::vector<std::string>>& trees);
// The player's bar (bar 0) on obj_skill_ui.
void Bar(const CScriptFrame& f, const std::vector<int>& skills);
std::vector<int> BarOf(const CScriptFrame& f);
// How many logged calls begin with `prefix`.
int Count(const std::vector<std::string>& log, const std::string& prefix);

}  // namespace journal_world
