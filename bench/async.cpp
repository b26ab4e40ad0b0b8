// The asynchronous pass: once per frame with nothing to do (its usual cost),
// and over 1,000 queued events, each with a small result map, fired at a
// dispatch that only reads async_load. Queueing is set-up, not timed.
#include <benchmark/benchmark.h>

#include "engine/data/Async.h"
#include "engine/data/DsMap.h"
#include "engine/value/MemoryManager.h"

namespace {

int64_t g_dispatched = 0;

void CountDispatch(int32_t) {
  benchmark::DoNotOptimize(Async_CurrentMap());
  ++g_dispatched;
}

void SetUpHooks() {
  static const bool pools = (MemoryManager_EnablePools(), true);
  (void)pools;
  Async_Hooks = {};
  Async_Hooks.dispatchEvent = &CountDispatch;
}

void EmptyPass(benchmark::State& state) {
  SetUpHooks();
  for (auto _ : state) Async_ProcessRequests();
}
BENCHMARK(EmptyPass);

void QueuedEventsPass(benchmark::State& state) {
  SetUpHooks();
  const int64_t events = state.range(0);
  g_dispatched = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int64_t i = 0; i < events; ++i) {
      const int32_t map = DsMap_CreateWithValues(3, "id", double(i), static_cast<const char*>(nullptr), "status",
                                                 0.0, static_cast<const char*>(nullptr), "type", 0.0, "bench");
      Async_QueueEvent(map, ASYNC_EVENT_SAVE_LOAD);
    }
    state.ResumeTiming();
    Async_ProcessRequests();
  }
  if (g_dispatched != state.iterations() * events) state.SkipWithError("events were lost");
  state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(QueuedEventsPass)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
