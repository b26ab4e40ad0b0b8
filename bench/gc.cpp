// Collector pauses under a steady workload: each "frame" the program
// replaces 1% of a population of live structs (or writes into one array of a
// million items), then the frame's collection step runs; the time of every
// step is recorded and its median, 99th percentile and maximum reported,
// with the marking cost per mark-list entry (steps that only marked), the
// freeing cost per freed object (steps that only swept) and the
// peak heap against the heap of the settled start. Pool pages are never
// returned, so a variant run after another in the same process starts with
// the first one's pages: its heap_ratio reads low, and used_ratio (bytes in
// use, free pool blocks and free cells left out) is the figure to compare.
// Variants: the sweep freeing on the main thread, or handing to the
// collector thread; at 10^6 live structs, 200 frames (the first two
// collections), 1,000 (the steady state, where collections of the older
// generations come round) or 3,000 (whether the heap stays bounded). The
// clock is the real one whatever the backend.
// Also: marking alone, freeing alone, and a minor collection among older
// objects. Every case reports the same counters (0 where one does not
// apply): the CSV reporter takes its columns from the first case it reports
// and stops the program at a counter it has no column for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/Clock.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/GCThread.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"
#include "engine/value/VariableNames.h"

namespace {

constexpr int32_t kHolders = 1000;

// The counters of every case, set to 0 before a case sets its own.
void ZeroCounters(benchmark::State& state) {
  for (const char* name : {"frames", "collections", "mean_us", "median_us", "p99_us", "max_us", "mark_ns_per_object",
                           "free_ns_per_object", "heap_ratio", "used_ratio", "live_end", "ns_per_slot"}) {
    state.counters[name] = 0.0;
  }
}

// A struct of `members` reals: "v" and, past the first, "x1", "x2" ...
ZqrObjectBase* NewStruct(double v, int32_t valueId, int32_t members = 1) {
  ZqrObjectBase* o = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(o);
  o->SetVariableReal(valueId, v, RVALUE_FLAG_ALL_PROPERTIES);
  for (int32_t m = 1; m < members; ++m) {
    static std::vector<int32_t> ids;
    while (static_cast<int32_t>(ids.size()) < m)
      ids.push_back(Variable_IdForName(("x" + std::to_string(ids.size() + 1)).c_str()));
    o->SetVariableReal(ids[static_cast<size_t>(m - 1)], v, RVALUE_FLAG_ALL_PROPERTIES);
  }
  return o;
}

void Put(ZqrObjectBase* container, int32_t id, ZqrObjectBase* value) {
  RValue* cell = container->WritableVariable(id);
  RValue v;
  RValue_InitObject(&v, value);
  v.flags = RVALUE_FLAG_ALL_PROPERTIES;
  GCOwnerStack_Push(container);
  RValue_Assign(cell, &v);
  GCOwnerStack_Pop(1);
}

struct Xorshift {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 16);
  }
};

struct Pauses {
  std::vector<int64_t> steps;
  int32_t completed = 0;
  // Steps that only marked: their time and mark-list work.
  int64_t markingMicros = 0;
  int64_t markingWork = 0;
  // Steps that only freed: their time and the objects they freed.
  int64_t freeingMicros = 0;
  int64_t freed = 0;
  // Heap bytes after the settled start (the live data) and their peak; the
  // same for the bytes in use.
  int64_t liveBytes = 0;
  int64_t peakBytes = 0;
  int64_t liveUsed = 0;
  int64_t peakUsed = 0;
  void Report(benchmark::State& state) {
    ZeroCounters(state);
    std::sort(steps.begin(), steps.end());
    const size_t n = steps.size();
    auto at = [&](double q) { return static_cast<double>(steps[std::min(n - 1, static_cast<size_t>(q * (n - 1) + 0.5))]); };
    int64_t sum = 0;
    for (int64_t s : steps) sum += s;
    state.counters["frames"] = static_cast<double>(n);
    state.counters["collections"] = completed;
    state.counters["mean_us"] = static_cast<double>(sum) / static_cast<double>(n);
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = static_cast<double>(steps.back());
    state.counters["mark_ns_per_object"] =
        markingWork > 0 ? static_cast<double>(markingMicros) * 1000.0 / static_cast<double>(markingWork) : 0.0;
    state.counters["free_ns_per_object"] =
        freed > 0 ? static_cast<double>(freeingMicros) * 1000.0 / static_cast<double>(freed) : 0.0;
    state.counters["heap_ratio"] =
        liveBytes > 0 ? static_cast<double>(peakBytes) / static_cast<double>(liveBytes) : 0.0;
    state.counters["used_ratio"] = liveUsed > 0 ? static_cast<double>(peakUsed) / static_cast<double>(liveUsed) : 0.0;
  }
};

