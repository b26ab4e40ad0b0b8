// The inventory's whole Draw End per frame: 60 held items (40 in the trunk,
// 20 in the outside area), the outside area shown (its three mask surfaces
// redrawn each call, every fourth cell hovered) and one open shop of 12
// items, on the real obj_inventory run by the real runner through the
// scenario harness on the recording device. The interface bracket and the
// top-bar test stand in (this world has no compositor). Each iteration runs
// the scenario once; its probe times 200 calls of the event in the End Step
// and reports the median call.
// Target: under 6% of a 60 fps frame (1002 us).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/RewardScripts.h"
#include "game/inventory/ScreenNames.h"
#include "game/road/RoadKit.h"
#include "tests/game/ScenarioHarness.h"

namespace {

QXL_SCRIPT(bench_draw_end_no_answer) {}
QXL_SCRIPT(bench_draw_end_white) { f.Return(CValue(16777215)); }
inline CVariableBinding bench_gui_begin{"scr_draw_gui_begin"};
inline CVariableBinding bench_gui_end{"scr_draw_gui_end"};
inline CVariableBinding bench_divider{"scr_ui_draw_divider"};
// Each name is a global holding a callable. Putting a method over the stub there sends callers
// that go through the global to a function that draws nothing and returns no result, so those
// costs stay out of the measured event.
QXL_EVENT(obj_bench_draw_end_services, Create, 0) {
  for (const CVariableBinding* name :
       {&rcall_scr_rc_calc_money, &rcall_scr_hh_get_sprite, &rcall_scr_hh_get_portrait, &bench_gui_begin,
        &bench_gui_end, &bench_divider, &var_scr_top_close_button_active}) {
    Global(*name) = CValue::Method(&qxl_Script_bench_draw_end_no_answer, nullptr);
  }
  // This one needs a real result because its caller uses it as a colour: 16777215 is 0xFFFFFF,
  // white.
  Global(iscall_scr_quest_get_color) = CValue::Method(&qxl_Script_bench_draw_end_white, nullptr);
}

using Clock = std::chrono::steady_clock;

QXL_BUILTIN(game_end);
QXL_VAR(car_inv_base_w);
QXL_VAR(car_inv_base_h);

// Filled by the End Step probe and read by the benchmark function. It also marks the probe as
// done: while it holds anything the probe returns at once, so it must be empty when a scenario run
// starts.
std::vector<double> g_calls;  // seconds per call
constexpr int32_t kCarItems = 60, kShopItems = 12;

// Writes `count` items into the owner's parallel arrays, where index i is the same item in each.
// With `car` set, items from 40 on go to the outside area; a shop passes false and has none there.
void Fill(const CScriptFrame& f, const CValue& owner, int32_t count, bool car) {
  const char* const kinds[] = {"pebble", "duct_tape", "flare_gun", "gum", "tonic", "tow_bar"};
  for (int32_t i = 0; i < count; ++i) {
    const bool outside = car && i >= 40;
    Var(owner, var_item)[i] = f.Call(qxl_Script_scr_item_get_id, {kinds[i % 6]});
    // Outside items stand three cells apart, five to a row: item 47 gets x = 7 % 5 * 3 = 6 and y =
    // 7 / 5 * 3 = 3. The others fill four columns and wrap after nine rows, so item 39 gets x 3, y
    // 0, the same cell as item 3.
    Var(owner, var_item_x)[i] = CValue(outside ? (i - 40) % 5 * 3 : i % 4);
    Var(owner, var_item_y)[i] = CValue(outside ? (i - 40) / 5 * 3 : (i / 4) % 9);
    Var(owner, var_item_charges)[i] = CValue(1);
    Var(owner, var_item_in_trunk)[i] = CValue(!outside);
    Var(owner, var_item_in_es)[i] = CValue(false);
    // Six kinds repeat, so every third item is always a pebble or a gum; the other four kinds are
    // never rotated.
    Var(owner, var_item_rotated)[i] = CValue(i % 3 == 0);
    Var(owner, var_item_shake_x)[i] = CValue(0);
    Var(owner, var_item_shake_y)[i] = CValue(0);
    Var(owner, var_item_quest)[i] = CValue(-1);
  }
  Var(owner, var_items) = CValue(count);
}

// The fields are written after the instance is created, so they replace whatever its Create event
// left in them.
CValue Shop(const CScriptFrame& f, double x) {
  const CValue shop = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_shop")});
  for (const auto& [field, value] :
       std::vector<std::pair<const CVariableBinding*, CValue>>{{&var_active, CValue(true)},
                                                               {&var_w, CValue(4)},
                                                               {&var_h, CValue(4)},
                                                               {&var_grid_size, CValue(16)},
                                                               {&var_inv_x, CValue(x)},
                                                               {&var_inv_y, CValue(40)},
                                                               {&var_holding_item, CValue(-1)},
                                                               {&var_hovering_item, CValue(-1)},
                                                               {&var_mode, CValue("normal")},
                                                               {&var_shop_type, CValue("general")},
                                                               {&isv_shoplifting, CValue(false)}}) {
    Var(shop, *field) = value;
  }
  for (int32_t i = 0; i < 4; ++i) {
    for (int32_t j = 0; j < 4; ++j) {
      Var(shop, var_slot_empty)[i][j] = CValue(false);
      Var(shop, var_slot_disabled)[i][j] = CValue(false);
      Var(shop, var_slot_hover)[i][j] = CValue(false);
      Var(shop, isv_slot_hover_col)[i][j] = CValue(255);
      Var(shop, isv_slot_hover_alpha)[i][j] = CValue(0.1);
    }
  }
  Fill(f, shop, kShopItems, false);
  return shop;
}

QXL_EVENT(obj_bench_draw_end, Create, 0) {
  for (const CVariableBinding* flag : {&var_LOST_FOCUS, &var_STREAMER_MODE, &var_DEBUG_COMMANDS, &var_IS_LOADING}) {
    Global(*flag) = CValue(false);
  }
  Global(var_CURRENT_CAR) = CValue(0);
  Global(var_MX) = CValue(200);
  Global(var_MY) = CValue(100);
  Global(var_MENU_COL) = CValue(1448724);
  f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_mode) = CValue("road");
  for (int32_t k = 0; k < 4; ++k) f.Of(Game_ObjectIndex(f, "obj_social_ui"), gv_slot_blocked)[k] = CValue(false);
  // Entry 0 is enough because CURRENT_CAR is 0. The nine rows match the wrap in Fill.
  const CValue cars = Game_ObjectIndex(f, "obj_car_list");
  f.Of(cars, var_car_inv_base_w)[0] = CValue(9);
  f.Of(cars, var_car_inv_base_h)[0] = CValue(9);
  f.Of(cars, var_car_inv_background)[0] = f.Call(fn_asset_get_index, {"spr_car_bg_test"});
}

