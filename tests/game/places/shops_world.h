// The shops' test world: the places' world (tests/game/places/places_world.h)
// on tests/game/places/shops_world.scenario, whose manifest adds the loadout
// table, the destination list, the test room's menu, a bare inventory and a
// bare input controller,
// with its own item table. Scripts of other parts that the places' world
// does not stand in for get logged stand-ins here (ShopsWorld_BindStandIns).
#pragma once

#include <functional>
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "tests/game/places/places_world.h"

// Runs the world for `frames` steps; `at(f, n)` after each step from the third.
std::string ShopsWorld_Run(StatsWorld& world, int frames, std::function<void(const CScriptFrame&, int)> at);
// Binds the logged stand-ins below (answered from the world's answers) and the
// real item lookup; call it from the world's `create` hook.
void ShopsWorld_BindStandIns();

#define SHOPS_STAND_INS(X)  \
  X(scr_cc_loadout_get_id)  \
  X(scr_create_quest_board) \
  X(scr_create_explore)     \
  X(scr_junkyard_create)    \
  X(scr_create_event) X(scr_event_get_id) X(scr_trigger_item_sold) X(scr_quest_fail) X(scr_item_discard)

namespace shops_world {

// An item id by dev name, from the real item table.
CValue Item(const CScriptFrame& f, const char* dev);
// Stock of a holder as "dev@x,y" entries in slot order.
std::string Stock(const CScriptFrame& f, const CValue& holder);
// An array value of item ids by dev name.
CValue Pool(const CScriptFrame& f, std::initializer_list<const char*> devs);

}  // namespace shops_world