// Starts a world; thread = 1 hands sweeps to the collector thread.
void StartWorld(bool thread) {
  MemoryManager_EnablePools();
  GC_SetTorture(false);
  GC_SetStepValidation(false);
  Object_CreateGlobals(16);
  GCThread_Hooks.gameFPS = [] { return 60.0; };
  if (thread) GCThread_Start(GCThreadMode::Thread);
}

int64_t UsedBytes() {
  int64_t used = 0;
  MemoryManager_GetTotals(&used, nullptr, nullptr);
  return used;
}

int64_t TimedStep(CClock& clock, Pauses* pauses) {
  const bool wasMarking = GC_IsMarking();
  const bool wasSweeping = GC_IsSweeping();
  const int64_t collected = GC_TotalCollected();
  const int64_t start = clock.NowMicros();
  GC_Collect(-1);
  const int64_t time = clock.NowMicros() - start;
  pauses->steps.push_back(time);
  if (wasSweeping && GC_IsSweeping()) {
    pauses->freeingMicros += time;
    pauses->freed += GC_TotalCollected() - collected;
  }
  if (GC_CompletedThisFrame()) ++pauses->completed;
  if (wasMarking && GC_IsMarking()) {
    pauses->markingMicros += time;
    pauses->markingWork += GC_LastStepProcessed();
  }
  const int64_t heap = MemoryManager_HeapBytes();
  if (heap > pauses->peakBytes) pauses->peakBytes = heap;
  const int64_t used = UsedBytes();
  if (used > pauses->peakUsed) pauses->peakUsed = used;
  return time;
}

// state.range(0): live structs; range(1): 1 with the collector thread;
// range(2): frames.
// 1,000 holders in the global container, each with live / 1,000 members
// ("m0", "m1" ...), every member a small struct. Shuffled: the structs are
// all made first and handed out in a shuffled order, so that, as in a heap
// that has lived a while, neighbours in a holder are far apart in memory;
// otherwise each is made as it is stored.
struct CHolders {
  std::vector<ZqrObjectBase*> holders;
  std::vector<int32_t> memberIds;
  int32_t perHolder = 0;
};
CHolders MakeHolders(int32_t live, int32_t valueId, bool shuffled, Xorshift* rng, int32_t members = 1) {
  CHolders made;
  const int32_t perHolder = live / kHolders;
  made.perHolder = perHolder;
  for (int32_t m = 0; m < perHolder; ++m)
    made.memberIds.push_back(Variable_IdForName(("m" + std::to_string(m)).c_str()));
  std::vector<ZqrObjectBase*> structs;
  if (shuffled) {
    for (int32_t i = 0; i < perHolder * kHolders; ++i) structs.push_back(NewStruct(i, valueId, members));
    for (size_t i = structs.size(); i > 1; --i) std::swap(structs[i - 1], structs[rng->Next() % i]);
  }
  size_t next = 0;
  for (int32_t h = 0; h < kHolders; ++h) {
    ZqrObjectBase* holder = NewStruct(h, valueId);
    GlobalContainer_Add(holder);
    for (int32_t m = 0; m < perHolder; ++m) {
      Put(holder, made.memberIds[static_cast<size_t>(m)], shuffled ? structs[next++] : NewStruct(m, valueId, members));
    }
    made.holders.push_back(holder);
  }
  return made;
}

void BM_GC_ReplaceOnePercent(benchmark::State& state) {
  CRealClock clock;
  CClockOverride use(&clock);
  const int32_t live = static_cast<int32_t>(state.range(0));
  const bool thread = state.range(1) != 0;
  const auto frames = static_cast<int32_t>(state.range(2));
  for (auto _ : state) {
    StartWorld(thread);
    const int32_t valueId = Variable_IdForName("v");
    Xorshift rng;
    const CHolders made = MakeHolders(live, valueId, false, &rng);
    const auto& [holders, memberIds, perHolder] = made;
    GC_RequestCollection();  // start from a settled heap
    GC_Collect(-1);
    Pauses pauses;
    pauses.liveBytes = MemoryManager_HeapBytes();
    pauses.liveUsed = UsedBytes();
    for (int32_t f = 0; f < frames; ++f) {
      for (int32_t k = 0; k < live / 100; ++k) {
        ZqrObjectBase* holder = holders[rng.Next() % kHolders];
        Put(holder, memberIds[rng.Next() % static_cast<uint32_t>(perHolder)], NewStruct(f, valueId));
      }
      TimedStep(clock, &pauses);
    }
    state.PauseTiming();
    pauses.Report(state);
    state.counters["live_end"] = GC_LiveCount();
    GC_Shutdown();
    state.ResumeTiming();
  }
}

