// The trigger hooks' test world: tests/game/events/hooks/hooks.toml, whose probe
// binds a stand-in for every script of another part the hooks and the
// road-event start call (each call is logged; answers come from the world's
// sets and maps), then runs the test's body in its first step and ends the game.
// Dev-name look-ups answer ids from 1000 up, logged back as "@name"; the
// run's ailments and traits follow the stand-ins' adds and cures.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct HooksWorld {
  std::function<void(const CScriptFrame&)> body;  // in the probe's first step
  std::set<std::string> traits, perks, ailments, upgrades, items, quests, riders, trees, tags;
  std::set<std::string> missing;       // dev names every look-up answers -1 for
  std::set<std::string> queuedTraits;  // traits whose gain is only queued
  bool night = false;
  // Answers of scr_percent_chance: the n of each call decides (default: true).
  std::function<bool(double)> chance;
  // Answers of other stand-ins by name (undefined when absent).
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::vector<std::string> calls;  // every stand-in call, "name(arg, arg)"
  std::string console, error;
};

extern HooksWorld* g_hooksWorld;

// Runs the world; empty when it ran to its end.
std::string HooksWorld_Run(HooksWorld& world);

// The logged calls whose text starts with one of the prefixes (comma
// separated), joined by "; ", from call `from` on.
std::string HooksWorld_Calls(const HooksWorld& world, const std::string& prefixes, size_t from = 0);

// A value as the log writes it (numbers shortest, look-up ids as "@name").
std::string HooksWorld_Text(const CScriptFrame& f, const CValue& v);
// The id the look-ups answer for a dev name.
CValue HooksWorld_Id(const std::string& dev);

// Helpers of the bodies: an object's first instance (noone when none), a
// variable of an instance (or of an object's first) read and written by
// name, an instance made at depth 0, every instance destroyed.
CValue HooksWorld_Obj(const CScriptFrame& f, const char* object);
CValue HooksWorld_Get(const CScriptFrame& f, const CValue& target, const char* variable);
void HooksWorld_Set(const CScriptFrame& f, const CValue& target, const char* variable, const CValue& value);
CValue HooksWorld_Get(const CScriptFrame& f, const char* object, const char* variable);
void HooksWorld_Set(const CScriptFrame& f, const char* object, const char* variable, const CValue& value);
CValue HooksWorld_Make(const CScriptFrame& f, const char* object);
void HooksWorld_DestroyAll(const CScriptFrame& f, const char* object);
int HooksWorld_Count(const CScriptFrame& f, const char* object);
// An array of numbers, texts or flags ("true"/"false") from a list.
CValue HooksWorld_Array(const CScriptFrame& f, std::initializer_list<CValue> items);
