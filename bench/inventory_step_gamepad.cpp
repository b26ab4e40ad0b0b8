// One inventory Step with 60 held items (40 in the trunk, 20 in the outside
// area), the gamepad in use with its cursor moving through the glovebox
// every step and the context menu open on a trunk item with its highlight
// moving as a held verb repeats, on the real obj_inventory run by the real runner through the
// scenario harness (the step benchmark's world with a stats controller). The other parts' scripts
// the step calls by name answer nothing; the verb checks answer the moves.
// Each iteration runs the scenario once; its probe times 200 steps in the
// End Step and reports the median step.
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

// The step being timed: the glovebox cursor goes right on even steps and left
// on odd ones; the menu's highlight moves every sixth step, as a held verb
// repeats, down and up in turn (onto the turn row and off it).
int32_t g_step = 0;

QXL_SCRIPT(bench_pad_no_answer) {}
QXL_SCRIPT(bench_pad_yes) { f.Return(CValue(true)); }
QXL_SCRIPT(bench_pad_white) { f.Return(CValue(16777215)); }
QXL_SCRIPT(bench_pad_pressed) {
  const std::string verb = Game_TextOf(f.Arg(0));
  const bool even = g_step % 2 == 0;
  if (verb == "right" || verb == "left") {
    f.Return(CValue(verb == (even ? "right" : "left")));
    return;
  }
  const bool move = g_step % 6 == 0;
  f.Return(CValue(move && verb == ((g_step / 6) % 2 == 0 ? "down" : "up")));
}
inline CVariableBinding bench_pad_quiet[] = {CVariableBinding("scr_input_lclick"),
                                             CVariableBinding("scr_input_lclick_pressed"),
                                             CVariableBinding("scr_input_lclick_released"),
                                             CVariableBinding("scr_input_rclick_pressed"),
                                             CVariableBinding("scr_tooltip_show"),
                                             CVariableBinding("scr_tooltip_hide"),
                                             CVariableBinding("input_check_repeat"),
                                             CVariableBinding("scr_dark_screen_left"),
                                             CVariableBinding("scr_hh_got_perk")};
inline CVariableBinding bench_pad_using{"input_player_using_gamepad"};
inline CVariableBinding bench_pad_check{"input_check_pressed"};
QXL_EVENT(obj_bench_step_services, Create, 0) {
  for (const CVariableBinding* name : {&rcall_scr_rc_calc_money, &rcall_scr_hh_get_sprite, &rcall_scr_hh_get_portrait,
                                       &var_scr_top_close_button_active}) {
    Global(*name) = CValue::Method(&qxl_Script_bench_pad_no_answer, nullptr);
  }
  for (const CVariableBinding& name : bench_pad_quiet)
    Global(name) = CValue::Method(&qxl_Script_bench_pad_no_answer, nullptr);
  Global(bench_pad_using) = CValue::Method(&qxl_Script_bench_pad_yes, nullptr);
  Global(bench_pad_check) = CValue::Method(&qxl_Script_bench_pad_pressed, nullptr);
  Global(iscall_scr_quest_get_color) = CValue::Method(&qxl_Script_bench_pad_white, nullptr);
}

using Clock = std::chrono::steady_clock;

QXL_BUILTIN(game_end);
QXL_VAR(car_inv_base_w);
QXL_VAR(car_inv_base_h);

std::vector<double> g_calls;  // seconds per call
constexpr int32_t kCarItems = 60;

void Fill(const CScriptFrame& f, const CValue& owner) {
  const char* const kinds[] = {"pebble", "duct_tape", "gum", "plank", "crate", "pole"};
  for (int32_t i = 0; i < kCarItems; ++i) {
    const bool outside = i >= 40;
    Var(owner, var_item)[i] = f.Call(qxl_Script_scr_item_get_id, {kinds[i % 6]});
    Var(owner, var_item_x)[i] = CValue(outside ? (i - 40) % 5 * 3 : i % 4);
    Var(owner, var_item_y)[i] = CValue(outside ? (i - 40) / 5 * 3 : (i / 4) % 9);
    Var(owner, var_item_charges)[i] = CValue(1);
    Var(owner, var_item_in_trunk)[i] = CValue(!outside);
    Var(owner, var_item_in_es)[i] = CValue(false);
    Var(owner, var_item_rotated)[i] = CValue(i % 3 == 0);
    Var(owner, var_item_shake_x)[i] = CValue(0);
    Var(owner, var_item_shake_y)[i] = CValue(0);
    Var(owner, var_item_quest)[i] = CValue(-1);
  }
  Var(owner, var_items) = CValue(kCarItems);
}

