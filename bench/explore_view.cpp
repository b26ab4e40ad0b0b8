// The explore view's two heavy moments in its test world, headless on the
// recording device: the 3D pass (Draw Begin) of a seeded forest view with
// its several hundred props (target: under 2 ms a frame), and the scene's
// generation, its alarm (target: under 20 ms).
#include <benchmark/benchmark.h>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/explore/ExploreScripts.h"
#include "game/frame/TextTables.h"
#include "tests/game/explore/explore_world.h"

namespace {

QXL_FUNCTION_NAMED(xb_random_set_seed, "random_set_seed");
QXL_FUNCTION_NAMED(xb_instance_destroy, "instance_destroy");

void BM_ExploreDrawBegin(benchmark::State& state) {
  Game_Register();
  ExploreWorld world;
  world.body = [&](const CScriptFrame& f) {
    f.Call(xb_random_set_seed, {CValue(3)});
    const CValue view = f.Call(qxl_Script_scr_create_explore, {CValue("forest")});
    Xw_Event(f, view, qxl_Object_obj_explore_menu_Alarm_0);
    f.Call(qxl_Script_scr_open_explore, {view});
    state.counters["props"] = Xw_Count(f, "obj_explore_prop");
    // 0: every prop hidden, which leaves the pass's own cost without the props' draws.
    if (state.range(0) == 0) {
      QXL_WITH(w, f, Game_ObjectIndex(f, "obj_explore_prop")) Xw_Set(f, w.SelfValue(), "draw", CValue(false));
    }
    for (auto _ : state) Xw_Event(f, view, qxl_Object_obj_explore_menu_Draw_72);
  };
  const std::string error = ExploreWorld_Run(world);
  if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ExploreDrawBegin)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_ExploreGeneration(benchmark::State& state) {
  Game_Register();
  ExploreWorld world;
  world.body = [&](const CScriptFrame& f) {
    f.Call(xb_random_set_seed, {CValue(3)});
    for (auto _ : state) {
      state.PauseTiming();
      const CValue view = f.Call(qxl_Script_scr_create_explore, {CValue("forest")});
      state.ResumeTiming();
      Xw_Event(f, view, qxl_Object_obj_explore_menu_Alarm_0);
      state.PauseTiming();
      f.Call(xb_instance_destroy, {view});
      state.ResumeTiming();
    }
  };
  const std::string error = ExploreWorld_Run(world);
  if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ExploreGeneration)->Unit(benchmark::kMillisecond);

}  // namespace
