// The scenery's hot paths, timed inside the scenery's test world (the real
// runner, with the allocator pools and the collector the game runs with):
// - reading a 300-record bgs.tmr with its environments and sets, each record
//   with a sprite tag and a tree group (goal: under 20 ms), once in a fresh
//   run as the game does, and again and again in one run;
// - one frame of a full scene (14 strips, about 150 parts and 400 standing
//   sprites): scr_move_bg_strips, then every strip's Step and End Step
//   (goal: under 2 % of a 16.7 ms frame, 333 us).
// Each figure is the median of a run's samples after its first few, so
// start-up and the scene's growth weigh nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RunMedian.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/scenery/backgrounds/BgKit.h"
#include "game/scenery/backgrounds/BgScripts.h"
#include "tests/game/scenery/bg_world.h"

void qxl_Object_obj_bg_list_Create_0(CInstance* self, CInstance* other);
void qxl_Object_obj_bg_strip_Step_2(CInstance* self, CInstance* other);

namespace {

using Clock = std::chrono::steady_clock;

QXL_BUILTIN(ds_list_size);
QXL_BUILTIN(file_text_open_write);
QXL_BUILTIN(file_text_write_string);
QXL_BUILTIN(file_text_close);
QXL_BUILTIN(instance_create_depth);

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The fixed backgrounds the 22 sets name, found as in the game's own table.
const char* const kSetBackgrounds[] = {"apple_orchard_5",
                                       "apple_orchard_6",
                                       "apple_orchard_7",
                                       "basic_fg",
                                       "birch_hill_5",
                                       "birch_hill_6",
                                       "birch_hill_7",
                                       "desert_beach_5",
                                       "festival_3",
                                       "festival_5",
                                       "festival_6_tents",
                                       "festival_fg",
                                       "flatgrass_3",
                                       "forest_earthly_5",
                                       "forest_earthly_6",
                                       "forest_earthly_7",
                                       "forest_grassy_6",
                                       "forest_grassy_race_7",
                                       "forest_mossy_5",
                                       "forest_mossy_6",
                                       "forest_mossy_7",
                                       "graveyard_6",
                                       "highgrass_7",
                                       "highgrass_7_clean",
                                       "lavender_5",
                                       "lavender_6",
                                       "lowgrass_clean_5",
                                       "lowgrass_clean_7",
                                       "mountain_1_bottom",
                                       "mountain_1_top",
                                       "mountain_2_bottom",
                                       "mountain_2_top",
                                       "mountain_3",
                                       "mountain_4",
                                       "mountain_6",
                                       "mountain_7",
                                       "raps_5",
                                       "raps_6",
                                       "raps_7",
                                       "sunflower_3",
                                       "sunflower_5",
                                       "sunflower_6",
                                       "sunflower_7",
                                       "town_country_5",
                                       "town_country_6",
                                       "wheat_5",
                                       "wheat_6",
                                       "wheat_7",
                                       "yellowgrass_3",
                                       "yellowgrass_5",
                                       "yellowgrass_6"};

// 300 records over eight environments and ten layers, each with parts from a
// tag and a tree group; the first ones are the sets' backgrounds.
std::string BigTable() {
  const char* envs[] = {"country", "rural", "forest", "city", "desert", "mountain", "water", "suburbs"};
  const int named = int(sizeof kSetBackgrounds / sizeof kSetBackgrounds[0]);
  std::string out;
  for (int i = 0; i < 300; ++i) {
    const std::string name = i < named ? kSetBackgrounds[i] : "bench_" + std::to_string(i);
    out += "\t{\n\tbg_name: " + name + "\n\tbg_layer: " + std::to_string(i % 10) + "\n\tbg_env: " + envs[i % 8] + ", " +
           envs[(i + 3) % 8] +
           "\n\tbg_sprite_tag: t_parts\n\tstruct: t_trees\n\tstruct_wind: 1\n\tstruct_chance: 40\n\tbg_tag: "
           "bench\n\t}\n";
  }
  return out;
}

// The game reads the table once, when the table object is made in a fresh
// run: each run here makes it once and times that (cold caches, a heap with
// no earlier table's garbage). The figure is the median of the runs.
void BM_ReadBgsTable(benchmark::State& state) {
  Game_Register();
  std::vector<double> reads;
  for (auto _ : state) {
    double read = 0;
    BgWorld world;
    world.frames = 1;
    world.create = [&](const CScriptFrame& f) {
      const CValue file = f.Call(fn_file_text_open_write, {"bgs.tmr"});
      f.Call(fn_file_text_write_string, {file, CValue(BigTable().c_str())});
      f.Call(fn_file_text_close, {file});
      const CValue object = Game_ObjectIndex(f, "obj_bg_list");
      const Clock::time_point start = Clock::now();
      const CValue list = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), object});
      read = Seconds(start);
      benchmark::DoNotOptimize(f.Of(list, var_bgs).Get());
    };
    const std::string error = BgWorld_Run(world);
    if (!error.empty() || read == 0) {
      state.SkipWithError(("the game did not run: " + error).c_str());
      return;
    }
    state.SetIterationTime(read);
    reads.push_back(read);
  }
  state.counters["read_ms"] = Bench_Median(&reads) * 1e3;
}
BENCHMARK(BM_ReadBgsTable)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The same read again and again in one run, each on a heap churned by the
// garbage of the reads before it (a harder case than the game's).
constexpr int kReads = 23, kReadSkip = 3;

