// The "3D.." built-ins through the built-in table: a gpu_get_state /
// gpu_set_state round trip (106 keys written into a new map, then read and
// applied) and a matrix_stack_push / matrix_stack_pop pair with a matrix.
// Recorded (RelWithDebInfo, shared 8-core machine): round trip 36 us; push
// and pop 35 ns.
#include <benchmark/benchmark.h>

#include "engine/data/DsMap.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/CountedArray.h"
#include "engine/value/RValue.h"

namespace {

void RegisterOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  Graphics_Register();
  CConsoleCapture quiet;
  InitQXLFunctions();
}

void BM_GpuStateRoundTrip(benchmark::State& state) {
  RegisterOnce();
  const int32_t get = BuiltinFunction_IndexOf("gpu_get_state");
  const int32_t set = BuiltinFunction_IndexOf("gpu_set_state");
  for (auto _ : state) {
    RValue map;
    RValue_InitUndefined(&map);
    BuiltinFunction_Invoke(get, &map, nullptr, nullptr, 0, nullptr);
    RValue result;
    RValue_InitUndefined(&result);
    BuiltinFunction_Invoke(set, &result, nullptr, nullptr, 1, &map);
    DsMap_DestroyIndex(int32_t(map.real));
  }
}
BENCHMARK(BM_GpuStateRoundTrip);

void BM_MatrixStackPushPop(benchmark::State& state) {
  RegisterOnce();
  const int32_t push = BuiltinFunction_IndexOf("matrix_stack_push");
  const int32_t pop = BuiltinFunction_IndexOf("matrix_stack_pop");
  RValue matrix;
  matrix.flags = 0;
  matrix.arr = Array_Create();
  matrix.kind = VALUE_ARRAY;
  Array_SetLength(matrix.arr, 16);
  for (int i = 0; i < 16; ++i) RValue_InitReal(&matrix.arr->items[i], i % 5 == 0 ? 1.0 : 0.0);
  for (auto _ : state) {
    RValue result;
    RValue_InitUndefined(&result);
    BuiltinFunction_Invoke(push, &result, nullptr, nullptr, 1, &matrix);
    BuiltinFunction_Invoke(pop, &result, nullptr, nullptr, 0, nullptr);
  }
  RValue_Free(&matrix);
}
BENCHMARK(BM_MatrixStackPushPop);

}  // namespace

BENCHMARK_MAIN();
