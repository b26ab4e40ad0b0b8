// Array built-ins through the built-in table on arrays of 10^3 to 10^6
// elements: one append with array_push, runs of appends from empty against
// std::vector<RValue>::push_back timed in the same run (counter ratio), element reads and writes (table
// calls and the direct forms), sorting with the built-in order and with a
// comparison function, and filtering with a predicate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/RatioTimer.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/ArrayBuiltins.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"

namespace {

struct CWorld {
  CWorld() {
    Variable_InitTables(0, 64);
    Object_CreateGlobals(16);
    BuiltinFunction_Free();
    CoreGroup_Register();
  }
  ~CWorld() {
    BuiltinFunction_Free();
    GC_Shutdown();
  }
};

RValue Real(double d) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, d);
  return v;
}

// A global's slot; looked up after every global is made, as adding one may
// move the others.
RValue* Global(const char* name) { return GlobalStruct->FindNamedVariable(name); }

// A global array of n pseudo-random reals (kept reachable for collections).
void RootedArray(const char* name, int32_t n) {
  RValue v;
  v.flags = 0;
  v.kind = VALUE_ARRAY;
  v.arr = Array_Create();
  Array_Resize(v.arr, n);
  uint32_t x = 2463534242u;
  for (int32_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v.arr->items[i] = Real(static_cast<double>(x % 1000000u));
  }
  GlobalStruct->SetNamedValue(name, &v, RVALUE_FLAG_ALL_PROPERTIES);
  RValue_Free(&v);
}

void RootedMethod(const char* name, ScriptFunction function) {
  RValue v;
  v.flags = 0;
  RValue_MakeMethod(&v, function, nullptr);
  GlobalStruct->SetNamedValue(name, &v, RVALUE_FLAG_ALL_PROPERTIES);
}

void Invoke(int32_t index, RValue* result, std::vector<RValue>& args) {
  BuiltinFunction_Invoke(index, result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
}

RValue* Ascending(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  RValue_SetReal(result, args[0]->real < args[1]->real ? -1 : (args[0]->real > args[1]->real ? 1 : 0));
  return result;
}

RValue* IsEven(CInstance*, CInstance*, RValue* result, int32_t, RValue** args) {
  RValue_SetBool(result, static_cast<int64_t>(args[0]->real) % 2 == 0 ? 1 : 0);
  return result;
}

// One value appended to an array of n elements through the built-in table
// (the array is cut back outside the timing, keeping its spare room): what
// one append costs at each size.
void BM_ArrayPush(benchmark::State& state) {
  CWorld world;
  const auto n = static_cast<int32_t>(state.range(0));
  RootedArray("bench_push", n);
  RValue* array = Global("bench_push");
  const int32_t push = BuiltinFunction_IndexOf("array_push");
  RValue result = Real(0);
  for (auto _ : state) {
    std::vector<RValue> args{*array, Real(1)};
    Invoke(push, &result, args);
    benchmark::DoNotOptimize(array->arr->items);
    state.PauseTiming();
    Array_Resize(array->arr, n);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArrayPush)->RangeMultiplier(10)->Range(1000, 1000000);

// n appends to an empty array, by the built-in (byBuiltin) or by the direct
// element write compiled code uses, against as many std::vector push_backs.
void PushRun(benchmark::State& state, bool byBuiltin) {
  Bench_KeepHeapMapped();
  CWorld world;
  const auto n = static_cast<int32_t>(state.range(0));
  RootedArray("bench_run", 0);
  RValue* array = Global("bench_run");
  const int32_t push = BuiltinFunction_IndexOf("array_push");
  RValue result = Real(0);
  CRatioTimer timer(n);
  for (auto _ : state) {
    timer.Engine([&] {
      if (byBuiltin) {
        // By id with a table of argument pointers, as compiled code calls.
        RValue args[2] = {*array, Real(0)};
        RValue* pointers[2] = {&args[0], &args[1]};
        for (int32_t i = 0; i < n; ++i) {
          args[1] = Real(i);
          BuiltinFunction_Call(nullptr, nullptr, &result, 2, push, pointers);
        }
      } else {
        for (int32_t i = 0; i < n; ++i) {
          RValue x = Real(i);
          array_set_direct(array, array->arr->length, &x);
        }
      }
      benchmark::DoNotOptimize(array->arr->items);
    });
    timer.Baseline(state, [&] {
      std::vector<RValue, CMallocAllocator<RValue>> items;
      for (int32_t i = 0; i < n; ++i) items.push_back(Real(i));
      benchmark::DoNotOptimize(items.data());
    });
    state.PauseTiming();
    Array_Resize(array->arr, 0);
    state.ResumeTiming();
  }
  timer.Report(state);
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_ArrayPushRun(benchmark::State& state) { PushRun(state, true); }
void BM_ArrayPushRunDirect(benchmark::State& state) { PushRun(state, false); }
BENCHMARK(BM_ArrayPushRun)->RangeMultiplier(100)->Range(100, 1000000);
BENCHMARK(BM_ArrayPushRunDirect)->RangeMultiplier(100)->Range(100, 1000000);

void BM_ArrayGetSet(benchmark::State& state) {
  CWorld world;
  const auto n = static_cast<int32_t>(state.range(0));
  RootedArray("bench_rw", n);
  RValue* array = Global("bench_rw");
  const int32_t get = BuiltinFunction_IndexOf("array_get");
  const int32_t set = BuiltinFunction_IndexOf("array_set");
  RValue result = Real(0);
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) {
      std::vector<RValue> read{*array, Real(i)};
      Invoke(get, &result, read);
      std::vector<RValue> write{*array, Real(n - 1 - i), result};
      Invoke(set, &result, write);
    }
  }
  state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_ArrayGetSet)->RangeMultiplier(10)->Range(1000, 1000000);

void BM_ArrayGetSetDirect(benchmark::State& state) {
  CWorld world;
  const auto n = static_cast<int32_t>(state.range(0));
  RootedArray("bench_direct", n);
  RValue* array = Global("bench_direct");
  RValue result = Real(0);
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) {
      array_get_direct(&result, array, i, false);
      array_set_direct(array, n - 1 - i, &result);
    }
  }
  state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_ArrayGetSetDirect)->RangeMultiplier(10)->Range(1000, 1000000);

