// One inventory Step with 60 held items (40 in the trunk, 20 in the outside
// area) and the pointer over a trunk item, on the real obj_inventory run by
// the real runner through the scenario harness on the recording device. The
// other parts' scripts the step calls by name (clicks, tooltip, prompts)
// answer nothing here. Each iteration runs the scenario once; its probe
// times 200 steps in the End Step and reports the median step.
// Target: under 1% of a 60 fps frame (167 us).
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

// Sets no result, so a caller gets only the runner's default answer and the time measured stays
// that of the step itself.
QXL_SCRIPT(bench_step_no_answer) {}
// 16777215 is 0xFFFFFF, white, so a caller that needs a colour gets a usable number.
QXL_SCRIPT(bench_step_white) { f.Return(CValue(16777215)); }
inline CVariableBinding bench_names[] = {
    CVariableBinding("scr_input_lclick"),          CVariableBinding("scr_input_lclick_pressed"),
    CVariableBinding("scr_input_lclick_released"), CVariableBinding("scr_input_rclick_pressed"),
    CVariableBinding("scr_tooltip_show"),          CVariableBinding("scr_tooltip_hide"),
    CVariableBinding("input_check_pressed"),       CVariableBinding("scr_dark_screen_left"),
    CVariableBinding("input_player_using_gamepad")};
// Fills the global variables through which the step calls other scripts by name; they must hold
// methods before the first timed call.
QXL_EVENT(obj_bench_step_services, Create, 0) {
  for (const CVariableBinding* name : {&rcall_scr_rc_calc_money, &rcall_scr_hh_get_sprite, &rcall_scr_hh_get_portrait,
                                       &var_scr_top_close_button_active}) {
    Global(*name) = CValue::Method(&qxl_Script_bench_step_no_answer, nullptr);
  }
  for (const CVariableBinding& name : bench_names)
    Global(name) = CValue::Method(&qxl_Script_bench_step_no_answer, nullptr);
  // Kept apart from the loops above because this call has to answer with a number.
  Global(iscall_scr_quest_get_color) = CValue::Method(&qxl_Script_bench_step_white, nullptr);
}

using Clock = std::chrono::steady_clock;

QXL_BUILTIN(game_end);
QXL_VAR(car_inv_base_w);
QXL_VAR(car_inv_base_h);

std::vector<double> g_calls;  // seconds per call
constexpr int32_t kCarItems = 60;

// Writes one entry per item into parallel arrays that share index i. With car set, items from 40
// on go to the outside area; otherwise all go to the trunk.
void Fill(const CScriptFrame& f, const CValue& owner, int32_t count, bool car) {
  const char* const kinds[] = {"pebble", "duct_tape", "flare_gun", "gum", "tonic", "tow_bar"};
  for (int32_t i = 0; i < count; ++i) {
    const bool outside = car && i >= 40;
    Var(owner, var_item)[i] = f.Call(qxl_Script_scr_item_get_id, {kinds[i % 6]});
    // Outside items stand three cells apart, five to a row: item 47 gets x = 7 % 5 * 3 = 6 and y =
    // 7 / 5 * 3 = 3. Trunk items fill four columns, so item 10 gets x = 2, y = 2, and % 9 keeps
    // rows within the car's height of 9.
    Var(owner, var_item_x)[i] = CValue(outside ? (i - 40) % 5 * 3 : i % 4);
    Var(owner, var_item_y)[i] = CValue(outside ? (i - 40) / 5 * 3 : (i / 4) % 9);
    Var(owner, var_item_charges)[i] = CValue(1);
    Var(owner, var_item_in_trunk)[i] = CValue(!outside);
    Var(owner, var_item_in_es)[i] = CValue(false);
    // Every third item is rotated, 20 of the 60, so both orientations are measured.
    Var(owner, var_item_rotated)[i] = CValue(i % 3 == 0);
    Var(owner, var_item_shake_x)[i] = CValue(0);
    Var(owner, var_item_shake_y)[i] = CValue(0);
    Var(owner, var_item_quest)[i] = CValue(-1);
  }
  Var(owner, var_items) = CValue(count);
}

QXL_EVENT(obj_bench_step, Create, 0) {
  for (const CVariableBinding* flag : {&var_LOST_FOCUS, &var_STREAMER_MODE, &var_DEBUG_COMMANDS, &var_IS_LOADING}) {
    Global(*flag) = CValue(false);
  }
  // Selects entry 0 of the car arrays filled below; the two must agree.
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

// Does all the timing within a single End Step, once the inventory exists. Samples already in
// g_calls make later steps return at once.
QXL_EVENT(obj_bench_step, Step, 2) {
  const CValue inv = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_inventory"), CValue(0)});
  if (!g_calls.empty() || !f.Call(fn_instance_exists, {inv}).Bool()) return;
  Var(inv, var_active) = CValue(true);
  Var(inv, var_mode) = CValue("normal");
  Fill(f, inv, kCarItems, true);
  f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
  // The inventory's position is known only now, so this replaces the pointer set in Create with
  // one 8 units inside its corner.
  Global(var_MX) = CValue(Var(inv, var_inv_x).Real() + 8);
  Global(var_MY) = CValue(Var(inv, var_inv_y).Real() + 8);
  CInstance* self = Instance_Find(CValue(inv).Int());
  for (int32_t i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    qxl_Object_obj_inventory_Step_0(self, self);
    // The clock is read before push_back runs, so growth of the vector is not counted.
    g_calls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  Var(inv, var_active) = CValue(false);
  f.Call(fn_game_end);
}

void BM_InventoryStep(benchmark::State& state) {
  Game_Register();
  // The 200 matches the number of calls the probe times per run.
  const double median = Bench_RunMedian(
      state, [] { return Scenario_Failure(Scenario_Run("bench/inventory_step/step.scenario")); }, &g_calls, 200);
  Bench_ReportMedian(state, "call_us", median);
}
// Manual time keeps the scenario's start-up and set-up out of the reported figure.
BENCHMARK(BM_InventoryStep)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
