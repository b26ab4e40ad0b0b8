// The inventory screen's drawing per frame with a full car: the panel
// (cells, seats and passengers), the held items and their threat patterns,
// for car 0 with 60 held items (40 in the trunk, 20 in the outside area)
// and two open shops of 12 items each, on the real obj_inventory run by the
// real runner through the scenario harness on the recording device. Each
// benchmark iteration runs the scenario once; its probe times 200 calls in
// the End Step and reports the median call and its time per item.
// Target: the three together under 5% of a 60 fps frame (835 us).
// Recorded (RelWithDebInfo, a loaded machine): see the closing figures of
// the change that added it; per item the items' drawing dominates.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/inventory/ScreenNames.h"
#include "game/road/RoadKit.h"
#include "tests/game/ScenarioHarness.h"

namespace {

// The road controller's Create asks for these before the bench's objects exist; this game answers none.
QXL_SCRIPT(bench_screen_no_answer) {}
QXL_SCRIPT(bench_screen_white) { f.Return(CValue(16777215)); }
QXL_EVENT(obj_bench_screen_services, Create, 0) {
  for (const CVariableBinding* name :
       {&rcall_scr_rc_calc_money, &rcall_scr_hh_get_sprite, &rcall_scr_hh_get_portrait}) {
    Global(*name) = CValue::Method(&qxl_Script_bench_screen_no_answer, nullptr);
  }
  // The quest log's colour reads a calendar this world has none of.
  Global(iscall_scr_quest_get_color) = CValue::Method(&qxl_Script_bench_screen_white, nullptr);
}

using Clock = std::chrono::steady_clock;

QXL_BUILTIN(game_end);
QXL_VAR(car_inv_base_w);
QXL_VAR(car_inv_base_h);

enum class Work { Panel, Items, Patterns };
Work g_work = Work::Panel;
std::vector<double> g_calls;  // seconds per call
constexpr int32_t kCarItems = 60, kShopItems = 12;

void Fill(const CScriptFrame& f, const CValue& owner, int32_t count, bool car) {
  const char* const kinds[] = {"pebble", "duct_tape", "flare_gun", "gum", "tonic", "tow_bar"};
  for (int32_t i = 0; i < count; ++i) {
    const bool outside = car && i >= 40;
    Var(owner, var_item)[i] = f.Call(qxl_Script_scr_item_get_id, {kinds[i % 6]});
    Var(owner, var_item_x)[i] = CValue(i % 4);
    Var(owner, var_item_y)[i] = CValue((i / 4) % 9);
    Var(owner, var_item_charges)[i] = CValue(1);
    Var(owner, var_item_in_trunk)[i] = CValue(!outside);
    Var(owner, var_item_in_es)[i] = CValue(false);
    Var(owner, var_item_rotated)[i] = CValue(i % 3 == 0);
    Var(owner, var_item_shake_x)[i] = CValue(0);
    Var(owner, var_item_shake_y)[i] = CValue(0);
    Var(owner, var_item_quest)[i] = CValue(i % 10 == 0 ? 1 : -1);
  }
  Var(owner, var_items) = CValue(count);
}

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
                                                               {&isv_shoplifting, CValue(true)}}) {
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

QXL_EVENT(obj_bench_screen, Create, 0) {
  for (const CVariableBinding* flag : {&var_LOST_FOCUS, &var_STREAMER_MODE, &var_DEBUG_COMMANDS, &var_IS_LOADING}) {
    Global(*flag) = CValue(false);
  }
  Global(var_CURRENT_CAR) = CValue(0);
  Global(var_MX) = CValue(200);
  Global(var_MY) = CValue(100);
  Global(var_MENU_COL) = CValue(1448724);
  f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_mode) = CValue("road");
  for (int32_t k = 0; k < 4; ++k) f.Of(Game_ObjectIndex(f, "obj_social_ui"), gv_slot_blocked)[k] = CValue(false);
  const CValue cars = Game_ObjectIndex(f, "obj_car_list");
  f.Of(cars, var_car_inv_base_w)[0] = CValue(9);
  f.Of(cars, var_car_inv_base_h)[0] = CValue(9);
  f.Of(cars, var_car_inv_background)[0] = f.Call(fn_asset_get_index, {"spr_car_bg_test"});
}

QXL_EVENT(obj_bench_screen, Step, 2) {
  const CValue inv = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_inventory"), CValue(0)});
  if (!g_calls.empty() || !f.Call(fn_instance_exists, {inv}).Bool()) return;
  Var(inv, var_active) = CValue(true);
  Fill(f, inv, kCarItems, true);
  f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
  const CValue shops[] = {Shop(f, 300), Shop(f, 400)};
  Var(inv, var_holding_item) = CValue(5);  // a drag: the shops show their overlays
  Var(inv, var_holding_item_offset_x) = CValue(0);
  Var(inv, var_holding_item_offset_y) = CValue(0);
  CInstance* self = Instance_Find(CValue(inv).Int());
  auto as = [&](ScriptFunction script, std::initializer_list<CValue> args) {
    std::vector<RValue*> pointers;
    for (const CValue& a : args) pointers.push_back(const_cast<RValue*>(&a.v));
    CValue result;
    script(self, self, &result.v, int32_t(pointers.size()), pointers.data());
  };
  for (int32_t i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    if (g_work == Work::Panel) {
      as(&qxl_Script_scr_draw_inventory, {inv, Var(inv, var_inv_x).Get(), Var(inv, var_inv_y).Get()});
      for (const CValue& shop : shops) as(&qxl_Script_scr_draw_inventory, {shop, CValue(300), CValue(40)});
    }
    if (g_work == Work::Items) as(&qxl_Script_scr_draw_items, {});
    if (g_work == Work::Patterns) as(&qxl_Script_scr_draw_items_only_patterns, {});
    g_calls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  f.Call(fn_game_end);
}

void RunCalls(benchmark::State& state, Work work) {
  Game_Register();
  g_work = work;
  const double median = Bench_RunMedian(
      state, [] { return Scenario_Failure(Scenario_Run("bench/inventory_screen/screen.scenario")); }, &g_calls, 200);
  Bench_ReportMedian(state, "call_us", median);
  state.counters["ns_per_item"] = median * 1e9 / (kCarItems + 2 * kShopItems);
}

void BM_DrawInventory(benchmark::State& state) { RunCalls(state, Work::Panel); }
void BM_DrawItems(benchmark::State& state) { RunCalls(state, Work::Items); }
void BM_DrawItemsOnlyPatterns(benchmark::State& state) { RunCalls(state, Work::Patterns); }
BENCHMARK(BM_DrawInventory)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawItems)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawItemsOnlyPatterns)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
