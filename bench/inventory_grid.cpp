// The packing grid's per-frame work with a full car: the occupancy
// recomputation and the compaction of the held items (the inventory's, and a
// shop's, which compacts every step), with 60 held items (40 in the trunk,
// 20 on the roof racks and the tire holder), a full glovebox and all five
// extra spaces installed, on the real obj_inventory run by the real runner
// through the scenario harness. Each benchmark iteration runs the scenario
// once; its probe times 200 calls and reports the median call.
// Target: each under 2% of a 60 fps frame (334 us).
// Recorded (RelWithDebInfo, a loaded machine): recomputation 204-259 us
// (1.2-1.5%), the inventory's compaction 130-136 us (0.8%), a shop's 90 us
// (0.55%); the recomputation's time is mostly its per-cell writes (about
// 900 cells over the trunk, outside, extra-space and glovebox grids).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/GridKit.h"
#include "game/road/RoadKit.h"
#include "tests/game/ScenarioHarness.h"

namespace {

// The road controller's Create asks for these before the bench's objects exist; this game answers none.
QXL_SCRIPT(bench_grid_no_answer) {}
QXL_EVENT(obj_bench_grid_services, Create, 0) {
  for (const CVariableBinding* name :
       {&rcall_scr_rc_calc_money, &rcall_scr_hh_get_sprite, &rcall_scr_hh_get_portrait}) {
    Global(*name) = CValue::Method(&qxl_Script_bench_grid_no_answer, nullptr);
  }
}

using Clock = std::chrono::steady_clock;

QXL_BUILTIN(game_end);
QXL_VAR(car_inv_base_w);
QXL_VAR(car_inv_base_h);

enum class Work { TakeSpace, UpdateItems, ShopUpdateItems };
Work g_work = Work::TakeSpace;
std::vector<double> g_calls;  // seconds per call

void Fill(const CScriptFrame& f, const CValue& owner, bool shop) {
  const char* const trunk[] = {"pebble", "plank", "lamp", "pole", "crate", "gum", "spare_tire", "sunglasses"};
  Var(owner, var_items) = CValue(0);
  for (int32_t i = 0; i < 60; ++i) {
    const bool es = !shop && i >= 40;
    const char* dev = es ? (i % 2 ? "pebble" : "plank") : trunk[i % 8];
    Var(owner, var_item)[i] = f.Call(qxl_Script_scr_item_get_id, {dev});
    Var(owner, var_item_x)[i] = CValue(es ? 4 + (i % 6) : i % 8);
    Var(owner, var_item_y)[i] = CValue(es ? 3 + (i % 8) : (i / 8) % 9);
    Var(owner, var_item_charges)[i] = CValue(1);
    Var(owner, var_item_in_trunk)[i] = CValue(true);
    Var(owner, var_item_in_es)[i] = CValue(es);
    Var(owner, var_item_rotated)[i] = CValue(i % 3 == 0);
    Var(owner, var_item_shake_x)[i] = CValue(0);
    Var(owner, var_item_shake_y)[i] = CValue(0);
    Var(owner, var_item_quest)[i] = CValue(-1);
  }
  Var(owner, var_items) = CValue(60);
}

QXL_EVENT(obj_bench_grid, Create, 0) {
  for (const CVariableBinding* flag : {&var_LOST_FOCUS, &var_STREAMER_MODE, &var_DEBUG_COMMANDS, &var_IS_LOADING}) {
    Global(*flag) = CValue(false);
  }
  Global(var_CURRENT_CAR) = CValue(0);
  const CValue cars = Game_ObjectIndex(f, "obj_car_list");
  f.Of(cars, var_car_inv_base_w)[0] = CValue(9);
  f.Of(cars, var_car_inv_base_h)[0] = CValue(9);
  f.Of(cars, var_car_inv_background)[0] = f.Call(fn_asset_get_index, {"spr_car_bg_test"});
}

QXL_EVENT(obj_bench_grid, Step, 2) {
  const CValue inv = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_inventory"), CValue(0)});
  for (int32_t k = 0; k < 5; ++k) Var(inv, var_extra_space_active)[k] = CValue(true);
  f.Call(qxl_Script_scr_inventory_extra_space_enable_space);
  for (int32_t g = 0; g < 4; ++g) {
    Var(inv, var_gb_item)[g] = f.Call(qxl_Script_scr_item_get_id, {g % 2 ? "duct_tape" : "road_atlas"});
    Var(inv, var_gb_item_x)[g] = CValue(g);
    Var(inv, var_gb_item_y)[g] = CValue(0);
    Var(inv, var_gb_item_charges)[g] = CValue(1);
    Var(inv, var_gb_item_quest)[g] = CValue(-1);
    Var(inv, var_gb_item_in_gb)[g] = CValue(true);
  }
  Var(inv, var_gb_items) = CValue(4);
  CValue owner = inv;
  if (g_work == Work::ShopUpdateItems) {
    owner = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_shop")});
  }
  Fill(f, owner, g_work == Work::ShopUpdateItems);
  const CValue holder = g_work == Work::ShopUpdateItems ? owner : Game_ObjectIndex(f, "obj_inventory");
  ScriptFunction script =
      g_work == Work::TakeSpace ? &qxl_Script_scr_inventory_items_take_space : &qxl_Script_scr_inventory_update_items;
  for (int32_t i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    f.Call(script, {holder});
    g_calls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  // The world fell apart: nothing was kept, or the inventory's glovebox is not full.
  const bool full = g_work == Work::ShopUpdateItems || Var(inv, var_gb_full).Bool();
  if (Var(owner, var_items).Int() != 60 || !full) g_calls.clear();
  f.Call(fn_game_end);
}

void RunCalls(benchmark::State& state, Work work) {
  Game_Register();
  g_work = work;
  const double median = Bench_RunMedian(
      state, [] { return Scenario_Failure(Scenario_Run("bench/inventory_grid/grid.scenario")); }, &g_calls, 200);
  Bench_ReportMedian(state, "call_us", median);
}

void BM_ItemsTakeSpace(benchmark::State& state) { RunCalls(state, Work::TakeSpace); }
void BM_UpdateItems(benchmark::State& state) { RunCalls(state, Work::UpdateItems); }
void BM_ShopUpdateItems(benchmark::State& state) { RunCalls(state, Work::ShopUpdateItems); }
BENCHMARK(BM_ItemsTakeSpace)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateItems)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShopUpdateItems)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
