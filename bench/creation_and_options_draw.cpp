// The creation screen's Draw End (all four pages every frame, the survey
// with both lists open) and the options screen's Draw End with its three
// surface passes, in their test world on the recording device. Target:
// each under 10 % of a 60-fps frame (1667 us).
// Recorded (RelWithDebInfo, a shared machine): creation 275 us (1.7 % of a
// frame), options 42 us (0.25 %).
#include <benchmark/benchmark.h>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "game/GameRegister.h"
#include "game/character_creation/CcNames.h"
#include "tests/game/character_creation/cc_fixture.h"

void qxl_Object_obj_character_creation_Draw_73(CInstance* self, CInstance* other);
void qxl_Object_obj_options_Draw_73(CInstance* self, CInstance* other);

namespace {

template <typename Event>
void DrawLoop(benchmark::State& state, const CScriptFrame& f, const char* object, Event event, int64_t* drawn) {
  CWith w(f, cc_world::First(f, object));
  while (w.Next()) {
    for (auto _ : state) {
      event(Script_Instance(w.Self()), Script_Instance(w.Self()));
      ++*drawn;
    }
  }
}

void BM_CreationScreenDrawEnd(benchmark::State& state) {
  Game_Register();
  CcWorld world;
  cc_fixture::Standard(world);
  world.unlocks = {"rehab", "racer", "veteran_start_trait", "worker", "mourning"};
  world.frames = 3;
  int64_t drawn = 0;
  world.before = [](const CScriptFrame& f, int n) {
    if (n != 1) return;
    cc_fixture::SkipOpening(f);
    cc_world::CcSet(f, "cc_mode_current", CValue(1));
    cc_world::CcSet(f, "sp_occ_dropdown_draw", CValue(true));
    cc_world::CcSet(f, "sp_items_dropdown_draw", CValue(true));
  };
  world.after = [&](const CScriptFrame& f, int n) {
    if (n == 2) DrawLoop(state, f, "obj_character_creation", &qxl_Object_obj_character_creation_Draw_73, &drawn);
  };
  const std::string error = CcWorld_Run(world);
  if (!error.empty()) state.SkipWithError(error.c_str());
  benchmark::DoNotOptimize(drawn);
}
BENCHMARK(BM_CreationScreenDrawEnd)->Unit(benchmark::kMicrosecond);

void BM_OptionsDrawEnd(benchmark::State& state) {
  Game_Register();
  CcWorld world;
  cc_fixture::Standard(world);
  world.makeScreen = false;
  world.frames = 5;
  int64_t drawn = 0;
  world.after = [&](const CScriptFrame& f, int n) {
    if (n == 1) f.Call(qxl_Script_scr_open_options);
    if (n == 4) DrawLoop(state, f, "obj_options", &qxl_Object_obj_options_Draw_73, &drawn);
  };
  const std::string error = CcWorld_Run(world);
  if (!error.empty()) state.SkipWithError(error.c_str());
  benchmark::DoNotOptimize(drawn);
}
BENCHMARK(BM_OptionsDrawEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
