// A new run's world map on the full-size map, in the builders' test world
// (tests/game/map_generation/mapgen_world.h): the one-call generation (each
// built step timed on its own; the steps of later parts answer at once), and
// the generator object's run frame by frame, its slowest frame and its whole
// time per step. Targets: the slowest frame under 100 ms and the whole run
// under 3 s on one core, headless. Each iteration runs the world once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "game/GameRegister.h"
#include "game/map/MapScripts.h"
#include "game/map_generation/MapGenKit.h"
#include "game/map_generation/MapGenScripts.h"
#include "tests/game/map_generation/mapgen_world.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The mountain step's two ends, as the later part leaves them; a placement
// that adds where it is asked. The other later steps answer at once.
void StandIns(GenWorld& w) {
  w.answers["scr_map_make_mountain_path"] = [](const CScriptFrame& f) {
    for (int c : {19, 21}) {
      f.Call(qxl_Script_scr_map_add_dest,
             {CValue(c * 32 + 8), CValue(11 * 32 + 8), CValue(false), CValue(true), CValue(true)});
    }
    f.Self(mg_special_dest)[5] = CValue(2);
    f.Self(mg_special_dest)[4] = CValue(3);
    return CValue();
  };
  w.answers["scr_map_dest_find_nearest_forward"] = [](const CScriptFrame&) { return CValue(-1); };
  for (const char* name : {"scr_map_generate_new_roads_iterative", "scr_map_generate_random_dests_iterative",
                           "scr_map_generate_finalize", "scr_map_generate_new_roads", "scr_map_generate_random_dests"}) {
    w.answers[name] = nullptr;
  }
  w.answers["scr_map_add_dest_in_game"] = [](const CScriptFrame& f) {
    f.Call(qxl_Script_scr_map_add_dest, {f.Arg(0), f.Arg(1), CValue(false), CValue(true)});
    return CValue();
  };
}

void BM_MapGenerateOneCall(benchmark::State& state) {
  Game_Register();
  std::map<std::string, double> parts;
  double total = 0;
  for (auto _ : state) {
    GenWorld w;
    StandIns(w);
    double whole = 0;
    w.create = [&](const CScriptFrame& f) {
      const auto start = Clock::now();
      GenWorld_InMap(f, qxl_Script_scr_map_generate);
      whole = Seconds(start);
      // The built steps again, one by one, on a fresh map of the same run.
      const std::pair<const char*, ScriptFunction> steps[] = {
          {"setup", qxl_Script_scr_map_setup},
          {"nature", qxl_Script_scr_map_generate_nature},
          {"start_dests", qxl_Script_scr_map_generate_start_dests},
          {"main_paths", qxl_Script_scr_map_generate_main_paths}};
      for (const auto& [name, script] : steps) {
        const auto at = Clock::now();
        GenWorld_InMap(f, script);
        parts[name] += Seconds(at);
      }
    };
    const std::string error = GenWorld_Run(w);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(whole);
    total += whole;
  }
  const double n = double(state.iterations());
  state.counters["whole_ms"] = total / n * 1e3;
  for (const auto& [name, t] : parts) state.counters[name + "_ms"] = t / n * 1e3;
}

void BM_MapGeneratorFrames(benchmark::State& state) {
  Game_Register();
  double slowest = 0, whole = 0;
  std::map<int, double> stepTime, stepSlowest;
  for (auto _ : state) {
    GenWorld w;
    StandIns(w);
    w.generator = true;
    w.setup = false;
    w.frames = 272;
    Clock::time_point last = Clock::now();
    int running = 0;  // the step that ran in the frame being timed
    double run = 0;
    w.create = [&](const CScriptFrame&) { last = Clock::now(); };  // frame 1 starts after the room's Creates
    w.after = [&](const CScriptFrame& f, int) {
      const double t = Seconds(last);
      last = Clock::now();
      if (!map_kit::Exists(f, "obj_map_generator")) return;
      run += t;
      stepTime[running] += t;
      stepSlowest[running] = std::max(stepSlowest[running], t);
      slowest = std::max(slowest, t);
      running = map_kit::Int(f.Of(map_kit::Obj(f, "obj_map_generator"), mg_current_gen_step).Get(), 0);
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
  const char* names[] = {"nature", "start_dests", "mountain_path", "main_paths", "new_roads1",
                         "random_dests", "special_dests", "new_roads2", "finalize"};
  for (const auto& [step, t] : stepTime) {
    if (step < 0 || step > 8) continue;
    state.counters[std::string(names[step]) + "_ms"] = t / n * 1e3;
    state.counters[std::string(names[step]) + "_slowest_ms"] = stepSlowest[step] * 1e3;
  }
}

BENCHMARK(BM_MapGenerateOneCall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapGeneratorFrames)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
