// The probe of tests/game/inventory/grid.toml and its stand-ins (see grid_world.h).
#include "tests/game/inventory/grid_world.h"

#include <vector>

#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/InventoryNames.h"
#include "game/inventory/InventoryScripts.h"
#include "game/road/RoadKit.h"
#include "tests/game/ScenarioHarness.h"

GridWorld* g_gridWorld = nullptr;

namespace grid_world {

QXL_BUILTIN(game_end);
QXL_VAR(car_inv_base_w);
QXL_VAR(car_inv_base_h);

// Booleans are spelled out here instead of going through the string builtin, so a logged call or a
// compared state reads "true" or "false".
std::string Text(const CScriptFrame& f, const CValue& v) {
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "true" : "false";
  return Game_TextOf(f.Call(fn_string, {v}));
}

CValue StandIn(const CScriptFrame& f, const std::string& name) {
  GridWorld* w = g_gridWorld;
  if (w == nullptr) return CValue();
  std::string call = name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f, f.Arg(i));
  w->calls.push_back(call + ")");
  auto it = w->answers.find(name);
  return it != w->answers.end() ? it->second(f) : CValue();
}

// Each listed name becomes a script that forwards to StandIn with its own name as text, plus a
// binding for the global of that name. The probe's Create expands the same list to assign those
// globals, so one new entry in the list covers both.
#define GRID_STAND_IN(name)                                         \
  QXL_SCRIPT(grid_stand_in_##name) { f.Return(StandIn(f, #name)); } \
  inline CVariableBinding grid_standin_##name{#name};
#define GRID_STAND_INS(X)                                                                                          \
  X(scr_item_discard)                                                                                              \
  X(scr_quest_got)                                                                                                 \
  X(scr_quest_fail)                                                                                                \
  X(scr_quest_get_objectives) X(scr_quest_objective_complete) X(scr_quest_get_id) X(scr_hh_got) X(scr_hh_get_id)   \
      X(scr_steam_achievement_unlock) X(scr_got_trait) X(scr_check_spartan) X(scr_ailment_add) X(scr_ailment_cure) \
          X(scr_upgrade_install) X(input_player_using_gamepad) X(scr_top_close_button_active) X(scr_create_button) \
              X(scr_sfx_play)
GRID_STAND_INS(GRID_STAND_IN)
#undef GRID_STAND_IN

CValue Inv(const CScriptFrame& f) {
  return f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_inventory"), CValue(0)});
}
CValue Items(const CScriptFrame& f) { return Game_ObjectIndex(f, "obj_item_list"); }
CValue Id(const CScriptFrame& f, const char* dev) { return f.Call(qxl_Script_scr_item_get_id, {dev}); }

CValue Cell(const CValue& owner, const CVariableBinding& field, int32_t x, int32_t y) {
  return Var(owner, field)[x][y].Get();
}

std::string TrueCells(const CValue& owner, const CVariableBinding& field, int32_t w, int32_t h) {
  std::string out;
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      if (Cell(owner, field, x, y).Bool())
        out += (out.empty() ? "" : " ") + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return out;
}

void ClearHeld(const CScriptFrame& f) {
  const CValue inv = Inv(f);
  // Only the count is reset. Old fields stay in the arrays until Put, which starts again at index
  // 0, overwrites them.
  Var(inv, var_items) = CValue(0);
  // Through the global name, as every caller outside the grid does.
  f.CallMethod(Global(var_scr_inventory_items_take_space), {inv});
}

void Put(const CScriptFrame& f, const CValue& owner, const char* dev, int32_t x, int32_t y, bool inTrunk, bool inEs,
         bool rotated) {
  // The old count is the new entry's index. Positions are stored unchecked, so a test can place an
  // item at -1, and the occupancy grids stay as they were until the recomputation is called.
  const int32_t n = Var(owner, var_items).Int();
  Var(owner, var_item)[n] = Id(f, dev);
  Var(owner, var_item_x)[n] = CValue(x);
  Var(owner, var_item_y)[n] = CValue(y);
  Var(owner, var_item_charges)[n] = CValue(1);
  Var(owner, var_item_in_trunk)[n] = CValue(inTrunk);
  Var(owner, var_item_in_es)[n] = CValue(inEs);
  Var(owner, var_item_rotated)[n] = CValue(rotated);
  Var(owner, var_item_shake_x)[n] = CValue(0);
  Var(owner, var_item_shake_y)[n] = CValue(0);
  Var(owner, var_item_quest)[n] = CValue(-1);
  Var(owner, var_items) = CValue(n + 1);
}

CValue CallAs(const CScriptFrame&, const CValue& self, ScriptFunction script, std::initializer_list<CValue> args) {
  // These pointers refer to the caller's initializer list, which lives until the call returns; the
  // vector owns no values.
  std::vector<RValue*> pointers;
  for (const CValue& a : args) pointers.push_back(const_cast<RValue*>(&a.v));
  CValue result;
  CInstance* instance = Instance_Find(self.Int());
  script(instance, instance, &result.v, int32_t(pointers.size()), pointers.data());
  return result;
}

// The car table's inventory columns: sizes of cars 0, 1 and 2.
const int32_t kCarSizes[3][2] = {{9, 9}, {8, 9}, {9, 7}};

// The road controller's Create asks for these before the probe exists; this game answers none.
QXL_SCRIPT(grid_no_answer) {}
QXL_EVENT(obj_probe_grid_services, Create, 0) {
  for (const CVariableBinding* name :
       {&rcall_scr_rc_calc_money, &rcall_scr_hh_get_sprite, &rcall_scr_hh_get_portrait}) {
    Global(*name) = CValue::Method(&qxl_Script_grid_no_answer, nullptr);
  }
}

QXL_EVENT(obj_probe_grid, Create, 0) {
#define GRID_BIND(name) Global(grid_standin_##name) = CValue::Method(&qxl_Script_grid_stand_in_##name, nullptr);
  GRID_STAND_INS(GRID_BIND)
#undef GRID_BIND
  for (const CVariableBinding* flag : {&var_LOST_FOCUS, &var_STREAMER_MODE, &var_DEBUG_COMMANDS, &var_IS_LOADING}) {
    Global(*flag) = CValue(false);
  }
  GridWorld* w = g_gridWorld;
  // Set here because the inventory reads the car when it is created.
  Global(var_CURRENT_CAR) = CValue(w != nullptr ? w->car : 0);
  const CValue cars = Game_ObjectIndex(f, "obj_car_list");
  for (int32_t c = 0; c < 3; ++c) {
    f.Of(cars, var_car_inv_base_w)[c] = CValue(kCarSizes[c][0]);
    f.Of(cars, var_car_inv_base_h)[c] = CValue(kCarSizes[c][1]);
    f.Of(cars, var_car_inv_background)[c] = f.Call(fn_asset_get_index, {"spr_car_bg_test"});
  }
}

// A calendar and a quest list holding only what the test writes: the real
// Creates read the run record and the quest table, which this world has not.
QXL_EVENT(obj_grid_calendar, Create, 0) {}
QXL_EVENT(obj_grid_calendar, CleanUp, 0) {}
QXL_EVENT(obj_grid_quest_list, Create, 0) {}

QXL_EVENT(obj_probe_grid, Step, 2) {
  GridWorld* w = g_gridWorld;
  if (w != nullptr && w->run) {
    // Set before the hook starts, so an answer can tell start-up calls from those the hook causes.
    w->hooked = true;
    w->run(f);
  }
  // Outside the condition, so a world without a hook also ends.
  f.Call(fn_game_end);
}

}  // namespace grid_world

std::string GridWorld_Run(GridWorld& world) {
  g_gridWorld = &world;
  const ScenarioResult r = Scenario_Run("tests/game/inventory/grid_world.scenario");
  g_gridWorld = nullptr;
  // Copied before the error checks, so a failed run still leaves its output for the test.
  world.console = r.console;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

std::vector<std::string> GridWorld_Calls(const GridWorld& world, const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& c : world.calls) {
    // Including the bracket demands the full name: "scr_quest_get" does not match
    // "scr_quest_get_id(2)".
    if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
  }
  return out;
}
