// The explore view's two heavy moments in its test world, headless on the
// recording device: the 3D pass (Draw Begin) of a seeded forest view with
// its several hundred props (target: under 2 ms a frame), and the scene's
// generation, its alarm (target: under 20 ms).
// Recorded (RelWithDebInfo, a shared machine at load 15, 627 props, command
// recording off as in the batcher's benchmarks): the pass 0.96 ms (with the
// device's submits left out 0.5 ms, with every prop hidden 24 us);
// generation 5.8 ms.
#include <benchmark/benchmark.h>

#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/script/BuiltinTable.h"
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
    // 0: every prop hidden, which leaves the pass's own cost without the props' draws; 2: every
    // prop drawn with the device's submit left out, which leaves the scripts' share.
    if (state.range(0) == 0) {
      QXL_WITH(w, f, Game_ObjectIndex(f, "obj_explore_prop")) Xw_Set(f, w.SelfValue(), "draw", CValue(false));
    }
    NativeFunction submit = nullptr;
    if (state.range(0) == 2) {
      for (int32_t i = 0;; ++i) {
        const char* name = nullptr;
        int32_t args = 0;
        BuiltinFunction_GetEntry(i, &name, &submit, &args);
        if (name == nullptr || std::string(name) == "vertex_submit") break;
      }
      BuiltinFunction_Replace("vertex_submit", [](RValue*, CInstance*, CInstance*, int32_t, RValue*) {});
    }
    // Each pass is a frame's: the frame's vertex buffers come free again, and no
    // command stream is kept (none is presented here, so it would only grow).
    GpuRecord_Config().recordCommands = false;
    for (auto _ : state) {
      Xw_Event(f, view, qxl_Object_obj_explore_menu_Draw_72);
      state.PauseTiming();
      VertexBuilder_EndFrame();
      state.ResumeTiming();
    }
    if (state.range(0) == 2) BuiltinFunction_Replace("vertex_submit", submit);
  };
  const std::string error = ExploreWorld_Run(world);
  if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ExploreDrawBegin)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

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
