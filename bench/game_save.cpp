// A save of a run on a 26-place map with 40 roads of 60 path points, 30
// pieces of paper-map scenery, props, strips and a full run record: the
// save's start frame (every section but the roads) and one road's frame.
// Each iteration runs the test world once; its probe times 30 saves' start
// and every road of them and reports the medians.
// Targets: the start within 25% of a 60 fps frame (4.2 ms), a road within 2% (334 us).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/GameRegister.h"
#include "game/frame/TextTables.h"
#include "game/saving/SaveScripts.h"
#include "tests/game/saving/save_world.h"

namespace {

using Clock = std::chrono::steady_clock;

QXL_FUNCTION_NAMED(bs_path_add, "path_add");
QXL_FUNCTION_NAMED(bs_path_add_point, "path_add_point");
QXL_VAR(saving_map);

constexpr int kPlaces = 26, kRoads = 40, kPoints = 60, kSaves = 30;
std::vector<double> g_starts, g_roads;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void MakeMap(const CScriptFrame& f, const SaveRun& run) {
  CValue x = SaveWorld_Array(f, {}), text = SaveWorld_Array(f, {}), coast = SaveWorld_Array(f, {});
  for (int i = 0; i < kPlaces; ++i) {
    x[i] = CValue(i * 37.5);
    text[i] = CValue("town");
    coast[i] = SaveWorld_Array(f, {CValue(0), CValue(1), CValue(0)});
  }
  SaveWorld_Set(f, run.map, "destinations", CValue(kPlaces));
  for (const char* name : {"dest_x", "dest_y", "dest_id", "dest_hidden", "dest_is_goal", "dest_is_sidestop",
                           "dest_exists", "dest_bgset"}) {
    SaveWorld_Set(f, run.map, name, x);
  }
  for (const char* name : {"dest_type", "dest_name", "dest_road_type", "dest_env"}) SaveWorld_Set(f, run.map, name, text);
  SaveWorld_Set(f, run.map, "dest_coast", coast);
  CValue paths = SaveWorld_Array(f, {});
  for (int r = 0; r < kRoads; ++r) {
    const CValue p = f.Call(bs_path_add);
    for (int j = 0; j < kPoints; ++j) f.Call(bs_path_add_point, {p, CValue(j * 8), CValue(r * 3 + j), CValue(100)});
    paths[r] = p;
  }
  SaveWorld_Set(f, run.map, "road_path", paths);
  for (const char* kind : {"obj_sv_lake", "obj_sv_forest", "obj_sv_desert", "obj_sv_mountain", "obj_sv_city"}) {
    for (int k = 0; k < 6; ++k) SaveWorld_Make(f, kind);
  }
  for (int k = 0; k < 20; ++k) {
    const CValue prop = SaveWorld_Make(f, "obj_sv_road_prop");
    SaveWorld_Set(f, prop, "sprite", CValue(0));
    SaveWorld_Set(f, prop, "save_me", CValue(true));
    for (const char* name : {"draw_x", "draw_y_extra", "front", "way_back", "loop"}) {
      SaveWorld_Set(f, prop, name, CValue(k));
    }
  }
  CValue carried = f.Call(fn_array_create, {CValue(83), CValue(true)});
  SaveWorld_Set(f, run.stats, "counter_meta", carried);
}

void BM_GameSave(benchmark::State& state) {
  Game_Register();
  SaveWorld world;
  const double start = Bench_RunMedian(
      state,
      [&] {
        world = SaveWorld();
        world.frames = 4 + kSaves;
        world.answers["scr_dest_get_devname"] = [](const CScriptFrame&) { return CValue("town_kind"); };
        world.answers["scr_upgrade_get_dev_name"] = [](const CScriptFrame&) { return CValue("none"); };
        world.before = [&](const CScriptFrame& f, int n) {
          if (n == 3) MakeMap(f, SaveWorld_MakeRun(f, kRoads));
          if (n <= 3) return;
          const auto t0 = Clock::now();
          f.Call(qxl_Script_scr_save_game_start);
          g_starts.push_back(Seconds(t0));
          // The roads here one after another rather than one a frame.
          f.Of(Game_ObjectIndex(f, "obj_save_controller"), var_saving_map) = CValue(false);
          for (int r = 0; r < kRoads; ++r) {
            const auto t1 = Clock::now();
            f.Call(qxl_Script_scr_save_map_iterative, {CValue(r)});
            g_roads.push_back(Seconds(t1));
          }
          f.Call(qxl_Script_scr_save_game_end);
        };
        return SaveWorld_Run(world);
      },
      &g_starts, kSaves / 2, 2);
  Bench_ReportMedian(state, "start_us", start);
  state.counters["road_us"] = Bench_Median(&g_roads, 0) * 1e6;
  state.counters["road_share_of_60fps_pct"] = Bench_Median(&g_roads, 0) * 60 * 100;
  g_roads.clear();
}
BENCHMARK(BM_GameSave)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
