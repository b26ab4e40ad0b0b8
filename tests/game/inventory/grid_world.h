// The packing grid's test world: a scenario of tests/game/inventory/grid.toml
// whose probe binds stand-ins for the scripts of other parts (each call is
// logged as "name(arg, ...)" and answers what the test set, else undefined),
// lays out the car table for cars 0 to 2, and runs the test's hook once, in
// the End Step of the first frame, after the real obj_inventory Create (for
// the car the test picks) and its first step. Runs are headless and
// repeatable; each test sets a fresh world.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct GridWorld {
  int car = 0;  // CURRENT_CAR before the inventory is made
  std::function<void(const CScriptFrame&)> run;
  std::map<std::string, std::function<CValue(const CScriptFrame&)>> answers;
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call
  std::string console;             // what the run printed
  bool hooked = false;             // the hook is running (the inventory's own first step is over)
};

extern GridWorld* g_gridWorld;

// Runs the world; empty when it ran to its end without an error.
std::string GridWorld_Run(GridWorld& world);
// The calls of one stand-in, in order.
std::vector<std::string> GridWorld_Calls(const GridWorld& world, const std::string& name);

namespace grid_world {

// The inventory's first instance, and the item table, as values.
CValue Inv(const CScriptFrame& f);
CValue Items(const CScriptFrame& f);
// An item id by dev name.
CValue Id(const CScriptFrame& f, const char* dev);
// A cell of a two-level grid field of `owner`.
CValue Cell(const CValue& owner, const CVariableBinding& field, int32_t x, int32_t y);
// The cells of a w x h grid field where it is true, as "x,y x,y ..." (column order).
std::string TrueCells(const CValue& owner, const CVariableBinding& field, int32_t w, int32_t h);
// Empties the held items and recomputes the inventory.
void ClearHeld(const CScriptFrame& f);
// A held entry appended by hand (fields as a save or a reward would write them).
void Put(const CScriptFrame& f, const CValue& owner, const char* dev, int32_t x, int32_t y, bool inTrunk = true,
         bool inEs = false, bool rotated = false);
// A script run with `self` as its calling instance (the scripts that read
// their caller's held items, turn or drag fields).
CValue CallAs(const CScriptFrame& f, const CValue& self, ScriptFunction script,
              std::initializer_list<CValue> args = {});
// A value's text as the engine writes it.
std::string Text(const CScriptFrame& f, const CValue& v);

}  // namespace grid_world
