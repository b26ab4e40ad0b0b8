// A composed frame of the game's compositor on the recording device: the
// full-screen blur on with one sharp mask, a shaded half, bloom, the film
// pass and 400 windscreen drops (each drawing one sprite), run by the real
// runner through the scenario harness. Each iteration runs 150 frames and
// reports the median of frames 31-150, a whole frame (engine included);
// the baseline is the same window with no compositor, so the difference is
// what composing costs. Target: under 5% of a 60 fps frame (833 us).
// Recorded (RelWithDebInfo, a loaded machine): composed 14-18 ms, nearly
// all of it inside the recording device (its clears fill each target and
// its depth in memory); see the baseline's figure beside it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

namespace {

QXL_VAR(bench_x);
QXL_VAR(bench_y);
CVariableBinding bench_compose_tween_in{"tween_in"};

QXL_SCRIPT(bench_drop_update) {}
QXL_SCRIPT(bench_drop_draw) {
  f.Call(fn_draw_sprite, {CValue(0), CValue(0), f.Self(var_bench_x), f.Self(var_bench_y)});
}
QXL_CONSTRUCTOR(bench_drop) {
  f.Self(var_bench_x) = f.Arg(0);
  f.Self(var_bench_y) = f.Arg(1);
  f.Self(var_dead) = CValue(false);
  f.Self(var_update) = CValue::Method(&qxl_Script_bench_drop_update, f.self);
  f.Self(var_draw) = CValue::Method(&qxl_Script_bench_drop_draw, f.self);
}

QXL_EVENT(obj_bench_compose, Create, 0) {
  Global(var_STREAMER_MODE) = CValue(false);
  Global(var_DEBUG_COMMANDS) = CValue(false);
  Global(var_LOST_FOCUS) = CValue(false);
  const CValue drawer = Game_ObjectIndex(f, "obj_world_drawer");
  f.Call(qxl_Script_scr_create_blur_mask, {CValue(100), CValue(60), CValue(220), CValue(140)});
  // The tutorial's mask, fully faded in at once.
  QXL_WITH(w, f, Game_ObjectIndex(f, "obj_blur_mask")) {
    w.Self(var_alpha) = CValue(1);
    w.Self(bench_compose_tween_in) = CValue(false);
  }
  f.Of(drawer, var_full_screen_blur_tween_in) = CValue(false);
  f.Of(drawer, var_full_screen_blur_amount) = CValue(1);
  f.Of(drawer, var_rain_active) = CValue(true);
  for (int i = 0; i < 400; ++i) {
    f.Of(drawer, var_rain_drop)[i] = f.Call(fn_new_object, {CValue::Method(&qxl_Script_bench_drop, nullptr),
                                                            CValue((i * 37) % 480), CValue((i * 53) % 270)});
  }
}

QXL_EVENT(obj_bench_compose, Step, 0) { f.Call(qxl_Script_scr_dark_screen_left); }

void RunFrames(benchmark::State& state, const char* scenario) {
  Game_Register();
  std::vector<double> frames;
  const double median = Bench_RunMedian(
      state,
      [&] {
        const CBenchFrameTimes timed(&frames);
        return Scenario_Failure(Scenario_Run(scenario));
      },
      &frames, 150, 30);
  Bench_ReportMedian(state, "frame_us", median);
}

void BM_ComposedFrame(benchmark::State& state) { RunFrames(state, "bench/frame_compose/frame_compose.scenario"); }
void BM_FrameWithoutCompositor(benchmark::State& state) { RunFrames(state, "bench/frame_compose/plain.scenario"); }
BENCHMARK(BM_ComposedFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutCompositor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
