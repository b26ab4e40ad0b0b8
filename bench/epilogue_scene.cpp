// The 3D scenes' hot paths in their test world, headless on the recording
// device: the epilogue's Draw Begin (five frozen room buffers, seventeen
// placed props; target under 1 ms a frame) and building a 12 by 12 city grid
// of wall blocks into one buffer (target under 2 ms).
// Recorded (RelWithDebInfo, a shared machine): 180 us and 444 us.
#include <benchmark/benchmark.h>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "game/GameRegister.h"
#include "tests/game/epilogue/epilogue_world.h"

void qxl_Object_obj_3d_ending_Draw_72(CInstance* self, CInstance* other);

namespace {

using namespace epilogue_world;

void BM_EpilogueDrawBegin(benchmark::State& state) {
  Game_Register();
  EpilogueWorld w;
  w.epilogue = true;
  w.frames = 2;
  int64_t frames = 0;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 2) return;
    CInstance* ending = Instance_Find(Builtin(f, "instance_find", {Object(f, "obj_3d_ending"), 0}).Int());
    for (auto _ : state) {
      qxl_Object_obj_3d_ending_Draw_72(ending, ending);
      Builtin(f, "draw_flush");
      ++frames;
    }
  };
  const std::string error = EpilogueWorld_Run(w);
  if (!error.empty()) state.SkipWithError(error.c_str());
  benchmark::DoNotOptimize(frames);
}
BENCHMARK(BM_EpilogueDrawBegin)->Unit(benchmark::kMicrosecond);

void BM_CityGridOfBlocks(benchmark::State& state) {
  Game_Register();
  EpilogueWorld w;
  w.create = [&](const CScriptFrame& f) {
    const CValue caller = Builtin(f, "instance_create_depth", {0, 0, 0, Object(f, "obj_eg_caller")});
    SetOf(f, caller, "env", CValue("city"));
    for (auto _ : state) {
      const CValue buffer = BeginBuffer(f);
      QXL_WITH(with, f, caller) {
        for (int x = 0; x < 12; ++x) {
          for (int y = 0; y < 12; ++y) with.Call(qxl_Script_scr_make_3d_cube, {x * 16 + 8, y * 16 + 8, 0, 8, buffer});
        }
      }
      Builtin(f, "vertex_end", {buffer});
      Builtin(f, "vertex_delete_buffer", {buffer});
    }
  };
  const std::string error = EpilogueWorld_Run(w);
  if (!error.empty()) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_CityGridOfBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