// The calling thread's processor time: other work on a shared machine does
// not count.
int64_t ThreadMicros() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Marking alone: a settled world of live small structs in 1,000 holders is
// marked by incremental steps of 1 ms; the counter is the marking time per
// live object (processor time) of the fastest of seven whole markings.
// churned = 0: the structs are made first and handed out in a shuffled
// order, so that, as in a heap that has lived a while, neighbours in a
// holder are far apart in memory. churned = 1: the heap the replacing
// workload leaves (200 frames of 1% replaced, each with its collection
// step), then collected in full: live objects lie among freed slots.
// members: 1, or 6 (a struct with a member map, which marking queues).
void BM_GC_MarkLive(benchmark::State& state) {
  CRealClock clock;
  CClockOverride use(&clock);
  const int32_t live = static_cast<int32_t>(state.range(0));
  const bool churned = state.range(1) != 0;
  const auto members = static_cast<int32_t>(state.range(2));
  for (auto _ : state) {
    StartWorld(false);
    const int32_t valueId = Variable_IdForName("v");
    Xorshift rng;
    const CHolders made = MakeHolders(live, valueId, !churned, &rng, members);
    const auto& [holders, memberIds, perHolder] = made;
    GC_RequestCollection();
    GC_Collect(-1);
    if (churned) {
      for (int32_t f = 0; f < 200; ++f) {
        for (int32_t k = 0; k < live / 100; ++k) {
          ZqrObjectBase* holder = holders[rng.Next() % kHolders];
          Put(holder, memberIds[rng.Next() % static_cast<uint32_t>(perHolder)], NewStruct(f, valueId, members));
        }
        GC_Collect(-1);
      }
      GC_RequestCollection();
      GC_Collect(-1);
    }
    const int64_t savedBudget = GC_GetTargetFrameTime();
    GC_SetTargetFrameTime(1000);
    double best = 0.0;
    for (int32_t round = 0; round < 7; ++round) {
      int64_t micros = 0;
      const int64_t objects = GC_LiveCount();
      int32_t frame = GC_Frame();
      do {
        const int64_t start = ThreadMicros();
        GC_RunCollection(GC_GENERATIONS - 1, ++frame, false);
        micros += ThreadMicros() - start;
      } while (GC_IsMarking());
      while (GC_InProgress()) GC_RunCollection(GC_GENERATIONS - 1, ++frame, false);
      const double perObject = static_cast<double>(micros) * 1000.0 / static_cast<double>(objects);
      if (round == 0 || perObject < best) best = perObject;
    }
    state.PauseTiming();
    ZeroCounters(state);
    state.counters["mark_ns_per_object"] = best;
    GC_SetTargetFrameTime(savedBudget);
    GC_Shutdown();
    state.ResumeTiming();
  }
}

// Freeing alone: 10^6 live small structs in 1,000 holders, made in a
// shuffled order as for marking; each round replaces every other member
// with a new struct (the replaced ones die) and collects everything in
// incremental steps of 1 ms. The counter is the time of the steps after
// marking (the sweep and the packing; processor time of this thread) per
// freed object, of the fastest of five rounds. thread = 1 hands the dead
// to the collector thread (its time is not counted; each step waits until
// it is idle, as the next frame's would).
void BM_GC_FreeDead(benchmark::State& state) {
  CRealClock clock;
  CClockOverride use(&clock);
  const bool thread = state.range(0) != 0;
  constexpr int32_t kLive = 1000000;
  for (auto _ : state) {
    StartWorld(thread);
    const int32_t valueId = Variable_IdForName("v");
    Xorshift rng;
    const CHolders made = MakeHolders(kLive, valueId, true, &rng);
    const auto& [holders, memberIds, perHolder] = made;
    GC_RequestCollection();
    GC_Collect(-1);
    const int64_t savedBudget = GC_GetTargetFrameTime();
    GC_SetTargetFrameTime(1000);
    double best = 0.0;
    for (int32_t round = 0; round < 5; ++round) {
      for (ZqrObjectBase* holder : holders) {
        for (int32_t m = round % 2; m < perHolder; m += 2)
          Put(holder, memberIds[static_cast<size_t>(m)], NewStruct(m, valueId));
      }
      const int64_t before = GC_LiveCount();
      int64_t micros = 0;
      int32_t frame = GC_Frame();
      do {
        GC_RunCollection(GC_GENERATIONS - 1, ++frame, false);
      } while (GC_IsMarking());
      while (GC_InProgress()) {
        // As between frames: a step that finds the thread busy would only
        // return.
        while (GCThread_Busy()) std::this_thread::yield();
        const int64_t start = ThreadMicros();
        GC_RunCollection(GC_GENERATIONS - 1, ++frame, false);
        micros += ThreadMicros() - start;
      }
      GCThread_WaitAndFlush();
      const int64_t freed = before - GC_LiveCount();
      const double perObject = freed > 0 ? static_cast<double>(micros) * 1000.0 / static_cast<double>(freed) : 0.0;
      if (round == 0 || perObject < best) best = perObject;
    }
    state.PauseTiming();
    ZeroCounters(state);
    state.counters["free_ns_per_object"] = best;
    GC_SetTargetFrameTime(savedBudget);
    GC_Shutdown();
    state.ResumeTiming();
  }
}

