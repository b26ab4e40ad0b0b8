// The creation screen's and the options screen's test world: a scenario of
// cc.toml whose probe (persistent, room 0) silences the objects the screens
// read, goes to the start room and there makes them, writes the test's
// tables into the save area, makes the real table object and then, unless
// told not to, the creation screen. Every script of another part the
// screens call is a stand-in bound to its global name: it logs
// "name(arg,arg)" and answers from the world's state (unlocks, the scripted
// pointer, keys and verbs) or from the test's `answer`. While `recording`
// is set the drawing built-ins and draw stand-ins are logged into `draws`.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct CcWorld {
  // After the world's objects are made, before the table object and the screen.
  std::function<void(const CScriptFrame&)> setup;
  // Frame n (1 = the first in the start room): `before` ahead of the screens'
  // Step (input is cleared just before it), `after` once their Step ran.
  std::function<void(const CScriptFrame&, int n)> before;
  std::function<void(const CScriptFrame&, int n)> after;
  std::function<CValue(const std::string& name, const CScriptFrame& f)> answer;
  int frames = 1;
  int room = 3;            // the start room
  bool makeScreen = true;  // make obj_character_creation after the set-up
  bool recording = false;
  // The scenario file run (the recording device's by default).
  std::string scenario = "tests/game/character_creation/cc_world.scenario";
  // Save-area tables, written before obj_cc_list reads them (file name -> text).
  std::map<std::string, std::string> tables;

  double mx = -100, my = -100;
  bool lpress = false, lheld = false, wheelDown = false, wheelUp = false;
  std::set<std::string> pressed, repeat;
  std::set<int> keys;
  bool gamepad = false;
  bool tutorial = false;
  std::set<std::string> unlocks;        // ending unlocks earned
  std::map<std::string, int> traitIds;  // the trait table's dev names
  std::map<std::string, int> itemIds;   // the item table's dev names

  std::vector<std::string> calls;
  std::vector<std::string> draws;
  std::string console;
  std::map<std::string, std::string> screens;  // PNG bytes of the scenario's screen saves
};

// Runs the world; empty when it ran to its end.
std::string CcWorld_Run(CcWorld& world);

namespace cc_world {

CValue Obj(const CScriptFrame& f, const char* object);
CValue First(const CScriptFrame& f, const char* object);
CValue Make(const CScriptFrame& f, const char* object);
bool Exists(const CScriptFrame& f, const char* object);
std::string T(const CValue& v);
CValue Field(const CScriptFrame& f, const CValue& target, const char* field);
void Set(const CScriptFrame& f, const CValue& target, const char* field, const CValue& v);
// A field of the creation screen, and the text of one.
CValue Cc(const CScriptFrame& f, const char* field);
std::string CcT(const CScriptFrame& f, const char* field);
void CcSet(const CScriptFrame& f, const char* field, const CValue& v);
CValue Array(const CScriptFrame& f, std::initializer_list<double> values);
// Logged lines that begin with `prefix`.
std::vector<std::string> Lines(const std::vector<std::string>& log, const std::string& prefix);

}  // namespace cc_world
