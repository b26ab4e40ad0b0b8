// Loading a long road: scr_road_load on a 60,600-step road, which gives 100
// signs (each checked against every earlier one for a shared place), the
// removals, the world positions and the two queues. Goal: under 1 ms a load.
// Without a data file there is no map or run record: the road is road 0 of
// no map (the load says so on the console, captured here), the controller
// is a struct, and the travel time comes from a stand-in bound to the
// global name the load calls; other parts' scripts answer undefined.
// Recorded (RelWithDebInfo, shared two-core machine, other builds running):
// 0.28 ms a load, 100 signs (0.5-0.96 ms before the sign check kept its own copy).
#include <benchmark/benchmark.h>

#include "bench/ScriptWorld.h"
#include "engine/platform/Console.h"
#include "game/GameRegister.h"
#include "game/road/RoadScriptKit.h"
#include "game/road/RoadScripts.h"

namespace {

constexpr double kRoadSteps = 60600;  // round(60600 / 600) = 101 -> 99 + 1 = 100 signs

RS_VAR(bench_road_load_controller);
CValue g_road;

QXL_SCRIPT(bench_road_load_time) { f.Return(CValue(kRoadSteps)); }
QXL_SCRIPT(bench_road_load_gas) { f.Return(CValue(3)); }

void Setup() {
  static const bool ready = [] {
    CConsoleCapture quiet;
    Bench_StartScriptWorld(&Game_Register);
    g_road = CValue::NewStruct();
    ::Global(rs_bench_road_load_controller) = g_road;  // rooted by the global object
    Var(g_road.Obj(), rs_road_id) = CValue(0);
    Var(g_road.Obj(), rs_pixels_per_second) = CValue(600);
    Var(g_road.Obj(), rs_car_pos_max) = CValue(100);
    ::Global(rscall_scr_road_calc_time) = CValue::Method(&qxl_Script_bench_road_load_time, nullptr);
    ::Global(rscall_scr_road_calc_gas_cost) = CValue::Method(&qxl_Script_bench_road_load_gas, nullptr);
    ::Global(rs_RACING) = CValue(false);
    return true;
  }();
  (void)ready;
}

void BM_RoadLoad100Signs(benchmark::State& state) {
  Setup();
  CInstance* self = Script_Instance(g_road.Obj());
  CValue result;
  CScriptFrame f(self, self, &result.v, 0, nullptr, "bench", 0);
  CConsoleCapture quiet;  // the load's line about the missing map, every time
  for (auto _ : state) f.Call(qxl_Script_scr_road_load);
  state.counters["signs"] = road_kit::Num(Var(g_road.Obj(), rs_road_signs).Get());
}
BENCHMARK(BM_RoadLoad100Signs)->Unit(benchmark::kMicrosecond);

}  // namespace