void Sort(benchmark::State& state, bool custom) {
  CWorld world;
  const auto n = static_cast<int32_t>(state.range(0));
  RootedArray("bench_sort", n);
  RootedMethod("bench_order", &Ascending);
  RValue* array = Global("bench_sort");
  const std::vector<RValue> original(array->arr->items, array->arr->items + n);
  RValue order;
  order.flags = 0;
  RValue_InitBool(&order, 1);
  if (custom) order = *Global("bench_order");
  const int32_t sort = BuiltinFunction_IndexOf("array_sort");
  RValue result = Real(0);
  for (auto _ : state) {
    std::vector<RValue> args{*array, order};
    Invoke(sort, &result, args);
    state.PauseTiming();
    std::copy(original.begin(), original.end(), array->arr->items);
    if (custom) GC_Collect(4);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_ArraySortAscending(benchmark::State& state) { Sort(state, false); }
void BM_ArraySortCustom(benchmark::State& state) { Sort(state, true); }
BENCHMARK(BM_ArraySortAscending)->RangeMultiplier(10)->Range(1000, 1000000);
BENCHMARK(BM_ArraySortCustom)->RangeMultiplier(10)->Range(1000, 1000000);

void BM_ArrayFilter(benchmark::State& state) {
  CWorld world;
  const auto n = static_cast<int32_t>(state.range(0));
  RootedArray("bench_filter", n);
  RootedMethod("bench_even", &IsEven);
  RValue* array = Global("bench_filter");
  RValue* predicate = Global("bench_even");
  const int32_t filter = BuiltinFunction_IndexOf("array_filter");
  RValue result;
  result.flags = 0;
  RValue_InitUndefined(&result);
  for (auto _ : state) {
    std::vector<RValue> args{*array, *predicate};
    Invoke(filter, &result, args);
    benchmark::DoNotOptimize(result.arr);
    // Dropped results wait for the collector, as between frames.
    state.PauseTiming();
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    GC_Collect(4);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ArrayFilter)->RangeMultiplier(10)->Range(1000, 1000000);

}  // namespace
