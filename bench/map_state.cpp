// The map's per-frame and per-change work on the map test world
// (tests/game/map/map_world.h), in a whole game run: which of 200 roads lie
// in the view (every shown frame; target under 1 % of a 16.7 ms frame,
// 167 us), the icon strings of 60 destinations (after each change of the
// reachable set; target under 0.5 ms), and making 40 path runners along a
// 560-pixel road. Each benchmark iteration runs the world once; its create
// hook times 200 calls, and the iteration's time is their median.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/map/MapKit.h"
#include "game/map/MapScripts.h"
#include "tests/game/map/map_world.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<double> g_samples;

CValue MapOf(const CScriptFrame& f) { return map_kit::Obj(f, "obj_map"); }

// The destination table's option lookups, as plain scripts (the world's
// logging stand-ins would weigh more than the table's own answers).
QXL_SCRIPT(bench_map_option_id) { f.Return(f.Arg(0)); }
QXL_SCRIPT(bench_map_option_type_id) { f.Return(CValue(0)); }

// 200 roads over the whole map, 60 destinations with three options each.
void Fill(const CScriptFrame& f) {
  const CValue m = MapOf(f);
  for (int32_t d = 0; d < 60; ++d) MapWorld_AddDest(f, d, 20.0 * d, 13.0 * d, d % 3);
  // Road 0 runs 560 pixels straight: 40 runners.
  MapWorld_AddRoad(f, 0, 0, 1, {0, 400, 560, 400});
  for (int32_t r = 1; r < 200; ++r) {
    const double x = (r * 97) % 1200, y = (r * 53) % 780;
    MapWorld_AddRoad(f, r, r % 60, (r + 1) % 60, {x, y, x + 40, y + 30, x + 80, y + 10});
  }
  for (int32_t d = 0; d < 60; d += 4) f.Of(m, mv_dest_available)[d] = CValue(true);
  const CValue list = MapWorld_DestinationList();
  const char* types[] = {"gas", "shop", "sleep", "explore", "goal", "work"};
  for (int32_t o = 0; o < 6; ++o) {
    f.Of(list, mv_option_type)[o] = CValue(types[o]);
    f.Of(list, mv_option_shop_type)[o] = CValue("general");
    f.Of(list, mv_option_ss_icon)[o] = CValue(4046);
  }
  for (int32_t k = 0; k < 3; ++k) {
    f.Of(list, mv_dest_options)[k] = CValue(3);
    for (int32_t i = 0; i < 3; ++i) f.Of(list, mv_dest_option)[k][i] = CValue(double(k + i));
  }
}

void Run(benchmark::State& state, void (*body)(const CScriptFrame&), const char* counter) {
  Game_Register();
  const double median = Bench_RunMedian(
      state,
      [body] {
        MapWorld w;
        w.logCalls = false;
        w.icons = MapWorld_GameIcons();
        w.create = [body](const CScriptFrame& f) {
          Fill(f);
          Global(mcall_scr_destination_option_get_id) = CValue::Method(&qxl_Script_bench_map_option_id, nullptr);
          Global(mcall_scr_destination_option_type_get_id) =
              CValue::Method(&qxl_Script_bench_map_option_type_id, nullptr);
          for (int i = 0; i < 200; ++i) {
            const auto start = Clock::now();
            body(f);
            g_samples.push_back(std::chrono::duration<double>(Clock::now() - start).count());
          }
        };
        return MapWorld_Run(w);
      },
      &g_samples, 200, 10);
  state.counters[counter] = median * 1e6;
}

void PathsToDraw(const CScriptFrame& f) {
  const CValue m = MapOf(f);
  f.Of(m, mv_grid_pos_x) = CValue(-100);
  f.Of(m, mv_grid_pos_y) = CValue(-50);
  f.Call(qxl_Script_scr_map_set_paths_to_draw);
}
void IconStrings(const CScriptFrame& f) {
  QXL_WITH(w, f, MapOf(f)) {
    for (int32_t d = 0; d < 60; ++d) w.Call(qxl_Script_scr_map_dest_update_icon_string, {CValue(d)});
  }
}
void Runners(const CScriptFrame& f) {
  const CValue m = MapOf(f);
  f.Of(m, mv_path_selected) = f.Of(m, mv_road_path)[0];
  QXL_WITH(w, f, m) { w.Call(qxl_Script_scr_map_make_path_runners, {CValue(false)}); }
}

void BM_MapPathsToDraw200Roads(benchmark::State& state) { Run(state, &PathsToDraw, "call_us"); }
void BM_MapIconStrings60Dests(benchmark::State& state) { Run(state, &IconStrings, "call_us"); }
void BM_MapMake40Runners(benchmark::State& state) { Run(state, &Runners, "call_us"); }
BENCHMARK(BM_MapPathsToDraw200Roads)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapIconStrings60Dests)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapMake40Runners)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
