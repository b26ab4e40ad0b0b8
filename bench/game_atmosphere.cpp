// The road scene's atmosphere on its hot paths. The windscreen rain a
// frame: 120 drops and 3,000 trail pieces updated and drawn as the world
// drawer walks them (goal: under 3 % of a 60 fps frame, 500 us). Without a
// data file there is no road controller or world drawer to find, so the
// drops lay no trails and nothing drifts with the road, and there are no
// sprites, so the sprite built-in is a counter: the walk, the random
// wander, the fades and the calls down to the drawing built-in are timed.
// The strips through the wind shader on the GL device (goal: at most 1.5 x
// the same sprites drawn plainly): bench/game_atmosphere_gl.cpp.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/ScriptWorld.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/scenery/weather/AtmosKit.h"

QXL_DECLARE_SCRIPT(struct_water_drop);
QXL_DECLARE_SCRIPT(struct_water_drop_trail);

namespace {

int64_t g_sprites = 0;

void CountSprite(RValue*, CInstance*, CInstance*, int32_t, RValue*) { ++g_sprites; }

void Setup() {
  static const bool ready = [] {
    CConsoleCapture quiet;
    Bench_StartScriptWorld(&Game_Register);
    BuiltinFunction_Replace("draw_sprite_ext", &CountSprite);
    return true;
  }();
  (void)ready;
}

void BM_WindscreenRainFrame(benchmark::State& state) {
  Setup();
  CConsoleCapture quiet;
  CValue result;
  CScriptFrame f(nullptr, nullptr, &result.v, 0, nullptr, "bench", 0);
  std::vector<CValue> drops, trails;
  // The global names are bound by the scripts' initialisers, which a world without a data file does not run.
  const CValue dropCtor = CValue::Method(&qxl_Script_struct_water_drop, nullptr);
  const CValue trailCtor = CValue::Method(&qxl_Script_struct_water_drop_trail, nullptr);
  for (int i = 0; i < 120; ++i) {
    const CValue d = New(f, dropCtor, {CValue((i * 37) % 480), CValue((i * 53) % 270), CValue(1)});
    // Drops that never run out, so every frame walks all of them.
    Var(d, at_life_time) = CValue(1e9);
    drops.push_back(d);
  }
  for (int i = 0; i < 3000; ++i) {
    const CValue t = New(f, trailCtor, {CValue((i * 41) % 480), CValue((i * 29) % 270), CValue(1e9), CValue(1)});
    trails.push_back(t);
  }
  for (auto _ : state) {
    for (const CValue& d : drops) f.CallMethod(Var(d, at_update).Get());
    for (const CValue& t : trails) f.CallMethod(Var(t, at_update).Get());
    for (const CValue& d : drops) f.CallMethod(Var(d, at_draw).Get());
    for (const CValue& t : trails) f.CallMethod(Var(t, at_draw).Get());
  }
  state.counters["sprites_per_frame"] = double(g_sprites) / double(state.iterations());
  g_sprites = 0;
}
BENCHMARK(BM_WindscreenRainFrame)->Unit(benchmark::kMicrosecond);

// The same walk over the same 3,120 structs with methods that do nothing:
// what the method calls themselves cost, before any drop or piece works.
QXL_SCRIPT(bench_atmos_nothing) {}

void BM_WindscreenRainWalkOnly(benchmark::State& state) {
  Setup();
  CValue result;
  CScriptFrame f(nullptr, nullptr, &result.v, 0, nullptr, "bench", 0);
  std::vector<CValue> records;
  for (int i = 0; i < 3120; ++i) {
    CValue r = CValue::NewStruct();
    Var(r, at_update) = CValue::Method(&qxl_Script_bench_atmos_nothing, r.Obj());
    Var(r, at_draw) = CValue::Method(&qxl_Script_bench_atmos_nothing, r.Obj());
    records.push_back(r);
  }
  for (auto _ : state) {
    for (const CValue& r : records) f.CallMethod(Var(r, at_update).Get());
    for (const CValue& r : records) f.CallMethod(Var(r, at_draw).Get());
  }
}
BENCHMARK(BM_WindscreenRainWalkOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