QXL_EVENT(obj_bench_draw_end, Step, 2) {
  const CValue inv = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_inventory"), CValue(0)});
  // Sets up and measures once per run, and only when an inventory instance exists to be found.
  if (!g_calls.empty() || !f.Call(fn_instance_exists, {inv}).Bool()) return;
  Var(inv, var_active) = CValue(true);
  Var(inv, var_mode) = CValue("normal");
  Fill(f, inv, kCarItems, true);
  // Has to follow Fill, since it works from the items just written.
  f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
  Var(inv, var_active_shop) = Shop(f, 300);
  Var(inv, var_outside_grid_active) = CValue(true);
  Var(inv, var_outside_grid_available) = CValue(true);
  for (int32_t i = 0; i < 15; ++i) {
    // The hovered cells form diagonals: for i = 1 they are j = 3, 7 and 11.
    for (int32_t j = 0; j < 13; ++j) Var(inv, var_outside_grid_hover)[i][j] = CValue((i + j) % 4 == 0);
  }
  // Looked up once, before the clock starts, so the timed span holds only the event's own code,
  // called directly with the instance as both self and other.
  CInstance* self = Instance_Find(CValue(inv).Int());
  for (int32_t i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    qxl_Object_obj_inventory_Draw_73(self, self);
    g_calls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  // Events still to run in this frame find the inventory inactive.
  Var(inv, var_active) = CValue(false);
  f.Call(fn_game_end);
}

void BM_InventoryDrawEnd(benchmark::State& state) {
  Game_Register();
  const double median = Bench_RunMedian(
      state, [] { return Scenario_Failure(Scenario_Run("bench/inventory_draw_end/draw_end.scenario")); }, &g_calls,
      200);
  Bench_ReportMedian(state, "call_us", median);
}
// Manual time keeps the scenario's start-up and setup out of the reported figure, and the fixed
// count limits the benchmark to three scenario runs.
BENCHMARK(BM_InventoryDrawEnd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
