// The new run's map with every generation step built, in the later map
// builders' test world (tests/game/map_generation/mapgen_play_world.h): the
// generator object's run frame by frame (each step's whole time and its
// slowest frame; the target is a slowest linking and random-destination
// frame under 100 ms headless on one core), and twenty seeds of the
// generator's steps in one call each, every map checked against what a
// finished map holds (a fault ends the run with an error).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/map_generation/MapGenKit.h"
#include "tests/game/map_generation/mapgen_play_world.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

CFunctionBinding bfn_random_set_seed{"random_set_seed"};
CVariableBinding bv_map_done{"map_done"};

void BM_MapGeneratorAllSteps(benchmark::State& state) {
  Game_Register();
  double slowest = 0, whole = 0;
  std::map<int, double> stepTime, stepSlowest;
  for (auto _ : state) {
    GenWorld w = Play_World();
    Play_StandIns(w);
    w.generator = true;
    w.setup = false;
    w.frames = 600;
    Clock::time_point last = Clock::now();
    int running = 0;  // the step that ran in the frame being timed
    double run = 0;
    w.create = [&](const CScriptFrame& f) {
      Play_KindTable(f);
      last = Clock::now();
    };
    bool alive = true;  // the generator ran in the frame being timed
    w.after = [&](const CScriptFrame& f, int) {
      const double t = Seconds(last);
      last = Clock::now();
      if (!alive) return;
      // The last step's frame ends in the room change, after which the
      // generator is gone.
      run += t;
      stepTime[running] += t;
      stepSlowest[running] = std::max(stepSlowest[running], t);
      slowest = std::max(slowest, t);
      alive = map_kit::Exists(f, "obj_map_generator");
      if (alive) running = map_kit::Int(f.Of(map_kit::Obj(f, "obj_map_generator"), mg_current_gen_step).Get(), 0);
    };
    const std::string error = GenWorld_Run(w);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(run);
    whole += run;
  }
  const double n = double(state.iterations());
  state.counters["slowest_frame_ms"] = slowest * 1e3;
  state.counters["whole_ms"] = whole / n * 1e3;
  const char* names[] = {"nature",       "start_dests",   "mountain_path", "main_paths", "new_roads1",
                         "random_dests", "special_dests", "new_roads2",    "finalize"};
  for (const auto& [step, t] : stepTime) {
    if (step < 0 || step > 8) continue;
    state.counters[std::string(names[step]) + "_ms"] = t / n * 1e3;
    state.counters[std::string(names[step]) + "_slowest_ms"] = stepSlowest[step] * 1e3;
  }
}

void BM_MapTwentySeeds(benchmark::State& state) {
  Game_Register();
  constexpr int kSeeds = 20;
  for (auto _ : state) {
    GenWorld w = Play_World();
    Play_StandIns(w);
    w.frames = kSeeds;
    std::string faults;
    double run = 0;
    w.create = [](const CScriptFrame& f) { Play_KindTable(f); };
    // One seed a step, so the instances of the map before are gone.
    w.after = [&](const CScriptFrame& f, int n) {
      Play_Reset(f);
      f.Of(GenWorld_Map(f), mg_grid_w) = CValue(40);
      f.Of(GenWorld_Map(f), bv_map_done) = CValue(false);
      f.Call(bfn_random_set_seed, {CValue(n)});
      const auto start = Clock::now();
      Play_Generate(f);
      run += Seconds(start);
      const std::string found = Play_Faults(f);
      if (!found.empty()) faults += "seed " + std::to_string(n) + ": " + found + "; ";
    };
    const std::string error = GenWorld_Run(w);
    if (!error.empty() || !faults.empty()) {
      state.SkipWithError((error + faults).c_str());
      return;
    }
    state.SetIterationTime(run);
    state.counters["map_ms"] = run / kSeeds * 1e3;
  }
}

BENCHMARK(BM_MapGeneratorAllSteps)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapTwentySeeds)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
