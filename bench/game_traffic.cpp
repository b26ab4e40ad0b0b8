// Road traffic at its fullest: five lanes of eight cars each, every one on
// screen, stepped once and drawn in the three passes of a road frame (plain,
// silhouette, lights) on the recording device, in the traffic test world.
// Each frame the cars are put back in their places outside the timed part,
// so every sample times the same forty cars. Targets: the whole under 3 % of
// a 60-fps frame (500 us); constructing one car with its emitter and two
// sounds under 50 us.
// Recorded (RelWithDebInfo, a shared machine at load 21): the lanes 307-310 us
// (1.9 %; update 44 us, the passes 265 us), 380-400 us with the device's
// command stream on; one car 7.4-8.8 us. Half the passes is the engine's
// sprite and rectangle drawing: each car's two shadow rectangles use the
// white texture, so they end the sprite batch before and after them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "game/GameRegister.h"
#include "game/scenery/traffic/TrafficKit.h"
#include "tests/game/scenery/traffic/traffic_world.h"

namespace {

using traffic_kit::Call;
using Clock = std::chrono::steady_clock;

QXL_BUILTIN(ds_list_size);
QXL_BUILTIN(ds_list_find_value);
QXL_VAR(bench_traffic_lanes);  // roots the lanes between frames

// The clock's answer without a run record: day.
QXL_SCRIPT(bench_traffic_day) { f.Return(CValue(false)); }

constexpr int kLanes = 5, kCarsPerLane = 8, kFrames = 70, kSkip = 10;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

CValue CarAt(const CScriptFrame& f, const CValue& lane, int32_t i) {
  return f.Call(fn_ds_list_find_value, {f.Of(lane, tr_list).Get(), CValue(i)});
}

// Spreads a lane's cars over the screen, 55 px apart.
void PlaceCars(const CScriptFrame& f, const CValue& lane) {
  const int32_t n = f.Call(fn_ds_list_size, {f.Of(lane, tr_list).Get()}).Int();
  for (int32_t i = 0; i < n; ++i) f.Of(CarAt(f, lane, i), tr_x) = CValue(20.0 + 55.0 * i);
}

void BM_FiveFullLanesStepAndDraw(benchmark::State& state) {
  Game_Register();
  std::vector<double> samples, updates, draws;
  // The figure leaves out what no player's frame has: the test world's
  // loggers of the drawing and audio built-ins, and the recording device's
  // command stream (off, as in the batcher's benchmarks; on for comparison).
  GpuRecord_Config().recordCommands = state.range(0) != 0;
  const double median = Bench_RunMedian(
      state,
      [&] {
        TrafficWorld world;
        world.frames = kFrames;
        world.recorders = false;
        world.create = [&](const CScriptFrame& f) {
          Global(trcall_scr_is_night) = CValue::Method(&qxl_Script_bench_traffic_day, nullptr);
          for (int l = 0; l < kLanes; ++l) {
            const CValue lane = f.New(qxl_id_struct_traffic_line, {CValue(l % 2 == 0 ? -1 : 1)});
            for (int c = 0; c < kCarsPerLane; ++c) Call(f, lane, tr_add_car, {CValue(c % 3), CValue(3)});
            Global(var_bench_traffic_lanes)[l] = lane;
          }
        };
        world.after = [&](const CScriptFrame& f, int) {
          std::vector<CValue> lanes;
          for (int l = 0; l < kLanes; ++l) lanes.push_back(Global(var_bench_traffic_lanes)[l].Get());
          for (const CValue& lane : lanes) PlaceCars(f, lane);
          const Clock::time_point start = Clock::now();
          for (const CValue& lane : lanes) Call(f, lane, tr_update);
          updates.push_back(Seconds(start));
          const Clock::time_point drawStart = Clock::now();
          for (const CValue& lane : lanes) {
            Call(f, lane, tr_draw, {CValue(-1), CValue(false), CValue(false)});
            Call(f, lane, tr_draw, {CValue(-1), CValue(true), CValue(false)});
            Call(f, lane, tr_draw, {CValue(-1), CValue(false), CValue(true)});
          }
          draws.push_back(Seconds(drawStart));
          samples.push_back(Seconds(start));
        };
        return TrafficWorld_Run(world);
      },
      &samples, kFrames, kSkip);
  GpuRecord_Config().recordCommands = true;
  state.counters["frame_us"] = median * 1e6;
  state.counters["update_us"] = Bench_Median(&updates, kSkip) * 1e6;
  state.counters["draw_us"] = Bench_Median(&draws, kSkip) * 1e6;
  state.counters["frame_percent"] = median * 1e6 / 16667.0 * 100.0;
}
BENCHMARK(BM_FiveFullLanesStepAndDraw)
    ->ArgName("commands")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

void BM_ConstructOneCar(benchmark::State& state) {
  Game_Register();
  std::vector<double> samples;
  const double median = Bench_RunMedian(
      state,
      [&] {
        TrafficWorld world;
        world.frames = kFrames;
        world.recorders = false;
        world.after = [&](const CScriptFrame& f, int n) {
          const CValue kind = f.Call(qxl_Script_scr_traffic_get_car_id, {"bus"});
          const Clock::time_point start = Clock::now();
          const CValue car = f.New(qxl_id_struct_traffic_car, {kind, CValue(100 + n), CValue(1), CValue(3)});
          samples.push_back(Seconds(start));
          Call(f, car, tr_destroy);
        };
        return TrafficWorld_Run(world);
      },
      &samples, kFrames, kSkip);
  state.counters["car_us"] = median * 1e6;
}
BENCHMARK(BM_ConstructOneCar)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
