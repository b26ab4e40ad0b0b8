// The garage screen's whole Draw End per frame: both 240 x 270 compositions
// (the scene, then the band through the workshop shader while the lights are
// off), the twelve slots of car 2 with their pictures and the highlight of
// the held kind, and the repair panel's eight written job lines, on the real
// obj_garage_ui run by the real runner through the scenario harness on the
// recording device. Other parts' scripts are absent (they answer nothing)
// and the interface bracket stands in.
// Each iteration runs the scenario once; its probe times 200 calls of the
// event in the End Step and reports the median call.
// Target: under 5% of a 60 fps frame (835 us).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/value/Variable.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/garage/GarageScripts.h"
#include "tests/game/ScenarioHarness.h"

// The test world's stand-ins for the run record, without its events.
QXL_EVENT(obj_garage_stats, Create, 0) {}
QXL_EVENT(obj_garage_stats, Step, 0) {}
QXL_EVENT(obj_garage_stats, Step, 1) {}
QXL_EVENT(obj_garage_stats, Draw, 0) {}
QXL_EVENT(obj_garage_stats, Draw, 73) {}
QXL_EVENT(obj_garage_stats, Other, 4) {}

namespace {

using Clock = std::chrono::steady_clock;

QXL_BUILTIN(game_end);
QXL_VAR(CURRENT_CAR);
QXL_VAR(upg_slots);
QXL_VAR(upg_slot);
QXL_VAR(upg_slot_x);
QXL_VAR(upg_slot_y);
QXL_VAR(upg_id);
QXL_VAR(car_health);
QXL_VAR(car_health_max);
QXL_VAR(day_status);
QXL_VAR(blinking_done);
QXL_VAR(holding_item_slot);
QXL_VAR(repair_text_alpha);
QXL_VAR(upg_slot_alpha);
QXL_VAR(mode);

std::vector<double> g_calls;  // seconds per call

// The interface bracket stands in: this world has no compositor.
QXL_SCRIPT(bench_garage_no_answer) {}
inline CVariableBinding bench_garage_gui_begin{"scr_draw_gui_begin"};
inline CVariableBinding bench_garage_gui_end{"scr_draw_gui_end"};
inline CVariableBinding bench_garage_divider{"scr_ui_draw_divider"};

}  // namespace

namespace {

// Car 2's twelve slots, each with an upgrade fitted.
void Stats(const CScriptFrame& f) {
  Global(var_CURRENT_CAR) = CValue(2);
  const CValue s = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_garage_stats")});
  const char* const kinds[12] = {"engine", "roof",  "interior", "front",    "back",     "wheels",
                                 "idol",   "color", "cosmetic", "cosmetic", "cosmetic", "engine"};
  const int xs[12] = {172, 106, 56, 172, 56, 106, 23, 23, 23, 23, 23, 172};
  const int ys[12] = {54, 40, 53, 160, 160, 161, 55, 95, 119, 130, 141, 74};
  f.Of(s, var_upg_slots) = CValue(12);
  for (int i = 0; i < 12; ++i) {
    f.Of(s, var_upg_slot)[i] = CValue(kinds[i]);
    f.Of(s, var_upg_slot_x)[i] = CValue(xs[i]);
    f.Of(s, var_upg_slot_y)[i] = CValue(ys[i]);
    f.Of(s, var_upg_id)[i] = CValue(i % 5);
  }
  f.Of(s, var_car_health) = CValue(60);
  f.Of(s, var_car_health_max) = CValue(100);
  // The car's drawing asks the clock whether it is night.
  f.Of(s, var_day_status) = CValue("day");
}

}  // namespace

QXL_EVENT(obj_garage_probe, Create, 0) {
  for (const CVariableBinding* name : {&bench_garage_gui_begin, &bench_garage_gui_end, &bench_garage_divider}) {
    Global(*name) = CValue::Method(&qxl_Script_bench_garage_no_answer, nullptr);
  }
  Global(var_IS_LOADING) = CValue(false);
  Global(var_MX) = CValue(-100);
  Global(var_MY) = CValue(-100);
}

QXL_EVENT(obj_garage_probe, Step, 2) {
  if (!g_calls.empty()) return;
  Stats(f);
  f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_upgrade_list")});
  const CValue garage = f.Call(fn_instance_create_depth, {0, 0, 0, Game_ObjectIndex(f, "obj_garage_ui")});
  f.Of(garage, var_blinking_done) = CValue(true);
  f.Of(garage, var_mode) = CValue("customize");
  f.Of(garage, var_holding_item_slot) = CValue(0);
  for (int i = 0; i < 12; ++i) f.Of(garage, var_upg_slot_alpha)[i] = CValue(1);
  for (int i = 0; i < 8; ++i) f.Of(garage, var_repair_text_alpha)[i] = CValue(1);
  CInstance* self = Instance_Find(garage.Int());
  for (int32_t i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    qxl_Object_obj_garage_ui_Draw_73(self, self);
    g_calls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  f.Call(fn_game_end);
}

namespace {

void BM_GarageDrawEnd(benchmark::State& state) {
  Game_Register();
  const double median = Bench_RunMedian(
      state, [] { return Scenario_Failure(Scenario_Run("bench/garage_draw_end/draw_end.scenario")); }, &g_calls, 200);
  Bench_ReportMedian(state, "call_us", median);
}
BENCHMARK(BM_GarageDrawEnd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