void BM_ReadBgsTableAgain(benchmark::State& state) {
  Game_Register();
  std::vector<double> samples;
  const double median = Bench_RunMedian(
      state,
      [&] {
        BgWorld world;
        world.table = BigTable();
        world.frames = kReads;
        world.after = [&](const CScriptFrame& f, int) {
          CValue list = CValue::NewStruct();
          const Clock::time_point start = Clock::now();
          qxl_Object_obj_bg_list_Create_0(Script_Instance(list.Obj()), nullptr);
          samples.push_back(Seconds(start));
          benchmark::DoNotOptimize(f.Of(list, var_bgs).Get());
        };
        return BgWorld_Run(world);
      },
      &samples, kReads, kReadSkip);
  state.counters["read_ms"] = median * 1e3;
}
BENCHMARK(BM_ReadBgsTableAgain)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Two 64 px backgrounds on each of layers 1-7, every middle part with three
// 40 px trees: strips from -129 to the right edge hold 11 parts each.
std::string SceneTable() {
  std::string out = "{\n\tbg_name: none\n}\n";
  for (int i = 0; i < 14; ++i) {
    out += "{\n\tbg_name: scene_" + std::to_string(i) + "\n\tbg_layer: " + std::to_string(1 + i / 2) +
           "\n\tbg_sprite: spr_t_w64\n\tstruct: t_trees\n\tstruct_number: 3\n\tstruct_chance: 101\n}\n";
  }
  return out;
}

// The scene grows to its width at standstill, then scrolls left: parts and
// trees leave on the left and new ones come on the right every few frames.
constexpr int kGrow = 20, kSceneFrames = 220;

void BM_MoveAndStepFullScene(benchmark::State& state) {
  Game_Register();
  std::vector<double> samples;
  int32_t parts = 0, sprites = 0;
  Clock::time_point start;
  const double median = Bench_RunMedian(
      state,
      [&] {
        BgWorld world;
        world.table = SceneTable();
        world.frames = kSceneFrames;
        world.create = [&](const CScriptFrame& f) {
          for (int bg = 1; bg <= 14; ++bg) {
            f.Call(qxl_Script_scr_bg_strip_create, {CValue(bg), CValue(false), CValue(-129)});
          }
        };
        world.before = [&](const CScriptFrame& f, int n) {
          if (n == kGrow) f.Of(bg_kit::Road(f), var_road_part_speed) = CValue(-4);
          start = Clock::now();
          f.Call(qxl_Script_scr_move_bg_strips);
        };
        // The strips' Steps have run; their End Steps run here (the runner's
        // own End Step then finds nothing left to trim).
        world.after = [&](const CScriptFrame& f, int n) {
          parts = sprites = 0;
          QXL_WITH(w, f, bg_kit::StripObject(f)) {
            qxl_Object_obj_bg_strip_Step_2(Script_Instance(w.Self()), Script_Instance(w.Other()));
            parts += f.Call(fn_ds_list_size, {w.Self(var_part_list)}).Int();
            sprites += f.Call(fn_ds_list_size, {w.Self(var_dynamic_sprites)}).Int();
          }
          if (n > kGrow) samples.push_back(Seconds(start));
        };
        return BgWorld_Run(world);
      },
      &samples, kSceneFrames - kGrow, 10);
  Bench_ReportMedian(state, "frame_us", median);
  state.counters["parts"] = parts;
  state.counters["sprites"] = sprites;
}
BENCHMARK(BM_MoveAndStepFullScene)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
