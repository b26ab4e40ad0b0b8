// The restore test world: a scenario of tests/game/loading/restore.toml
// whose probe runs a test's body once, in its first Begin Step. Every
// object a writer or loader reads is a bare child of the real object (empty
// events), except the shop, the work screen and the road dog, which are the
// game's own. Stand-ins answer for the other parts' scripts by their global
// names (calls logged in order, answers the test's), unless named in `real`.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct RestoreWorld {
  std::function<void(const CScriptFrame&)> body;
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::set<std::string> real;      // names that keep the game's own script
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call
  std::string console;             // what the run printed
};

// Runs the world once; empty when it ran.
std::string RestoreWorld_Run(RestoreWorld& world);

// The stand-in calls of one name, in order.
std::vector<std::string> RestoreWorld_Calls(const RestoreWorld& world, const std::string& name);
size_t RestoreWorld_Lines(const RestoreWorld& world, const std::string& text);

// Instances and their variables by name.
CValue Rw_Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0);
void Rw_Set(const CScriptFrame& f, const CValue& o, const char* name, const CValue& v);
CValue Rw_Get(const CScriptFrame& f, const CValue& o, const char* name);
// Element i (and j) of a variable; undefined past the end.
CValue Rw_At(const CScriptFrame& f, const CValue& o, const char* name, int i);
CValue Rw_At(const CScriptFrame& f, const CValue& o, const char* name, int i, int j);
CValue Rw_Array(const CScriptFrame& f, std::initializer_list<CValue> values);
void Rw_Destroy(const CScriptFrame& f, const CValue& o);
// A value as text (numbers in shortest form).
std::string Rw_Text(const CScriptFrame& f, const CValue& v);
// The run save's INI: opened empty or from a text, and its text at close.
void Rw_Open(const CScriptFrame& f, const std::string& text = "");
std::string Rw_Close(const CScriptFrame& f);
// Each key=value line of one section of an INI text, in order (quotes dropped).
std::vector<std::string> Rw_Section(const std::string& text, const std::string& section);