// One array of 10^6 numbers; each frame 1,000 random items receive new
// structs (the ones they held become garbage).
void BM_GC_MillionItemArray(benchmark::State& state) {
  CRealClock clock;
  CClockOverride use(&clock);
  const bool thread = state.range(0) != 0;
  constexpr int32_t kItems = 1000000;
  constexpr int32_t kFrames = 400;
  for (auto _ : state) {
    StartWorld(thread);
    const int32_t valueId = Variable_IdForName("v");
    ZqrObjectBase* root = NewStruct(0, valueId);
    GlobalContainer_Add(root);
    RValue* list = root->WritableVariable(Variable_IdForName("items"));
    RValue number;
    RValue_InitReal(&number, 1.0);
    number.flags = RVALUE_FLAG_ALL_PROPERTIES;
    GCOwnerStack_Push(root);
    RValue_ArrayAssign(list, &number, nullptr, kItems - 1);
    GCOwnerStack_Pop(1);
    GC_RequestCollection();
    GC_Collect(-1);
    Xorshift rng;
    Pauses pauses;
    pauses.liveBytes = MemoryManager_HeapBytes();
    pauses.liveUsed = UsedBytes();
    for (int32_t f = 0; f < kFrames; ++f) {
      GCOwnerStack_Push(root);
      for (int32_t k = 0; k < 1000; ++k) {
        RValue item;
        RValue_InitObject(&item, NewStruct(f, valueId));
        item.flags = RVALUE_FLAG_ALL_PROPERTIES;
        RValue_ArrayAssign(list, &item, nullptr, static_cast<int32_t>(rng.Next() % kItems));
      }
      GCOwnerStack_Pop(1);
      TimedStep(clock, &pauses);
    }
    state.PauseTiming();
    pauses.Report(state);
    state.counters["live_end"] = GC_LiveCount();
    GC_Shutdown();
    state.ResumeTiming();
  }
}

// A minor collection whose range holds as many older objects as dead young
// ones: 10^6 structs made while loading (the oldest generation), each
// followed by a young struct that nothing holds. The counter is the time of
// the collection of generation 0 (processor time) per slot of its range.
void BM_GC_YoungAmongOld(benchmark::State& state) {
  for (auto _ : state) {
    StartWorld(false);
    const int32_t valueId = Variable_IdForName("v");
    for (int32_t i = 0; i < 1000000; ++i) {
      GC_SetLoadingGameData(true);
      NewStruct(i, valueId);
      GC_SetLoadingGameData(false);
      NewStruct(i, valueId);
    }
    const int64_t start = ThreadMicros();
    GC_Collect(0);
    const int64_t micros = ThreadMicros() - start;
    state.PauseTiming();
    ZeroCounters(state);
    state.counters["ns_per_slot"] = static_cast<double>(micros) * 1000.0 / 2000000.0;
    GC_Shutdown();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_GC_ReplaceOnePercent)
    ->ArgsProduct({{100000}, {0, 1}, {1000}})
    ->ArgsProduct({{1000000}, {0, 1}, {200, 1000, 3000}})
    ->ArgNames({"live", "thread", "frames"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GC_MarkLive)
    ->Args({1000000, 0, 1})
    ->Args({1000000, 1, 1})
    ->Args({1000000, 0, 6})
    ->ArgNames({"live", "churned", "members"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GC_FreeDead)->ArgsProduct({{0, 1}})->ArgNames({"thread"})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GC_YoungAmongOld)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GC_MillionItemArray)->ArgsProduct({{0, 1}})->ArgNames({"thread"})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
