// Cost of one time reading through the process clock, real and virtual: the
// frame loop, the collector thread and the profiler read it many times a
// frame, so it must stay a few tens of nanoseconds.
#include <benchmark/benchmark.h>

#include "engine/platform/Clock.h"

static void BM_RealClockNow(benchmark::State& state) {
  CRealClock clock;
  CClockOverride use(&clock);
  for (auto _ : state) benchmark::DoNotOptimize(Platform_ClockNow());
}
BENCHMARK(BM_RealClockNow);

static void BM_VirtualClockNow(benchmark::State& state) {
  CVirtualClock clock;
  CClockOverride use(&clock);
  for (auto _ : state) benchmark::DoNotOptimize(Platform_ClockNow());
}
BENCHMARK(BM_VirtualClockNow);
