// Throughput of the script data structures on the paths the game uses most:
// map add / find / delete / full iteration with real and string keys, and
// list add / index / sort. Each built-in is called by its function id through
// BuiltinFunction_Call with a table of argument pointers, the route compiled
// scripts take, with the same deterministic keys on every run. Map finds,
// list appends and list reads are also timed against std::unordered_map and
// std::vector doing the same work in the same run (counter ratio, see
// RatioTimer.h).
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/RatioTimer.h"
#include "engine/data/DataRegister.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsMap.h"
#include "engine/data/DsText.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/MemoryManager.h"
#include "tests/support/crc_collisions.h"

namespace {

// A built-in's function id in the whole table, registered as start-up does.
int32_t Id(const char* name) {
  static const bool registered = [] {
    Data_Register();
    CConsoleCapture quiet;
    InitQXLFunctions();
    return true;
  }();
  (void)registered;
  return BuiltinFunction_IndexOf(name);
}

struct Bodies {
  int32_t mapCreate = Id("ds_map_create");
  int32_t mapDestroy = Id("ds_map_destroy");
  int32_t mapAdd = Id("ds_map_add");
  int32_t mapFind = Id("ds_map_find_value");
  int32_t mapDelete = Id("ds_map_delete");
  int32_t mapFirst = Id("ds_map_find_first");
  int32_t mapNext = Id("ds_map_find_next");
  int32_t listCreate = Id("ds_list_create");
  int32_t listDestroy = Id("ds_list_destroy");
  int32_t listAdd = Id("ds_list_add");
  int32_t listFind = Id("ds_list_find_value");
  int32_t listSort = Id("ds_list_sort");
};
const Bodies& B() {
  // Small blocks come from the size-class pools, as in the running game.
  static const bool pools = (Bench_KeepHeapMapped(), MemoryManager_EnablePools(), true);
  (void)pools;
  static const Bodies bodies;
  return bodies;
}

RValue Real(double d) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, d);
  return v;
}

RValue Undefined() {
  RValue v;
  v.flags = 0;
  RValue_InitUndefined(&v);
  return v;
}

// Keys shared by every run: reals spread over a range, or texts like the
// game's table keys.
std::vector<RValue> MakeKeys(int64_t n, bool strings) {
  std::vector<RValue> keys(static_cast<size_t>(n));
  uint32_t x = 2463534242u;
  for (int64_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    RValue& k = keys[static_cast<size_t>(i)];
    k.flags = 0;
    if (strings) {
      RValue_InitString(&k, ("item_def_" + std::to_string(i) + "_" + std::to_string(x % 997)).c_str());
    } else {
      RValue_InitReal(&k, static_cast<double>(i) * 1.5 + static_cast<double>(x % 7) * 0.125);
    }
  }
  return keys;
}

void FreeKeys(std::vector<RValue>& keys) {
  for (RValue& k : keys) RValue_Free(&k);
}

// Calls a built-in the way compiled code does: by id, with a table of
// pointers to caller-owned arguments (the call empties the result first).
inline void Call(int32_t id, RValue* result, RValue* args, int32_t argc) {
  RValue* pointers[3];
  for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
  BuiltinFunction_Call(nullptr, nullptr, result, argc, id, pointers);
}

void Call(int32_t id, RValue* result, std::initializer_list<RValue> args) {
  RValue a[3];
  int32_t n = 0;
  for (const RValue& v : args) a[n++] = v;
  Call(id, result, a, n);
}

RValue NewMap() {
  RValue r = Undefined();
  Call(B().mapCreate, &r, {});
  return r;
}

void FillMap(const RValue& map, const std::vector<RValue>& keys) {
  RValue result = Undefined();
  RValue a[3] = {map, map, Real(1)};
  for (const RValue& k : keys) {
    a[1] = k;
    Call(B().mapAdd, &result, a, 3);
  }
}

