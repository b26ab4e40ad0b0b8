// The map screen's per-frame pointing work in its test world
// (tests/game/map/map_screen_world.h), in a whole game run: the destination
// hover and the label phase over 60 destinations in view, each with an icon
// line (every shown frame; target under 0.5 ms, 3 % of a frame; the labels'
// text elements come from the text library's cache after the first frame),
// and the road hover checker's instance_place among 3,000 map travellers
// (target under 0.1 ms). Each benchmark iteration runs the world once; its
// build hook times 200 calls, and the iteration's time is their median.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/map/MapScreenKit.h"
#include "tests/game/map/map_screen_world.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<double> g_samples;
QXL_BUILTIN(instance_place);

// One shown frame's hover (with its label boxes) and labels, as the map.
QXL_SCRIPT(bench_map_pointing_as_map) {
  map_screen::MapFrame m;
  m.mx = 240;
  m.my = 100;
  MapScreen_HoverAndClick(f, m);
  MapScreen_Labels(f);
}
QXL_SCRIPT(bench_map_cull_as_map) { MapScreen_Culling(f); }
QXL_SCRIPT(bench_map_place_as_checker) {
  f.Return(f.Call(fn_instance_place, {CValue(600), CValue(400), Game_ObjectIndex(f, "obj_map_gen_traveller")}));
}

void Places(const CScriptFrame& f) {
  const CValue map = Screen_Map(f);
  for (int32_t d = 0; d < 60; ++d) {
    MapWorld_AddDest(f, d, 20 + (d % 12) * 37.0, 24 + (d / 12) * 36.0, 0);
    f.Of(map, mv_dest_icon_string)[d] =
        CValue("[region,gas][spr_icon_gas_small,1] [/region][region,shop][spr_icon_shop_small,1] [/region]");
  }
  f.Of(map, mv_show) = CValue(true);
  f.Of(map, mv_grid_pos_x) = CValue(0);
  f.Of(map, mv_grid_pos_y) = CValue(0);
  f.Of(map, mv_inside_map) = CValue(true);
  QXL_WITH(w, f, map) { w.Call(qxl_Script_bench_map_cull_as_map); }
}

void Travellers(const CScriptFrame& f) {
  for (int32_t i = 0; i < 3000; ++i) {
    const CValue t = Screen_Make(f, "obj_map_gen_traveller", (i * 37) % 1280, (i * 53) % 832);
    f.Of(t, mv_road_id) = CValue(i % 200);
  }
}

void Run(benchmark::State& state, void (*fill)(const CScriptFrame&), ScriptFunction body, const char* on) {
  Game_Register();
  const double median = Bench_RunMedian(
      state,
      [=] {
        MapScreenWorld s;
        s.w.logCalls = false;
        s.build = [=](const CScriptFrame& f) {
          fill(f);
          const CValue target =
              std::string(on) == "map" ? Screen_Map(f) : map_kit::Field(Screen_Map(f), mv_collision_checker);
          for (int i = 0; i < 200; ++i) {
            const auto start = Clock::now();
            QXL_WITH(w, f, target) { w.Call(body); }
            g_samples.push_back(std::chrono::duration<double>(Clock::now() - start).count());
          }
        };
        return s.Run(1);
      },
      &g_samples, 200, 10);
  state.counters["call_us"] = median * 1e6;
}

void BM_MapHoverAndLabels60Dests(benchmark::State& state) {
  Run(state, &Places, &qxl_Script_bench_map_pointing_as_map, "map");
}
void BM_MapCheckerAmong3000Travellers(benchmark::State& state) {
  Run(state, &Travellers, &qxl_Script_bench_map_place_as_checker, "checker");
}
BENCHMARK(BM_MapHoverAndLabels60Dests)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapCheckerAmong3000Travellers)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
