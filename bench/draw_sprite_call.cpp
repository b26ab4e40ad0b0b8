// draw_sprite through the built-in table (argument values, the sprite
// reference read, the checks) against draw_sprite_direct, 10^5 calls each on
// the recording device. The sprite drawer behind the hook only counts, so
// what is timed is the call path itself (the sprite area draws the quad).
// Recorded (RelWithDebInfo, shared 8-core machine): 10^5 calls 1.9 ms through
// the table, 0.6 ms direct.
#include <benchmark/benchmark.h>

#include "bench/RecordingDevice.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/RValue.h"

namespace {

double g_drawnX = 0;

bool StartSpriteBench() {
  Graphics_Register();
  static bool functions = false;
  if (!functions) {
    functions = true;
    CConsoleCapture quiet;
    InitQXLFunctions();
  }
  DrawBuiltin_Hooks.spriteExists = [](int32_t sprite) { return sprite == 0; };
  DrawBuiltin_Hooks.spriteKind = [](int32_t) { return 0; };
  DrawBuiltin_Hooks.spriteDrawSimple = [](int32_t, float, float x, float) { g_drawnX += x; };
  return Bench_StartRecordingDevice();
}

void StopSpriteBench() {
  DrawBuiltin_Hooks = DrawBuiltinHooks{};
  Bench_StopRecordingDevice();
}

constexpr int kCalls = 100000;

void BM_DrawSpriteThroughTable(benchmark::State& state) {
  if (!StartSpriteBench()) {
    state.SkipWithError("no device");
    return;
  }
  const int32_t index = BuiltinFunction_IndexOf("draw_sprite");
  RValue args[4];
  for (RValue& a : args) RValue_InitReal(&a, 0.0);
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) {
      RValue_InitReal(&args[2], double(i & 1023));
      RValue result;
      RValue_InitUndefined(&result);
      BuiltinFunction_Invoke(index, &result, nullptr, nullptr, 4, args);
    }
    benchmark::DoNotOptimize(g_drawnX);
  }
  StopSpriteBench();
}
BENCHMARK(BM_DrawSpriteThroughTable)->Unit(benchmark::kMillisecond);

void BM_DrawSpriteDirect(benchmark::State& state) {
  if (!StartSpriteBench()) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) draw_sprite_direct(nullptr, 0, 0, float(i & 1023), 0.0f);
    benchmark::DoNotOptimize(g_drawnX);
  }
  StopSpriteBench();
}
BENCHMARK(BM_DrawSpriteDirect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
