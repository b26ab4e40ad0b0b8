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

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/run/FrameLoop.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

namespace {

using Clock = std::chrono::steady_clock;
std::vector<double> g_frames;  // seconds per frame
Clock::time_point g_start;
void (*g_previousStart)() = nullptr;
void (*g_previousEnd)(bool) = nullptr;

void StartFrame() {
  g_start = Clock::now();
  if (g_previousStart != nullptr) g_previousStart();
}
void EndFrame(bool present) {
  if (g_previousEnd != nullptr) g_previousEnd(present);
  g_frames.push_back(std::chrono::duration<double>(Clock::now() - g_start).count());
}

QXL_VAR(bench_x);
QXL_VAR(bench_y);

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

// The tutorial's mask, fully faded in.
QXL_EVENT(obj_blur_mask, Create, 0) { f.Self(var_alpha) = CValue(1); }

QXL_EVENT(obj_bench_compose, Create, 0) {
  Global(var_STREAMER_MODE) = CValue(false);
  Global(var_DEBUG_COMMANDS) = CValue(false);
  Global(var_LOST_FOCUS) = CValue(false);
  const CValue drawer = Game_ObjectIndex(f, "obj_world_drawer");
  f.Call(qxl_Script_scr_create_blur_mask, {CValue(100), CValue(60), CValue(220), CValue(140)});
  f.Of(drawer, var_full_screen_blur_tween_in) = CValue(false);
  f.Of(drawer, var_full_screen_blur_amount) = CValue(1);
  f.Of(drawer, var_rain_active) = CValue(true);
  for (int i = 0; i < 400; ++i) {
    f.Of(drawer, var_rain_drop)[i] = f.Call(fn_new_object, {CValue::Method(&qxl_Script_bench_drop, nullptr),
                                                            CValue((i * 37) % 480), CValue((i * 53) % 270)});
  }
}

QXL_EVENT(obj_bench_compose, Step, 0) { f.Call(qxl_Script_scr_dark_screen_left); }

// The median frame of one run of `scenario`, in seconds (0: it did not run).
double MedianFrame(benchmark::State& state, const char* scenario) {
  g_frames.clear();
  g_previousStart = Run_Hooks.startFrame;
  g_previousEnd = Run_Hooks.endFrame;
  Run_Hooks.startFrame = &StartFrame;
  Run_Hooks.endFrame = &EndFrame;
  const ScenarioResult r = Scenario_Run(scenario);
  Run_Hooks.startFrame = g_previousStart;
  Run_Hooks.endFrame = g_previousEnd;
  if (!r.ok || r.exitCode != 0 || g_frames.size() < 150) {
    state.SkipWithError(("the scenario did not run: " + r.error + r.console).c_str());
    return 0;
  }
  std::vector<double> measured(g_frames.begin() + 30, g_frames.end());
  std::nth_element(measured.begin(), measured.begin() + std::ptrdiff_t(measured.size() / 2), measured.end());
  return measured[measured.size() / 2];
}

void RunFrames(benchmark::State& state, const char* scenario) {
  Game_Register();
  double median = 0;
  for (auto _ : state) {
    median = MedianFrame(state, scenario);
    if (median <= 0) return;
    state.SetIterationTime(median);
  }
  state.counters["frame_us"] = median * 1e6;
  state.counters["share_of_60fps_pct"] = median * 60 * 100;
}

void BM_ComposedFrame(benchmark::State& state) { RunFrames(state, "bench/frame_compose/frame_compose.scenario"); }
void BM_FrameWithoutCompositor(benchmark::State& state) { RunFrames(state, "bench/frame_compose/plain.scenario"); }
BENCHMARK(BM_ComposedFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutCompositor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
