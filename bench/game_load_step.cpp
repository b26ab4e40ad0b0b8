// The load step's one frame for a saved run on a 26-place map with 40 roads
// of 60 path points, 30 pieces of paper-map scenery, props, strips, a full
// run record and a playlist: the map, world, stats and music loaders one
// after another over the open save, as the save controller's load step calls
// them. Each iteration runs the loaders' test world once; its probe times ten
// loads and reports the median. Target: within 100 ms headless.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/loading/loader_world.h"

namespace {

using Clock = std::chrono::steady_clock;

QXL_FUNCTION_NAMED(bl_array_create, "array_create");

// The first three sizes shape both the counts written in the save text and the number of keys
// under them. kLoads is how many loads one run of the test world times.
constexpr int kPlaces = 26, kRoads = 40, kPoints = 60, kLoads = 10;
// Seconds per load, one entry for each timed round; the step callback appends here and the
// benchmark takes its median from it.
std::vector<double> g_loads;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Builds the save as sections of key=value lines. List entries carry their index as a suffix
// counting from 0, so each loop must write as many entries as the count line above it announces.
std::string SaveText() {
  std::string s = "[map]\ndestinations=" + std::to_string(kPlaces) + "\nroads=" + std::to_string(kRoads) +
                  "\nmountain_road=3\nspecial_dests=4\nic_legend_icons=8\n";
  for (int i = 0; i < kPlaces; ++i) {
    const std::string n = std::to_string(i);
    s += "dest_id_" + n + "=town\ndest_name_" + n + "=Town " + n + "\ndest_x_" + n + "=" + std::to_string(i * 37) +
         "\ndest_y_" + n + "=" + std::to_string(i * 11) + "\ndest_type_" + n + "=city\ndest_env_" + n + "=rural\n";
  }
  for (int r = 0; r < kRoads; ++r) {
    const std::string n = std::to_string(r);
    // Road r runs from place r to the next one, and the modulo keeps both ends within 0 to 25:
    // road 25 goes from 25 back to 0, road 39 from 13 to 14.
    s += "road_start_" + n + "=" + std::to_string(r % kPlaces) + "\nroad_goal_" + n + "=" +
         std::to_string((r + 1) % kPlaces) + "\nroad_pn_" + n + "=" + std::to_string(kPoints) + "\n";
    for (int j = 0; j < kPoints; ++j) {
      // Point j of road r lies at (8j, 3r + j), so point 5 of road 2 is (40, 11) and no two points
      // of a road coincide.
      s += "road_px_" + n + "_" + std::to_string(j) + "=" + std::to_string(j * 8) + "\nroad_py_" + n + "_" +
           std::to_string(j) + "=" + std::to_string(r * 3 + j) + "\n";
    }
    s += "road_env_changes_" + n + "=2\nroad_type_changes_" + n + "=2\nroad_subpaths_" + n + "=2\n";
  }
  for (const char* kind : {"lake", "forest", "desert", "mountain", "city"}) {
    s += std::string(kind) + (std::string(kind) == "city" ? "ies" : "s") + "=6\n";
  }
  s +=
      "[world]\ndest_id=4\nweather=rain\n[bg_strips]\ncount=6\n[tmp_objects]\namount=20\n[tmp_bg_objects]\namount=10\n";
  s += "[stats]\nday=4\nmonth=2\ntime_hour=14\ntraits=4\nailments=2\nmemories=12\nwears=4\n";
  // The 83 counters match the 83-entry arrays that MakeObjects gives the stats and meta objects;
  // change the three together.
  for (int i = 0; i < 83; ++i) s += "counter_" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  s += "[music]\nplaylist_length=5\nsong_groups_unlocked=12\n";
  return s;
}

// Runs once per world, before the first round, so all ten loads write into these same objects.
void MakeObjects(const CScriptFrame& f) {
  const CValue map = LoaderWorld_Make(f, "obj_ldr_map");
  LoaderWorld_Set(f, map, "grid_w", CValue(40));
  LoaderWorld_Set(f, map, "grid_w_extra", CValue(6));
  LoaderWorld_Set(f, map, "ic_legend_y_expanded", CValue(10));
  LoaderWorld_Set(f, map, "ic_legend_y_collapsed", CValue(20));
  LoaderWorld_Set(f, LoaderWorld_Make(f, "obj_ldr_dests"), "dest_options",
                  f.Call(bl_array_create, {CValue(30), CValue(5)}));
  const CValue stats = LoaderWorld_Make(f, "obj_ldr_stats");
  const std::pair<const char*, CValue> fields[] = {
      {"start_day", CValue(1)},
      {"day_name", f.Call(bl_array_create, {CValue(7), CValue("day")})},
      {"month_name", f.Call(bl_array_create, {CValue(12), CValue("month")})},
      {"dusk_hour", CValue(19)},
      {"dawn_hour", CValue(6)},
      {"time_t", CValue(0)},
      {"time_tick", CValue(10)},
      {"time_minute_inc", CValue(1)},
      {"energy_max_normal", CValue(10)},
      {"upg_slots", CValue(6)},
      {"counter_meta", f.Call(bl_array_create, {CValue(83), CValue(false)})},
      {"rw_portrait", f.Call(bl_array_create, {CValue(4), CValue(0)})},
      {"introspection_discard_pile", CValue::NewStruct()},
      {"introspection_deck", CValue::NewStruct()}};
  for (const auto& [name, value] : fields) LoaderWorld_Set(f, stats, name, value);
  LoaderWorld_Set(f, LoaderWorld_Make(f, "obj_ldr_meta"), "meta_counter",
                  f.Call(bl_array_create, {CValue(83), CValue(-1)}));
  LoaderWorld_Set(f, LoaderWorld_Make(f, "obj_ldr_music"), "playlist_length", CValue(6));
  LoaderWorld_Make(f, "obj_ldr_skill_ui");
  LoaderWorld_Make(f, "obj_ldr_skill_list");
  LoaderWorld_Make(f, "obj_ldr_drawer");
}

void BM_GameLoadStep(benchmark::State& state) {
  Game_Register();
  const std::string text = SaveText();
  LoaderWorld world;
  const double median = Bench_RunMedian(
      state,
      [&] {
        // Starts each iteration from a fresh world. The step callback holds the save text by
        // reference, which works because the text outlives every run.
        world = LoaderWorld();
        world.frames = 1;
        world.step = [&](const CScriptFrame& f, int) {
          MakeObjects(f);
          for (int k = 0; k < kLoads; ++k) {
            // Clears the five scenery kinds so that a round does not begin with the scenery of the
            // round before; it stays ahead of the clock start.
            for (const char* o :
                 {"obj_map_lake", "obj_map_forest", "obj_map_desert", "obj_map_mountain", "obj_map_city"}) {
              LoaderWorld_Clear(f, o);
            }
            // The save is opened anew for each round, also before the clock starts, so a sample
            // covers only the four loader calls.
            LoaderWorld_Open(f, text);
            const auto t0 = Clock::now();
            for (const char* loader : {"scr_load_map", "scr_load_world", "scr_load_stats", "scr_load_music"}) {
              LoaderWorld_Call(f, loader);
            }
            // Taken before the save is closed, which keeps the closing out of the sample.
            g_loads.push_back(Seconds(t0));
            LoaderWorld_Close(f);
          }
        };
        return LoaderWorld_Run(world);
      },
      &g_loads, kLoads / 2, 1);
  Bench_ReportMedian(state, "load_step_us", median);
  // The median is in seconds, so 0.1 s shows as 100 here, right at the target.
  state.counters["load_step_ms"] = median * 1e3;
}
// Manual time keeps the building of the world and its objects out of the reported figure, and the
// fixed count stops the library from choosing its own number of iterations.
BENCHMARK(BM_GameLoadStep)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