void MapAdd(benchmark::State& state, bool strings) {
  std::vector<RValue> keys = MakeKeys(state.range(0), strings);
  RValue result = Undefined();
  for (auto _ : state) {
    RValue map = NewMap();
    FillMap(map, keys);
    Call(B().mapDestroy, &result, {map});
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  FreeKeys(keys);
}

// Keys a hostile save would hold: texts that all share one CRC, so one
// bucket. The lookup index is keyed apart from the CRC, so adding them costs
// about what adding ordinary texts does (compare MapAdd/string).
void MapAddCrcColliding(benchmark::State& state) {
  std::vector<RValue> keys;
  for (const std::string& text : CrcCollidingTexts(static_cast<uint32_t>(state.range(0)))) {
    keys.push_back(Undefined());
    RValue_InitString(&keys.back(), text.c_str());
  }
  RValue result = Undefined();
  for (auto _ : state) {
    RValue map = NewMap();
    FillMap(map, keys);
    Call(B().mapDestroy, &result, {map});
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  FreeKeys(keys);
}

// ds_map_read of the text of such a map (65,536 keys: the size of the report).
void MapReadCrcColliding(benchmark::State& state) {
  CDS_Dictionary source;
  for (const std::string& text : CrcCollidingTexts(static_cast<uint32_t>(state.range(0)))) {
    source.AddKeyValue(text.c_str(), 1.0, nullptr);
  }
  char* text = nullptr;
  {
    DsLockGuard lock;
    text = DsText_WriteMap(&source);
  }
  for (auto _ : state) {
    CDS_Dictionary map;
    benchmark::DoNotOptimize(DsText_ReadMap(&map, text));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  MemoryManager_Release(text);
}

// The baseline maps: the same keys (reals, or the keys' texts looked up
// without a copy) to the same values, on the C heap.
struct CTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
using RealMap = std::unordered_map<double, RValue, std::hash<double>, std::equal_to<>,
                                   CMallocAllocator<std::pair<const double, RValue>>>;
using TextMap = std::unordered_map<std::string, RValue, CTextHash, std::equal_to<>,
                                   CMallocAllocator<std::pair<const std::string, RValue>>>;

std::string_view TextOf(const RValue& key) { return {key.str->text, key.str->length & COUNTED_STRING_LENGTH_MASK}; }

void MapFind(benchmark::State& state, bool strings) {
  std::vector<RValue> keys = MakeKeys(state.range(0), strings);
  RValue map = NewMap();
  FillMap(map, keys);
  RealMap reals;
  TextMap texts;
  for (const RValue& k : keys) {
    if (strings) texts.emplace(std::string(TextOf(k)), Real(1));
    else reals.emplace(k.real, Real(1));
  }
  RValue result = Undefined();
  RValue a[2] = {map, map};
  CRatioTimer timer(state.range(0));
  for (auto _ : state) {
    timer.Engine([&] {
      for (const RValue& k : keys) {
        a[1] = k;
        Call(B().mapFind, &result, a, 2);
      }
      benchmark::DoNotOptimize(result);
    });
    timer.Baseline(state, [&] {
      RValue found = Undefined();
      for (const RValue& k : keys) {
        if (strings) {
          auto at = texts.find(TextOf(k));
          found = at == texts.end() ? Undefined() : at->second;
        } else {
          auto at = reals.find(k.real);
          found = at == reals.end() ? Undefined() : at->second;
        }
        benchmark::DoNotOptimize(found);
      }
    });
  }
  timer.Report(state);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  Call(B().mapDestroy, &result, {map});
  FreeKeys(keys);
}

// The maps engine events hand to scripts: a few string keys, built, read
// once and destroyed.
void MapSmall(benchmark::State& state) {
  std::vector<RValue> keys = MakeKeys(state.range(0), true);
  RValue result = Undefined();
  for (auto _ : state) {
    RValue map = NewMap();
    FillMap(map, keys);
    RValue a[2] = {map, map};
    for (const RValue& k : keys) {
      a[1] = k;
      Call(B().mapFind, &result, a, 2);
    }
    Call(B().mapDestroy, &result, {map});
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  FreeKeys(keys);
}

void MapDelete(benchmark::State& state, bool strings) {
  std::vector<RValue> keys = MakeKeys(state.range(0), strings);
  RValue result = Undefined();
  for (auto _ : state) {
    state.PauseTiming();
    RValue map = NewMap();
    FillMap(map, keys);
    state.ResumeTiming();
    RValue a[2] = {map, map};
    for (const RValue& k : keys) {
      a[1] = k;
      Call(B().mapDelete, &result, a, 2);
    }
    state.PauseTiming();
    Call(B().mapDestroy, &result, {map});
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  FreeKeys(keys);
}

void MapIterate(benchmark::State& state, bool strings) {
  std::vector<RValue> keys = MakeKeys(state.range(0), strings);
  RValue map = NewMap();
  FillMap(map, keys);
  RValue key = Undefined();
  int64_t visited = 0;
  for (auto _ : state) {
    RValue next;
    next.flags = 0;
    RValue_InitUndefined(&next);
    RValue a[2] = {map, map};
    Call(B().mapFirst, &key, a, 1);
    while ((key.kind & RVALUE_KIND_MASK) != VALUE_UNDEFINED) {
      ++visited;
      a[1] = key;
      Call(B().mapNext, &next, a, 2);
      RValue_Assign(&key, &next);
    }
    RValue_Free(&next);
  }
  if (visited != state.iterations() * state.range(0)) state.SkipWithError("iteration missed entries");
  state.SetItemsProcessed(visited);
  Call(B().mapDestroy, &key, {map});
  FreeKeys(keys);
}

RValue NewList() {
  RValue r = Undefined();
  Call(B().listCreate, &r, {});
  return r;
}

double ListValue(uint32_t* x) {
  *x ^= *x << 13;
  *x ^= *x >> 17;
  *x ^= *x << 5;
  return static_cast<double>(*x % 100000) / 3.0;
}

void FillList(const RValue& list, int64_t n) {
  RValue result = Undefined();
  uint32_t x = 88172645u;
  RValue a[2] = {list, list};
  const int32_t listAdd = B().listAdd;
  for (int64_t i = 0; i < n; ++i) {
    a[1] = Real(ListValue(&x));
    Call(listAdd, &result, a, 2);
  }
}

void ListAdd(benchmark::State& state) {
  RValue result = Undefined();
  const int64_t n = state.range(0);
  CRatioTimer timer(n);
  for (auto _ : state) {
    timer.Engine([&] {
      RValue list = NewList();
      FillList(list, n);
      Call(B().listDestroy, &result, {list});
    });
    timer.Baseline(state, [&] {
      std::vector<RValue, CMallocAllocator<RValue>> items;
      uint32_t x = 88172645u;
      for (int64_t i = 0; i < n; ++i) items.push_back(Real(ListValue(&x)));
      benchmark::DoNotOptimize(items.data());
    });
  }
  timer.Report(state);
  state.SetItemsProcessed(state.iterations() * n);
}

void ListIndex(benchmark::State& state) {
  const int64_t n = state.range(0);
  RValue list = NewList();
  FillList(list, n);
  std::vector<RValue, CMallocAllocator<RValue>> items;
  uint32_t x = 88172645u;
  for (int64_t i = 0; i < n; ++i) items.push_back(Real(ListValue(&x)));
  RValue result = Undefined();
  RValue a[2] = {list, list};
  // Compiled code reads the id from its binding.
  const int32_t listFind = B().listFind;
  CRatioTimer timer(n);
  for (auto _ : state) {
    timer.Engine([&] {
      for (int64_t i = 0; i < n; ++i) {
        a[1] = Real(static_cast<double>(i));
        Call(listFind, &result, a, 2);
      }
      benchmark::DoNotOptimize(result);
    });
    timer.Baseline(state, [&] {
      RValue found = Undefined();
      for (int64_t i = 0; i < n; ++i) {
        // The same checks a script read needs: a real index, in range.
        const double at = Real(static_cast<double>(i)).real;
        const auto k = static_cast<int64_t>(at);
        found = (k >= 0 && k < static_cast<int64_t>(items.size())) ? items[static_cast<size_t>(k)] : Undefined();
        benchmark::DoNotOptimize(found);
      }
    });
  }
  timer.Report(state);
  state.SetItemsProcessed(state.iterations() * n);
  Call(B().listDestroy, &result, {list});
}

void ListSort(benchmark::State& state) {
  RValue result = Undefined();
  for (auto _ : state) {
    state.PauseTiming();
    RValue list = NewList();
    FillList(list, state.range(0));
    state.ResumeTiming();
    Call(B().listSort, &result, {list, Real(1)});
    state.PauseTiming();
    Call(B().listDestroy, &result, {list});
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK_CAPTURE(MapAdd, real, false)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_CAPTURE(MapAdd, string, true)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(MapAddCrcColliding)->Arg(65536);
BENCHMARK(MapReadCrcColliding)->Arg(65536);
BENCHMARK_CAPTURE(MapFind, real, false)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_CAPTURE(MapFind, string, true)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(MapSmall)->Arg(1)->Arg(6);
BENCHMARK_CAPTURE(MapDelete, real, false)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_CAPTURE(MapDelete, string, true)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_CAPTURE(MapIterate, real, false)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK_CAPTURE(MapIterate, string, true)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(ListAdd)->Arg(100000);
BENCHMARK(ListIndex)->Arg(100000);
BENCHMARK(ListSort)->Arg(100000);