// The stats controller without its events: only the status bar's browsing flag.
QXL_EVENT(obj_bench_pad_stats, Create, 0) { f.Self(var_gp_status_mode) = CValue(false); }
QXL_EVENT(obj_bench_pad_stats, Step, 0) {}
QXL_EVENT(obj_bench_pad_stats, Step, 1) {}
QXL_EVENT(obj_bench_pad_stats, Draw, 0) {}
QXL_EVENT(obj_bench_pad_stats, Draw, 73) {}
QXL_EVENT(obj_bench_pad_stats, Other, 4) {}

QXL_EVENT(obj_bench_step, Create, 0) {
  for (const CVariableBinding* flag : {&var_LOST_FOCUS, &var_STREAMER_MODE, &var_DEBUG_COMMANDS, &var_IS_LOADING}) {
    Global(*flag) = CValue(false);
  }
  Global(var_CURRENT_CAR) = CValue(0);
  Global(var_MX) = CValue(-1);
  Global(var_MY) = CValue(-1);
  Global(var_MENU_COL) = CValue(1448724);
  f.Of(Game_ObjectIndex(f, "obj_road_controller"), var_mode) = CValue("road");
  for (int32_t k = 0; k < 4; ++k) {
    f.Of(Game_ObjectIndex(f, "obj_social_ui"), gv_slot_blocked)[k] = CValue(false);
    f.Of(Game_ObjectIndex(f, "obj_social_ui"), var_slot_hh)[k] = CValue(-1);
  }
  const CValue cars = Game_ObjectIndex(f, "obj_car_list");
  f.Of(cars, var_car_inv_base_w)[0] = CValue(9);
  f.Of(cars, var_car_inv_base_h)[0] = CValue(9);
  f.Of(cars, var_car_inv_background)[0] = f.Call(fn_asset_get_index, {"spr_car_bg_test"});
}

QXL_EVENT(obj_bench_step, Step, 2) {
  const CValue inv = f.Call(fn_instance_find, {Game_ObjectIndex(f, "obj_inventory"), CValue(0)});
  if (!g_calls.empty() || !f.Call(fn_instance_exists, {inv}).Bool()) return;

  f.Of(Game_ObjectIndex(f, "obj_input_controller"), var_gamepad_screen_focus) = CValue("left");
  Var(inv, var_active) = CValue(true);
  Var(inv, var_mode) = CValue("normal");
  Fill(f, inv);
  f.Call(qxl_Script_scr_inventory_items_take_space, {inv});
  Var(inv, var_gp_glovebox) = CValue(true);
  CInstance* self = Instance_Find(CValue(inv).Int());
  for (g_step = 0; g_step < 200; ++g_step) {
    Var(inv, var_rc_menu_active) = CValue(true);
    Var(inv, var_rc_menu_item) = CValue(4);
    Var(inv, var_rc_menu_from_gb) = CValue(false);
    const Clock::time_point start = Clock::now();
    qxl_Object_obj_inventory_Step_0(self, self);
    g_calls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  Var(inv, var_active) = CValue(false);
  f.Call(fn_game_end);
}

void BM_InventoryStepGamepad(benchmark::State& state) {
  Game_Register();
  const double median = Bench_RunMedian(
      state, [] { return Scenario_Failure(Scenario_Run("bench/inventory_step_gamepad/step.scenario")); }, &g_calls,
      200);
  Bench_ReportMedian(state, "call_us", median);
}
BENCHMARK(BM_InventoryStepGamepad)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
