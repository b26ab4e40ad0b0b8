// The road actors' per-frame work at a busy roadside: 100 fireflies, 60
// insects and 20 birds stepping (their Step events through the real runner),
// plus the three drawing passes that each scan every temporary road object,
// on the actors' test world (tests/game/scenery/actors/actor_world.h) with
// the headless recording device. Each benchmark iteration runs the world
// once; its probe times 200 frames from its Begin Step to the end of the
// passes in its End Step and reports the median.
// Target: under 2% of a 60 fps frame (334 us).
// Recorded (RelWithDebInfo, 15 cores with a load of 18): 780-790 us a frame
// (4.7%), of which the actors' Steps 270-290 us (1.7%) and the three passes
// the rest, most of it in their per-instance reads and the recording
// device's text of each draw.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "game/GameRegister.h"
#include "game/road/draw/DrawScripts.h"
#include "game/scenery/traffic/ActorKit.h"
#include "tests/game/scenery/actors/actor_world.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFireflies = 100, kInsects = 60, kBirds = 20, kSamples = 200, kSettle = 10;
std::vector<double> g_frames;  // seconds per frame's work
std::vector<double> g_steps;   // the Steps alone (before the passes)

void BM_RoadActorsFrame(benchmark::State& state) {
  Game_Register();
  const double median = Bench_RunMedian(
      state,
      [] {
        ActorWorld w;
        g_steps.clear();
        w.frames = kSettle + kSamples;
        Clock::time_point start;
        int census = 0;
        w.create = [&](const CScriptFrame& f) {
          f.Of(ActorWorld_Road(f), rc_road_part_speed) = CValue(-1);
          for (int i = 0; i < kFireflies; ++i) {
            f.Of(ActorWorld_Make(f, "obj_fire_flies"), rc_draw_x) = CValue(4.8 * i);
          }
          for (int i = 0; i < kInsects; ++i) f.Of(ActorWorld_Make(f, "obj_insect"), rc_draw_x) = CValue(480);
          // Away from the car (190..290): they idle and walk, none takes off.
          for (int i = 0; i < kBirds; ++i) f.Of(ActorWorld_Make(f, "obj_bird"), rc_draw_x) = CValue(5.0 * i);
        };
        w.before = [&](const CScriptFrame&, int) { start = Clock::now(); };
        w.after = [&](const CScriptFrame& f, int n) {
          if (n > kSettle) g_steps.push_back(std::chrono::duration<double>(Clock::now() - start).count());
          f.Call(qxl_Script_scr_draw_road_temp_objects_way_back);
          f.Call(qxl_Script_scr_draw_road_temp_objects_back);
          f.Call(qxl_Script_scr_draw_road_temp_objects_front);
          const double took = std::chrono::duration<double>(Clock::now() - start).count();
          if (n > kSettle) g_frames.push_back(took);
          census = f.Call(rafn_instance_number, {road_actor::Object(f, "obj_road_temp_object")}).Int();
        };
        const std::string ran = ActorWorld_Run(w);
        // The roadside thinned out while timed: not the load asked for.
        if (ran.empty() && census < kFireflies + kInsects + kBirds)
          return std::string("only ") + std::to_string(census);
        return ran;
      },
      &g_frames, kSamples);
  state.counters["frame_us"] = median * 1e6;
  if (!g_steps.empty()) state.counters["steps_us"] = Bench_Median(&g_steps) * 1e6;
  state.counters["share_of_60fps_pct"] = median * 60 * 100;
}
BENCHMARK(BM_RoadActorsFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
