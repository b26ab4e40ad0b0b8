// The explore test world: a game of tests/game/explore/explore.toml whose
// probe runs a test's body once, in its first Begin Step. The explore view,
// its props and the exploration table (tests/game/explore/tables) are the
// game's own; the stats, road and social objects are bare children with
// empty events whose fields a body sets. Every other part's script the
// explore files call by name is a stand-in: its calls are logged in order,
// its answer is the test's. A body drives the view's events itself.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"

struct ExploreWorld {
  std::function<void(const CScriptFrame&)> body;
  // Another scenario of the same manifest (its frames and screens), and what
  // runs in each later step (numbered from 2); without one the run ends
  // after the body.
  std::string scenario = "tests/game/explore/explore_world.scenario";
  std::function<void(const CScriptFrame&, int)> later;
  std::map<std::string, std::string> screens;  // PNG bytes of the scenario's screen saves
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call
  std::string console;             // what the run printed
};

// Runs the world once; empty when it ran.
std::string ExploreWorld_Run(ExploreWorld& world);
// The stand-in calls of one name, in order.
std::vector<std::string> ExploreWorld_Calls(const ExploreWorld& world, const std::string& name);

CValue Xw_Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0);
void Xw_Set(const CScriptFrame& f, const CValue& o, const char* name, const CValue& v);
CValue Xw_Get(const CScriptFrame& f, const CValue& o, const char* name);
// Element i (and j) of a variable; undefined past the end.
CValue Xw_At(const CScriptFrame& f, const CValue& o, const char* name, int i);
CValue Xw_At(const CScriptFrame& f, const CValue& o, const char* name, int i, int j);
CValue Xw_Array(const CScriptFrame& f, std::initializer_list<CValue> values);
// A value as text (numbers in shortest form).
std::string Xw_Text(const CScriptFrame& f, const CValue& v);
// A script or an event run with `o` as self.
CValue Xw_CallAs(const CScriptFrame& f, const CValue& o, ScriptFunction script, CArgs args = {});
void Xw_Event(const CScriptFrame& f, const CValue& o, void (*event)(CInstance*, CInstance*));
// How many instances of an object exist.
int Xw_Count(const CScriptFrame& f, const char* object);

// The drawing built-ins the explore view calls, swapped for recorders while
// alive: each call becomes one line of `lines` ("vertex_submit(buffer, tex 1901.0)",
// "matrix_set(2, at 0,0,16)"); textures read as "tex <sprite>.<frame>".
class CXwDrawLog {
 public:
  CXwDrawLog();
  ~CXwDrawLog();
  CXwDrawLog(const CXwDrawLog&) = delete;
  CXwDrawLog& operator=(const CXwDrawLog&) = delete;
  std::vector<std::string> lines;
};
