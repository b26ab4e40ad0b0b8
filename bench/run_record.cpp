// The run record and the dashboard in a driving frame: six held ailments
// drawn with their timers, the stats controller's Step and Draw End, the
// dashboard's display (five text lines, two glow passes) and the driving
// panel, in the record's test world on the recording device. Each run is
// 120 frames; the median of frames 31-120 is compared with the same world
// without the dashboard and with no ailment held, so the difference is what
// the dashboard and the ailment row cost (the record's own Step runs in
// both). Target: under 2 % of a 60-fps frame (333 us).
// Recorded (RelWithDebInfo, a machine at load 10): 12.6 ms against 11.9 ms,
// a difference of about 0.7 ms (4 %); a profile puts 72 % of the frame in
// the recording device (its clears and copies of each target in memory,
// three of them the dashboard's surfaces), little in the scripts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"
#include "tests/game/stats/stats_world.h"

namespace {

// One 120-frame run, with or without the dashboard and the ailment row.
std::string RunWorld(bool dashboard) {
  StatsWorld world;
  world.gameRoom = true;
  world.dashboard = dashboard;
  world.frames = 120;
  world.answers["quill_color_get"] = [](const CScriptFrame&) { return CValue(255); };
  world.after = [dashboard](const CScriptFrame& f, int n) {
    if (n != 2 || !dashboard) return;
    const CValue s = stats_kit::Obj(f, "obj_stats_controller");
    const int kinds[] = {0, 1, 4, 8, 16, 19};
    f.Of(s, var_ailments) = CValue(6);
    for (int i = 0; i < 6; ++i) {
      f.Of(s, var_ailment)[i] = CValue(kinds[i]);
      f.Of(s, var_ailment_timer)[i] = CValue(30);
      f.Of(s, var_ailment_timer_max)[i] = CValue(240);
    }
  };
  return StatsWorld_Run(world);
}

void RunFrames(benchmark::State& state, bool dashboard) {
  Game_Register();
  std::vector<double> frames;
  const double median = Bench_RunMedian(
      state,
      [&] {
        const CBenchFrameTimes timed(&frames);
        return RunWorld(dashboard);
      },
      &frames, 120, 30);
  state.counters["frame_us"] = median * 1e6;
}

void BM_DrivingFrameWithRecordAndDashboard(benchmark::State& state) { RunFrames(state, true); }
void BM_DrivingFrameWithoutDashboard(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_DrivingFrameWithRecordAndDashboard)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrivingFrameWithoutDashboard)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
